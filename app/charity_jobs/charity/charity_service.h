#pragma once

#include "app/charity_jobs/charity/charity_item.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvio {

class MediaApi;
class NotificationsApi;
namespace supabase {
class SupabaseClient;
}

// What narrows the three public lists; empty members narrow nothing.
struct CharityFilter {
    QString city;
    std::optional<CharityCategory> category;
};

// The statistics bar's three numbers, counted by the server.
struct CharityStats {
    int completed = 0;
    int activeUsers = 0;
    int thisWeek = 0;
    QJsonObject toJson() const;
    // Missing or unreadable numbers are 0.
    static CharityStats fromJson(const QJsonObject& map);
};

// The new texts and choices of one of the owner's items.
struct CharityItemChanges {
    QString title;
    QString description;
    CharityCategory category = CharityCategory::other;
    CharityCondition condition = CharityCondition::good;
    DeliveryMethod deliveryMethod = DeliveryMethod::hand;
    QString city;
    // None clears the stored number.
    std::optional<QString> phoneNumber;
    bool isUrgent = false;
    bool isAnonymous = false;
};

// The whole backend access of the charity area: the public lists with their owners' display
// data (one request per list), the statistics, the owner's writes, the interest marks and the
// removal of all of a user's charity data. Failures are UserFacingError with the operation's
// Arabic prefix, except where a call says otherwise.
class CharityService {
public:
    struct Options {
        NotificationsApi* notifications = nullptr; // required for follower notices
        MediaApi* media = nullptr;                 // required for pictures
        // Milliseconds since the epoch, for picture names; null: the clock.
        std::function<qint64()> nowMs{};
    };

    CharityService(supabase::SupabaseClient& client, Options options);
    ~CharityService();
    CharityService(const CharityService&) = delete;
    CharityService& operator=(const CharityService&) = delete;

    // The open items of a tab, newest first; `limit` of them from `offset` (0: all).
    QCoro::Task<QList<CharityItem>> getDonationItems(CharityFilter filter = {}, int offset = 0,
                                                     int limit = 0);
    QCoro::Task<QList<CharityItem>> getRequestItems(CharityFilter filter = {}, int offset = 0,
                                                    int limit = 0);
    QCoro::Task<QList<CharityItem>> getUrgentItems(CharityFilter filter = {}, int offset = 0,
                                                   int limit = 0);
    // Never fails: zeros when the count cannot be read.
    QCoro::Task<CharityStats> getCharityStats();
    // The ids of the items the signed-in user marked; empty when signed out.
    QCoro::Task<QSet<QString>> getUserInterestIds();

    // Inserts the item for the signed-in user and tells their followers unless it is
    // anonymous; the new item's id.
    QCoro::Task<QString> addCharityItem(CharityItem item);
    // Uploads the pictures (checked first) into the user's folder, then adds the item with
    // their addresses; a failure removes the pictures it uploaded.
    QCoro::Task<QString> publishCharityItem(CharityItem item, QStringList pictureFiles);
    QCoro::Task<> updateCharityItem(QString itemId, CharityItemChanges changes);
    QCoro::Task<> markAsCompleted(QString itemId);
    QCoro::Task<> deleteCharityItem(QString itemId);
    QCoro::Task<QList<CharityItem>> getUserCharityItems();
    QCoro::Task<QList<CharityItem>> getUserInterests();
    // The new state of the mark (true: now interested). Errors pass on unwrapped.
    QCoro::Task<bool> toggleInterest(QString itemId);
    QCoro::Task<> removeInterest(QString itemId);
    QCoro::Task<> deleteAllUserData();

    // One backend row as an item: owner display from the row (the anonymous name for an
    // anonymous item), "السعودية" for a missing country; throws on a malformed row.
    static CharityItem _mapToCharityItemWithProfile(const QJsonObject& row);
    // Every row that maps, in order; the others are skipped with a debug line.
    static QList<CharityItem> mapRows(const QJsonValue& rows, int* skipped = nullptr);
    // "<uid>/charity_<ms>_<i>.jpg".
    static QString picturePath(const QString& userId, qint64 ms, int index);

    // The signed-in user's id; empty when signed out.
    QString currentUserId() const;

    static constexpr const char* kSignInMessage = "يجب تسجيل الدخول أولاً";

private:
    QCoro::Task<QList<CharityItem>> readList(QString kind, CharityFilter filter, int offset,
                                             int limit);
    QString requireUser() const;

    supabase::SupabaseClient& m_client;
    Options m_options;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
