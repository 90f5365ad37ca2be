#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace halvio::jobs {

// The jobs screens' pure rules: display texts of stored values, dates, numbers typed into the
// forms and the mail link.
class JobsRules {
public:
    // Day/month/year without leading zeros, in local time.
    static QString formatDate(const QDateTime& time);
    // The Material icon name of a category's icon key ("work" for any other key).
    static QString categoryIcon(const QString& key);
    // Icon and label of a request's contact type; an unknown type keeps its text.
    static QString contactTypeIcon(const QString& type);
    static QString contactTypeLabel(const QString& type);
    // Label and colour of a request's status; an unknown status keeps its text, on blue.
    static QString statusLabel(const QString& status);
    static QColor statusColor(const QString& status);
    // A salary offer in its plain decimal form: 5000 gives "5000.0".
    static QString plainDecimal(double amount);

    // A typed amount: ASCII digits with an optional sign, decimal point and exponent. None for
    // an empty text; an error text in `error` for anything else that is no finite number.
    static std::optional<double> parseAmount(const QString& text, bool* invalid);
    // A typed number of years for the filter: ASCII digits only; none otherwise.
    static std::optional<int> parseYears(const QString& text);

    // The mail link to one address with the greeting's subject and body, percent-encoded; an
    // invalid URL when the address is not a single plain address.
    static QUrl mailLink(const QString& email, const QString& fullName);
    static bool isSingleAddress(const QString& email);
};

} // namespace halvio::jobs
