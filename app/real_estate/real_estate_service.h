#pragma once

#include "app/real_estate/real_estate_property.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

class MediaApi;
class NotificationsApi;
namespace supabase {
class PostgrestFilterBuilder;
class SupabaseClient;
}

// What the owner's settings page counts for a listing.
struct PropertyStats {
    int views = 0;
    int likes = 0; // no part of the system writes property reactions yet: 0 until one does
    int messages = 0;
};

// One property chat as the listing's owner sees it in the settings page.
struct OwnerPropertyChat {
    QString chatId;
    QString buyerId;
    QString buyerName;
    QString buyerAvatar;
    QString lastMessage;
    QDateTime lastTime;
};

// The photos of one upload run: the addresses stored, in input order, and how many failed.
struct PropertyPhotosOutcome {
    QStringList urls;
    int failed = 0;
};

// One page of a paged read: the listings that converted, and whether rows follow it.
struct PropertyPage {
    QList<RealEstateProperty> listings;
    bool more = false;
};

// The listings' side of the backend: reads (all, filtered, searched, one, own, favourites) with
// their photos, owners and the reader's favourite marks; writes of the owner's listings and
// photos; favourites, reports and views. Built once by the composition root; every request it
// starts belongs to it. Raising operations throw UserFacingError with their Arabic prefix.
class RealEstateService {
public:
    struct Options {
        MediaApi* media = nullptr;                 // required for photos and deletes
        NotificationsApi* notifications = nullptr; // null: followers are not told
    };

    RealEstateService(supabase::SupabaseClient& client, Options options);
    ~RealEstateService();
    RealEstateService(const RealEstateService&) = delete;
    RealEstateService& operator=(const RealEstateService&) = delete;

    static constexpr int kDefaultLimit = 20;
    static constexpr int kSearchLimit = 20;

    QCoro::Task<QList<RealEstateProperty>>
    getProperties(int limit = kDefaultLimit, std::optional<PropertyType> propertyType = {},
                  std::optional<PropertyPurpose> purpose = {});
    QCoro::Task<QList<RealEstateProperty>> searchProperties(QString text);
    // The global search's section: the newest 50 active listings whose title, description or
    // city holds the text, at most `limit`.
    static constexpr int kGlobalSearchPool = 50;
    QCoro::Task<QList<RealEstateProperty>> matchNewest(QString text, int limit);
    // An active listing (or the reader's own); counts no view.
    QCoro::Task<std::optional<RealEstateProperty>> getProperty(QString id);
    QCoro::Task<QList<RealEstateProperty>> getUserProperties();
    // The rows `offset` to `offset + limit - 1` of the user's listings in the order of
    // getUserProperties (ties by id, so pages neither skip nor repeat); empty with no user.
    // Raises UserFacingError with the cause alone: the page puts its own words before it.
    static constexpr int kOwnPageSize = 20;
    QCoro::Task<PropertyPage> getUserPropertiesPage(int offset, int limit = kOwnPageSize);
    QCoro::Task<QList<RealEstateProperty>> getFavoriteProperties();
    // The stored state after the toggle: true when the listing is now a favourite.
    QCoro::Task<bool> toggleFavorite(QString id);
    QCoro::Task<QString> createProperty(RealEstateProperty listing);
    // Photos checked by their contents, decoded within bounds and stored as JPEG, one after the
    // other; the first stored is the main one. Failed photos are counted, not raised.
    QCoro::Task<PropertyPhotosOutcome> uploadPropertyImages(QString propertyId, QStringList paths);
    QCoro::Task<> updateProperty(QString id, RealEstateProperty listing);
    // Only the given columns of the owner's row (the settings page's single changes).
    QCoro::Task<> updatePropertyColumns(QString id, QJsonObject columns);
    QCoro::Task<> updatePropertyActiveStatus(QString id, bool active);
    // The row, its photo rows and files, favourites, reports and chats.
    QCoro::Task<> deleteProperty(QString id);
    QCoro::Task<> reportProperty(QString id);
    // Never raises.
    QCoro::Task<> incrementViewsCount(QString id);

    // The owner's pages: the stored row (hidden too), exact counts, the chats with buyers.
    QCoro::Task<std::optional<RealEstateProperty>> refreshOwnProperty(QString id);
    QCoro::Task<PropertyStats> fetchPropertyStats(QString id, int knownViews);
    QCoro::Task<QList<OwnerPropertyChat>> ownerChats(QString propertyId);

    // The storage path of a stored photo address; empty for another bucket.
    static QString storagePathOf(const QString& publicUrl);
    // "<uid>/property_<listing>_<ms>_<i>.jpg".
    static QString photoPath(const QString& userId, const QString& propertyId, qint64 ms, int i);
    // The listing columns a create or a whole update writes.
    static QJsonObject writtenColumns(const RealEstateProperty& listing);

    supabase::SupabaseClient& client() const { return m_client; }

private:
    QCoro::Task<QList<RealEstateProperty>> withOwnersAndMarks(QJsonValue rows, bool owners);
    // The listings a query reads, with their owners and the user's favourite marks.
    QCoro::Task<QList<RealEstateProperty>> listingsOf(supabase::PostgrestFilterBuilder query,
                                                      bool owners);
    QCoro::Task<QHash<QString, QJsonObject>> profilesOf(QStringList userIds);
    QCoro::Task<QSet<QString>> favoriteIdsAmong(QStringList ids);
    std::optional<QString> userId() const;

    supabase::SupabaseClient& m_client;
    Options m_options;
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
