#pragma once

#include <QString>

#include <optional>

namespace halvio {

// The rule the backend holds names to (groups, communities, spaces): no control or format
// characters, the zero-width joiner and non-joiner excepted, and at least one character that
// shows. The client words the refusal before the request goes out.
class VisibleName {
public:
    static std::optional<QString> refusal(const QString& name);
};

} // namespace halvio
