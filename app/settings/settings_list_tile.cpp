/*
 * Draws a settings row with an optional icon, a title over a subtitle and a chevron, and makes it
 * act as a button. The constructor lays out the labels, and its theme callback paints them from
 * the current colours and m_danger. A left mouse release, Return, Enter and Space all end in the
 * same clicked signal, so users of the tile connect only to that.
 */
#include "app/settings/settings_list_tile.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SettingsListTile::SettingsListTile(const QString& title, const QString& subtitle,
                                   const QString& icon, QWidget* parent)
    : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    // Lets the tile take focus by Tab as well as by click; without focus, keyPressEvent would get
    // no keys.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 8, 10);
    row->setSpacing(12);
    if (!icon.isEmpty()) {
        m_icon = new QLabel(this);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    QFont tf = m_title->font();
    tf.setBold(true);
    m_title->setFont(tf);
    m_subtitle = new QLabel(subtitle, this);
    QFont sf = m_subtitle->font();
    // Scales with the base font: 10 pt becomes 8.5 pt.
    sf.setPointSizeF(sf.pointSizeF() * 0.85);
    m_subtitle->setFont(sf);
    m_subtitle->setWordWrap(true);
    // A hidden label takes no room in the layout, so a tile without a subtitle shrinks to its
    // title.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_chevron = new QLabel(this);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // The icon name is captured by copy, as the parameter ends with the constructor. m_danger is
    // read on each run, so a tile marked as dangerous keeps its error colours when the theme
    // changes.
    AppTheme::onThemeChange(this, [this, icon] {
        const QColor iconColour = AppTheme::getIconColor(this);
        if (m_icon)
            m_icon->setPixmap(
                Icons::icon(icon, m_danger ? AppTheme::getErrorColor(this) : iconColour, 24)
                    .pixmap(24, 24));
        // Reading order is right to left: "forward" points to the left.
        m_chevron->setPixmap(Icons::icon(u"chevron_left"_s, iconColour, 20).pixmap(20, 20));
        m_subtitle->setStyleSheet(u"color: "_s +
                                  AppTheme::css(AppTheme::getTextSecondaryColor(this)));
        m_title->setStyleSheet(
            m_danger ? u"color: "_s + AppTheme::css(AppTheme::getErrorColor(this)) : QString());
        setStyleSheet(m_danger ? u"SettingsListTile { border: 1px solid "_s +
                                     AppTheme::css(AppTheme::getErrorColor(this)) +
                                     u"; border-radius: 8px; }"_s
                               : QString());
    });
}

QString SettingsListTile::title() const {
    return m_title->text();
}

void SettingsListTile::setDanger(bool danger) {
    // Stored because later theme callbacks rebuild the title and frame styles from it. Those
    // styles are written in both places and must be changed together.
    m_danger = danger;
    const QColor error = AppTheme::getErrorColor(this);
    m_title->setStyleSheet(danger ? u"color: "_s + AppTheme::css(error) : QString());
    setStyleSheet(danger ? u"SettingsListTile { border: 1px solid "_s + AppTheme::css(error) +
                               u"; border-radius: 8px; }"_s
                         : QString());
}

void SettingsListTile::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the tile, so pressing and then dragging off cancels the click:
    // on a tile 300 wide, letting go at x = 310 does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void SettingsListTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that a parent widget can
    // handle them.
    QFrame::keyPressEvent(event);
}

} // namespace halvio
