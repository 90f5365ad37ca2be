/*
 * Looks up and sets request headers by linear search, ignoring case.
 */
#include "platform/supabase/http_request.h"

namespace halvio::supabase {

// Replaces the value of the first match, keeping its position and spelling, or appends a new
// header.
void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

// Tells an absent header from one with an empty value, which header() cannot do.
bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace halvio::supabase
