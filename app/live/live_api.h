#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The backend calls of live broadcasts: the room token, the broadcaster's own `live_streams`
// row, the upload of a recording and the end-of-live post.
class LiveApi {
public:
    struct RoomAccess {
        QString url;
        QString token;
    };
    // What the end-of-live post carries.
    struct EndPost {
        QString content;
        int viewers = 0;
        std::optional<QString> mediaUrl;
        std::optional<int> durationSeconds;
    };

    static constexpr int kMaxRecordingMb = 1024;

    explicit LiveApi(supabase::SupabaseClient& client);

    supabase::SupabaseClient& client() const { return m_client; }
    std::optional<QString> currentUserId() const;

    // {"identity": the signed-in user}: the room service's address and a token for the user's
    // own room. Throws UserFacingError "خطأ إنشاء التوكن: " with the reply on a refusal.
    QCoro::Task<RoomAccess> livekitToken();
    // A token to watch another user's room (no publishing).
    QCoro::Task<RoomAccess> watchToken(QString room);
    // The broadcaster's row for this broadcast; its id.
    QCoro::Task<QString> createLiveStreamRecord(QString roomName);
    QCoro::Task<> endLiveStreamRecord(QString id);
    // Uploads a recording to `videos` at live_streams/<user>_<ms>.mp4; its public address.
    QCoro::Task<QString> uploadVideo(QString path, QString userId);
    // The `name` of the user's profile, or none.
    QCoro::Task<std::optional<QString>> profileName(QString userId);
    QCoro::Task<QString> publishEndPost(EndPost post);

    static QString recordingPath(const QString& userId, qint64 ms);

private:
    QCoro::Task<RoomAccess> token(QJsonObject body);

    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
