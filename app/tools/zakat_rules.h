#pragma once

#include <QList>
#include <QString>

namespace halvio {

// The zakat form's rules: its 16 currencies, the search over them, the amount label's bracket,
// the amount read from its field, the zakat (2.5 %) and the two-decimal grouped amounts.
class ZakatRules {
public:
    struct Currency {
        QString code;
        QString text;
    };

    static const QList<Currency>& currencies();
    // The currencies whose text or code contains `search` (lower case compared), in order.
    static QList<Currency> matching(const QString& search);
    // "(ريال سعودي)": the text before "(", trimmed, between brackets.
    static QString bracketOf(const Currency& currency);
    // The field as a decimal number; 0 when empty or unreadable.
    static double readAmount(const QString& field);
    static double zakatOf(double amount) { return amount * 2.5 / 100; }
    // Two decimals, a comma between groups of three digits: 1,234,567.89.
    static QString formatAmount(double amount);
};

} // namespace halvio
