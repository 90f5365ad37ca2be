#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>
#include <utility>

class QBoxLayout;
class QCalendarWidget;
class QLabel;

namespace halvio {

// A date-range picker over two calendars (the platform has none): the first and the last day,
// each limited to [first, last] selectable dates; the end is never before the start.
class DateRangePicker : public QWidget {
    Q_OBJECT
public:
    using Range = std::pair<QDate, QDate>;

    DateRangePicker(QDate firstDate, QDate lastDate, Range initial, QWidget* parent = nullptr);

    Range range() const;
    void setRange(QDate start, QDate end);
    QCalendarWidget* startCalendar() const { return m_start; }
    QCalendarWidget* endCalendar() const { return m_end; }

    // Shows the picker in a dialog over `context`; the picked range, or none on cancel.
    static QCoro::Task<std::optional<Range>> pick(QWidget* context, QDate firstDate, QDate lastDate,
                                                  Range initial);

protected:
    // Side by side when there is room, else one above the other.
    void resizeEvent(QResizeEvent* event) override;

private:
    void keepOrdered(bool startMoved);

    QBoxLayout* m_calendars = nullptr;
    QCalendarWidget* m_start = nullptr;
    QCalendarWidget* m_end = nullptr;
    QLabel* m_summary = nullptr;
};

} // namespace halvio
