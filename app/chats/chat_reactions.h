#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace halvio {

// One of the six reactions of chat messages (a vocabulary of its own, not the post reactions).
struct ReactionMeta {
    QString type; // stored in message_reactions.type
    QString emoji;
    QRgb color;
};

// The chat reaction table and the optimistic change of a message's counts when the user picks.
class ChatReactions {
public:
    static const QList<ReactionMeta>& table();
    static bool isKnown(const QString& type);
    // The entry of that type; "laugh" for any other text.
    static const ReactionMeta& metaForType(const QString& type);

    struct Choice {
        // Nothing to do ("remove" without a reaction).
        bool noop = false;
        // The user's reaction afterwards (empty: none) and the counts to show.
        QString mine;
        QMap<QString, int> counts;
        // The type the backend toggles.
        QString toggleType;
    };
    // `chosen` is a type of the table or "remove". Choosing the reaction the user has already
    // takes it back, in the counts too (the backend's toggle removes it).
    static Choice choose(const QString& previous, const QString& chosen,
                         const QMap<QString, int>& counts);

    static const QString& removeKey();
};

} // namespace halvio
