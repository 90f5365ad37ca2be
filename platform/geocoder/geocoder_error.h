#pragma once

#include <QString>

#include <stdexcept>

namespace halvio::geocoder {

// Why a place search gave no answer.
class GeocoderError : public std::runtime_error {
public:
    enum class Kind {
        NotConfigured, // no service in the settings
        Network,       // no answer, or a failed transfer
        Status,        // an answer other than 200
        Timeout,       // no whole answer within the settings' time
        TooLarge,      // more than the settings' size
        Malformed,     // not a JSON array
    };
    GeocoderError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString())
        , kind(kind) {}
    Kind kind;
};

} // namespace halvio::geocoder
