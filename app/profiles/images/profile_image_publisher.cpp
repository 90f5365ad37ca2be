/*
 * Stores a picture under a path derived from its own bytes, then writes its address into the
 * profile. publish() finds the user, compares the profile's current address with that path and
 * stops on a match. Otherwise it uploads first and writes the profile second, so a failed upload
 * leaves the row as it was.
 */
#include "app/profiles/images/profile_image_publisher.h"

#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "app/media/media_api.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"

#include <QCryptographicHash>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileImagePublisher::Kind ProfileImagePublisher::avatar() {
    return {u"avatars"_s, u"jpg"_s, u"image/jpeg"_s, u"avatar_url"_s};
}

ProfileImagePublisher::Kind ProfileImagePublisher::cover() {
    return {u"covers"_s, u"png"_s, u"image/png"_s, u"cover_url"_s};
}

ProfileImagePublisher::ProfileImagePublisher(Options options)
    : m_options(std::move(options))
    , m_requests(media().client()) {}

ProfileImagePublisher::~ProfileImagePublisher() = default;

QString ProfileImagePublisher::objectPath(const Kind& kind, const QString& userId,
                                          const QByteArray& bytes) {
    // Hex doubles the 32 bytes of the hash to 64 digits; the first 32 keep 128 bits, and equal
    // bytes give an equal name.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32));
    return kind.folder + u'/' + userId + u'/' + digest + u'.' + kind.extension;
}

bool ProfileImagePublisher::addressNames(const QString& address, const QString& path) {
    if (address.isEmpty())
        return false;
    const QUrl url(address);
    // path() leaves out the query. The added slash makes the match begin at a folder boundary, so
    // "myavatars/u/x.jpg" does not pass for "avatars/u/x.jpg".
    return url.path(QUrl::FullyDecoded).endsWith(u'/' + path);
}

QCoro::Task<QString> ProfileImagePublisher::publish(QByteArray bytes, Kind kind) {
    const auto uid = api::canonicalUserId(media().client());
    if (!uid)
        throw UserFacingError(u"لم يتم العثور على المستخدم الحالي"_s);
    const QString userId = *uid;
    const QString path = objectPath(kind, userId, bytes);

    // Published already and still the current one: nothing to store, nothing to announce.
    const QString column = kind.column;
    auto currentQuery =
        m_requests->from(u"profiles"_s).select(column).eq(u"id"_s, userId).maybeSingle();
    const auto current = co_await currentQuery;
    // A missing row or an empty column ends up as an empty string, which addressNames() rejects,
    // so the upload goes ahead.
    const QString currentAddress = current.data.toObject().value(column).toString();
    if (addressNames(currentAddress, path))
        co_return currentAddress;

    const QString contentType = kind.contentType;
    const QString address = co_await media().uploadMediaWithContentType(bytes, path, contentType);
    ProfileUpdate update;
    // Just one of the two fields is set; a column other than avatar_url counts as the cover.
    if (kind.column == u"avatar_url"_s)
        update.avatarUrl = address;
    else
        update.coverUrl = address;
    // The copy lives in the coroutine's frame, so the function object lasts through the wait even
    // if the publisher does not.
    const auto write = m_options.updateProfile;
    co_await write(update);
    co_return address;
}

} // namespace halvio
