/*
 * Lets the user choose a first and a last day on two calendars and keeps the two in order. Every
 * change of selection passes through one function that moves the other calendar if needed and
 * rewrites the summary line, so the calendars themselves hold the range and no copy can go stale.
 * The static pick() wraps the widget in a dialog with two buttons and carries the dates back
 * through the dialog's result.
 */
#include "platform/ui/date_range_picker.h"

#include "platform/ui/dialog.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace halvio {

DateRangePicker::DateRangePicker(QDate firstDate, QDate lastDate, Range initial, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"dateRangePicker"_s);
    auto* col = new QVBoxLayout(this);
    auto* title = new QLabel(u"اختر الفترة"_s, this);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(16);
    title->setFont(f);
    col->addWidget(title);
    auto* calendars = new QBoxLayout(QBoxLayout::LeftToRight);
    m_calendars = calendars;
    const auto calendar = [&](const QString& name, const QString& caption) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, this));
        auto* c = new QCalendarWidget(this);
        c->setObjectName(name);
        // The calendar itself confines its selection to these dates, so neither later code nor
        // keepOrdered() checks the limits.
        c->setDateRange(firstDate, lastDate);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setLocale(QLocale(QLocale::Arabic));
        box->addWidget(c);
        calendars->addLayout(box);
        return c;
    };
    m_start = calendar(u"rangeStart"_s, u"من"_s);
    m_end = calendar(u"rangeEnd"_s, u"إلى"_s);
    col->addLayout(calendars);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"rangeSummary"_s);
    col->addWidget(m_summary);
    // Comes after the summary label is created, because setRange() ends by writing to it, and
    // before the handlers are connected, so the initial dates are set without triggering them.
    setRange(initial.first, initial.second);
    connect(m_start, &QCalendarWidget::selectionChanged, this, [this] { keepOrdered(true); });
    connect(m_end, &QCalendarWidget::selectionChanged, this, [this] { keepOrdered(false); });
}

DateRangePicker::Range DateRangePicker::range() const {
    return {m_start->selectedDate(), m_end->selectedDate()};
}

// Works with the handlers connected as well. From May 1 to 5, a call with May 10 and 12 first sets
// the start, whose handler pulls the end to May 10, and then sets the end to May 12. An end before
// the start is replaced by the start.
void DateRangePicker::setRange(QDate start, QDate end) {
    m_start->setSelectedDate(start);
    m_end->setSelectedDate(end < start ? start : end);
    // Needed for the summary: a date that is already selected emits no signal, so the handlers
    // alone might not refresh the text.
    keepOrdered(true);
}

void DateRangePicker::keepOrdered(bool startMoved) {
    // An end before the start moves the other end along.
    if (m_end->selectedDate() < m_start->selectedDate()) {
        // The calendar that was just moved wins. With May 5 to 10, a start of May 12 gives May 12
        // to 12, and an end of May 3 gives May 3 to 3. Setting the other calendar emits its signal
        // and enters this function again, but the dates are equal by then, so the nested call only
        // writes the text.
        if (startMoved)
            m_end->setSelectedDate(m_start->selectedDate());
        else
            m_start->setSelectedDate(m_end->selectedDate());
    }
    m_summary->setText(m_start->selectedDate().toString(u"yyyy/MM/dd"_s) + u" - "_s +
                       m_end->selectedDate().toString(u"yyyy/MM/dd"_s));
}

void DateRangePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Exactly 560 pixels still counts as wide enough for two calendars side by side.
    m_calendars->setDirection(width() < 560 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

QCoro::Task<std::optional<DateRangePicker::Range>>
DateRangePicker::pick(QWidget* context, QDate firstDate, QDate lastDate, Range initial) {
    // Has no parent until showDialog() takes it over. After the wait only the returned value is
    // used, as the picker may be gone by then.
    auto* content = new QWidget;
    content->setObjectName(u"dateRangeDialog"_s);
    auto* col = new QVBoxLayout(content);
    auto* picker = new DateRangePicker(firstDate, lastDate, initial, content);
    col->addWidget(picker);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    cancel->setObjectName(u"rangeCancel"_s);
    auto* ok = new QPushButton(u"حفظ"_s, content);
    ok->setObjectName(u"rangeConfirm"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    col->addLayout(buttons);
    QPointer<DateRangePicker> guard{picker};
    QObject::connect(cancel, &QPushButton::clicked, content,
                     [content] { closeDialog(content, QVariant()); });
    // The range is read at the moment of the click, while the picker still exists, and travels as
    // a list of two dates.
    QObject::connect(ok, &QPushButton::clicked, content, [content, guard] {
        if (guard)
            closeDialog(content, QVariantList{guard->range().first, guard->range().second});
    });
    DialogOptions options;
    options.maxWidth = 760;
    const PageResult shown = showDialog(context, content, options);
    const QVariant result = co_await shown;
    const QVariantList dates = result.toList();
    // Cancel and dismissal give an empty value, which converts to an empty list, so only a
    // confirmed choice has two entries.
    if (dates.size() != 2)
        co_return std::nullopt;
    co_return Range{dates[0].toDate(), dates[1].toDate()};
}

} // namespace halvio
