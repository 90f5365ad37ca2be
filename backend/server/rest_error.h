#pragma once

#include "backend/server/http_response.h"
#include "backend/server/pg_result.h"
#include "backend/server/request_context.h"

namespace halvio::backend {

// The REST answer for a failed statement: SQLSTATE to HTTP status the way the hosted service
// maps them, body {"code","details","hint","message"}. Never carries SQL text.
HttpResponse restErrorFromResult(const PgResult& result, const RequestContext& ctx);

// HTTP status for a SQLSTATE (ctx decides 401/403 for permission errors).
int restStatusForSqlState(const QByteArray& state, bool anonymous);

} // namespace halvio::backend
