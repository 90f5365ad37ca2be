/*
 * Finds the first header matching a name in any case; an absent one gives empty bytes.
 */
#include "platform/supabase/http_response.h"

namespace halvio::supabase {

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

} // namespace halvio::supabase
