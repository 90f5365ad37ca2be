/*
 * Builds a status pill whose fill, text and border all come from one colour, with the alpha
 * lowered for the fill and the border.
 */
#include "app/charity_jobs/jobs/coming_soon_badge.h"

namespace halvio::jobs {

ComingSoonBadge::ComingSoonBadge(const QString& label, const QColor& color, qreal fontSize,
                                 QWidget* parent)
    : StatusPill(label, color, parent) {
    setObjectName(QStringLiteral("comingSoonBadge"));
    QColor fill = color;
    fill.setAlphaF(0.2);
    QColor border = color;
    border.setAlphaF(0.5);
    setColors(fill, color, border);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    // A fontSize of 12 gives 16 pixels; 10 gives 13.33, rounded to 13.
    f.setPixelSize(qRound(fontSize * 4 / 3));
    setFont(f);
}

} // namespace halvio::jobs
