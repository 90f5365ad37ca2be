#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvio {

// One remembered search: a typed text ("query") or an opened hit of one kind ("user", "post",
// "video", "space", "community", "marketplace", "property", "job", "marriage", "note").
struct SearchHistoryEntry {
    QString id;   // kind, ":", and the hit's id or the lower-cased text
    QString type; // the kind
    QString title;
    QString subtitle;
    std::optional<QString> refId;
    qint64 createdAtMs = 0;

    // None for a value that is no map or lacks an id, a kind or a title; a time below 1 is now.
    static std::optional<SearchHistoryEntry> fromMap(const QJsonValue& value);
    // The six stored keys; "ref_id" null when there is none.
    QJsonObject toMap() const;
};

} // namespace halvio
