/*
 * Shows the notification switches over one of two stacked views: skeletons while the stored
 * settings are read, then a card of checkboxes with a save button. The constructor builds both
 * views from switches() and starts load(), which fills the checkboxes and turns to the form. A
 * click on the save button runs save(), which passes saveOnce() through m_save, and
 * refreshSaveButton() derives the button's look from that same object. A checkbox's object name is
 * its settings key, and load(), saveOnce() and switchFor() all depend on that link.
 */
#include "app/notifications/notifications_settings_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/user_settings_api.h"
#include "app/notifications/notification_skeleton.h"
#include "app/notifications/outcome_message.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kSettingsSkeletons = 8;
} // namespace

// Built at the first call and shared from then on. The order here is the order of the rows on
// screen, and a key must match the stored setting's name, because it is used for both reading and
// writing.
const QList<NotificationsSettingsPage::Switch>& NotificationsSettingsPage::switches() {
    static const QList<Switch> all{
        {u"notify_follow"_s, u"إشعارات المتابعين"_s, u"عند حصولك على متابع جديد"_s},
        {u"notify_follow_accept"_s, u"إشعارات قبول المتابعة"_s, u"عندما يقبل شخص طلب متابعتك"_s},
        {u"notify_mentions"_s, u"إشعارات الإشارة (Mentions)"_s,
         u"عندما يقوم شخص بذكرك في تعليق أو منشور"_s},
        {u"notify_like"_s, u"إشعارات الإعجابات"_s, u"عند إعجاب شخص بمنشوراتك"_s},
        {u"notify_comment"_s, u"إشعارات التعليقات"_s, u"عند وصول تعليق جديد لمنشوراتك"_s},
        {u"notify_chat"_s, u"إشعارات الرسائل"_s, u"إشعارات المحادثات والرسائل الخاصة"_s},
        {u"notify_job_offers"_s, u"إشعارات عروض العمل"_s, u"عند وجود وظائف مناسبة"_s},
        {u"notify_marketplace"_s, u"إشعارات السوق"_s, u"عند وجود منتجات جديدة قد تهمك"_s},
        {u"notify_app"_s, u"إشعارات التطبيق العامة"_s, u"إشعارات النظام والتحديثات المهمة"_s},
    };
    return all;
}

NotificationsSettingsPage::NotificationsSettingsPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    setObjectName(u"notifications_settings_page"_s);
    // Child widgets inherit the direction, so the bar runs from the right: the back button sits at
    // the right edge.
    setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton(this);
    back->setObjectName(u"notifications_settings_back"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    connect(back, &QToolButton::clicked, this, [this] { Navigator::of(this).pop(); });
    auto* title = new QLabel(u"إعدادات الإشعارات"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(19);
    title->setFont(bold);
    bar->addWidget(back);
    bar->addWidget(title, 1);
    col->addLayout(bar);
    // The button gets its icon nowhere else, since the colour depends on the theme.
    AppTheme::onThemeChange(back, [back] {
        back->setIcon(Icons::icon(u"arrow_forward"_s, AppTheme::getIconColor(back), 24));
    });

    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    loading->setObjectName(u"notifications_settings_loading"_s);
    auto* lc = new QVBoxLayout(loading);
    for (int i = 0; i < kSettingsSkeletons; ++i)
        lc->addWidget(new NotificationSkeleton(loading));
    lc->addStretch(1);
    // Added first, so it has index 0 and is what the stack shows until load() moves to index 1.
    // The scroll area must therefore stay the second widget added.
    m_body->addWidget(loading);

    auto* scroll = new QScrollArea(m_body);
    // Lets the content follow the viewport's width, which the word-wrapped subtitles need.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* cc = new QVBoxLayout(content);
    cc->setContentsMargins(16, 8, 16, 16);
    auto* card = new QFrame(content);
    card->setObjectName(u"notifications_settings_card"_s);
    card->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 4, 12, 4);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < switches().size(); ++i) {
        const Switch& s = switches().at(i);
        // A line goes before each row but the first, so nine rows get eight lines.
        if (i > 0) {
            auto* line = new QFrame(card);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            rows->addWidget(line);
        }
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* t = new QLabel(s.title, card);
        QFont tf = t->font();
        tf.setWeight(QFont::DemiBold);
        t->setFont(tf);
        auto* sub = new QLabel(s.subtitle, card);
        QFont sf = sub->font();
        // Scales with the platform's font: 10 pt becomes 8.5 pt.
        sf.setPointSizeF(sf.pointSizeF() * 0.85);
        sub->setFont(sf);
        sub->setWordWrap(true);
        texts->addWidget(t);
        texts->addWidget(sub);
        auto* toggle = new QCheckBox(card);
        // The key doubles as the object name; renaming the widget would change which setting it
        // reads and writes.
        toggle->setObjectName(s.key);
        toggle->setAccessibleName(s.title);
        // The state that stays on screen when the settings can't be read.
        toggle->setChecked(true);
        m_switches.append(toggle);
        row->addLayout(texts, 1);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        rows->addLayout(row);
    }
    cc->addWidget(card);
    m_saveButton = new QPushButton(u"حفظ"_s, content);
    m_saveButton->setObjectName(u"notifications_settings_save"_s);
    m_saveButton->setMinimumHeight(44);
    connect(m_saveButton, &QPushButton::clicked, this,
            [this] { spawn(save(), u"notification settings save"_s); });
    cc->addWidget(m_saveButton);
    cc->addStretch(1);
    scroll->setWidget(content);
    m_body->addWidget(scroll);
    col->addWidget(m_body, 1);

    // Comes last because a QCoro task starts running at once, up to its first suspension, and
    // load() needs m_body and m_switches in place.
    spawn(load(), u"notification settings"_s);
}

// Dereferences without a check, so Options::settings must be set and must outlive the page.
UserSettingsApi& NotificationsSettingsPage::settings() const {
    return *m_options.settings;
}

// False for an unknown key as well as for a switch that is off; switchFor() tells the two apart.
bool NotificationsSettingsPage::value(const QString& key) const {
    const QCheckBox* s = switchFor(key);
    return s && s->isChecked();
}

QCheckBox* NotificationsSettingsPage::switchFor(const QString& key) const {
    for (QCheckBox* s : m_switches)
        if (s->objectName() == key)
            return s;
    return nullptr;
}

// Success and failure both end with the form visible and loaded() emitted. A failed read is only
// logged and leaves the switches as they were. Calling this again overwrites changes not yet
// saved.
QCoro::Task<> NotificationsSettingsPage::load() {
    // The page may be destroyed while the request is pending. This pointer lives in the
    // coroutine's frame and turns null then, so it must be checked after the await before a member
    // is touched.
    QPointer self{this};
    try {
        const JsonRow values = co_await settings().fetchSettings();
        if (!self)
            co_return;
        for (QCheckBox* s : std::as_const(m_switches))
            s->setChecked(values.flag(s->objectName(), true));
    } catch (const std::exception& e) {
        // An exception also arrives after the suspension, so the page may be gone here too.
        if (!self)
            co_return;
        qDebug() << "notification settings unread:" << ErrorUtils::errorText(e);
    }
    m_loading = false;
    m_body->setCurrentIndex(1);
    Q_EMIT loaded();
}

QCoro::Task<> NotificationsSettingsPage::save() {
    auto once = [this] { return saveOnce(); };
    co_await m_save.run(std::move(once));
}

// Reads m_save instead of taking a flag, so it must be called once while a run is active and again
// after it has ended.
void NotificationsSettingsPage::refreshSaveButton() {
    const bool busy = m_save.isRunning();
    m_saveButton->setEnabled(!busy);
    m_saveButton->setText(busy ? u"جاري الحفظ..."_s : u"حفظ"_s);
}

QCoro::Task<> NotificationsSettingsPage::saveOnce() {
    QPointer self{this};
    refreshSaveButton();
    QJsonObject values;
    // Sends the state of all switches, changed or not, under the keys load() reads.
    for (QCheckBox* s : std::as_const(m_switches))
        values.insert(s->objectName(), s->isChecked());
    // Held as locals so that both outcomes can be prepared without the page and shown after the
    // one check below.
    QColor outcome;
    QString text;
    try {
        co_await settings().updateSettings(values);
        outcome = OutcomeColour::success;
        text = u"تم حفظ إعدادات الإشعارات"_s;
    } catch (const std::exception& e) {
        outcome = OutcomeColour::failure;
        text = u"خطأ في حفظ الإعدادات: "_s + ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    showOutcome(this, text, outcome);
    // The button comes back once this run has ended.
    QTimer::singleShot(0, this, [this] {
        refreshSaveButton();
        Q_EMIT saved();
    });
}

} // namespace halvio
