/*
 * Draws a clickable tile whose picture and count badge share a small holder widget, with the texts
 * below. setIcon() sizes the holder and places the picture, and setCount() places the badge
 * relative to that holder, so a new icon repeats the badge's placement. Mouse and keyboard both
 * end in clicked().
 */
#include "app/main_menu/menu_tile.h"

#include "app/core/app_theme.h"

#include "platform/ui/theme_data.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// How far, in pixels, the badge reaches past the icon's top and right edges.
constexpr int badgeOutside = 6;
// The least width and height of the badge, so that a single digit does not make it narrower.
constexpr int badgeMin = 18;
} // namespace

MenuTile::MenuTile(const QPixmap& icon, const QString& label, const QString& subtitle,
                   QWidget* parent)
    : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 8, 4, 4);
    column->setSpacing(6);

    // The icon sits in a holder wide enough for the badge to hang over its corner.
    auto* holder = new QWidget(this);
    m_holder = holder;
    m_picture = new QLabel(holder);
    // Runs before m_badge exists. That works because m_count is still 0, so setIcon() does not go
    // on to setCount().
    setIcon(icon);
    m_badge = new QLabel(holder);
    m_badge->setObjectName(u"menuTileBadge"_s);
    m_badge->setAlignment(Qt::AlignCenter);
    AppTheme::bind(m_badge, AppTheme::Piece::MenuTileBadge);
    m_badge->hide();
    column->addWidget(holder, 0, Qt::AlignHCenter);

    m_label = new QLabel(label, this);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setWordWrap(true);
    // Leaves room for two lines of text plus 2 px; with a line spacing of 17 that is 36.
    m_label->setMaximumHeight(m_label->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(m_label);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, this);
        sub->setObjectName(u"menuTileSubtitle"_s);
        sub->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        sub->setWordWrap(true);
        AppTheme::bind(sub, AppTheme::Piece::MenuTileSubtitle);
        sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(sub);
    }
    column->addStretch(1);
}

void MenuTile::setIcon(const QPixmap& icon) {
    // A null icon still reserves 36x36, so the tile keeps its shape until a picture is set.
    const QSize iconSize = icon.isNull() ? QSize(36, 36) : icon.deviceIndependentSize().toSize();
    // A 36x36 icon gives a holder of 66x42 with the picture at (15, 6). The side margins are
    // equal, which keeps the icon centred in the tile although the badge hangs over one side only.
    m_holder->setFixedSize(iconSize + QSize(2 * badgeOutside + badgeMin, badgeOutside));
    m_picture->setPixmap(icon);
    m_picture->setGeometry(QRect(QPoint(badgeOutside + badgeMin / 2, badgeOutside), iconSize));
    if (m_count > 0)
        setCount(m_count);
}

QString MenuTile::label() const {
    return m_label->text();
}

QString MenuTile::badgeText(int count) {
    if (count <= 0)
        return {};
    return count > 99 ? u"99+"_s : QString::number(count);
}

void MenuTile::setCount(int count) {
    // The number is stored as given, even if negative; only the text is limited.
    m_count = count;
    const QString text = badgeText(count);
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
    if (text.isEmpty())
        return;
    m_badge->adjustSize();
    const int w = std::max(badgeMin, m_badge->sizeHint().width());
    const int h = std::max(badgeMin, m_badge->sizeHint().height());
    // Top corner on the trailing side of the icon (the right in either direction), 6 px out.
    QWidget* holder = m_badge->parentWidget();
    const int iconRight = holder->width() - badgeOutside - badgeMin / 2;
    // The right edge is fixed and wider texts grow to the left. In a 66 px holder iconRight is 51,
    // so an 18 px badge starts at 39 and a 30 px one at 27, both ending at 57.
    m_badge->setGeometry(iconRight + badgeOutside - w, 0, w, h);
    m_badge->raise();
}

void MenuTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void MenuTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        // The key is consumed here and does not reach the parent widget.
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace halvio
