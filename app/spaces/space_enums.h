#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

// A space's category, moderation state and audience; the names are the texts the backend
// stores.
enum class SpaceCategory {
    business,
    education,
    health,
    technology,
    art,
    sports,
    food,
    travel,
    fashion,
    entertainment,
    news,
    nonprofit,
    personal,
    other
};
enum class SpaceStatus { active, inactive, suspended };
enum class SpacePrivacy { public_, private_, followers };

// The names of the three enumerations and how a category is shown (label, icon ligature and
// colour on every screen that shows one).
class SpaceEnums {
public:
    static QString toString(SpaceCategory v);
    static QString toString(SpaceStatus v);
    static QString toString(SpacePrivacy v);
    // Exact, case-sensitive names; none for any other text.
    static std::optional<SpaceCategory> categoryFrom(const QString& name);
    static std::optional<SpaceStatus> statusFrom(const QString& name);
    static std::optional<SpacePrivacy> privacyFrom(const QString& name);

    static QList<SpaceCategory> categories();
    static QString label(SpaceCategory v);
    static QString icon(SpaceCategory v);
    static QColor colour(SpaceCategory v);
};

} // namespace halvio
