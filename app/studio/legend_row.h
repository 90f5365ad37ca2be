#pragma once

#include "app/studio/analytics_slice.h"

#include <QList>
#include <QWidget>

namespace halvio {

// One line per slice: its colour, its label and its whole percentage.
class LegendRow : public QWidget {
    Q_OBJECT
public:
    explicit LegendRow(const QList<AnalyticsSlice>& slices, QWidget* parent = nullptr);
    void setSlices(const QList<AnalyticsSlice>& slices);

private:
    QList<AnalyticsSlice> m_slices;
};

} // namespace halvio
