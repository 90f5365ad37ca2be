#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace halvio::backend {

// Who is present on one topic. Each joined channel (owner) holds at most one meta under its
// presence key; tracking again replaces it. Changes come back as the `presence_diff` payload
// to send to every subscriber of the topic.
class RealtimePresence {
public:
    // {"joins": {...}, "leaves": {...}} for a track; the old meta leaves on a re-track.
    QJsonObject track(quint64 owner, const QString& key, const QJsonObject& state);
    // The leave diff, or an empty object when the owner tracked nothing.
    QJsonObject untrack(quint64 owner);

    // The `presence_state` payload: key → {"metas": [...]}.
    QJsonObject state() const;
    bool isEmpty() const { return m_metas.isEmpty(); }

private:
    struct Meta {
        QString key;
        QString ref;
        QJsonObject state;
    };
    static QJsonObject metaJson(const Meta& meta, const QString& prevRef = {});
    static QString newRef();

    QHash<quint64, Meta> m_metas; // owner → meta
    QList<quint64> m_order;       // owners in tracking order, for a stable state
};

} // namespace halvio::backend
