/*
 * Lists the account's known devices as cards and lets the user sign one out. The constructor
 * starts _loadData(), which stores the rows in m_devices and has rebuild() draw all cards anew. A
 * card's button starts _revokeDevice(), which asks for confirmation, calls the service and loads
 * the list again on success. Both coroutines can outlive the page, so they check a QPointer after
 * each await before touching members.
 */
#include "app/settings/device_management_page.h"

#include "app/core/app_theme.h"
#include "app/security/security_service.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_style.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Tries the format with milliseconds first, then the one without. A JSON null or number turns into
// an empty string, which parses to an invalid time and so falls back to `now`. On a machine at
// UTC+3, a value of 10:00 with a "Z" suffix is shown as 13:00.
QString DeviceManagementPage::formatTime(const QJsonValue& value, const QDateTime& now) {
    QDateTime at = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!at.isValid())
        at = now;
    return at.toLocalTime().toString(u"yyyy/MM/dd HH:mm"_s);
}

DeviceManagementPage::DeviceManagementPage(SecurityService& security, QWidget* parent)
    : SettingsPageFrame(u"إدارة الأجهزة"_s, u"device_management_page"_s, parent)
    , m_security(&security) {
    m_list = new QWidget(this);
    // The layout installs itself on m_list; rebuild() fetches it through m_list->layout(), so it
    // must exist before the first load.
    new QVBoxLayout(m_list);
    content()->addWidget(m_list);
    content()->addStretch(1);
    setLoading(true);
    spawn(_loadData(), u"devices"_s);
}

SecurityService& DeviceManagementPage::security() const {
    return *m_security;
}

QCoro::Task<> DeviceManagementPage::_loadData() {
    QPointer self{this};
    // The rows wait in a local until the page is known to be alive, since m_devices dies with it.
    QList<JsonRow> rows = co_await security().getKnownDevices();
    if (!self)
        co_return;
    m_devices = std::move(rows);
    rebuild();
    setLoading(false);
    Q_EMIT loaded();
}

void DeviceManagementPage::rebuild() {
    QLayout* layout = m_list->layout();
    // takeAt() hands the layout item over to the caller, and deleting the item does not delete its
    // widget, so both are deleted here. Without the widget's delete, old cards would stay visible
    // as children of m_list.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_devices.isEmpty()) {
        auto* empty = new QLabel(u"لا توجد أجهزة مسجلة"_s, m_list);
        empty->setObjectName(u"devices_empty"_s);
        empty->setAlignment(Qt::AlignCenter);
        SettingsStyle::secondaryText(empty);
        layout->addWidget(empty);
        return;
    }
    // Read once, so that all rows without a readable time show the same one.
    const QDateTime now = QDateTime::currentDateTime();
    for (const JsonRow& row : std::as_const(m_devices)) {
        const QString id = row.text(u"device_id"_s);
        const QString name = row.text(u"device_name"_s);
        auto* card = new QFrame(m_list);
        card->setObjectName(u"device:"_s + id);
        card->setFrameShape(QFrame::StyledPanel);
        auto* cl = new QHBoxLayout(card);
        auto* badge = new QLabel(card);
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        SettingsStyle::tint(badge, QColor(0x67, 0x3A, 0xB7), 0.12, 20);
        badge->setPixmap(
            Icons::icon(u"phone_android"_s, QColor(0x67, 0x3A, 0xB7), 22).pixmap(22, 22));
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(name.isEmpty() ? u"جهاز غير معروف"_s : name, card);
        QFont tf = title->font();
        tf.setBold(true);
        title->setFont(tf);
        auto* last =
            new QLabel(u"آخر نشاط: "_s + formatTime(row.value(u"last_active"_s), now), card);
        SettingsStyle::secondaryText(last);
        texts->addWidget(title);
        texts->addWidget(last);
        if (row.flag(u"is_trusted"_s)) {
            auto* trusted = new QLabel(u"جهاز موثوق"_s, card);
            trusted->setObjectName(u"device_trusted"_s);
            SettingsStyle::successText(trusted);
            texts->addWidget(trusted);
        }
        auto* out = new QToolButton(card);
        out->setObjectName(u"device_sign_out:"_s + id);
        out->setToolTip(u"تسجيل الخروج"_s);
        out->setAutoRaise(true);
        out->setIcon(Icons::icon(u"logout"_s, QColor(0xD3, 0x2F, 0x2F), 22));
        // The dialog puts the name inside a sentence, so its fallback is a plain "the device" and
        // not the card's "unknown device".
        const QString shown = name.isEmpty() ? u"الجهاز"_s : name;
        // Id and name are captured by value, because a reload replaces m_devices and the row this
        // loop refers to.
        connect(out, &QToolButton::clicked, this,
                [this, id, shown] { spawn(_revokeDevice(id, shown), u"device sign-out"_s); });
        cl->addWidget(badge);
        cl->addLayout(texts, 1);
        cl->addWidget(out);
        layout->addWidget(card);
    }
}

// The parameters are taken by value so that the coroutine owns them across its awaits; a rebuild
// may delete the button whose lambda held the originals. A declined confirmation ends it with no
// message and no revoked() signal.
QCoro::Task<> DeviceManagementPage::_revokeDevice(QString deviceId, QString deviceName) {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"تسجيل الخروج من الجهاز"_s;
    options.message = u"هل أنت متأكد من تسجيل الخروج من \""_s + deviceName +
                      u"\"؟\nسيتم منع الدخول من هذا الجهاز حتى يتم تسجيل الدخول مرة أخرى."_s;
    options.confirmText = u"تسجيل الخروج"_s;
    options.objectName = u"device_sign_out_dialog"_s;
    options.confirmObjectName = u"device_sign_out_confirm"_s;
    options.cancelObjectName = u"device_sign_out_cancel"_s;
    const bool yes = co_await confirm(this, std::move(options));
    if (!self || !yes)
        co_return;
    // The catch block only records the text, as the page may be gone by then; the message is shown
    // after the check below.
    QString failure;
    try {
        co_await security().revokeDevice(deviceId);
    } catch (const std::exception& e) {
        failure = SettingsMessages::textOf(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        SettingsMessages::error(this, u"فشل تسجيل الخروج من الجهاز: "_s + failure);
        Q_EMIT revoked(false);
        co_return;
    }
    // The reload is not awaited, so revoked(true) may come before the new list is drawn; loaded()
    // tells when it is.
    spawn(_loadData(), u"devices"_s);
    SettingsMessages::success(this, u"تم تسجيل الخروج من الجهاز بنجاح"_s);
    Q_EMIT revoked(true);
}

} // namespace halvio
