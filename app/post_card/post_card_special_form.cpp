/*
 * Builds the body that replaces the ordinary card for a story or a live broadcast. The form passed
 * in picks the branch: a story gets a tile around its picture or video, while both live forms put
 * their own widget in a box with the card's insets. The story's tap runs the caller's openStory,
 * and the ended broadcast answers a tap itself with a message. What is returned is built on the
 * card, and the taps are connected with the card as receiver, so they stop when it is destroyed.
 */
#include "app/post_card/post_card_special_form.h"

#include "app/media/feed_video_player.h"
#include "app/post_card/body/live_ended_post_widget.h"
#include "app/post_card/body/live_recorded_video_widget.h"
#include "app/post_card/body/post_media.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/story_post_tile.h"
#include "platform/ui/snack_bar.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString formValue(const std::optional<QString>& value) {
    return value.value_or(QString());
}

// A story's picture fills its tile; a video plays there, covered when the post is sensitive.
QWidget* storyMediaView(const Post& post, const QString& address, PostCardContext& context) {
    // Null is a valid answer here: the story's tile is still built, only without media.
    if (address.isEmpty())
        return nullptr;
    // The address alone decides, by its ending or by the word "video" anywhere in it, so
    // "/video/12" plays although it has no extension.
    const bool video = address.endsWith(u".mp4"_s) || address.endsWith(u".mov"_s) ||
                       address.endsWith(u".webm"_s) || address.contains(u"video"_s);
    if (!video)
        return PostMedia::buildMedia(address, context.chats, nullptr);
    FeedVideoPlayer::Options options;
    options.postId = post.id;
    options.isSensitive = post.isSensitive;
    options.sensitivityTitle = formValue(post.sensitivityTitle);
    options.sensitivityDescription = formValue(post.sensitivityDescription);
    return new FeedVideoPlayer(address, options, nullptr);
}

// The live bodies keep the card's side insets.
QWidget* wrapLiveBody(QWidget* body, QWidget* card) {
    auto* box = new QWidget(card);
    // The box takes its name from the body's, so the body must already be named when it comes
    // here; any name but "liveEndedBody" gives "liveRecordedTile".
    box->setObjectName(body->objectName() == u"liveEndedBody"_s ? u"liveEndedTile"_s
                                                                : u"liveRecordedTile"_s);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 6, 12, 6);
    inner->addWidget(body);
    return box;
}

} // namespace

QWidget* buildSpecialPostForm(PostCardRules::Form form, const Post& post, PostCardContext& context,
                              std::function<void()> openStory, QWidget* card) {
    switch (form) {
    case PostCardRules::Form::Story: {
        // storyMedia wins when it holds text; null and empty both fall back to mediaUrl, and the
        // dereference is reached only when a value is there.
        const QString address =
            !formValue(post.storyMedia).isEmpty() ? *post.storyMedia : formValue(post.mediaUrl);
        QWidget* media = storyMediaView(post, address, context);
        // A sensitive video keeps its cover's button; any other story media lets taps through.
        if (media && (!post.isSensitive || !qobject_cast<FeedVideoPlayer*>(media)))
            media->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* tile = new StoryPostTile(post.id, media, context.cardApi, context.ticker, card);
        QObject::connect(tile, &TapArea::tapped, card, std::move(openStory));
        return tile;
    }
    case PostCardRules::Form::LiveEnded: {
        auto* body = new LiveEndedPostWidget(post, card);
        QObject::connect(body, &LiveEndedPostWidget::tapped, card, [card] {
            showSnackBar(card, u"هذا البث المباشر انتهى ولا يمكن مشاهدته مرة أخرى"_s);
        });
        return wrapLiveBody(body, card);
    }
    // Each form besides Story and LiveEnded ends here, Hidden and Ordinary included, so the caller
    // has to sort those two out beforehand.
    default:
        return wrapLiveBody(new LiveRecordedVideoWidget(post, card), card);
    }
}

} // namespace halvio
