/*
 * Reads and writes listings, categories, favourites, reports and seller profiles through PostgREST
 * requests; pictures and notifications go through optional helpers that may be null. Listing reads
 * hand their raw rows to joined(), which adds seller, category and favourite data before the rows
 * become products. Writes on a user's behalf take the user id from the session, not from the
 * caller. Publishing and editing touch both a row and its stored pictures, so their steps run in a
 * fixed order and undo finished uploads when a later step fails.
 */
#include "app/marketplace/marketplace_service.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/like_pattern.h"
#include "app/core/user_facing_error.h"
#include "app/marketplace/marketplace_logging.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kProducts = u"marketplace_products"_s;
const QString kCategories = u"product_categories"_s;
const QString kFavorites = u"product_favorites"_s;
const QString kReports = u"product_reports"_s;
const QString kProfiles = u"profiles"_s;
const QString kSellerColumns = u"id,full_name,username,avatar_url"_s;
// Serves two ways: as the start of every storage path built here, and as the marker by which a
// path is found again inside a picture's address.
const QString kImageFolder = u"marketplace_images/"_s;

// Ids go into filters only in their canonical form.
std::optional<QString> canonicalId(const QString& text) {
    // Upper case, braces and outer spaces are accepted and normalised to lower case with hyphens,
    // so the result can be compared as text with ids built the same way.
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

QJsonArray idArray(const QSet<QString>& ids) {
    QJsonArray out;
    for (const QString& id : ids)
        out.append(id);
    return out;
}

// Splits an error in two: the cause goes to the debug log, and the user gets the given message
// alone. Being noreturn, it lets a coroutine end in a catch block without a co_return.
[[noreturn]] void fail(const std::exception& e, const char* logLine, const QString& message) {
    qCDebug(lcMarketplace).noquote() << QString::fromUtf8(logLine) + ErrorUtils::errorText(e);
    throw UserFacingError(message);
}

// A refusal known without a failure to catch, logged and worded as fail() words one.
[[noreturn]] void refuse(const char* logLine, const QString& why, const QString& message) {
    fail(UserFacingError(why), logLine, message);
}

// A refused write or read of a listing: the backend's code, or a row that did not change.
bool isUniqueViolation(const std::exception& e) {
    // 23505 is PostgreSQL's code for a unique violation. The cast gives null for other exception
    // types, so a lost connection is not mistaken for a duplicate.
    const auto* backend = dynamic_cast<const supabase::BackendError*>(&e);
    return backend && backend->code == u"23505"_s;
}

} // namespace

MarketplaceService::MarketplaceService(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

MarketplaceService::~MarketplaceService() = default;

std::optional<QString> MarketplaceService::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// Also the last name _getCategoryId() tries, so a main category with this name has to exist for
// that fallback to work.
QString MarketplaceService::otherCategoryName() {
    return u"أخرى"_s;
}

// Answers with the subset of the given ids that the user has marked. A failed read is logged and
// gives an empty set, so a list still loads, with its hearts off. Signed-out users and empty lists
// cost no request.
QCoro::Task<QSet<QString>>
MarketplaceService::_getFavoriteIdsForCurrentUser(QStringList productIds) {
    QSet<QString> out;
    const std::optional<QString> me = currentUserId();
    if (!me || productIds.isEmpty())
        co_return out;
    try {
        QJsonArray ids;
        for (const QString& id : productIds)
            ids.append(id);
        supabase::PostgrestFilterBuilder query =
            m_requests->from(kFavorites).select(u"product_id"_s);
        query.eq(u"user_id"_s, *me).in(u"product_id"_s, ids);
        const supabase::PostgrestResponse rows = co_await query;
        for (const QJsonValue& row : rows.data.toArray())
            out.insert(row[u"product_id"_s].toString());
    } catch (const std::exception& e) {
        qCDebug(lcMarketplace) << "favourites not read:" << ErrorUtils::errorText(e);
    }
    co_return out;
}

// Looks related data up once per page, not once per row: 20 rows by 3 sellers in 2 categories take
// one request for 3 profiles, one for 2 categories and one for the favourites. Errors in the first
// two pass to the caller. The rows come by value because a coroutine's reference parameters could
// dangle once it is suspended.
QCoro::Task<QList<MarketplaceProduct>> MarketplaceService::joined(QJsonArray rows, NameForm form) {
    QSet<QString> sellers;
    QSet<QString> categories;
    QStringList productIds;
    for (const QJsonValue& row : std::as_const(rows)) {
        // The sets collapse repeated sellers and categories. A malformed id is left out of the
        // request, but its row stays and merely finds no match below.
        if (const auto seller = canonicalId(row[u"user_id"_s].toString()))
            sellers.insert(*seller);
        if (const auto category = canonicalId(row[u"category_id"_s].toString()))
            categories.insert(*category);
        if (const auto id = canonicalId(row[u"id"_s].toString()))
            productIds.append(*id);
    }
    QHash<QString, QJsonObject> profiles;
    if (!sellers.isEmpty()) {
        supabase::PostgrestFilterBuilder query = m_requests->from(kProfiles).select(kSellerColumns);
        query.in(u"id"_s, idArray(sellers));
        const supabase::PostgrestResponse answer = co_await query;
        for (const QJsonValue& p : answer.data.toArray())
            profiles.insert(p[u"id"_s].toString(), p.toObject());
    }
    QHash<QString, QJsonObject> categoryRows;
    if (!categories.isEmpty()) {
        supabase::PostgrestFilterBuilder query =
            m_requests->from(kCategories).select(u"id,name_ar,icon"_s);
        query.in(u"id"_s, idArray(categories));
        const supabase::PostgrestResponse answer = co_await query;
        for (const QJsonValue& c : answer.data.toArray())
            categoryRows.insert(c[u"id"_s].toString(), c.toObject());
    }
    const QSet<QString> favorites = co_await _getFavoriteIdsForCurrentUser(productIds);
    QJsonArray widened;
    for (const QJsonValue& value : std::as_const(rows)) {
        QJsonObject row = value.toObject();
        // A seller or category that was not found gives an empty object, so the checks below
        // simply add nothing.
        const QJsonObject profile = profiles.value(row[u"user_id"_s].toString());
        const QJsonObject category = categoryRows.value(row[u"category_id"_s].toString());
        // Sellers are named by their name, then their user name; never by e-mail.
        QString name = profile[u"full_name"_s].toString().trimmed();
        // With a blank full name and the user name "seller7", the search form shows "seller7",
        // while the listing form adds no name and leaves that case to the product's reader.
        if (form == NameForm::Search) {
            if (name.isEmpty())
                name = profile[u"username"_s].toString().trimmed();
            if (name.isEmpty())
                name = u"مستخدم"_s;
        }
        // Inserting would overwrite a value the row already carries, hence the test for an empty
        // name.
        if (!name.isEmpty())
            row.insert(u"user_name"_s, name);
        if (const QString avatar = profile[u"avatar_url"_s].toString(); !avatar.isEmpty())
            row.insert(u"user_avatar"_s, avatar);
        if (category.contains(u"name_ar"_s))
            row.insert(u"category_name"_s, category[u"name_ar"_s]);
        if (category.contains(u"icon"_s))
            row.insert(u"category_icon"_s, category[u"icon"_s]);
        // Set on every row, also to false, so the product does not depend on a default.
        row.insert(u"is_favorited"_s, favorites.contains(row[u"id"_s].toString()));
        widened.append(row);
    }
    co_return listFromRows<MarketplaceProduct>(widened);
}

QCoro::Task<QList<MarketplaceProduct>> MarketplaceService::getProductsWithDetails(int offset) {
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kProducts).select(u"*"_s);
        // Ordering by id after the date settles ties, so listings created at the same moment keep
        // one order across pages and none is repeated or skipped for that reason. Both ends of the
        // range are included: with a page size of 20, offset 40 reads rows 40 to 59.
        query.eq(u"status"_s, u"active"_s)
            .order(u"created_at"_s, {.ascending = false, .nullsFirst = false})
            .order(u"id"_s, {.ascending = false})
            .range(offset, offset + kPageSize - 1);
        const supabase::PostgrestResponse rows = co_await query;
        QList<MarketplaceProduct> out = co_await joined(rows.data.toArray(), NameForm::Listing);
        co_return out;
    } catch (const std::exception& e) {
        fail(e, "خطأ في جلب المنتجات: ", u"حدث خطأ أثناء تحميل المنتجات. حاول لاحقاً"_s);
    }
}

// Fetches main categories and subcategories in two requests and pairs them in memory. A
// subcategory whose parent is inactive finds no main entry and is left out.
QCoro::Task<QList<ProductCategory>> MarketplaceService::getMainCategoriesWithSubs() {
    try {
        supabase::PostgrestFilterBuilder mainQuery = m_requests->from(kCategories).select(u"*"_s);
        mainQuery.is(u"parent_id"_s, QJsonValue::Null)
            .eq(u"is_active"_s, true)
            .order(u"sort_order"_s, {.ascending = false});
        const supabase::PostgrestResponse mains = co_await mainQuery;
        supabase::PostgrestFilterBuilder subQuery = m_requests->from(kCategories).select(u"*"_s);
        subQuery.not_(u"parent_id"_s, u"is"_s, QJsonValue::Null)
            .eq(u"is_active"_s, true)
            .order(u"sort_order"_s, {.ascending = false});
        const supabase::PostgrestResponse subs = co_await subQuery;
        QList<ProductCategory> out = listFromRows<ProductCategory>(mains.data);
        const QList<ProductCategory> children = listFromRows<ProductCategory>(subs.data);
        for (ProductCategory& main : out) {
            QList<ProductCategory> own;
            for (const ProductCategory& sub : children)
                if (sub.parentId == main.id)
                    own.append(sub);
            // A main category without children gets an empty list, not an unset one. Children keep
            // the order of the query.
            main.subcategories = own;
        }
        co_return out;
    } catch (const std::exception& e) {
        fail(e, "خطأ في جلب الفئات الفرعية: ", u"حدث خطأ أثناء تحميل الفئات. حاول لاحقاً"_s);
    }
}

// Filters that are set narrow the result together; those left unset add no condition, so an empty
// query without filters pages through the active listings. Every row that comes back then goes
// through joined() in the search form, which gives each seller a name to show.
QCoro::Task<QList<MarketplaceProduct>>
MarketplaceService::searchProducts(QString query, int limit, ProductFilters filters, int offset) {
    try {
        const QString text = query.trimmed();
        supabase::PostgrestFilterBuilder request = m_requests->from(kProducts).select(u"*"_s);
        request.eq(u"status"_s, u"active"_s);
        if (!text.isEmpty())
            request.or_(LikePattern::anyColumnContains({u"title"_s, u"description"_s}, text));
        if (filters.categoryId) {
            // A category id that is no id matches nothing rather than failing the search.
            const auto category = canonicalId(*filters.categoryId);
            request.eq(u"category_id"_s, category.value_or(QUuid().toString(QUuid::WithoutBraces)));
        }
        if (filters.city)
            request.eq(u"city"_s, *filters.city);
        if (filters.minPrice)
            request.gte(u"price"_s, *filters.minPrice);
        if (filters.maxPrice)
            request.lte(u"price"_s, *filters.maxPrice);
        if (filters.condition)
            request.eq(u"condition"_s, *filters.condition);
        const MarketplaceRules::Order order = MarketplaceRules::orderFor(filters.sortBy);
        // A limit below 1 counts as 1, since the range would otherwise end before it starts:
        // offset 40 with limit 0 reads row 40 alone, with limit 20 rows 40 to 59. The id again
        // settles ties, which are common for prices and counters.
        request.order(order.column, {.ascending = order.ascending, .nullsFirst = false})
            .order(u"id"_s, {.ascending = false})
            .range(offset, offset + std::max(limit, 1) - 1);
        const supabase::PostgrestResponse rows = co_await request;
        QList<MarketplaceProduct> found = co_await joined(rows.data.toArray(), NameForm::Search);
        // This runs after the page was cut, so a search with "*" can return fewer products than
        // the limit although later pages hold more. A short page is therefore no sign of the end
        // here.
        if (text.contains(u'*')) {
            // "*" matched any one character: only a literal match stays.
            QList<MarketplaceProduct> exact;
            for (const MarketplaceProduct& p : std::as_const(found))
                if (LikePattern::containsLiterally(p.title, text) ||
                    LikePattern::containsLiterally(p.description, text))
                    exact.append(p);
            found = exact;
        }
        co_return found;
    } catch (const std::exception& e) {
        fail(e, "خطأ في البحث: ", u"حدث خطأ أثناء البحث عن المنتجات. حاول لاحقاً"_s);
    }
}

// A malformed id and a missing row both give nothing, while a failed request throws. The status is
// not part of the query, so a listing that is not active can be opened by its id too.
QCoro::Task<std::optional<MarketplaceProduct>> MarketplaceService::getProductById(QString id) {
    const auto productId = canonicalId(id);
    if (!productId)
        co_return std::nullopt;
    // Counted beside the read: its failure is logged and the listing opens all the same.
    spawn(incrementProductViews(*productId), u"product view"_s);
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kProducts).select(u"*"_s);
        query.eq(u"id"_s, *productId);
        const supabase::PostgrestResponse row = co_await query.maybeSingle();
        if (!row.data.isObject())
            co_return std::nullopt;
        // joined() works on an array, so the single row is wrapped and taken out again.
        QJsonArray rows{row.data};
        const QList<MarketplaceProduct> one = co_await joined(rows, NameForm::Search);
        if (one.isEmpty())
            co_return std::nullopt;
        co_return one.first();
    } catch (const std::exception& e) {
        fail(e, "خطأ في جلب المنتج: ", u"حدث خطأ أثناء تحميل المنتج. حاول لاحقاً"_s);
    }
}

// Returns the new state, true for a favourite. It deletes first and inserts only if nothing was
// deleted, which needs no separate read whose answer could be outdated by the time of the write.
// If two calls both find nothing to delete, one insert succeeds, the other meets the unique rule,
// and both answer true.
QCoro::Task<bool> MarketplaceService::toggleFavorite(QString productId, QString sellerId,
                                                     QString title) {
    const std::optional<QString> me = currentUserId();
    const auto product = canonicalId(productId);
    // The missing sign-in takes precedence over the bad product id when both apply.
    const QString refusal =
        !me ? u"يجب تسجيل الدخول"_s : (!product ? u"المنتج غير موجود"_s : QString());
    if (!refusal.isEmpty()) {
        qCDebug(lcMarketplace) << "favourite not toggled:" << refusal;
        throw UserFacingError(u"خطأ في تحديث المفضلة: "_s + refusal);
    }
    try {
        // Removing answers with the rows it removed: none means there was no favourite.
        supabase::PostgrestFilterBuilder removal = m_requests->from(kFavorites).remove();
        // Selecting a column makes the delete answer with the removed rows, which the next test
        // relies on.
        removal.eq(u"user_id"_s, *me).eq(u"product_id"_s, *product).select(u"product_id"_s);
        const supabase::PostgrestResponse removed = co_await removal;
        if (!removed.data.toArray().isEmpty())
            co_return false;
        const QJsonObject row{{u"user_id"_s, *me}, {u"product_id"_s, *product}};
        supabase::PostgrestFilterBuilder insert = m_requests->from(kFavorites).insert(row);
        try {
            co_await insert;
        } catch (const std::exception& e) {
            // A second toggle that got there first: the favourite is there either way.
            if (!isUniqueViolation(e))
                throw;
        }
    } catch (const std::exception& e) {
        qCDebug(lcMarketplace) << "favourite not toggled:" << ErrorUtils::errorText(e);
        // An error already worded for the user keeps its own message; others are turned into text.
        // Both get the same prefix as the refusal above.
        const auto* user = dynamic_cast<const UserFacingError*>(&e);
        throw UserFacingError(u"خطأ في تحديث المفضلة: "_s +
                              (user ? user->message() : ErrorUtils::errorText(e)));
    }
    // Reached only when the favourite is on, because a removal has returned above. A blank seller
    // id or an absent notification helper skips the message and still answers true.
    const QString seller = sellerId.trimmed();
    if (!seller.isEmpty() && m_options.notifications) {
        std::optional<QString> ref = *product;
        std::optional<QJsonObject> data = QJsonObject{{u"product_title"_s, title}};
        co_await m_options.notifications->createNotification(seller, *me, u"marketplace_favorite"_s,
                                                             ref, data);
    }
    co_return true;
}

// Standard exceptions end in the log, which is what lets getProductById() start this beside its
// own read without waiting for a result.
QCoro::Task<> MarketplaceService::incrementProductViews(QString id) {
    const auto product = canonicalId(id);
    if (!product)
        co_return;
    try {
        // PostgREST matches arguments by name, so this key must equal the database function's
        // parameter name.
        const auto args = supabase::RpcArguments().add(u"product_uuid"_s, *product);
        supabase::PostgrestFilterBuilder call = m_requests->rpc(u"increment_product_views"_s, args);
        co_await call;
    } catch (const std::exception& e) {
        qCDebug(lcMarketplace).noquote()
            << u"فشل في تحديث المشاهدات: "_s + ErrorUtils::errorText(e);
    }
}

// The filter on the user's id limits the change to the caller's own listing. A request that
// matches no row is still a success for the backend, so the returned ids are what tells a real
// change from none.
QCoro::Task<> MarketplaceService::updateProduct(QString id, QJsonObject changes) {
    const char* logLine = "خطأ في تحديث المنتج: ";
    const QString message = u"حدث خطأ أثناء تحديث المنتج. حاول لاحقاً"_s;
    const std::optional<QString> me = currentUserId();
    const auto product = canonicalId(id);
    if (!me || !product)
        refuse(logLine, u"no signed-in owner"_s, message);
    try {
        supabase::PostgrestFilterBuilder update = m_requests->from(kProducts).update(changes);
        update.eq(u"id"_s, *product).eq(u"user_id"_s, *me).select(u"id"_s);
        const supabase::PostgrestResponse rows = co_await update;
        if (!rows.data.toArray().isEmpty())
            co_return;
    } catch (const std::exception& e) {
        fail(e, logLine, message);
    }
    // Stands after the try block; thrown inside, it would be caught there and logged a second
    // time.
    refuse(logLine, u"no listing of the caller changed"_s, message);
}

// Deletes the row first and the pictures after, so a failure in between leaves unused files and
// not a listing with broken pictures.
QCoro::Task<> MarketplaceService::deleteProduct(QString id) {
    const char* logLine = "خطأ في حذف المنتج: ";
    const QString message = u"حدث خطأ أثناء حذف المنتج. حاول لاحقاً"_s;
    const std::optional<QString> me = currentUserId();
    const auto product = canonicalId(id);
    if (!me || !product)
        refuse(logLine, u"no signed-in owner"_s, message);
    QJsonArray images;
    bool went = false;
    try {
        supabase::PostgrestFilterBuilder removal = m_requests->from(kProducts).remove();
        // The picture addresses are requested with the deletion itself, since the row cannot be
        // read afterwards.
        removal.eq(u"id"_s, *product).eq(u"user_id"_s, *me).select(u"id,images"_s);
        const supabase::PostgrestResponse rows = co_await removal;
        const QJsonArray gone = rows.data.toArray();
        went = !gone.isEmpty();
        if (went)
            images = gone.first()[u"images"_s].toArray();
    } catch (const std::exception& e) {
        fail(e, logLine, message);
    }
    // The flag carries the outcome out of the try block, so that this refusal is not caught by the
    // handler above.
    if (!went)
        refuse(logLine, u"no listing of the caller went"_s, message);
    // The pictures go with it; one that stays is only logged.
    if (m_options.media) {
        QStringList paths;
        for (const QJsonValue& address : std::as_const(images)) {
            const QString url = address.toString();
            // Keeps the address from the folder name on: one that ends in
            // "marketplace_images/ID/0.jpg" gives exactly that as the storage path. An address
            // without the folder is passed over.
            const qsizetype at = url.indexOf(kImageFolder);
            if (at >= 0)
                paths.append(url.mid(at));
        }
        if (!paths.isEmpty()) {
            try {
                co_await m_options.media->removeMedia(paths);
            } catch (const std::exception& e) {
                qCDebug(lcMarketplace)
                    << "pictures of a deleted listing stay:" << ErrorUtils::errorText(e);
            }
        }
    }
}

// Accepts an id or an Arabic name. An id is returned without checking that it exists; a name is
// looked up among the main categories, and an unknown one falls back to the general category. If
// that is missing too, or a request fails, it throws.
QCoro::Task<QString> MarketplaceService::_getCategoryId(QString category) {
    QString why = u"no such category"_s;
    try {
        // 36 characters are the bare form of a UUID, 32 hex digits and 4 hyphens; text of another
        // length is treated as a name.
        if (const auto id = canonicalId(category); id && category.trimmed().size() == 36)
            co_return *id;
        const QStringList names{category.trimmed(), otherCategoryName()};
        for (const QString& name : names) {
            // An empty category skips its own lookup and goes straight to the fallback name.
            if (name.isEmpty())
                continue;
            supabase::PostgrestFilterBuilder query = m_requests->from(kCategories).select(u"id"_s);
            query.eq(u"name_ar"_s, name).is(u"parent_id"_s, QJsonValue::Null);
            const supabase::PostgrestResponse row = co_await query.maybeSingle();
            if (row.data.isObject())
                co_return row.data[u"id"_s].toString();
        }
    } catch (const std::exception& e) {
        // Replaces the default reason, so the single exit below logs either a failed request or a
        // name that was not found.
        why = ErrorUtils::errorText(e);
    }
    qCDebug(lcMarketplace) << "Error getting category ID:" << why;
    throw UserFacingError(u"فشل في العثور على الفئة: "_s + category);
}

// Uploads one picture after another and returns the addresses in the order given. It is all or
// nothing: if one upload fails, those already finished are removed and the error is thrown on.
QCoro::Task<QStringList> MarketplaceService::uploadListingImages(QString productId,
                                                                 QList<NewProduct::Image> images) {
    QStringList addresses;
    QStringList stored;
    const auto product = canonicalId(productId);
    if (!product || (!m_options.media && !images.isEmpty()))
        throw UserFacingError(u"لا يمكن رفع الصور"_s);
    // C++ does not allow co_await inside a catch block, so the error is kept here and the clean-up
    // waits until the block is left.
    std::exception_ptr failure;
    try {
        for (int i = 0; i < images.size(); ++i) {
            const NewProduct::Image& image = images[i];
            // The time in milliseconds keeps a new picture from taking the name of one stored by
            // an earlier edit, and the index tells apart pictures of one call that fall in the
            // same millisecond.
            const QString path = kImageFolder + *product + u'/' +
                                 QString::number(QDateTime::currentMSecsSinceEpoch()) + u'_' +
                                 QString::number(i) + u'.' + image.extension;
            const QString address = co_await m_options.media->uploadMediaWithContentType(
                image.bytes, path, image.contentType);
            // Noted only after the upload has returned, so the clean-up asks for finished files
            // alone.
            stored.append(path);
            addresses.append(address);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await removeFiles(stored, "pictures of a failed upload stay:");
        std::rethrow_exception(failure);
    }
    co_return addresses;
}

// Turns picture addresses back into storage paths, leaving out whatever lies outside the listing's
// folder. The folder is compared as plain text, so the id must be in canonical form, as
// saveProductEdit() passes it.
QStringList MarketplaceService::storagePathsIn(const QString& productId,
                                               const QStringList& addresses) {
    const QString folder = kImageFolder + productId + u'/';
    QStringList paths;
    for (const QString& address : addresses) {
        const qsizetype at = address.indexOf(folder);
        if (at < 0)
            continue;
        QString path = address.mid(at);
        // Cuts the query part: "marketplace_images/ID/5_0.jpg?v=2" becomes
        // "marketplace_images/ID/5_0.jpg".
        path.truncate(path.indexOf(u'?') < 0 ? path.size() : path.indexOf(u'?'));
        // Only a file of this listing's own folder, never a way out of it.
        if (path.size() > folder.size() && !path.contains(u".."_s) &&
            !path.mid(folder.size()).contains(u'/'))
            paths.append(path);
    }
    return paths;
}

// Works in the order upload, update, delete. The row thus never points at a picture that is not
// yet stored, and old files go only after the row has stopped naming them; deleting earlier would
// break the listing if the update then failed. Returns the addresses the row now holds.
QCoro::Task<QStringList> MarketplaceService::saveProductEdit(QString id, QJsonObject changes,
                                                             QStringList before, QStringList kept,
                                                             QList<NewProduct::Image> images) {
    const auto product = canonicalId(id);
    if (!product)
        throw UserFacingError(u"حدث خطأ أثناء تحديث المنتج. حاول لاحقاً"_s);
    const QStringList added = co_await uploadListingImages(*product, images);
    // With a, b and c before, a and c kept and d uploaded, the row gets a, c, d, and b is the one
    // dropped below.
    const QStringList now = kept + added;
    // Replaces any "images" value the caller may have put into the changes.
    changes.insert(u"images"_s, QJsonArray::fromStringList(now));
    std::exception_ptr failure;
    try {
        co_await updateProduct(*product, changes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The row still names the old pictures, so just the new ones are taken back before the
        // update's error is thrown on.
        co_await removeFiles(storagePathsIn(*product, added), "pictures of a failed edit stay:");
        std::rethrow_exception(failure);
    }
    QStringList dropped;
    for (const QString& address : std::as_const(before)) {
        if (!now.contains(address))
            dropped.append(address);
    }
    co_await removeFiles(storagePathsIn(*product, dropped), "pictures an edit dropped stay:");
    co_return now;
}

// Clean-up that must not hide the caller's own result: a failure is logged with the given text and
// goes no further. That text is a bare pointer used after a suspension, so it has to outlive the
// call, as string literals do.
QCoro::Task<> MarketplaceService::removeFiles(QStringList storagePaths, const char* what) {
    if (storagePaths.isEmpty() || !m_options.media)
        co_return;
    try {
        co_await m_options.media->removeMedia(storagePaths);
    } catch (const std::exception& e) {
        qCDebug(lcMarketplace) << what << ErrorUtils::errorText(e);
    }
}

// Undoes a half-made publication. Pictures and row have separate try blocks, so a failure with one
// does not keep the other from being removed, and the caller can still throw its original error.
QCoro::Task<> MarketplaceService::removeListing(QString productId, QStringList storagePaths) {
    try {
        if (!storagePaths.isEmpty() && m_options.media)
            co_await m_options.media->removeMedia(storagePaths);
    } catch (const std::exception& e) {
        qCDebug(lcMarketplace) << "pictures of a failed listing stay:" << ErrorUtils::errorText(e);
    }
    try {
        supabase::PostgrestFilterBuilder removal = m_requests->from(kProducts).remove();
        removal.eq(u"id"_s, productId);
        co_await removal;
    } catch (const std::exception& e) {
        qCDebug(lcMarketplace) << "a failed listing stays:" << ErrorUtils::errorText(e);
    }
}

// Publishes in the order category, row, pictures, picture addresses, notifications. The id comes
// with the form, so sending the same form again meets the row of the first attempt instead of
// making a second listing. Returns the canonical id.
QCoro::Task<QString> MarketplaceService::createProduct(NewProduct product) {
    const std::optional<QString> me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول أولاً"_s);
    const auto id = canonicalId(product.id);
    if (!id)
        throw UserFacingError(u"معرّف المنتج غير صالح"_s);
    // Checked before the first request, since the upload loop below uses the helper without a test
    // of its own.
    if (!m_options.media && !product.images.isEmpty())
        throw UserFacingError(u"لا يمكن رفع الصور"_s);
    // Resolved before the insert, so an unknown category leaves nothing behind to undo.
    const QString categoryId = co_await _getCategoryId(product.category);
    // The row goes in without pictures, which are added by an update once they are stored. A
    // condition other than "used" is saved as "new".
    QJsonObject row{{u"id"_s, *id},
                    {u"user_id"_s, *me},
                    {u"title"_s, product.title},
                    {u"description"_s, product.description},
                    {u"price"_s, product.price},
                    {u"is_negotiable"_s, product.isNegotiable},
                    {u"category_id"_s, categoryId},
                    {u"country"_s, product.country},
                    {u"currency"_s, product.currency},
                    {u"city"_s, product.city},
                    {u"condition"_s, product.condition == u"used"_s ? u"used"_s : u"new"_s},
                    {u"status"_s, u"active"_s},
                    {u"quantity"_s, product.quantity},
                    {u"contact_method"_s, product.contactMethod},
                    {u"payment_methods"_s, QJsonArray::fromStringList(product.paymentMethods)}};
    // A missing brand or phone number is sent as an explicit JSON null.
    row.insert(u"brand"_s, product.brand ? QJsonValue(*product.brand) : QJsonValue());
    row.insert(u"phone_number"_s,
               product.phoneNumber ? QJsonValue(*product.phoneNumber) : QJsonValue());
    supabase::PostgrestFilterBuilder insert = m_requests->from(kProducts).insert(row);
    // Carries the duplicate out of the catch block, where the follow-up query could not be
    // awaited.
    bool alreadyThere = false;
    try {
        co_await insert;
    } catch (const std::exception& e) {
        if (!isUniqueViolation(e))
            throw;
        alreadyThere = true;
    }
    if (alreadyThere) {
        // A retry of a form whose earlier insert went through: the row is the caller's already.
        supabase::PostgrestFilterBuilder mine = m_requests->from(kProducts).select(u"id,images"_s);
        // The user id is part of the query, so an id that belongs to someone else's listing finds
        // nothing and ends in the error below.
        mine.eq(u"id"_s, *id).eq(u"user_id"_s, *me);
        const supabase::PostgrestResponse found = co_await mine.maybeSingle();
        if (!found.data.isObject())
            throw UserFacingError(u"خطأ عند نشر المنتج"_s);
        // Its pictures went up too: the earlier publication is whole.
        if (!found.data[u"images"_s].toArray().isEmpty() || product.images.isEmpty())
            co_return *id;
    }
    // Reached after a fresh insert, or on a retry whose row has no pictures yet while the form
    // brings some. Without pictures the loop does nothing and the update writes an empty list.
    QStringList stored;
    QStringList addresses;
    std::exception_ptr failure;
    try {
        for (int i = 0; i < product.images.size(); ++i) {
            const NewProduct::Image& image = product.images[i];
            // Named by position alone, so a retry with the same pictures arrives at the same
            // paths, such as "marketplace_images/ID/0.jpg" for the first.
            const QString path =
                kImageFolder + *id + u'/' + QString::number(i) + u'.' + image.extension;
            const QString address = co_await m_options.media->uploadMediaWithContentType(
                image.bytes, path, image.contentType);
            stored.append(path);
            addresses.append(address);
        }
        const QJsonObject images{{u"images"_s, QJsonArray::fromStringList(addresses)}};
        supabase::PostgrestFilterBuilder update = m_requests->from(kProducts).update(images);
        update.eq(u"id"_s, *id).eq(u"user_id"_s, *me);
        co_await update;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) {
        // Nothing half-made stays: the row and the pictures go before the error shows.
        co_await removeListing(*id, stored);
        std::rethrow_exception(failure);
    }
    // Comes last, so followers are not told about a listing that a failed upload then takes away.
    co_await notifyFollowers(*id, *me);
    co_return *id;
}

// The listing is already published at this point, so a failure here is logged and does not turn
// the publication into an error.
QCoro::Task<> MarketplaceService::notifyFollowers(QString productId, QString sellerId) {
    if (!m_options.notifications)
        co_return;
    try {
        const QStringList followers = co_await m_options.notifications->getUserFollowers(sellerId);
        if (!followers.isEmpty())
            co_await m_options.notifications->notifyNewMarketplaceProduct(followers, productId,
                                                                          sellerId);
    } catch (const std::exception& e) {
        qCDebug(lcMarketplace).noquote()
            << u"خطأ في إرسال إشعارات المنتج الجديد: "_s + ErrorUtils::errorText(e);
    }
}

// Stores one report for the signed-in user, with the details cut to 1000 UTF-16 units. A unique
// violation from the backend is reworded as "already reported"; other errors pass on unchanged.
QCoro::Task<> MarketplaceService::submitReport(QString productId, QString reason, QString details) {
    const std::optional<QString> me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول للإبلاغ"_s);
    const auto product = canonicalId(productId);
    if (!product)
        throw UserFacingError(u"المنتج غير موجود"_s);
    const QJsonObject row{{u"product_id"_s, *product},
                          {u"reporter_id"_s, *me},
                          {u"reason"_s, reason},
                          {u"details"_s, details.left(1000)}};
    try {
        supabase::PostgrestFilterBuilder insert = m_requests->from(kReports).insert(row);
        co_await insert;
    } catch (const std::exception& e) {
        if (isUniqueViolation(e))
            throw UserFacingError(u"لقد أبلغت عن هذا المنتج مسبقاً"_s);
        throw;
    }
}

// Has no condition on the parent, so main categories and subcategories come in one flat list.
// Request errors reach the caller as they are.
QCoro::Task<QList<CategoryChoice>> MarketplaceService::activeCategoryChoices() {
    supabase::PostgrestFilterBuilder query = m_requests->from(kCategories).select(u"id,name_ar"_s);
    query.eq(u"is_active"_s, true)
        .order(u"sort_order"_s, {.ascending = false, .nullsFirst = false});
    const supabase::PostgrestResponse rows = co_await query;
    QList<CategoryChoice> out;
    for (const QJsonValue& row : rows.data.toArray())
        out.append({row[u"id"_s].toString(), row[u"name_ar"_s].toString()});
    co_return out;
}

// Gives an empty text both for a malformed id and for a listing that was not found, so callers
// must not read it as an owner. Reading a key of a value that is no object yields an undefined
// value, hence no separate test for a missing row.
QCoro::Task<QString> MarketplaceService::productOwnerId(QString productId) {
    const auto product = canonicalId(productId);
    if (!product)
        co_return QString();
    supabase::PostgrestFilterBuilder query = m_requests->from(kProducts).select(u"user_id"_s);
    query.eq(u"id"_s, *product);
    const supabase::PostgrestResponse row = co_await query.maybeSingle();
    co_return row.data[u"user_id"_s].toString().trimmed();
}

// Nothing means a malformed id or no such profile. In a profile that was found, columns that are
// null come back as empty texts.
QCoro::Task<std::optional<SellerProfile>> MarketplaceService::sellerProfile(QString userId) {
    const auto user = canonicalId(userId);
    if (!user)
        co_return std::nullopt;
    supabase::PostgrestFilterBuilder query =
        m_requests->from(kProfiles).select(u"full_name,username,avatar_url"_s);
    query.eq(u"id"_s, *user);
    const supabase::PostgrestResponse row = co_await query.maybeSingle();
    if (!row.data.isObject())
        co_return std::nullopt;
    co_return SellerProfile{row.data[u"full_name"_s].toString(), row.data[u"username"_s].toString(),
                            row.data[u"avatar_url"_s].toString()};
}

} // namespace halvio
