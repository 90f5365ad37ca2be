/*
 * Builds the chat privacy form and moves its two values between the widgets and the backend. The
 * constructor lays out the widgets with defaults and starts load(), which replaces them with the
 * stored settings once those arrive. The save button runs save(), which writes both values in one
 * call. Either coroutine can outlast the page, so each tests a QPointer to it after waiting and
 * before touching a widget.
 */
#include "app/chats/chat_settings_page.h"

#include "app/chats/chats_api.h"
#include "app/core/error_utils.h"
#include "app/core/settings_sync.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// The values stored as privacy_messages, in the order of the combo box's items, so an index here
// is an index there. "everyone" must stay first, because load() falls back to index 0.
const QStringList kValues{u"everyone"_s, u"followers"_s, u"none"_s};
} // namespace

// A value other than the two tested here, an empty one included, gets the label of "everyone",
// which matches the index load() falls back to.
QString ChatSettingsPage::privacyLabel(const QString& value) {
    if (value == u"followers"_s)
        return u"المتابعون فقط"_s;
    if (value == u"none"_s)
        return u"لا أحد"_s;
    return u"الجميع"_s;
}

ChatSettingsPage::ChatSettingsPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    setObjectName(u"chatSettingsPage"_s);
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(u"chatSettingsBack"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    back->setIcon(Icons::icon(u"arrow_forward"_s, ThemeData::of(this).colors.icon));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::maybeOf(this))
            navigator->pop();
    });
    auto* title = new QLabel(u"إعدادات الدردشة"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    bar->addWidget(back);
    bar->addWidget(title, 1);
    root->addLayout(bar);

    auto* section = new QLabel(u"الخصوصية"_s, this);
    QFont sectionFont = section->font();
    sectionFont.setBold(true);
    section->setFont(sectionFont);
    root->addWidget(section);

    auto* privacyRow = new QHBoxLayout;
    auto* privacyText = new QVBoxLayout;
    privacyText->addWidget(new QLabel(u"من يمكنه بدء محادثة معي؟"_s, this));
    m_privacyLine = new QLabel(privacyLabel(u"everyone"_s), this);
    m_privacyLine->setObjectName(u"chatPrivacyLine"_s);
    ThemeData::setRole(m_privacyLine, ThemeData::Role::secondaryText);
    privacyText->addWidget(m_privacyLine);
    privacyRow->addLayout(privacyText, 1);
    m_privacy = new QComboBox(this);
    m_privacy->setObjectName(u"chatPrivacy"_s);
    // The stored value goes in as item data, which privacy() reads back, so the visible label
    // never reaches the backend.
    for (const QString& value : kValues)
        m_privacy->addItem(privacyLabel(value), value);
    // Connected after the items are in: the first addItem moves the index from -1 to 0 and would
    // already fire this.
    connect(m_privacy, &QComboBox::currentIndexChanged, this,
            [this] { m_privacyLine->setText(privacyLabel(privacy())); });
    privacyRow->addWidget(m_privacy);
    root->addLayout(privacyRow);

    m_online = new QCheckBox(u"إظهار حالتي النشطة"_s, this);
    m_online->setObjectName(u"chatShowOnline"_s);
    // The same default load() takes when the stored flag is missing or not a boolean.
    m_online->setChecked(true);
    root->addWidget(m_online);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    ThemeData::setRole(line, ThemeData::Role::divider);
    root->addWidget(line);
    if (m_options.openArchivedChats) {
        auto* archived = new QPushButton(Icons::icon(u"archive"_s, ThemeData::of(this).colors.icon),
                                         u"الدردشات المؤرشفة"_s, this);
        archived->setObjectName(u"chatSettingsArchived"_s);
        ThemeData::setRole(archived, ThemeData::Role::textButton);
        connect(archived, &QPushButton::clicked, this,
                [this] { m_options.openArchivedChats(this); });
        root->addWidget(archived);
    }
    m_save = new QPushButton(u"حفظ"_s, this);
    m_save->setObjectName(u"chatSettingsSave"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { spawn(save(), u"chat settings"_s); });
    root->addWidget(m_save);
    root->addStretch(1);
    if (m_options.api)
        spawn(load(), u"chat settings"_s);
}

QString ChatSettingsPage::privacy() const {
    return m_privacy->currentData().toString();
}

bool ChatSettingsPage::showsOnlineStatus() const {
    return m_online->isChecked();
}

QCoro::Task<> ChatSettingsPage::load() {
    QPointer self{this};
    const std::optional<QJsonObject> stored = co_await m_options.api->fetchChatPrivacy();
    // Signed out or a failed read gives none and keeps the constructor's defaults. A user without
    // a stored row gives an empty object instead and goes on to the fallbacks below.
    if (!self || !stored)
        co_return;
    const QJsonValue online = stored->value(u"show_online_status"_s);
    m_online->setChecked(online.isBool() ? online.toBool() : true);
    const QString value = stored->value(u"privacy_messages"_s).toString();
    const int index = int(kValues.indexOf(value));
    // A value of no known kind reads as "everyone".
    m_privacy->setCurrentIndex(index < 0 ? 0 : index);
    // Set by hand as well, since currentIndexChanged stays silent when the stored value is already
    // the selected one, such as "everyone" at index 0.
    m_privacyLine->setText(privacyLabel(value));
}

QCoro::Task<> ChatSettingsPage::save() {
    QPointer self{this};
    const auto me = m_options.api ? m_options.api->currentUserId() : std::nullopt;
    if (!me)
        co_return;
    // Read before the wait, so a widget changed while the write runs is not part of it.
    const QJsonObject changes{{u"show_online_status"_s, showsOnlineStatus()},
                              {u"privacy_messages"_s, privacy()}};
    // Keeps a second press from starting another write; the last line turns the button on again
    // after success and failure alike.
    m_save->setEnabled(false);
    try {
        co_await SettingsSync::write(m_options.api->client(), *me, changes);
        if (!self)
            co_return;
        showSnackBar(this, u"تم الحفظ"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        showSnackBar(this, ErrorUtils::userFriendlyMessage(e, u"تعذّر حفظ الإعدادات"_s));
    }
    m_save->setEnabled(true);
}

} // namespace halvio
