/*
 * Reads sticker categories and pages of stickers from their tables. Both fetches build a request
 * through m_requests, await it, unwrap the reply with rowsOf() and turn each row that is an object
 * into a model, skipping other rows. Nothing is caught here, so an exception from the await leaves
 * through the returned task.
 */
#include "app/composer/stickers/sticker_api.h"

#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

StickerApi::StickerApi(supabase::SupabaseClient& client)
    : m_client(client) {}

QJsonArray StickerApi::rowsOf(const QJsonValue& reply) {
    if (reply.isArray())
        return reply.toArray();
    // A map without "data", or with something other than a list there, also gives no rows, because
    // toArray() then returns an empty array.
    if (reply.isObject())
        return reply.toObject().value(u"data"_s).toArray();
    return {};
}

QCoro::Task<QList<StickerCategory>> StickerApi::fetchCategories() {
    supabase::PostgrestFilterBuilder request =
        m_requests->from(u"sticker_categories"_s).select(u"id,name,icon_url"_s);
    request.order(u"name"_s, {.ascending = true, .nullsFirst = false});
    const auto response = co_await request;
    QList<StickerCategory> out;
    for (const QJsonValue& row : rowsOf(response.data))
        if (row.isObject())
            out.append(StickerCategory::fromJson(row.toObject()));
    co_return out;
}

QCoro::Task<QList<StickerModel>> StickerApi::fetchStickers(QString categoryId, bool legacyColumn,
                                                           int page) {
    supabase::PostgrestFilterBuilder request = m_requests->from(u"stickers"_s).select(u"*"_s);
    if (!categoryId.isEmpty())
        request.eq(legacyColumn ? u"category"_s : u"category_id"_s, categoryId);
    request.order(u"name"_s, {.ascending = true, .nullsFirst = false});
    // Both ends of the range are included: page 2 asks for rows 240 to 359, which is 120 rows. The
    // product is taken in 64 bits so that a large page number cannot overflow int.
    const qint64 from = qint64(page) * kPageSize;
    request.range(from, from + kPageSize - 1);
    const auto response = co_await request;
    QList<StickerModel> out;
    for (const QJsonValue& row : rowsOf(response.data))
        if (row.isObject())
            out.append(StickerModel::fromJson(row.toObject()));
    co_return out;
}

} // namespace halvio
