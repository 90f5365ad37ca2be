#pragma once

#include <QDate>
#include <QWidget>

class QDateEdit;
class QLabel;

namespace halvio {

// An age from a birth date: years, months and days, and the days lived.
class AgeCalculatorPage : public QWidget {
    Q_OBJECT
public:
    struct Age {
        int years = 0;
        int months = 0;
        int days = 0;
        qint64 totalDays = 0;
        bool operator==(const Age&) const = default;
    };
    // None-like (all zero, totalDays -1) when the birth date lies after `today`.
    static Age ageOn(const QDate& birth, const QDate& today);
    static QString describe(const Age& age);

    explicit AgeCalculatorPage(QWidget* parent = nullptr);

private:
    void refresh();

    QDateEdit* m_birth = nullptr;
    QLabel* m_result = nullptr;
};

} // namespace halvio
