/*
 * Turns tracks and untracks into joins/leaves diffs and builds the full state from what is held.
 * The m_metas hash holds the current meta of an owner and m_order its place; both change together,
 * so an owner is listed once and state() can look each one up.
 */
#include "backend/server/realtime_presence.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace halvio::backend {

namespace {

QJsonObject keyed(const QString& key, const QJsonObject& meta) {
    return QJsonObject{{key, QJsonObject{{QStringLiteral("metas"), QJsonArray{meta}}}}};
}

} // namespace

QString RealtimePresence::newRef() {
    const quint64 n = QRandomGenerator::global()->generate64();
    // The F prefix keeps a ref non-empty, which metaJson relies on: an empty prevRef means there
    // is no earlier ref.
    return QString::fromLatin1(QByteArray::number(n, 36).prepend("F"));
}

QJsonObject RealtimePresence::metaJson(const Meta& meta, const QString& prevRef) {
    QJsonObject o = meta.state;
    // Inserted after the copied state, so a phx_ref sent by the client is overwritten.
    o.insert(QStringLiteral("phx_ref"), meta.ref);
    if (!prevRef.isEmpty())
        o.insert(QStringLiteral("phx_ref_prev"), prevRef);
    return o;
}

QJsonObject RealtimePresence::track(quint64 owner, const QString& key, const QJsonObject& state) {
    QJsonObject leaves;
    QString prevRef;
    if (auto it = m_metas.find(owner); it != m_metas.end()) {
        leaves = keyed(it->key, metaJson(*it));
        // Only a re-track under the same key links back: F1 replaced by F2 leaves as F1 and joins
        // as F2 with phx_ref_prev F1. Read before the insert below replaces the old meta.
        prevRef = it->key == key ? it->ref : QString();
    } else {
        m_order << owner;
    }
    Meta meta{key, newRef(), state};
    m_metas.insert(owner, meta);
    return QJsonObject{{QStringLiteral("joins"), keyed(key, metaJson(meta, prevRef))},
                       {QStringLiteral("leaves"), leaves}};
}

QJsonObject RealtimePresence::untrack(quint64 owner) {
    const auto it = m_metas.find(owner);
    if (it == m_metas.end())
        return {};
    const QJsonObject leaves = keyed(it->key, metaJson(*it));
    m_metas.erase(it);
    m_order.removeOne(owner);
    return QJsonObject{{QStringLiteral("joins"), QJsonObject()},
                       {QStringLiteral("leaves"), leaves}};
}

QJsonObject RealtimePresence::state() const {
    QHash<QString, QJsonArray> byKey;
    QStringList keys;
    for (quint64 owner : m_order) {
        const Meta& meta = m_metas[owner];
        if (!byKey.contains(meta.key))
            keys << meta.key;
        // Owners sharing a key become several metas of one entry, in tracking order.
        byKey[meta.key].append(metaJson(meta));
    }
    QJsonObject out;
    for (const QString& key : keys)
        out.insert(key, QJsonObject{{QStringLiteral("metas"), byKey.value(key)}});
    return out;
}

} // namespace halvio::backend
