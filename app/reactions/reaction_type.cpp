/*
 * Converts reaction kinds to and from their backend text through one name list, where a name's
 * index is the integer value of its kind. The reverse map and the list of kinds are both derived
 * from it on first use, so the list must keep the enum's order and length.
 */
#include "app/reactions/reaction_type.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// "support" sits at index 3 because Support is 3; a name out of place would shift the text of its
// neighbours.
const QList<QString>& reactionNames() {
    static const QList<QString> names{
        u"like"_s,          u"dislike"_s,  u"celebrate"_s,  u"support"_s,    u"love"_s,
        u"funny"_s,         u"amazing"_s,  u"wow"_s,        u"impossible"_s, u"idisagree"_s,
        u"itshot"_s,        u"itscold"_s,  u"imsick"_s,     u"boring"_s,     u"congrat"_s,
        u"disgust"_s,       u"done"_s,     u"crying"_s,     u"angry"_s,      u"sad"_s,
        u"insightful"_s,    u"godbless"_s, u"eidmubarak"_s, u"godgrant"_s,   u"ramadankareem"_s,
        u"blessedfriday"_s, u"godhave"_s,  u"wonderful"_s,  u"goodluck"_s,   u"none"_s,
    };
    return names;
}

} // namespace

QString toString(ReactionType type) {
    // A cast value outside the list reads as "none".
    return reactionNames().value(static_cast<int>(type), u"none"_s);
}

ReactionType reactionTypeFromString(const QString& text) {
    static const QHash<QString, ReactionType> byName = [] {
        QHash<QString, ReactionType> out;
        for (int i = 0; i < reactionNames().size(); ++i)
            out.insert(reactionNames().at(i), static_cast<ReactionType>(i));
        return out;
    }();
    return byName.value(text, ReactionType::None);
}

const QList<ReactionType>& allReactionTypes() {
    static const QList<ReactionType> all = [] {
        QList<ReactionType> out;
        for (int i = 0; i < reactionNames().size(); ++i)
            out.append(static_cast<ReactionType>(i));
        return out;
    }();
    return all;
}

} // namespace halvio
