/*
 * Declares a factory without state of its own: each create call returns a new scene owned by the
 * caller, while the scene's widget is made as a child of the given parent.
 */
#pragma once

#include "platform/charts/charts_system.h"

namespace halvio::charts {

// ChartsSystem on Qt Charts.
class QtChartsSystem : public ChartsSystem {
public:
    std::unique_ptr<LineScene> createLines(QWidget* parent, const QList<LineStyle>& lines,
                                           const std::optional<SelectionStyle>& selection) override;
    std::unique_ptr<RingScene> createRing(QWidget* parent) override;
    std::unique_ptr<BarScene> createBars(QWidget* parent, int bars, const QColor& normal,
                                         const QColor& strong) override;
};

} // namespace halvio::charts
