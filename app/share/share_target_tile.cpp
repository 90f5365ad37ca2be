/*
 * Builds one picker row and turns a left click on it into a signal. The constructor picks the
 * avatar from the first non-empty source, picture, then glyph, then letter, and records the choice
 * in m_avatarKind. The texts live in the labels themselves, so title() and subtitle() read them
 * back from there. Press and release work as a pair: accepting the press brings the release to
 * this row, which then decides whether it counts as a click.
 */
#include "app/share/share_target_tile.h"

#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ShareTargetTile::ShareTargetTile(const Look& look, QWidget* parent)
    : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    const ThemeData& theme = ThemeData::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    if (!look.imageUrl.isEmpty()) {
        auto* image = new NetworkImage(QUrl(look.imageUrl), this);
        image->setCircle(true);
        image->setFixedSize(44, 44);
        row->addWidget(image);
        m_avatarKind = u"image"_s;
    } else {
        auto* avatar = new QLabel(this);
        avatar->setObjectName(u"share_tile_avatar"_s);
        avatar->setFixedSize(44, 44);
        avatar->setAlignment(Qt::AlignCenter);
        // The radius is half of the fixed 44 pixel side, which makes the square label a circle.
        avatar->setStyleSheet(u"background:%1;border-radius:22px;color:%2;font-weight:bold;"_s.arg(
            theme.colors.surfaceContainerHighest.name(), theme.colors.textPrimary.name()));
        if (!look.glyph.isEmpty()) {
            avatar->setPixmap(Icons::pixmap(look.glyph, theme.colors.icon, 24));
            m_avatarKind = u"glyph"_s;
        } else {
            avatar->setText(look.letter);
            m_avatarKind = u"letter:"_s + look.letter;
        }
        row->addWidget(avatar);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(look.title, this);
    // Plain text keeps a title that contains markup from being rendered as rich text, which a
    // QLabel would otherwise detect by itself.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(u"share_tile_title"_s);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    column->addWidget(m_title);
    if (!look.subtitle.isEmpty()) {
        m_subtitle = new QLabel(look.subtitle, this);
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setObjectName(u"share_tile_subtitle"_s);
        m_subtitle->setStyleSheet(u"color:%1;"_s.arg(theme.colors.textSecondary.name()));
        column->addWidget(m_subtitle);
    }
    row->addLayout(column, 1);
}

QString ShareTargetTile::title() const {
    return m_title->text();
}

// m_subtitle stays null when the look had no subtitle, so the null check stands for "none shown".
QString ShareTargetTile::subtitle() const {
    return m_subtitle ? m_subtitle->text() : QString();
}

void ShareTargetTile::mousePressEvent(QMouseEvent* event) {
    // Taken here so that the release comes back to this row.
    event->accept();
}

void ShareTargetTile::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // The release arrives here even when the pointer has left the row, so dragging off before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        isEnabled())
        Q_EMIT clicked();
}

} // namespace halvio
