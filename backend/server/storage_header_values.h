#pragma once

#include <QString>
#include <optional>

namespace halvio::backend {

// Values an upload stores and a download later writes back as response headers: only what
// their grammar allows gets in, so no stored value can end a header or start another.
class StorageHeaderValues {
public:
    // `type/subtype` with optional `; name=value` parameters, or nullopt.
    static std::optional<QString> contentType(const QString& value);
    // A Cache-Control list of `directive[=token|"quoted"]`; a bare number of seconds becomes
    // max-age. nullopt when the value does not parse.
    static std::optional<QString> cacheControl(const QString& value);
    // Whether a stored type is shown in place; everything else is served as an attachment.
    static bool servedInline(const QString& mime);
    // False when the text holds a control character (CR, LF, NUL, …) or leaves ASCII.
    static bool isSafe(const QString& value);
};

} // namespace halvio::backend
