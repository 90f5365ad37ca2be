/*
 * Reads which account is the official one, uploads and removes media files in the bucket, and
 * publishes an update as a system message. For a picture or video the caller uploads first and
 * hands the returned path to publishOfficialUpdate(), which stores it in the message's metadata.
 * The static helpers derive the object path, content type and kind names used along the way.
 */
#include "app/notifications/official_updates_api.h"

#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/system_messages_service.h"
#include "platform/media/mime_table.h"
#include "platform/supabase/supabase_client.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcOfficialUpdates, "halvio.notifications.official_updates")
}

OfficialUpdatesApi::OfficialUpdatesApi(supabase::SupabaseClient& client,
                                       SystemMessagesService& messages)
    : m_client(client)
    , m_messages(messages) {}

QCoro::Task<std::optional<QString>> OfficialUpdatesApi::fetchOfficialAccountId() {
    auto query = m_requests->from(u"app_settings"_s)
                     .select(u"value"_s)
                     .eq(u"key"_s, u"official_user_id"_s)
                     .maybeSingle();
    const auto answer = co_await query;
    // A missing row, a value that isn't a string and a blank string all end as an empty string
    // here, and so as no account.
    const QString value = answer.data.toObject().value(u"value"_s).toString().trimmed();
    if (value.isEmpty())
        co_return std::nullopt;
    co_return value;
}

// False when signed out or when no account is configured. Case is ignored, so "AB12" matches
// "ab12".
bool OfficialUpdatesApi::isOfficialAccount(const std::optional<QString>& officialId) const {
    const auto me = api::canonicalUserId(m_client);
    return me && officialId && !officialId->isEmpty() &&
           me->compare(*officialId, Qt::CaseInsensitive) == 0;
}

QCoro::Task<> OfficialUpdatesApi::publishOfficialUpdate(QString content,
                                                        std::optional<QString> mediaPath,
                                                        Kind kind) {
    // Refuses a signed-out user before any request is made. The account is then read afresh, so a
    // change made since the caller's own check counts.
    if (!api::canonicalUserId(m_client))
        throw UserFacingError(u"Not authenticated"_s);
    const std::optional<QString> official = co_await fetchOfficialAccountId();
    if (!isOfficialAccount(official))
        throw UserFacingError(u"Not allowed to publish official updates"_s);
    std::optional<QJsonObject> metadata;
    // Without a path the metadata stays unset and `kind` is not used.
    if (mediaPath)
        metadata = QJsonObject{{u"media_bucket"_s, bucket},
                               {u"media_path"_s, *mediaPath},
                               {u"media_type"_s, kindName(kind)}};
    const std::optional<QString> everyone;
    const std::optional<QString> noAvatar;
    const bool stored = co_await m_messages.sendSystemMessage(
        content, senderName, everyone, QString(), u"update"_s, noAvatar, metadata);
    // Turns the false result into an exception, so callers handle failure in one way.
    if (!stored)
        throw UserFacingError(u"Failed to publish official update"_s);
}

QCoro::Task<QString> OfficialUpdatesApi::uploadOfficialUpdateBytes(QString localFile,
                                                                   QString contentType,
                                                                   QString extension) {
    const QFileInfo info(localFile);
    // Refuses folders and missing files too, before a request is made.
    if (!info.isFile() || !info.isReadable())
        throw UserFacingError(u"تعذّرت قراءة الملف"_s);
    // Exactly 209715200 bytes still pass; one more is refused with a message naming 200.
    if (info.size() > maxFileBytes)
        throw UserFacingError(
            u"حجم الملف أكبر من الحد المسموح (%1 ميغابايت)"_s.arg(maxFileBytes / (1024 * 1024)));
    const QString path = objectPath(QDateTime::currentMSecsSinceEpoch(), extension);
    supabase::FileOptions options;
    options.contentType = contentType;
    options.cacheControl = u"3600"_s;
    // The name is a millisecond timestamp. Should two uploads get the same one, the second fails
    // instead of replacing the first.
    options.upsert = false;
    const supabase::StorageFileApi files = m_requests->bucket(bucket);
    co_await files.uploadFile(path, localFile, options);
    co_return path;
}

// Catches its own errors because callers start it as cleanup and don't wait for it.
QCoro::Task<> OfficialUpdatesApi::removeOfficialUpdateFile(QString path) {
    try {
        const supabase::StorageFileApi files = m_requests->bucket(bucket);
        const QStringList paths{path};
        co_await files.remove(paths);
    } catch (const std::exception& e) {
        qCWarning(lcOfficialUpdates) << "uploaded file not removed:" << path << e.what();
    }
}

QString OfficialUpdatesApi::objectPath(qint64 msSinceEpoch, const QString& extension) {
    QString ext = extension;
    // Dots go first, so ".JPG" gives "jpg" and "." alone ends as "bin".
    ext.remove(u'.');
    ext = ext.trimmed().toLower();
    if (ext.isEmpty())
        ext = u"bin"_s;
    return u"updates/%1.%2"_s.arg(msSinceEpoch).arg(ext);
}

QString OfficialUpdatesApi::extensionOf(const QString& fileName) {
    // Dropping the folders first keeps a dot in a folder name from counting: "a.b/photo" has no
    // extension, "a.b/photo.PNG" gives "png".
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString OfficialUpdatesApi::contentTypeFor(Kind kind, const QString& extension) {
    // A known type of the other kind is passed over: an image with the extension "mp4" is stored
    // as image/jpeg.
    const QString wanted = kind == Kind::Video ? u"video/"_s : u"image/"_s;
    if (!extension.isEmpty())
        if (const auto known = media::MimeTable::fromExtension(extension);
            known && known->startsWith(wanted))
            return *known;
    return kind == Kind::Video ? u"video/mp4"_s : u"image/jpeg"_s;
}

// The names are also compared with detected content and end the admin page's button names, so a
// change here reaches further than the metadata. Having no default case lets the compiler warn
// about an unhandled new kind.
QString OfficialUpdatesApi::kindName(Kind kind) {
    switch (kind) {
    case Kind::Image:
        return u"image"_s;
    case Kind::Video:
        return u"video"_s;
    case Kind::Text:
        break;
    }
    return u"text"_s;
}

} // namespace halvio
