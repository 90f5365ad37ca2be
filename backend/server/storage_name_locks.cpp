/*
 * Hashes object names onto a fixed array of mutexes and returns the locks held. Unrelated names
 * may share a stripe and then wait for each other.
 */
#include "backend/server/storage_name_locks.h"

#include <QHash>

#include <set>

namespace halvio::backend {

StorageNameLocks::Held StorageNameLocks::lock(const QString& bucket, const QStringList& names) {
    QStringList objects;
    for (const QString& name : names)
        objects << bucket + QLatin1Char('/') + name;
    return lock(objects);
}

StorageNameLocks::Held StorageNameLocks::lock(const QStringList& objects) {
    // The set sorts the stripes, so overlapping calls and lockAll lock in the same ascending order
    // and cannot deadlock. It also merges names sharing a stripe, which would otherwise lock one
    // mutex twice.
    std::set<size_t> stripes;
    for (const QString& object : objects)
        stripes.insert(size_t(qHash(object)) % kStripes);
    Held held;
    held.reserve(stripes.size());
    for (const size_t i : stripes)
        held.emplace_back(m_stripes[i]);
    return held;
}

StorageNameLocks::Held StorageNameLocks::lockAll() {
    Held held;
    held.reserve(kStripes);
    for (std::mutex& m : m_stripes)
        held.emplace_back(m);
    return held;
}

} // namespace halvio::backend
