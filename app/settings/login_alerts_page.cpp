/*
 * Shows the sign-in alert switch above a list of recent sign-ins, both filled from the security
 * service. The constructor builds the widgets, turns the loading state on and starts _loadData(),
 * which fetches the settings and then the history before it touches the page. rebuild() draws the
 * list from m_rows. A flip of the switch goes through _toggleAlerts(), which reports the outcome
 * by signal.
 */
#include "app/settings/login_alerts_page.h"

#include "app/security/security_service.h"
#include "app/settings/device_management_page.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_section.h"
#include "app/settings/settings_style.h"
#include "app/settings/switch_tile.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

LoginAlertsPage::LoginAlertsPage(SecurityService& security, QWidget* parent)
    : SettingsPageFrame(u"تنبيهات تسجيل الدخول"_s, u"login_alerts_page"_s, parent)
    , m_security(&security) {
    // The initial "on" is a placeholder until _loadData() sets the value read from the service.
    m_switch = new SwitchTile(u"تلقي إشعارات عند تسجيل الدخول"_s,
                              u"سنخبرك عند تسجيل الدخول من جهاز أو متصفح جديد"_s, true,
                              u"notifications_active"_s, this);
    m_switch->setObjectName(u"login_alerts_switch"_s);
    connect(m_switch, &SwitchTile::toggled, this,
            [this](bool on) { spawn(_toggleAlerts(on), u"login alerts switch"_s); });
    content()->addWidget(new SettingsSection(QString(), QString(), {m_switch}, this));
    auto* heading = new QLabel(u"نشاط تسجيل الدخول الأخير"_s, this);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    content()->addWidget(heading);
    m_list = new QWidget(this);
    new QVBoxLayout(m_list);
    content()->addWidget(m_list);
    content()->addStretch(1);
    // Loading is turned on before the task is created, since a QCoro task starts running at the
    // call and this one ends by turning loading off.
    setLoading(true);
    spawn(_loadData(), u"login alerts"_s);
}

SecurityService& LoginAlertsPage::security() const {
    return *m_security;
}

// The page can be destroyed while a request is pending, so the guarded pointer is tested after
// each wait and before any member is used.
QCoro::Task<> LoginAlertsPage::_loadData() {
    QPointer self{this};
    const SecurityService::Settings settings = co_await security().getSecuritySettings();
    if (!self)
        co_return;
    QList<JsonRow> rows = co_await security().getLoginHistory();
    if (!self)
        co_return;
    // Nothing is applied until both answers are in, so the switch and the list change together.
    m_switch->setValue(settings.loginAlerts);
    m_rows = std::move(rows);
    rebuild();
    setLoading(false);
    Q_EMIT loaded();
}

void LoginAlertsPage::rebuild() {
    QLayout* layout = m_list->layout();
    // takeAt() gives up the layout item but leaves its widget alive under m_list, so both are
    // deleted. Without this a second load would pile new cards onto old ones.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_rows.isEmpty()) {
        auto* empty = new QLabel(u"لا يوجد سجل دخول حديث"_s, m_list);
        empty->setObjectName(u"history_empty"_s);
        SettingsStyle::secondaryText(empty);
        layout->addWidget(empty);
        return;
    }
    // The time is read once, so that all cards are measured against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const JsonRow& row : std::as_const(m_rows)) {
        auto* card = new QFrame(m_list);
        card->setObjectName(u"history_row"_s);
        card->setFrameShape(QFrame::StyledPanel);
        auto* cl = new QHBoxLayout(card);
        auto* icon = new QLabel(card);
        icon->setPixmap(Icons::icon(u"login"_s, QColor(0x9E, 0x9E, 0x9E), 22).pixmap(22, 22));
        auto* texts = new QVBoxLayout;
        // A missing or null field is not a string and gets the fallback text below; an empty
        // string counts as text and is shown as it is.
        const QJsonValue name = row.value(u"device_name"_s);
        const QJsonValue location = row.value(u"location"_s);
        auto* title = new QLabel(name.isString() ? name.toString() : u"جهاز غير معروف"_s, card);
        QFont tf = title->font();
        tf.setBold(true);
        title->setFont(tf);
        auto* line = new QLabel(
            DeviceManagementPage::formatTime(row.value(u"created_at"_s), now) + u" • "_s +
                (location.isString() ? location.toString() : u"موقع غير معروف"_s),
            card);
        SettingsStyle::secondaryText(line);
        texts->addWidget(title);
        texts->addWidget(line);
        cl->addWidget(icon);
        cl->addLayout(texts, 1);
        layout->addWidget(card);
    }
}

// The request is already under way when the switch receives its task to wait on. The task is moved
// because QCoro tasks cannot be copied. The signal is skipped if the page has gone by the time the
// wait ends.
QCoro::Task<> LoginAlertsPage::_toggleAlerts(bool value) {
    QPointer self{this};
    QCoro::Task<> storing = security().toggleLoginAlerts(value);
    const bool stored = co_await m_switch->keep(value, std::move(storing));
    if (self)
        Q_EMIT toggled(stored);
}

} // namespace halvio
