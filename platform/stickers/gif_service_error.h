#pragma once

#include <QString>

#include <stdexcept>

namespace halvio::stickers {

// A failure of the GIF service client, told apart by kind.
class GifServiceError : public std::runtime_error {
public:
    enum class Kind { NotConfigured, Network, Refused, TooLarge, Malformed };

    GifServiceError(Kind kind, const QString& message);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace halvio::stickers
