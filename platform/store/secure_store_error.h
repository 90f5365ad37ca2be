#pragma once

#include <QString>

#include <stdexcept>

namespace halvio {

// Thrown by SecureStore::read when the store could not be read (as opposed to the key being
// absent): a caller that cannot tell the two apart must not go on as if nothing were saved.
class SecureStoreError : public std::runtime_error {
public:
    explicit SecureStoreError(const QString& reason)
        : std::runtime_error("the protected store could not be read: " + reason.toStdString()) {}
};

} // namespace halvio
