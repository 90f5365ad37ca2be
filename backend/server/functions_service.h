#pragma once

#include "backend/server/service.h"

#include "backend/server/http_request.h"
#include "backend/server/http_response.h"
#include "backend/server/request_context.h"

namespace halvio::backend {

class Worker;

// /functions/v1: the project's edge functions run here as local handlers. `send-push`
// records the push (and the receiver's notification row) instead of reaching devices;
// `livekit_token` signs a room token with the live-room key from the settings.
class FunctionsService : public Service {
public:
    void registerRoutes(Server& server) override;

    static HttpResponse dispatch(const HttpRequest& req, const RequestContext& ctx, Worker& w);
    // The live media server's publish and play callbacks: allowed only on a room token.
    static HttpResponse mediaCheck(const HttpRequest& req, const RequestContext& ctx, Worker& w);

private:
    static HttpResponse sendPush(const HttpRequest& req, const RequestContext& ctx, Worker& w);
    static HttpResponse roomToken(const HttpRequest& req, const RequestContext& ctx, Worker& w);
};

} // namespace halvio::backend
