/*
 * Turns the stored media addresses of a conversation into ones that can be loaded, and keeps what
 * it has learned in two caches. Signed chat addresses are cached with their expiry time, which
 * resolveMediaUrl() fills and knownMediaUrl() reads without waiting. Official paths go through the
 * signer passed in at construction, and their preview frames are cached by path. The coroutines
 * check that the object still exists before they write to a cache after a wait.
 */
#include "app/chats/chat_media_addresses.h"

#include "app/chats/chats_api.h"
#include "app/chats/chats_logging.h"
#include "app/core/error_utils.h"
#include "platform/media/media_error.h"
#include "platform/media/media_tools.h"
#include "platform/media/safe_download.h"
#include "platform/media/temp_files.h"

#include <QFile>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// A signed address is renewed this long before it runs out.
constexpr int kRenewBeforeSeconds = 300;
// 200 MiB, or 209,715,200 bytes.
constexpr qint64 kMaxThumbSourceBytes = qint64(200) * 1024 * 1024;
} // namespace

ChatMediaAddresses::ChatMediaAddresses(ChatsApi* api, OfficialSigner signOfficial, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_signOfficial(std::move(signOfficial)) {}

// Answers from the cache alone, so it can be called where waiting is impossible. An address with
// 301 seconds left is returned; one with 300 or fewer counts as missing.
QString ChatMediaAddresses::knownMediaUrl(const QString& mediaUrl) const {
    const QString path = mediaUrl.trimmed();
    if (path.startsWith(u"https://"_s) || path.startsWith(u"http://"_s))
        return path;
    const auto cached = m_signed.constFind(path);
    if (cached != m_signed.constEnd() &&
        QDateTime::currentDateTimeUtc().secsTo(cached->second) > kRenewBeforeSeconds)
        return cached->first;
    return QString();
}

QCoro::Task<QString> ChatMediaAddresses::resolveMediaUrl(QString mediaUrl) {
    const QString path = mediaUrl.trimmed();
    if (path.startsWith(u"https://"_s) || path.startsWith(u"http://"_s))
        co_return path;
    if (!ChatsApi::isChatMediaPath(path))
        co_return QString();
    // The time is taken before the request, so the stored expiry errs on the early side by however
    // long the signing takes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto cached = m_signed.constFind(path);
    if (cached != m_signed.constEnd() && now.secsTo(cached->second) > kRenewBeforeSeconds)
        co_return cached->first;
    QPointer self{this};
    ChatsApi* api = m_api;
    const QString url = co_await api->signChatMedia(path);
    if (self)
        m_signed.insert(path, {url, now.addSecs(ChatsApi::kSignedSeconds)});
    co_return url;
}

// Nothing is cached here, so each call for a stored path asks the signer again. An empty path
// gives an empty address and does not throw.
QCoro::Task<QString> ChatMediaAddresses::_resolveOfficialMediaUrl(QString path) {
    const QString p = path.trimmed();
    if (p.isEmpty())
        co_return QString();
    if (p.startsWith(u"http://"_s) || p.startsWith(u"https://"_s))
        co_return p;
    if (!m_signOfficial)
        throw media::MediaError(media::MediaError::Kind::Failed, u"تعذّر تحميل الوسائط"_s);
    auto sign = m_signOfficial(p);
    const std::optional<QString> url = co_await std::move(sign);
    if (!url || url->isEmpty())
        throw media::MediaError(media::MediaError::Kind::Failed, u"تعذّر تحميل الوسائط"_s);
    co_return *url;
}

QCoro::Task<QByteArray> ChatMediaAddresses::_getOfficialVideoThumb(QString path) {
    QPointer self{this};
    const QString p = path.trimmed();
    if (p.isEmpty())
        co_return QByteArray();
    // An entry without a value means a frame was sought and none came out. It is returned as
    // empty, which spares a second download of the same video.
    if (const auto found = m_officialThumbs.constFind(p); found != m_officialThumbs.constEnd())
        co_return found->value_or(QByteArray());
    const QString url = co_await _resolveOfficialMediaUrl(p);
    if (!self)
        co_return QByteArray();
    // The frame needs the file: a bounded copy in the temporary folder, gone right after.
    media::SafeDownload::Limits limits;
    limits.maxBytes = kMaxThumbSourceBytes;
    const QString folder = media::TempFiles::instance().folder();
    const QString local = co_await media::SafeDownload::fetchTo(
        QUrl(url), folder, u"thumb_"_s + QString::number(qHash(p)) + u".mp4"_s, limits);
    // A failure to extract the frame is caught, so the copy is still removed and the empty result
    // remembered. Signing and download errors happen earlier, leave as exceptions and are not
    // cached, so a later call tries again.
    QByteArray frame;
    try {
        frame = co_await media::MediaTools::thumbnail(local, 0, 70, 420);
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "no preview frame:" << ErrorUtils::errorText(e);
    }
    QFile::remove(local);
    if (self)
        m_officialThumbs.insert(p, frame.isEmpty() ? std::nullopt : std::optional(frame));
    co_return frame;
}

} // namespace halvio
