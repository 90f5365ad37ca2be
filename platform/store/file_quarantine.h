#pragma once

#include <QString>

namespace halvio {

// Moves a damaged file aside as "<file>.corrupt-<UTC timestamp>" (with a counter when that name
// is taken) so its content stays readable for recovery. Returns the new path, or an empty text
// when the file could not be moved.
class FileQuarantine {
public:
    static QString moveAside(const QString& filePath);
};

} // namespace halvio
