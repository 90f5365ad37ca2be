/*
 * Shows the alerts switch and a card for each sign-in flagged suspicious, and secures the account
 * when the user disowns one. The constructor builds the switch and an empty list, then starts
 * _loadData(), which fills both and ends the loading state. The user's switch changes go to
 * _toggleAlerts(), the card buttons to _notMe(). These coroutines can resume after the page is
 * closed, so each takes a QPointer to it before the first wait and checks it before emitting a
 * signal.
 */
#include "app/settings/suspicious_activity_page.h"

#include "app/core/app_theme.h"
#include "app/security/security_service.h"
#include "app/settings/device_management_page.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_section.h"
#include "app/settings/settings_style.h"
#include "app/settings/switch_tile.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SuspiciousActivityPage::SuspiciousActivityPage(SecurityService& security, QWidget* parent)
    : SettingsPageFrame(u"تنبيهات النشاط المشبوه"_s, u"suspicious_activity_page"_s, parent)
    , m_security(&security) {
    // Starts switched on only until _loadData() puts in the stored value; the page is in its
    // loading state meanwhile.
    m_switch =
        new SwitchTile(u"تلقي إشعارات للنشاط المشبوه"_s,
                       u"سنخبرك إذا لاحظنا سلوكاً غير عادي في حسابك"_s, true, u"warning"_s, this);
    m_switch->setObjectName(u"suspicious_alerts_switch"_s);
    connect(m_switch, &SwitchTile::toggled, this,
            [this](bool on) { spawn(_toggleAlerts(on), u"suspicious alerts switch"_s); });
    content()->addWidget(new SettingsSection(QString(), QString(), {m_switch}, this));
    m_list = new QWidget(this);
    // Installs itself on m_list, which is where rebuild() finds it again through layout().
    new QVBoxLayout(m_list);
    content()->addWidget(m_list);
    content()->addStretch(1);
    setLoading(true);
    spawn(_loadData(), u"suspicious activity"_s);
}

SecurityService& SuspiciousActivityPage::security() const {
    return *m_security;
}

QCoro::Task<> SuspiciousActivityPage::_loadData() {
    QPointer self{this};
    const SecurityService::Settings settings = co_await security().getSecuritySettings();
    if (!self)
        co_return;
    const QList<JsonRow> rows = co_await security().getLoginHistory();
    if (!self)
        co_return;
    // setValue() is silent, so showing the stored setting does not run _toggleAlerts() and save it
    // once more.
    m_switch->setValue(settings.suspiciousAlerts);
    // Emptied first, so a second load replaces the rows instead of doubling them. Of ten sign-ins
    // with two flagged, two are kept.
    m_rows.clear();
    for (const JsonRow& row : rows)
        if (row.flag(u"is_suspicious"_s))
            m_rows.append(row);
    rebuild();
    setLoading(false);
    Q_EMIT loaded();
}

void SuspiciousActivityPage::rebuild() {
    QLayout* layout = m_list->layout();
    // takeAt() hands over the layout item only; the widget stays a child of m_list and would
    // remain on screen, so both are deleted here. Deleting a card takes its labels and button with
    // it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_rows.isEmpty()) {
        auto* safe = new QWidget(m_list);
        safe->setObjectName(u"suspicious_empty"_s);
        auto* sl = new QVBoxLayout(safe);
        auto* icon = new QLabel(safe);
        icon->setPixmap(
            Icons::icon(u"check_circle"_s, QColor(0x2E, 0x7D, 0x32), 64).pixmap(64, 64));
        auto* bold = new QLabel(u"لم يتم اكتشاف أي نشاط مشبوه مؤخراً"_s, safe);
        QFont bf = bold->font();
        bf.setBold(true);
        bold->setFont(bf);
        auto* grey = new QLabel(u"حسابك يبدو آمناً"_s, safe);
        SettingsStyle::secondaryText(grey);
        sl->addWidget(icon, 0, Qt::AlignCenter);
        sl->addWidget(bold, 0, Qt::AlignCenter);
        sl->addWidget(grey, 0, Qt::AlignCenter);
        layout->addWidget(safe);
        return;
    }
    // One reading of the clock serves the whole list, so the times on the cards are all worded
    // against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const JsonRow& row : std::as_const(m_rows)) {
        auto* card = new QFrame(m_list);
        card->setObjectName(u"suspicious_row"_s);
        SettingsStyle::tint(card, AppTheme::getErrorColor(this), 0.1, 8);
        auto* cl = new QHBoxLayout(card);
        auto* icon = new QLabel(card);
        icon->setPixmap(Icons::icon(u"warning"_s, QColor(0xD3, 0x2F, 0x2F), 22).pixmap(22, 22));
        auto* texts = new QVBoxLayout;
        // A name that is not a string, null among them, gives way to the text for an unknown
        // device; an empty string is still a string and is shown as it is.
        const QJsonValue name = row.value(u"device_name"_s);
        auto* title = new QLabel(name.isString() ? name.toString() : u"جهاز غير معروف"_s, card);
        QFont tf = title->font();
        tf.setBold(true);
        title->setFont(tf);
        auto* line = new QLabel(u"محاولة دخول مشبوهة • "_s + DeviceManagementPage::formatTime(
                                                                 row.value(u"created_at"_s), now),
                                card);
        SettingsStyle::errorText(title);
        SettingsStyle::errorText(line);
        texts->addWidget(title);
        texts->addWidget(line);
        auto* notMe = new QPushButton(u"أنا لست هذا الشخص"_s, card);
        notMe->setObjectName(u"suspicious_not_me"_s);
        notMe->setFlat(true);
        // The handler carries no row: securing concerns the whole account, whichever card was
        // pressed.
        connect(notMe, &QPushButton::clicked, this, [this] { spawn(_notMe(), u"not me"_s); });
        cl->addWidget(icon);
        cl->addLayout(texts, 1);
        cl->addWidget(notMe);
        layout->addWidget(card);
    }
}

QCoro::Task<> SuspiciousActivityPage::_toggleAlerts(bool value) {
    QPointer self{this};
    // keep() takes over the running save, waits for it and puts the switch back on a failure.
    // `toggled` then carries whether the save worked, not the switch position: turning alerts off
    // successfully emits true.
    QCoro::Task<> storing = security().toggleSuspiciousAlerts(value);
    const bool stored = co_await m_switch->keep(value, std::move(storing));
    if (self)
        Q_EMIT toggled(stored);
}

QCoro::Task<> SuspiciousActivityPage::_notMe() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"تأمين الحساب"_s;
    options.message =
        u"سيتم تسجيل الخروج من جميع الأجهزة الأخرى وإرسال رابط لإعادة تعيين كلمة المرور إلى بريدك الإلكتروني. هل تريد المتابعة؟"_s;
    options.confirmText = u"تأمين الحساب"_s;
    options.objectName = u"not_me_dialog"_s;
    options.confirmObjectName = u"not_me_confirm"_s;
    options.cancelObjectName = u"not_me_cancel"_s;
    // Nothing is revoked before the user agrees; a refusal ends the coroutine without a signal.
    const bool yes = co_await confirm(this, std::move(options));
    if (!self || !yes)
        co_return;
    co_await security().revokeOtherDevices();
    co_await security().forcePasswordReset();
    // An exception from either call above leaves the coroutine, so the success note and `secured`
    // come only after both have finished.
    if (!self)
        co_return;
    SettingsMessages::success(this,
                              u"تم تسجيل الخروج من الأجهزة الأخرى وإرسال رابط إعادة التعيين"_s);
    Q_EMIT secured();
}

} // namespace halvio
