/*
 * Holds the fixed table of chat reactions and works out what a message shows after the user picks
 * one. Lookups walk the table in order. choose changes no message and calls no backend: it returns
 * a changed copy of the counts, with the type to toggle, for its caller to apply.
 */
#include "app/chats/chat_reactions.h"

using namespace Qt::StringLiterals;

namespace halvio {

const QList<ReactionMeta>& ChatReactions::table() {
    static const QList<ReactionMeta> entries{
        {u"laugh"_s, QString::fromUtf8("\U0001F602"), 0xFFF4B400},
        {u"angry"_s, QString::fromUtf8("\U0001F621"), 0xFFD32F2F},
        {u"sad"_s, QString::fromUtf8("\U0001F622"), 0xFF5C6BC0},
        {u"love"_s, QString::fromUtf8("\u2764\uFE0F"), 0xFFE53935},
        {u"like"_s, QString::fromUtf8("\U0001F44D"), 0xFF2F80ED},
        {u"fire"_s, QString::fromUtf8("\U0001F525"), 0xFFFF6F00},
    };
    return entries;
}

bool ChatReactions::isKnown(const QString& type) {
    for (const ReactionMeta& m : table())
        if (m.type == type)
            return true;
    return false;
}

const ReactionMeta& ChatReactions::metaForType(const QString& type) {
    for (const ReactionMeta& m : table())
        if (m.type == type)
            return m;
    return table().first();
}

const QString& ChatReactions::removeKey() {
    static const QString key = u"remove"_s;
    return key;
}

ChatReactions::Choice ChatReactions::choose(const QString& previous, const QString& chosen,
                                            const QMap<QString, int>& counts) {
    Choice c;
    const bool remove = chosen == removeKey() || (!previous.isEmpty() && chosen == previous);
    if (remove && previous.isEmpty()) {
        c.noop = true;
        c.counts = counts;
        return c;
    }
    // With love 1 and like 2, going from love to like drops love, gives like 3 and toggles like;
    // choosing love again only drops love and toggles love.
    c.mine = remove ? QString() : chosen;
    c.toggleType = remove ? previous : chosen;
    c.counts = counts;
    if (!previous.isEmpty()) {
        // A previous reaction missing from the counts is taken as 1, so it ends at 0 and leaves no
        // entry.
        const int left = c.counts.value(previous, 1) - 1;
        if (left < 1)
            c.counts.remove(previous);
        else
            c.counts.insert(previous, left);
    }
    if (!c.mine.isEmpty())
        c.counts.insert(c.mine, c.counts.value(c.mine, 0) + 1);
    return c;
}

} // namespace halvio
