/*
 * Lays out a button whose picture and label sit side by side, or stacked when the tile is too
 * narrow. Tiles joined by shareRow() use the widest member's need as their common threshold, so
 * equally wide tiles switch together. heightForWidth() and resizeEvent() both compare against
 * besideWidth() and must keep doing so, or the reported height would belong to the other
 * arrangement.
 */
#include "app/composer/composer_action_tile.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace halvio {

namespace {

constexpr int kPadding = 8;
constexpr int kGap = 8;

} // namespace

ComposerActionTile::ComposerActionTile(const QPixmap& circle, const QString& label, QWidget* parent)
    : QPushButton(parent)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_circle(new QLabel(this))
    , m_label(new QLabel(label, this)) {
    setAccessibleDescription(label);
    m_layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_layout->setSpacing(kGap);
    m_circle->setPixmap(circle);
    m_circle->setObjectName(QStringLiteral("composerToolCircle"));
    m_label->setObjectName(QStringLiteral("composerToolLabel"));
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    for (QLabel* part : {m_circle, m_label}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_layout->addWidget(part);
    }
    m_layout->setStretchFactor(m_label, 1);
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

QString ComposerActionTile::label() const {
    return m_label->text();
}

bool ComposerActionTile::stacked() const {
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

// Each tile stores the whole row, itself included, replacing its earlier one. The entries are
// QPointers, so a deleted tile simply drops out of the comparison.
void ComposerActionTile::shareRow(const QList<ComposerActionTile*>& row) {
    for (ComposerActionTile* tile : row) {
        tile->m_row.clear();
        for (ComposerActionTile* mate : row)
            tile->m_row.append(mate);
    }
}

int ComposerActionTile::besideWidth() const {
    int widest = ownBesideWidth();
    for (const QPointer<ComposerActionTile>& mate : m_row)
        if (mate)
            widest = std::max(widest, mate->ownBesideWidth());
    return widest;
}

// With a 40 px circle and a label 60 px wide this is 16 + 40 + 8 + 60 + 2 = 126.
int ComposerActionTile::ownBesideWidth() const {
    return 2 * kPadding + m_circle->sizeHint().width() + kGap +
           m_label->fontMetrics().horizontalAdvance(m_label->text()) + 2;
}

QSize ComposerActionTile::sizeHint() const {
    return {besideWidth(), heightForWidth(besideWidth())};
}

// A minimum width of zero lets a layout squeeze the tile below besideWidth(); otherwise it might
// never get narrow enough to stack.
QSize ComposerActionTile::minimumSizeHint() const {
    return {0, heightForWidth(width())};
}

int ComposerActionTile::heightForWidth(int width) const {
    const int circle = m_circle->sizeHint().height();
    if (width >= besideWidth())
        return 2 * kPadding + std::max(circle, m_label->sizeHint().height());
    // Stays at least 1 even when the padding exceeds the width.
    const int inner = std::max(1, width - 2 * kPadding);
    return 2 * kPadding + circle + kGap + m_label->heightForWidth(inner);
}

void ComposerActionTile::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    const bool stack = event->size().width() < besideWidth();
    // Direction and alignments change only when the threshold is crossed, not on each resize step.
    if (stack == stacked())
        return;
    m_layout->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setAlignment(m_circle, stack ? Qt::AlignHCenter : Qt::Alignment());
    m_label->setAlignment(stack ? Qt::AlignHCenter | Qt::AlignTop
                                : Qt::AlignLeading | Qt::AlignVCenter);
}

} // namespace halvio
