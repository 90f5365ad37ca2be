#pragma once

#include <QString>

#include <exception>

namespace halvio {

// The text a space screen shows after its prefix: our own messages as they are, the backend's
// refusals in Arabic.
QString spaceRefusalReason(const std::exception& e);
// The refusal of a change only the space's owner may make.
QString spaceNotAllowedText();

} // namespace halvio
