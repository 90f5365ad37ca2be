/*
 * Builds the client's exception, storing the message as UTF-8 for what().
 */
#include "platform/stickers/gif_service_error.h"

namespace halvio::stickers {

GifServiceError::GifServiceError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind) {}

} // namespace halvio::stickers
