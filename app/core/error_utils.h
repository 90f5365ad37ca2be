#pragma once

#include <QString>
#include <exception>

namespace halvio {

// The one mapping from a caught error to the text shown in a snack bar.
class ErrorUtils {
public:
    // The offline text for network failures, else `fallback` when given, else the error's text.
    static QString userFriendlyMessage(const std::exception_ptr& error,
                                       const QString& fallback = {});
    static QString userFriendlyMessage(const std::exception& error, const QString& fallback = {});

    // A socket-level failure, or an error text naming one (host lookup, unreachable network,
    // time-out, dns, ...), letter case ignored. An absent error is none.
    static bool isNetworkError(const std::exception_ptr& error);
    static bool isNetworkError(const std::exception* error);

    // The error's own text (a user-facing error's message, else what()).
    static QString errorText(const std::exception& error);
    static QString errorText(const std::exception_ptr& error);

    // The text test alone, for errors that only exist as text.
    static bool isNetworkErrorText(const QString& text);
};

} // namespace halvio
