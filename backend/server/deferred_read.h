#pragma once

#include "backend/server/http_response.h"
#include "backend/server/pg_result.h"
#include "backend/server/request_context.h"
#include "backend/server/worker.h"

#include <functional>
#include <vector>

namespace halvio::backend {

// A read whose statements wait until the I/O thread has read every request that reached it at
// once, and then go to the database with theirs in one round trip (each its own transaction).
// A handler that fills one has run nothing yet; `finish` turns the results into the answer.
struct DeferredRead {
    RequestContext ctx;
    std::vector<PgStatement> statements; // run after the caller's setup, read only
    Worker::RequestSettings settings;
    std::function<HttpResponse(std::vector<PgResult>)> finish;
};

} // namespace halvio::backend
