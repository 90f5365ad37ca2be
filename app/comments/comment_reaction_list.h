#pragma once

#include "app/reactions/reaction_type.h"

#include <QJsonArray>
#include <QList>
#include <QString>

namespace halvio {

// Who reacted to one comment, per kind, as the reactions sheet lists them.
struct CommentReactionList {
    struct Person {
        QString userId; // empty when the answer names the person only
        QString name;
        QString avatarUrl;
    };
    struct Group {
        ReactionType type = ReactionType::None;
        int count = 0;
        QList<Person> users;
    };

    QList<Group> reactions; // most reactions first
    int total = 0;

    // The kind a stored `type` text stands for: the exact name, with the one legacy name
    // "laugh" read as funny. Every reader of comment reactions goes through it.
    static ReactionType kindFromStored(const QString& stored);

    // The rows of get_comment_reactions (kind under `reaction_type` or `type`, its number
    // under `reaction_count`, people under `users` as maps or plain names). Rows of one kind
    // under two stored names are merged; rows naming no kind are left out. Throws
    // std::invalid_argument for a row without an integer count.
    static CommentReactionList fromRows(const QJsonArray& rows);
};

} // namespace halvio
