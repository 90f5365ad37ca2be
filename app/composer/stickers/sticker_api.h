#pragma once

#include "app/composer/stickers/sticker_category.h"
#include "app/composer/stickers/sticker_model.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Reads of the sticker catalogue (read-only to clients). Failures reach the caller.
class StickerApi {
public:
    static constexpr int kPageSize = 120;

    explicit StickerApi(supabase::SupabaseClient& client);

    // Every category by name, unnamed ones last.
    QCoro::Task<QList<StickerCategory>> fetchCategories();
    // Page `page` of the stickers by name, of one category when `categoryId` is not empty,
    // filtered on the older column "category" when `legacyColumn`.
    QCoro::Task<QList<StickerModel>> fetchStickers(QString categoryId, bool legacyColumn, int page);

    // The rows of a reply: a list, or the list under "data" of a map; anything else is none.
    static QJsonArray rowsOf(const QJsonValue& reply);

private:
    supabase::SupabaseClient& m_client;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
