#pragma once

#include <QString>

#include <optional>

namespace halvio {

class Box;

// What a user sent and the backend has not confirmed: a chat message or a comment, kept in the
// box "cache" per user and per place ("chat:<id>", "post:<id>") so that it survives a kill and
// comes back to its composer until it is stored or the user empties the composer. `rowId` is the
// id its insert carries: every try of the same text goes under it, so it is stored once.
class UnsentTexts {
public:
    struct Entry {
        QString text;
        QString rowId;
    };

    static std::optional<Entry> read(const QString& userId, const QString& place);
    static void keep(const QString& userId, const QString& place, const Entry& entry);
    // Forgets the place's entry; with `rowId`, only when the entry is still that send's.
    static void forget(const QString& userId, const QString& place, const QString& rowId = {});

    // Keeps the place's entry in step with its composer's `text`: emptied, the entry is
    // discarded; changed, it is another message under a new id. True when the entry changed.
    static bool follow(const QString& userId, const QString& place, const QString& text);

    // The id for sending `text` at `place`: the kept one when the text is the kept text, else
    // a new one (kept with the text).
    static QString rowIdFor(const QString& userId, const QString& place, const QString& text);

    // Tests: a box other than "cache".
    static void setBoxForTesting(Box* box);
};

} // namespace halvio
