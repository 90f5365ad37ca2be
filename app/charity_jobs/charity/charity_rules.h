#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace halvio {

struct CharityFilter;

// The pure rules of the charity screens: the form's field messages, the phone that may be
// dialled, the count after an interest toggle and the filter bar's choices.
class CharityRules {
public:
    // The field's message, or empty when it passes (lengths of the trimmed text).
    static QString titleError(const QString& text);
    static QString descriptionError(const QString& text);
    static QString cityError(const QString& text);
    // The phone's message: empty, or digits with one leading "+" (spaces and dashes dropped).
    static QString phoneError(const QString& text);
    // The stored form of a typed phone; none when blank.
    static std::optional<QString> phoneValue(const QString& text);
    // The "tel:" link of a number; invalid unless it is digits with at most a leading "+".
    static QUrl dialLink(const QString& number);

    // The count shown after a toggle answered `nowInterested`.
    static int countAfterToggle(int count, bool wasInterested, bool nowInterested);

    static constexpr int kMaxTitle = 200;
    static constexpr int kMaxDescription = 5000;
    static constexpr int kMaxCity = 100;

    // The filter bar's choices, "الكل" first.
    static QStringList cityChoices();
    static QStringList categoryChoices();
    static QString allChoice();
    // What the chosen city and category label narrow.
    static CharityFilter filterFor(const QString& city, const QString& categoryLabel);
    // The cache key of a list under a filter ("charity_donations_cache" with no filter).
    static QString cacheKey(const QString& base, const CharityFilter& filter);
};

} // namespace halvio
