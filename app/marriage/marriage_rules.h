#pragma once

#include "app/marriage/marriage_profile.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvio {

// The pure rules of the marriage screens: the editor's field checks, the home screen's local
// filter and the parse of its age bounds.
class MarriageRules {
public:
    static constexpr int kDescriptionMax = 250;
    static constexpr int kDescriptionMin = 50;
    static constexpr int kRequestMessageMax = 200;

    struct Filter {
        std::optional<Gender> gender;
        std::optional<int> minAge;
        std::optional<int> maxAge;
        std::optional<QString> city;
    };

    // The message under a field, or none when its text is accepted.
    static std::optional<QString> nameError(const QString& text);
    static std::optional<QString> ageError(const QString& text);
    static std::optional<QString> requiredError(const QString& text, const QString& message);
    static std::optional<QString> descriptionError(const QString& text);

    // A whole number of ASCII digits with an optional sign, blanks around ignored.
    static std::optional<int> parseWholeNumber(const QString& text);

    // The message text as rich text: web and e-mail addresses underlined in `linkColour`, a
    // web address shown without its scheme, a closing full stop left out of the link. Only
    // addresses that open as http(s) or mailto become links.
    static QString linkedHtml(const QString& text, const QString& linkColour);

    static bool passes(const MarriageProfile& profile, const Filter& filter);
    static QList<MarriageProfile> filtered(const QList<MarriageProfile>& profiles,
                                           const Filter& filter);
};

} // namespace halvio
