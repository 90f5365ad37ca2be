#pragma once

#include <QString>

namespace halvio {

// The data folder's stores are the user's alone: folders 0700, files 0600, whatever the umask.
class PrivateFiles {
public:
    // Creates the folder (and its parents) and makes the folder itself 0700 when it is the
    // user's own; false only when it cannot be created.
    static bool makeFolder(const QString& path);
    // An existing file made 0600; a missing one created empty with 0600 when `create` is set.
    static bool restrictFile(const QString& path, bool create = false);
};

} // namespace halvio
