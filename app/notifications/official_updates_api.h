#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}
class SystemMessagesService;

// Official updates: a system message from the official account to every user, with a text and
// at most one picture or video in the private bucket official_updates. Only the official account
// publishes; the backend refuses anyone else's upload or message in any case. Failures reach the
// caller as UserFacingError.
class OfficialUpdatesApi {
public:
    enum class Kind { Text, Image, Video };

    static inline const QString senderName = QStringLiteral("Halvio Official");
    static inline const QString bucket = QStringLiteral("official_updates");
    // The bucket's own limit; checked first so a huge video is refused before it is sent.
    static constexpr qint64 maxFileBytes = 200LL * 1024 * 1024;

    OfficialUpdatesApi(supabase::SupabaseClient& client, SystemMessagesService& messages);

    // The configured official account (app_settings "official_user_id"); none when unset.
    QCoro::Task<std::optional<QString>> fetchOfficialAccountId();
    // Whether the signed-in user is `officialId`.
    bool isOfficialAccount(const std::optional<QString>& officialId) const;

    // Stores the update for every user; `mediaPath` is the uploaded object of a picture or video.
    QCoro::Task<> publishOfficialUpdate(QString content, std::optional<QString> mediaPath,
                                        Kind kind);
    // Streams `localFile` into the bucket under a new name and returns that path; never
    // overwrites an object.
    QCoro::Task<QString> uploadOfficialUpdateBytes(QString localFile, QString contentType,
                                                   QString extension);
    // Removes an uploaded object whose update could not be published; failures are only logged.
    QCoro::Task<> removeOfficialUpdateFile(QString path);

    // "updates/<ms>.<ext>": the extension without dots or spaces, lower-case, "bin" when empty.
    static QString objectPath(qint64 msSinceEpoch, const QString& extension);
    // The extension of a file name after its last dot, lower-case; empty without a dot.
    static QString extensionOf(const QString& fileName);
    // The type a file of `kind` is stored under: the type table's when it names that kind
    // ("gif" is image/gif), else image/jpeg or video/mp4.
    static QString contentTypeFor(Kind kind, const QString& extension);
    // "image", "video", "text": what the message's metadata stores.
    static QString kindName(Kind kind);

private:
    supabase::SupabaseClient& m_client;
    SystemMessagesService& m_messages;
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
