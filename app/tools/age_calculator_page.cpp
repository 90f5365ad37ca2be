/*
 * Shows the age for a birth date picked in a date field. Each change of the date runs refresh,
 * which passes it with the current date to ageOn and puts the text from describe in the result
 * label. ageOn and describe are static and use no widget, so they can be called without a page.
 */
#include "app/tools/age_calculator_page.h"

#include <QDateEdit>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

AgeCalculatorPage::Age AgeCalculatorPage::ageOn(const QDate& birth, const QDate& today) {
    Age age;
    if (!birth.isValid() || !today.isValid() || birth > today) {
        // The -1 is what describe tests to tell this case from a birth today, which has all fields
        // 0.
        age.totalDays = -1;
        return age;
    }
    // Whole years, then whole months, counted on the calendar (a month end clamps, as 31
    // January plus a month is the last day of February), then the days left.
    int years = today.year() - birth.year();
    // The birthday has not come yet this year: born 10 June 2000, on 1 March 2024 the difference
    // of 24 becomes 23.
    if (birth.addYears(years) > today)
        --years;
    const QDate afterYears = birth.addYears(years);
    int months = 0;
    // Months are added to afterYears each time, so a clamped month end does not carry over. The
    // limit of 11 matters for leap days: born 29 February 2020, on 28 February 2024 the years are
    // 3 and afterYears is 28 February 2023, from which a twelfth month would fit; the result is 11
    // months and 31 days.
    while (months < 11 && afterYears.addMonths(months + 1) <= today)
        ++months;
    age.years = years;
    age.months = months;
    age.days = int(afterYears.addMonths(months).daysTo(today));
    age.totalDays = birth.daysTo(today);
    return age;
}

QString AgeCalculatorPage::describe(const Age& age) {
    if (age.totalDays < 0)
        return u"تاريخ الميلاد بعد تاريخ اليوم"_s;
    return u"عمرك %1 سنة و%2 شهر و%3 يوم\nعدد الأيام: %4"_s.arg(age.years)
        .arg(age.months)
        .arg(age.days)
        .arg(age.totalDays);
}

AgeCalculatorPage::AgeCalculatorPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"ageCalculatorPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 16);
    auto* title = new QLabel(u"حاسبة العمر"_s, this);
    title->setObjectName(u"ageTitle"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    column->addWidget(title);
    column->addWidget(new QLabel(u"تاريخ الميلاد:"_s, this));
    m_birth = new QDateEdit(QDate::currentDate().addYears(-30), this);
    m_birth->setObjectName(u"ageBirthDate"_s);
    m_birth->setCalendarPopup(true);
    m_birth->setDisplayFormat(u"yyyy-MM-dd"_s);
    m_birth->setMaximumDate(QDate::currentDate());
    column->addWidget(m_birth);
    m_result = new QLabel(this);
    m_result->setObjectName(u"ageResult"_s);
    QFont rf = m_result->font();
    rf.setPointSizeF(rf.pointSizeF() * 1.3);
    m_result->setFont(rf);
    column->addWidget(m_result);
    column->addStretch(1);
    // refresh writes to m_result, so the label has to exist before this connection; the direct
    // call after it fills in the first result.
    connect(m_birth, &QDateEdit::dateChanged, this, &AgeCalculatorPage::refresh);
    refresh();
}

void AgeCalculatorPage::refresh() {
    m_result->setText(describe(ageOn(m_birth->date(), QDate::currentDate())));
}

} // namespace halvio
