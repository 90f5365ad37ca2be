#pragma once

#include "app/stories/story.h"
#include "platform/supabase/request_owner.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace halvio {

class ChatsApi;
class MediaApi;
class NotificationsApi;
class PostCardApi;
class StoriesStream;
namespace supabase {
class SupabaseClient;
}

// The backend calls of stories. The backend decides who reads what (active stories outside a
// block, the author all of theirs, the lists of viewers and likers only for the author) and sets
// every story time; these calls add the reader's own story mutes and word the failures.
class StoriesApi {
public:
    struct Services {
        MediaApi* media = nullptr;                 // uploads of pictures and videos
        PostCardApi* cards = nullptr;              // the numbers of a story
        NotificationsApi* notifications = nullptr; // "story_reaction"
        ChatsApi* chats = nullptr;                 // replies as direct messages
        // The users whose stories the reader muted; empty when unset or unreadable.
        std::function<QCoro::Task<QSet<QString>>()> mutedForStories;
        // Raised after a story is posted or deleted (the bars and rings read again).
        Notifier<int>* refresh = nullptr;
    };

    // What a new story carries; absent values are not written.
    struct NewStory {
        StoryType type = StoryType::text;
        std::optional<QString> text;
        std::optional<QByteArray> mediaBytes;
        std::optional<QString> mediaExtension;
        std::optional<QString> bgColor;
        std::optional<QString> textColor;
        std::optional<QString> fontFamily;
        std::optional<QString> fontWeight;
        std::optional<double> fontSize;
        std::optional<QString> overlayText;
        std::optional<QString> overlayLink;
        std::optional<QString> overlayPosition;
        std::optional<double> overlayX;
        std::optional<double> overlayY;
        std::optional<QString> effect;
    };

    struct Stats {
        int views = 0;
        int likes = 0;
    };

    static constexpr int kListLimit = 200;
    static constexpr qint64 kMaxImageBytes = qint64(15) << 20;
    static constexpr qint64 kMaxVideoBytes = qint64(100) << 20;
    static constexpr int kMaxReplyLength = 2000;

    StoriesApi(supabase::SupabaseClient& client, Services services);

    supabase::SupabaseClient& client() const { return m_client; }
    const Services& services() const { return m_services; }
    std::optional<QString> currentUserId() const;

    // The active stories the reader may see, newest first, again after every change, until
    // `context` goes. Each delivery costs one profile read for all its authors.
    StoriesStream* storiesStream(QObject* context);
    // Null when there is none, it is hidden from the reader, or on failure.
    QCoro::Task<std::optional<Story>> fetchStoryById(QString storyId);
    // Every story of the user (only the reader's own come back expired), newest first. Throws.
    QCoro::Task<QList<Story>> fetchUserStoriesArchive(QString userId);
    // False on failure.
    QCoro::Task<bool> userHasActiveStory(QString userId);
    // Throws a UserFacingError; an uploaded file is removed again when the row is not stored.
    QCoro::Task<> createStory(NewStory story);
    // Throws; raises the refresh counter.
    QCoro::Task<> deleteStory(QString storyId);

    // ---- The viewer ----
    // Throws when the view could not be stored.
    QCoro::Task<> incrementStoryView(QString storyId);
    // Zeros when unreadable; never throws.
    QCoro::Task<Stats> getStoryStats(QString storyId);
    // Whether the reader likes the story; throws.
    QCoro::Task<bool> isStoryLiked(QString storyId);
    // Throws; the author is told of a new like.
    QCoro::Task<> toggleStoryReaction(QString storyId);
    // {"id", "name", "avatar_url", "viewed_at"} / {"id", "name", "avatar_url", "type",
    // "reacted_at"}: at most 200, the author's own stories only; empty otherwise.
    QCoro::Task<QList<QJsonObject>> getStoryViewers(QString storyId);
    QCoro::Task<QList<QJsonObject>> getStoryReactions(QString storyId);
    // Never throws.
    QCoro::Task<> trackLinkClick(QString link);
    // The reply as a direct message to the author; throws a UserFacingError when not stored.
    QCoro::Task<> replyToStory(Story story, QString text);

    // The row `createStory` inserts (without media): for tests and the debug line.
    static QJsonObject storyRow(const NewStory& story, const QString& userId,
                                const std::optional<QString>& mediaUrl);
    // The row without the optional columns a "missing column" error names; none when the
    // error names no column (a retry would fail the same way).
    static std::optional<QJsonObject> withoutMissingColumns(const QJsonObject& row,
                                                            const QString& error);
    // Reads rows with a profile id under `profiles` from one batched read.
    QCoro::Task<QList<Story>> withProfiles(QJsonArray rows);

private:
    supabase::SupabaseClient& m_client;
    Services m_services;
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
