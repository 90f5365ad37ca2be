#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The checks and readings of the add and edit forms of a listing.
class ProductFormRules {
public:
    static constexpr int kMaxImages = 6;
    // The backend's limits.
    static constexpr int kMaxTitle = 200;
    static constexpr int kMaxDescription = 5000;
    static constexpr double kMaxPrice = 1e11;

    // A price in Western or Arabic-Indic digits, with "." or "٫" before the decimals; an empty
    // field is 0. None for a negative, unreadable or too large amount.
    static std::optional<double> parsePrice(const QString& text);
    // The Arabic message of a price parsePrice refuses.
    static QString priceError(const QString& text);
    // A whole number of at least 1 (Arabic-Indic digits read); 1 otherwise.
    static int parseQuantity(const QString& text);
    // "مطلوب" for an empty field (blanks count as filled), or the limit's message.
    static std::optional<QString> titleError(const QString& text);
    static std::optional<QString> descriptionError(const QString& text);
    static std::optional<QString> requiredError(const QString& text);

    // The wizard's pick replaces the selection with its first six; an empty pick keeps it.
    static QStringList wizardSelection(const QStringList& current, const QStringList& picked);
    // The edit page appends what still fits next to the kept and already picked images.
    static QStringList editAppend(int keptExisting, const QStringList& picked,
                                  const QStringList& chosen);

    // The price as the edit field starts: at least one decimal digit (150 → "150.0").
    static QString priceFieldText(double price);
};

} // namespace halvio
