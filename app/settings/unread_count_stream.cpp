/*
 * Creates one stream on first use and returns it on every call.
 */
#include "app/settings/unread_count_stream.h"

namespace halvio {

UnreadCountStream& UnreadCountStream::instance() {
    static UnreadCountStream* stream = new UnreadCountStream();
    return *stream;
}

} // namespace halvio
