#pragma once

#include "app/posts/post.h"
#include "app/spaces/space.h"
#include "app/spaces/space_person.h"
#include "platform/supabase/request_owner.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

class MediaApi;
class NotificationsApi;
class PostReadsApi;
namespace supabase {
class PostgrestFilterBuilder;
class SupabaseClient;
}

// The creation wizard's content switches, stored with the space.
struct SpaceContentSwitches {
    bool allowText = true;
    bool allowImages = true;
    bool allowVideo = true;
    bool notifyNewPosts = true;
};

// The backend calls of spaces (their people and invitations: `SpaceMembersApi`). The backend
// decides who reads, follows, edits and publishes (owner, role holders, followers, privacy);
// these calls word its refusals in the messages the screens show and read each list in a fixed
// number of requests. Counters are kept by the backend: nothing here increments one.
class SpacesApi {
public:
    struct Options {
        NotificationsApi* notifications = nullptr; // the owner's follow notice; none: no notice
        MediaApi* media = nullptr;                 // picture uploads
        PostReadsApi* posts = nullptr;             // reactions and originals of space posts
    };
    SpacesApi(supabase::SupabaseClient& client, Options options);
    // The same calls with their requests owned by `owner` (a page's reads).
    SpacesApi(const SpacesApi& shared, QObject* owner);
    std::unique_ptr<SpacesApi> ownedBy(QObject* owner) const;

    std::optional<QString> currentUserId() const;

    // User names: 3 to 30 Latin lower-case letters, digits or underscores, after trimming and
    // lower-casing.
    static bool isValidUsername(const QString& lowered);
    // http or https with a host: the only links a space screen opens or stores.
    static bool isOpenableLink(const QString& url);
    static constexpr int kMaxNameLength = 200;
    static constexpr int kMaxDescriptionLength = 5000;

    // ---- Reads (never throw: none or empty on failure) ----
    QCoro::Task<std::optional<Space>> getSpaceById(QString spaceId);
    // Any status; records the viewer's view.
    QCoro::Task<std::optional<Space>> getSpaceDetails(QString spaceId);
    QCoro::Task<QList<Space>> getFollowedSpaces();
    QCoro::Task<QList<Space>> getUserSpaces();
    QCoro::Task<QList<Space>> getSuggestedSpaces();
    QCoro::Task<QList<Space>> searchSpaces(QString text,
                                           std::optional<SpaceCategory> category = std::nullopt);
    QCoro::Task<std::optional<QString>> resolveSpaceId(std::optional<QString> spaceId,
                                                       std::optional<QString> spaceName);
    QCoro::Task<int> getSpacePostsCount(QString spaceId);
    // The sum of the likes of the space's posts; none when it cannot be read.
    QCoro::Task<std::optional<qint64>> getSpaceLikesCount(QString spaceId);
    // Every post of the space the reader may read, newest first, expired stories left out.
    QCoro::Task<QList<Post>> fetchPostsBySpace(QString spaceId);
    QCoro::Task<QList<SpacePerson>> getSpaceFollowers(QString spaceId);
    // True when no other space holds the name in any letter case; false when taken, invalid or
    // unreadable.
    QCoro::Task<bool> checkUsernameAvailability(QString username);
    // Up to three free names for a taken one, asked in one request: name1…name99, then
    // name_1…name_99, keeping only those the save's rule accepts. None when unreadable.
    QCoro::Task<QStringList> suggestUsernames(QString username);
    static QStringList usernameCandidates(const QString& lowered);
    static QStringList firstFree(const QStringList& candidates, const QStringList& taken,
                                 int count = 3);

    // ---- Writes (throw UserFacingError with the screen's message) ----
    QCoro::Task<Space> createSpace(QString name, QString description, SpaceCategory category,
                                   SpacePrivacy privacy, SpaceContentSwitches switches);
    struct SpaceEdit {
        QString name;
        QString description;
        std::optional<QString> goal;
        SpaceCategory category = SpaceCategory::other;
        std::optional<QString> profession;
        SpacePrivacy privacy = SpacePrivacy::public_;
        std::optional<QString> phoneNumber;
        std::optional<QString> email;
        std::optional<QString> website;
        QMap<QString, QString> socialLinks;
    };
    QCoro::Task<Space> updateSpace(QString spaceId, SpaceEdit edit);
    // Empty or blank clears the name. Answers the stored name.
    QCoro::Task<std::optional<QString>> updateSpaceUsername(QString spaceId,
                                                            std::optional<QString> username);
    // True only when the row went.
    QCoro::Task<bool> deleteSpace(QString spaceId);
    QCoro::Task<bool> updateSpacePrivacy(QString spaceId, QString privacy);
    // Answers the stored list.
    QCoro::Task<QList<Website>> updateSpaceWebsites(QString spaceId, QList<Website> websites);
    QCoro::Task<QString> updateSpaceCover(QString spaceId, QByteArray picture);
    QCoro::Task<QString> updateSpaceAvatar(QString spaceId, QByteArray picture);
    // True when the user now follows the space.
    QCoro::Task<bool> toggleSpaceFollow(QString spaceId);
    QCoro::Task<> incrementSpaceViews(QString spaceId);

private:
    QCoro::Task<std::optional<Space>> readOne(QString spaceId, bool activeOnly);
    QCoro::Task<QList<Space>> decorate(QJsonArray rows);
    QCoro::Task<QList<Space>> spacesOf(supabase::PostgrestFilterBuilder query);
    QCoro::Task<bool> goldOf(Space space);
    QCoro::Task<> requireOwner(QString spaceId, QString me);
    QCoro::Task<QString> uploadPicture(QString spaceId, QByteArray picture, QString folder,
                                       QString prefix);

    supabase::SupabaseClient& m_client;
    Options m_options;
    supabase::RequestOwner m_requests;
};

} // namespace halvio
