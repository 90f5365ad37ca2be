#pragma once

#include "app/comments/comment.h"
#include "app/comments/comment_type.h"
#include "app/comments/sheet/comment_composer_bar.h"
#include "app/comments/thread/comment_thread_callbacks.h"
#include "app/comments/thread/comment_thread_context.h"
#include "app/posts/post.h"
#include "app/reactions/reaction_type.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace halvio {

class CommentStream;
class CommentsApi;
class CommentsListView;
class CommentsSheetHeader;
class MediaApi;
class PostViewsApi;
namespace supabase {
class SupabaseClient;
}

// What a comments sheet works with: the composer's attachment sources and the parts below;
// every part but the comments API has a default.
struct CommentsSheetOptions : CommentComposerTools {
    // Opens an address outside the application (after the checks); the desktop's handler when
    // empty.
    std::function<bool(const QUrl&)> openUrl{};
    // Required: the composition root's comments API with its follow-ups (hashtags, mentions,
    // notifications, the activity log), held by every send begun here until it ends; the sheet
    // reads and writes on its client. Without the others (a bench) it uploads through a media
    // API of its own and sends no feed event.
    std::shared_ptr<CommentsApi> comments{};
    std::shared_ptr<PostViewsApi> posts{};
    std::shared_ptr<MediaApi> media{};
    // The feed filter its feed events report; unset: none.
    std::function<QString()> feedFilter{};
    // The root's hooks of the threaded views (blocking, the profile cache, downloads); the
    // sheet keeps its own list of opened threads. Copied when the sheet is built.
    const CommentThreadContext* thread = nullptr;
};

// The bottom sheet in which a user reads and writes the comments of one post: the live tree
// in one of four orders, replies, reactions, and a composer with an optional attachment.
// Pending comments ("temp_" ids), comments removed here and reaction choices show at once, on
// a local layer above the stream, until the stream shows the stored state.
class CommentsSheet : public QWidget {
    Q_OBJECT
public:
    using Options = CommentsSheetOptions;

    CommentsSheet(const Post& post, std::function<void()> onCommentAdded,
                  std::function<void(QString)> onCommentDeleted, Options options,
                  QWidget* parent = nullptr);
    ~CommentsSheet() override;

    // What the list shows now, in its order.
    const QList<Comment>& shownComments() const;
    // Whether the list ends with the control that reads older comments.
    bool offersOlder() const;
    const QString& filter() const { return _filter; }
    bool isSending() const;
    const std::optional<Comment>& replyingTo() const;
    CommentType selectedType() const;
    const std::optional<QString>& selectedFilePath() const;
    const std::optional<QString>& selectedStickerUrl() const;
    std::optional<int> voiceDuration() const;
    // The order picker's choice: a new order re-reads the list and says so.
    QCoro::Task<> applyFilter(QString filter);

    // The attachment controls and the send step.
    QCoro::Task<> _addComment();
    void _replyToComment(const Comment& comment);
    void _cancelReply();
    QCoro::Task<> _toggleCommentReaction(Comment comment, ReactionType reaction);
    void _removeCommentFromList(const QString& commentId);
    void _updateCommentInList(const QString& commentId, const QString& content);
    QCoro::Task<> _pickMedia(bool isVideo);
    QCoro::Task<> _pickFile();
    void _startVoiceRecording();
    QCoro::Task<> _openStickerPicker();
    // Sets the pending attachment (what the controls leave, after their checks).
    void setPendingFile(const QString& path, CommentType type, std::optional<int> seconds = {});
    void setPendingSticker(const QString& url);
    void clearPending();

Q_SIGNALS:
    // The list was drawn anew.
    void listChanged();

private:
    void buildUi();
    void _refreshCommentsStream();
    QCoro::Task<> _refreshComments();
    // The signed-in user's own profile, from the composer's avatar.
    void openOwnProfile();
    QCoro::Task<> refreshButton();
    QCoro::Task<> _showFilterPicker();
    void redraw();
    void _loadOlderComments();
    Comment buildPending(const QString& text, const std::optional<QString>& mediaUrl) const;
    CommentThreadCallbacks rowHandlers();
    static QCoro::Task<QString> uploadPending(std::shared_ptr<MediaApi> media, QString path,
                                              CommentType type, QString target);
    void snack(const QString& text, const QColor& colour);

    Post m_post;
    std::function<void()> m_onCommentAdded;
    std::function<void(QString)> m_onCommentDeleted;
    Options m_options;
    supabase::SupabaseClient& m_client;
    // Shared with the coroutines that use them, so a call still running when the sheet
    // closes finishes against a live object.
    std::shared_ptr<CommentsApi> m_api;
    // The sheet's reads (the comment tree): a view of m_api whose requests end with the sheet,
    // while sends already on their way keep m_api.
    std::unique_ptr<CommentsApi> m_reads;
    std::shared_ptr<MediaApi> m_media;
    std::shared_ptr<PostViewsApi> m_posts;
    media::MediaPicker* m_picker = nullptr;
    // Shared by the threaded views of this sheet, on the sheet's own client.
    CommentThreadContext m_threadContext;

    QPointer<CommentStream> _stream;
    // How many of the newest comments the stream holds; grows a step per "older" press.
    qint64 m_window;
    bool m_streamHasOlder = false;
    QList<Comment> _localComments;
    QString _filter = QStringLiteral("newest");
    QSet<QString> _removedCommentIds;
    QHash<QString, ReactionType> _localReactions;

    // A file stored for a send whose write did not reach the server: the next send of the same
    // attachment writes it without storing it again.
    struct Upload {
        QString localPath;
        bool voice = false;
        QString storagePath;
        QString address;
    };
    std::optional<Upload> m_uploaded;
    // The row id of a send whose write did not reach the server, and what it sent: pressing
    // again with the same comment writes under the same id, so a write whose answer was lost is
    // not made twice.
    // Where a text whose send never ended is kept, and keeping it in step with the field.
    QString unsentPlace() const;
    void restoreUnsentText();
    void followUnsentText();
    QString m_unreachedRowId;
    QString m_unreachedSend;

    std::optional<QList<Comment>> m_delivered; // the stream's latest tree
    QString m_streamError;
    bool m_streamOffline = false; // the stream failed for want of a connection
    QSet<QString> m_expandedReplies;

    CommentsSheetHeader* m_header = nullptr;
    CommentsListView* m_list = nullptr;
    CommentComposerBar* m_composer = nullptr;
};

} // namespace halvio
