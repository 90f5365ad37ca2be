#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <mutex>
#include <vector>

namespace halvio::backend {

// Serialises the work on one object name across the worker threads: the row change and the
// file change of an upload, move or delete happen as one step, so a delete can never remove
// the bytes of a newer upload of the same name. Names share a fixed set of stripes.
class StorageNameLocks {
public:
    using Held = std::vector<std::unique_lock<std::mutex>>;

    // Locks the stripes of every `bucket/name`, always in the same order (no deadlock).
    Held lock(const QStringList& objects);
    Held lock(const QString& bucket, const QStringList& names);
    Held lockAll();

private:
    static constexpr size_t kStripes = 64;
    std::array<std::mutex, kStripes> m_stripes;
};

} // namespace halvio::backend
