/*
 * Builds a settings row around a check box and lets a failed save undo the user's change. A click
 * travels from the check box through `toggled` to the owner, which starts the save and hands it to
 * keep(). On an exception keep() shows the error and returns the box to the opposite value through
 * setValue(), which blocks the box's signals, so the correction does not start another save.
 */
#include "app/settings/switch_tile.h"

#include "app/core/app_theme.h"
#include "app/settings/settings_messages.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SwitchTile::SwitchTile(const QString& title, const QString& subtitle, bool value,
                       const QString& icon, QWidget* parent)
    : QFrame(parent)
    , m_iconName(icon) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setVisible(!icon.isEmpty());
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = new QLabel(title, this);
    QFont tf = t->font();
    tf.setWeight(QFont::DemiBold);
    t->setFont(tf);
    auto* sub = new QLabel(subtitle, this);
    QFont sf = sub->font();
    sf.setPointSizeF(sf.pointSizeF() * 0.85);
    sub->setFont(sf);
    sub->setWordWrap(true);
    sub->setVisible(!subtitle.isEmpty());
    texts->addWidget(t);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    m_switch = new QCheckBox(this);
    // The visible title is a separate label, so the box itself would have no name for a screen
    // reader without this.
    m_switch->setAccessibleName(title);
    m_switch->setChecked(value);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    connect(m_switch, &QCheckBox::toggled, this, &SwitchTile::toggled);
    AppTheme::onThemeChange(this, [this, sub] {
        setIcon(m_iconName);
        sub->setStyleSheet(u"color: "_s + AppTheme::css(AppTheme::getTextSecondaryColor(this)));
    });
}

bool SwitchTile::value() const {
    return m_switch->isChecked();
}

void SwitchTile::setValue(bool value) {
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(value);
}

void SwitchTile::setIcon(const QString& icon) {
    m_iconName = icon;
    if (icon.isEmpty())
        return;
    const QColor primary = ThemeData::of(this).colors.primary;
    m_icon->setPixmap(Icons::icon(icon, primary, 24).pixmap(24, 24));
}

QCoro::Task<bool> SwitchTile::keep(bool value, QCoro::Task<> storing) {
    QPointer self{this};
    bool stored = true;
    try {
        co_await std::move(storing);
    } catch (const std::exception& e) {
        // Recorded even when the row is already gone: the caller still learns the outcome, and
        // only the message and the switch need a living widget. Exceptions not derived from
        // std::exception pass on to the caller.
        stored = false;
        if (self)
            SettingsMessages::error(this, u"فشل الحفظ: "_s + SettingsMessages::textOf(e));
    }
    if (self && !stored)
        setValue(!value);
    co_return stored;
}

} // namespace halvio
