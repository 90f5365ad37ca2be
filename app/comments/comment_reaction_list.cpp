/*
 * Folds the reaction rows of one comment into groups by kind, adding up counts and people in row
 * order and sorting the groups once all rows are in. Stored names pass through kindFromStored,
 * which the comment tree uses too, so both read a name alike.
 */
#include "app/comments/comment_reaction_list.h"

#include <QJsonObject>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

ReactionType CommentReactionList::kindFromStored(const QString& stored) {
    if (stored == u"laugh")
        return ReactionType::Funny;
    return reactionTypeFromString(stored);
}

CommentReactionList CommentReactionList::fromRows(const QJsonArray& rows) {
    CommentReactionList out;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QJsonValue count = row.value(u"reaction_count"_s);
        // Only a whole JSON number passes: 3 does, while 2.5 or the text "3" throws. The check
        // runs before the kind is looked at, so a row that would be left out can still throw.
        if (!count.isDouble() || count.toDouble() != double(count.toInteger()))
            throw std::invalid_argument("a reaction row without an integer count");
        QString stored = row.value(u"reaction_type"_s).toString();
        if (stored.isEmpty())
            stored = row.value(u"type"_s).toString();
        const ReactionType kind = kindFromStored(stored);
        const int n = int(count.toInteger());
        if (kind == ReactionType::None)
            continue;
        out.total += n;
        auto group = std::find_if(out.reactions.begin(), out.reactions.end(),
                                  [kind](const Group& g) { return g.type == kind; });
        if (group == out.reactions.end()) {
            out.reactions.append(Group{kind, 0, {}});
            // append may move the list's storage, which makes the old iterator invalid.
            group = out.reactions.end() - 1;
        }
        group->count += n;
        for (const QJsonValue& u : row.value(u"users"_s).toArray()) {
            if (u.isString()) {
                group->users.append(Person{{}, u.toString(), {}});
                continue;
            }
            const QJsonObject person = u.toObject();
            group->users.append(Person{person.value(u"user_id"_s).toString(),
                                       person.value(u"name"_s).toString(),
                                       person.value(u"avatar_url"_s).toString()});
        }
    }
    // Stable, so kinds with equal counts stay in the order they first appeared.
    std::stable_sort(out.reactions.begin(), out.reactions.end(),
                     [](const Group& a, const Group& b) { return a.count > b.count; });
    return out;
}

} // namespace halvio
