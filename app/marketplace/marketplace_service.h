#pragma once

#include "app/marketplace/marketplace_product.h"
#include "app/marketplace/marketplace_rules.h"
#include "app/marketplace/product_category.h"
#include "platform/supabase/request_owner.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

class MediaApi;
class NotificationsApi;
namespace supabase {
class SupabaseClient;
}

// The category row the add and edit forms offer.
struct CategoryChoice {
    QString id;
    QString nameAr;
    bool operator==(const CategoryChoice&) const = default;
};

// A seller's name and picture, for the chat screen.
struct SellerProfile {
    QString fullName;
    QString username;
    QString avatarUrl;
};

// What the add-product wizard hands over.
struct NewProduct {
    // Made by the caller once per form: a retry of the same form makes no second listing.
    QString id;
    QString category; // a category id or its Arabic name
    QString title;
    QString description;
    double price = 0;
    QString currency;
    bool isNegotiable = false;
    QString condition; // "new" or "used"
    QString country;
    QString city;
    // Prepared pictures (content type from their bytes), in display order.
    struct Image {
        QByteArray bytes;
        QString extension;
        QString contentType;
    };
    QList<Image> images;
    std::optional<QString> brand;
    int quantity = 1;
    std::optional<QString> phoneNumber;
    QString contactMethod;
    QStringList paymentMethods;
};

// Every backend operation of the marketplace: listing pages, categories with their
// subcategories, search with filters, one listing (its view counted beside the read),
// favourites, reports, the owner's changes, deletion and creation. Reads fail with a
// UserFacingError carrying the operation's Arabic message; a row the model refuses is skipped
// and logged. A page of 20 costs four requests: the rows, then the sellers, categories and
// the reader's favourites of the page, one request each.
class MarketplaceService {
public:
    struct Options {
        NotificationsApi* notifications = nullptr; // null: nobody is notified
        MediaApi* media = nullptr;                 // null: creation and edits store no pictures
    };

    static constexpr int kPageSize = 20;

    MarketplaceService(supabase::SupabaseClient& client, Options options);
    ~MarketplaceService();
    MarketplaceService(const MarketplaceService&) = delete;
    MarketplaceService& operator=(const MarketplaceService&) = delete;

    // Active listings, newest first, from `offset`.
    QCoro::Task<QList<MarketplaceProduct>> getProductsWithDetails(int offset);
    // The active main categories, each with its active subcategories.
    QCoro::Task<QList<ProductCategory>> getMainCategoriesWithSubs();
    // Active listings whose title or description holds `query` literally (ignoring case),
    // narrowed by the filters and ordered by their sort value, `limit` rows from `offset`.
    QCoro::Task<QList<MarketplaceProduct>> searchProducts(QString query, int limit,
                                                          ProductFilters filters, int offset);
    // One listing; none when it is gone or not readable. Its view is counted beside the read:
    // a failed count never keeps the listing from opening.
    QCoro::Task<std::optional<MarketplaceProduct>> getProductById(QString id);
    // True when the listing is now a favourite; the seller is told of a new one.
    QCoro::Task<bool> toggleFavorite(QString productId, QString sellerId, QString title);
    // Counts the reader's view (once a day); never fails.
    QCoro::Task<> incrementProductViews(QString id);
    // The owner's change of the listing; fails when no row of the caller changed.
    QCoro::Task<> updateProduct(QString id, QJsonObject changes);
    // The owner's deletion, its pictures after it; fails when no row of the caller went.
    QCoro::Task<> deleteProduct(QString id);
    // The listing, its pictures under "marketplace_images/<id>/<n>.<ext>" and the followers'
    // notifications; the new id. A failure after the insert removes the row and the pictures
    // before the error passes on.
    QCoro::Task<QString> createProduct(NewProduct product);
    // A category id as it stands, or the id of the category of that Arabic name, or of "أخرى".
    QCoro::Task<QString> _getCategoryId(QString category);
    // One report of the caller; a repeat fails with "لقد أبلغت عن هذا المنتج مسبقاً".
    QCoro::Task<> submitReport(QString productId, QString reason, QString details);
    // Pictures for an existing listing, under "<ms>_<n>.<ext>"; their addresses. A failed
    // upload removes the ones that went up before it.
    QCoro::Task<QStringList> uploadListingImages(QString productId,
                                                 QList<NewProduct::Image> images);
    // The owner's edit with its pictures: `kept` of the stored `before`, then the new ones. A
    // failure removes the new files before it passes on; once the row is saved the files of the
    // dropped pictures go. The pictures the row now names.
    QCoro::Task<QStringList> saveProductEdit(QString id, QJsonObject changes, QStringList before,
                                             QStringList kept, QList<NewProduct::Image> images);

    // The active categories the forms offer, by sort order descending.
    QCoro::Task<QList<CategoryChoice>> activeCategoryChoices();
    // The seller of a listing (for a listing read without one); empty when unknown.
    QCoro::Task<QString> productOwnerId(QString productId);
    // A profile's name and picture; none when there is none.
    QCoro::Task<std::optional<SellerProfile>> sellerProfile(QString userId);

    std::optional<QString> currentUserId() const;
    supabase::SupabaseClient& client() const { return m_client; }

    // The fallback category's name.
    static QString otherCategoryName();
    // The storage paths of those addresses that are files of the listing's own folder.
    static QStringList storagePathsIn(const QString& productId, const QStringList& addresses);

private:
    enum class NameForm { Listing, Search };
    QCoro::Task<QList<MarketplaceProduct>> joined(QJsonArray rows, NameForm form);
    QCoro::Task<QSet<QString>> _getFavoriteIdsForCurrentUser(QStringList productIds);
    QCoro::Task<> notifyFollowers(QString productId, QString sellerId);
    QCoro::Task<> removeListing(QString productId, QStringList storagePaths);
    QCoro::Task<> removeFiles(QStringList storagePaths, const char* what);

    supabase::SupabaseClient& m_client;
    Options m_options;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
