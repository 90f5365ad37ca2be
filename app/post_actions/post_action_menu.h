#pragma once

#include "app/post_actions/hide_reason.h"
#include "app/post_actions/post_action_item.h"
#include "app/posts/post.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace halvio {

class PostCard;

// The action menu of a post card and the hide and report flows that start from the card: which
// entries a viewer gets, and what each chosen key does to the card and its host (through the
// card's onChanged, onPostUpdated, onHide and onUserBlocked).
class PostActionMenu {
public:
    // A story made from a post, for the story composer.
    struct StoryDraft {
        QString kind; // "image", "video" or "text"
        QString mediaUrl;
        QString text;
        QString caption;
    };

    // The entries for the viewer (none: signed out) and the post, in menu order.
    // `followStatus` is the card's view of the author; `inWatchLater` the reader's own list.
    static QList<PostActionItem> entries(const Post& post, const std::optional<QString>& viewerId,
                                         const QString& followStatus, bool hasVideoContent,
                                         bool inWatchLater);
    // "image", "video" or "post": the wording of the save entry and its confirmation. The image
    // wording is for posts whose media is a picture.
    static QString mediaWord(const Post& post);
    // The text the copy entry copies (the plain text of a custom-text post); empty when none.
    static QString copyableText(const Post& post);
    static bool offersCopy(const Post& post);
    static StoryDraft storyDraft(const Post& post);
    // The text post drawn as a 1080-px-wide picture; null when there is no text.
    static QImage renderTextPicture(const QString& text);
    static QString postWebLink(const QString& postId);

    // The more button: builds the entries, shows the sheet and runs the chosen key.
    static QCoro::Task<> openMenu(PostCard* card);
    static QCoro::Task<> handleMenu(PostCard* card, QString key);
    // The close button's sheet, and what it leads to.
    static void showHideOptions(PostCard* card);
    static QCoro::Task<> hidePost(PostCard* card, HideReason reason);
    static QCoro::Task<> reportPost(PostCard* card);

private:
    static QCoro::Task<> editPost(PostCard* card);
    static QCoro::Task<> deletePost(PostCard* card);
    static QCoro::Task<> togglePin(PostCard* card);
    static QCoro::Task<> blockAuthor(PostCard* card);
    static QCoro::Task<> toggleFollow(PostCard* card);
    static QCoro::Task<> toggleSave(PostCard* card);
    static QCoro::Task<> toggleWatchLater(PostCard* card);
    static void openCommentPermission(PostCard* card);
    static void shareToStory(PostCard* card);
    static QCoro::Task<> shareAsImage(PostCard* card);
    static void copyPostText(PostCard* card);
};

} // namespace halvio
