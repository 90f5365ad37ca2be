#pragma once

#include <QList>
#include <QString>

namespace halvio {

// The kinds of reaction to a post, in catalogue order; each carries the `type` text of its
// `reactions` row.
enum class ReactionType {
    Like,
    Dislike,
    Celebrate,
    Support,
    Love,
    Funny,
    Amazing,
    Wow,
    Impossible,
    Idisagree,
    Itshot,
    Itscold,
    Imsick,
    Boring,
    Congrat,
    Disgust,
    Done,
    Crying,
    Angry,
    Sad,
    Insightful,
    Godbless,
    Eidmubarak,
    Godgrant,
    Ramadankareem,
    Blessedfriday,
    Godhave,
    Wonderful,
    Goodluck,
    None,
};

// The backend value: "like", "dislike", …, "none".
QString toString(ReactionType type);
// The kind whose backend value equals the text exactly; None for anything else.
ReactionType reactionTypeFromString(const QString& text);
// Every kind in catalogue order, None last.
const QList<ReactionType>& allReactionTypes();

} // namespace halvio
