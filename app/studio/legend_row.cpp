/*
 * Lists slices as rows of a coloured dot, a label and a percentage. The constructor prepares an
 * empty column and setSlices() fills it, tearing down the old rows whenever the slices differ from
 * those kept in m_slices.
 */
#include "app/studio/legend_row.h"

#include "app/awards/awards_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

LegendRow::LegendRow(const QList<AnalyticsSlice>& slices, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"legendRow"_s);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    setSlices(slices);
}

void LegendRow::setSlices(const QList<AnalyticsSlice>& slices) {
    if (slices == m_slices && !slices.isEmpty())
        return;
    m_slices = slices;
    auto* col = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = col->takeAt(0)) {
        if (QLayout* row = item->layout())
            while (QLayoutItem* part = row->takeAt(0)) {
                // Deleting a layout item leaves its widget alive, so the widget goes first;
                // otherwise old labels would stay on screen as children of this row.
                delete part->widget();
                delete part;
            }
        delete item;
    }
    for (const AnalyticsSlice& s : slices) {
        auto* row = new QHBoxLayout;
        auto* dot = new QLabel(this);
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(u"background:%1;border-radius:5px;"_s.arg(s.color.name()));
        row->addWidget(dot);
        row->addWidget(AwardsUi::label(s.label, this, 12), 1);
        // Each value is rounded by itself, so three slices of 33.3 read 33% each and add up to 99.
        auto* value =
            AwardsUi::label(QString::number(qint64(std::lround(s.value))) + u"%"_s, this, 12, true);
        value->setObjectName(u"legendValue"_s);
        row->addWidget(value);
        col->addLayout(row);
    }
}

} // namespace halvio
