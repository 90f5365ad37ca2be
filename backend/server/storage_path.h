#pragma once

#include <QString>
#include <optional>

namespace halvio::backend {

// Checks bucket ids and object names so that no name can reach outside its bucket's folder.
// Names arrive already percent-decoded; anything that could still act as a path step, hide
// one, or name something the hosted service would refuse is rejected.
class StoragePath {
public:
    static bool isValidBucketId(const QString& id);

    // The name itself, or nullopt with the reason set.
    static std::optional<QString> checkName(const QString& name, QString* reason = nullptr);

    // A folder prefix for listing: like a name, but may be empty and may end with '/'.
    // Returns the prefix without the trailing '/'.
    static std::optional<QString> checkPrefix(const QString& prefix, QString* reason = nullptr);

    // The file of `name` inside `bucketRoot`, or nullopt when the name is invalid or a step
    // on the way is a symbolic link or leaves the root.
    static std::optional<QString> fileFor(const QString& bucketRoot, const QString& name);
};

} // namespace halvio::backend
