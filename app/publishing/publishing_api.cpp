/*
 * Sends the composer's backend requests: colour palettes, hashtag counts, and the upload and row
 * of an attached file. All go through m_requests, and the JSON answers become plain structs here
 * or in PublishingRules. Attaching a file takes two calls in order, because recordPostFile stores
 * an address such as the one uploadPostFile returns. Palette reading and row writing turn a
 * std::exception into an empty or false result, while the other calls let it reach the caller.
 */
#include "app/publishing/publishing_api.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/publishing/publishing_logging.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/storage_options.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

// The client is kept by reference and must outlive this object. m_requests is built from m_client
// by its initializer in the header, so m_client has to stay declared before it.
PublishingApi::PublishingApi(supabase::SupabaseClient& client)
    : m_client(client) {}

QCoro::Task<QList<ColorPaletteRow>> PublishingApi::getColorPalettes() {
    QList<ColorPaletteRow> out;
    try {
        const QJsonArray rows = (co_await m_requests->from(u"color_palettes"_s)
                                     .select(u"id,name,hex,category,sort_order"_s)
                                     .order(u"sort_order"_s))
                                    .data.toArray();
        for (const QJsonValue& v : rows) {
            const JsonRow r(v.toObject());
            out.append({r.text(u"id"), r.text(u"name"), r.text(u"hex"), r.text(u"category"),
                        int(r.integer(u"sort_order"))});
        }
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "palettes unreadable:" << ErrorUtils::errorText(e);
        // A failure partway through the rows would leave a partial list; clearing keeps the result
        // all or nothing.
        out.clear();
    }
    co_return out;
}

// The limit applies to rows, not tags, and no order is requested. With more than 5000 rows the
// counts cover only the ones the backend returned.
QCoro::Task<QList<TrendingHashtag>> PublishingApi::countedHashtagRows() {
    const QJsonArray rows =
        (co_await m_requests->from(u"hashtags"_s).select(u"name,post_id"_s).limit(5000))
            .data.toArray();
    co_return PublishingRules::fromTagRows(rows);
}

QCoro::Task<QList<TrendingHashtag>> PublishingApi::trendingHashtagRows() {
    // Descending order has to go with the limit below: ascending would keep the tags with the
    // fewest posts.
    const supabase::OrderOptions most{.ascending = false};
    const QJsonArray rows = (co_await m_requests->from(u"trending_hashtags"_s)
                                 .select(u"name,post_count"_s)
                                 .order(u"post_count"_s, most)
                                 .limit(PublishingRules::kTrendingStored))
                                .data.toArray();
    co_return PublishingRules::fromCountRows(rows, {u"name"_s}, {u"post_count"_s});
}

// Strings are taken by value because a coroutine can outlive its caller's arguments once it
// suspends. The address is built only after the awaited upload returns, so a failed upload throws
// and yields no address.
QCoro::Task<QString> PublishingApi::uploadPostFile(QString localPath, QString storagePath) {
    supabase::FileOptions options;
    // Whatever the file is, it is stored and served as a plain download.
    options.contentType = u"application/octet-stream"_s;
    const supabase::StorageFileApi bucket = m_requests->bucket(u"media"_s);
    co_await bucket.uploadFile(storagePath, localPath, options);
    supabase::UrlOptions url;
    url.download = QString();
    co_return bucket.getPublicUrl(storagePath, url);
}

// Without a signed-in user nothing is sent and the answer is false, the same as for a refused
// insert. The row's user_id comes from the client, not from the caller. The size goes out as a
// double, which holds whole numbers exactly up to 2^53.
QCoro::Task<bool> PublishingApi::recordPostFile(QString postId, QString fileName, QString fileType,
                                                qint64 fileSize, QString fileUrl) {
    const auto me = api::canonicalUserId(m_client);
    if (!me)
        co_return false;
    const QJsonObject row{{u"post_id"_s, postId},
                          {u"user_id"_s, *me},
                          {u"file_name"_s, fileName},
                          {u"file_type"_s, fileType},
                          {u"file_size"_s, double(fileSize)},
                          {u"file_url"_s, fileUrl}};
    try {
        co_await m_requests->from(u"post_files"_s).insert(row);
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "post file row refused:" << ErrorUtils::errorText(e);
    }
    co_return false;
}

} // namespace halvio
