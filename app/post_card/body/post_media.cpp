/*
 * Chooses the media view for a post and builds it. Three independent tests feed the choice: the
 * address's extension, known update phrases in the content, and which media fields are filled.
 * buildMediaBlock() joins them, letting the phrases veto the block, the fields pick the layout
 * and, for a single address, the extension pick the player or picture. Apart from the constant
 * phrase lists nothing is kept between calls.
 */
#include "app/post_card/body/post_media.h"

#include "app/media/feed_audio_player.h"
#include "app/media/feed_image.h"
#include "app/media/feed_multi_image.h"
#include "app/media/feed_video_player.h"
#include "app/post_card/body/before_after_view.h"
#include "app/post_card/body/post_slider_viewer.h"
#include "app/post_card/body/text_encoding_utils.h"
#include "app/posts/post.h"

#include <QUrl>
#include <QVBoxLayout>

namespace halvio {

namespace {

// Matched as substrings, so a phrase also covers longer ones that begin with it: the first entry
// already matches texts holding the second.
const QStringList& profilePhrases() {
    static const QStringList phrases{
        QStringLiteral("بتحديث صورة ملفه الشخصي"), QStringLiteral("بتحديث صورة ملفه الشخصية"),
        QStringLiteral("بتحديث صورته الشخصية"), QStringLiteral("بتحديث صورته الشخصيه"),
        QStringLiteral("بتحديث الصورة الشخصية")};
    return phrases;
}

const QStringList& coverPhrases() {
    static const QStringList phrases{
        QStringLiteral("بتحديث صورة غلاف"), QStringLiteral("بتحديث صورة غلافه"),
        QStringLiteral("بتحديث صورة الغلاف"), QStringLiteral("بتحديث صورة الغلافه")};
    return phrases;
}

// Holds both kinds in one list, since its caller needs only a yes or no. A change to the two lists
// above does not reach it.
const QStringList& cardUpdatePhrases() {
    static const QStringList phrases{
        QStringLiteral("بتحديث صورة ملفه الشخصي"),  QStringLiteral("بتحديث صورة غلاف"),
        QStringLiteral("بتحديث صورة ملفه الشخصية"), QStringLiteral("بتحديث صورته الشخصية"),
        QStringLiteral("بتحديث الصورة الشخصية"),    QStringLiteral("بتحديث صورة الغلاف"),
        QStringLiteral("بتحديث صورة الغلافه")};
    return phrases;
}

bool containsAny(const QString& text, const QStringList& phrases) {
    for (const QString& p : phrases)
        if (text.contains(p))
            return true;
    return false;
}

bool present(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

} // namespace

PostMedia::Kind PostMedia::kindFor(const QString& address) {
    const QUrl url(address);
    // Testing the path keeps a query from hiding the extension: "a.JPG?w=200" gives "a.jpg" and is
    // an image. The whole address is used when it does not parse or has no path.
    QString path = (url.isValid() && !url.path().isEmpty()) ? url.path() : address;
    path = path.toLower();
    for (const char* e : {".jpg", ".jpeg", ".png", ".gif", ".webp"})
        if (path.endsWith(QLatin1StringView(e)))
            return Kind::Image;
    for (const char* e : {".mp4", ".mov", ".avi"})
        if (path.endsWith(QLatin1StringView(e)))
            return Kind::Video;
    for (const char* e : {".m4a", ".mp3", ".wav", ".aac", ".ogg"})
        if (path.endsWith(QLatin1StringView(e)))
            return Kind::Audio;
    return Kind::None;
}

// The profile list is asked first, so a text holding phrases of both kinds is a profile update.
PostMedia::Update PostMedia::updateFor(const QString& content) {
    if (containsAny(content, profilePhrases()))
        return Update::ProfilePhoto;
    if (containsAny(content, coverPhrases()))
        return Update::CoverPhoto;
    return Update::None;
}

bool PostMedia::isProfileUpdateForCard(const QString& content) {
    return containsAny(content, cardUpdatePhrases());
}

// The order of the tests is the priority. A post with mediaUrl and five slider images shows only
// the single one, and slider images without the isSlider flag are passed over in favour of
// mediaUrls.
PostMedia::Layout PostMedia::layoutFor(const Post& post) {
    if (post.isBeforeAfter || (post.beforeImage && post.afterImage))
        return Layout::BeforeAfter;
    if (present(post.mediaUrl))
        return Layout::Single;
    if (post.isSlider && post.sliderImages && !post.sliderImages->isEmpty())
        return Layout::Slider;
    if (post.mediaUrls && !post.mediaUrls->isEmpty())
        return Layout::MultiImage;
    return Layout::None;
}

bool PostMedia::hasFullWidthMedia(const Post& post) {
    // The phrases are compared as readable Arabic, so the content is repaired first, as the text
    // body does.
    if (isProfileUpdateForCard(TextEncodingUtils::fixUtf8Mojibake(post.content)))
        return false;
    return layoutFor(post) != Layout::None;
}

// Null when the extension is not a known one; callers must check before using the view.
QWidget* PostMedia::buildMediaFullWidth(const QString& address, const MediaPageParts& parts,
                                        QWidget* parent) {
    switch (kindFor(address)) {
    case Kind::Image:
        return new FeedImage(address, parts, true, parent);
    case Kind::Video: {
        FeedVideoPlayer::Options options;
        options.actionBarBuilder = parts.actionBar;
        options.statsBarBuilder = parts.statsBar;
        return new FeedVideoPlayer(address, options, parent);
    }
    case Kind::Audio:
        return new FeedAudioPlayer(address, false, parent);
    case Kind::None:
        break;
    }
    return nullptr;
}

QWidget* PostMedia::buildMedia(const QString& address, ChatDirectory* chats, QWidget* parent) {
    // Only the chats are set; the other parts keep their defaults.
    return buildMediaFullWidth(address, {.chats = chats}, parent);
}

QWidget* PostMedia::buildMultiImageFullWidth(const QStringList& addresses,
                                             const MediaPageParts& parts, QWidget* parent) {
    return new FeedMultiImage(addresses, parts, true, false, parent);
}

QWidget* PostMedia::buildMediaBlock(const Post& post, const MediaPageParts& parts,
                                    QWidget* parent) {
    // Past this check layoutFor() cannot answer None for the same post, and the optionals
    // dereferenced below are known to be set.
    if (!hasFullWidthMedia(post))
        return nullptr;
    // Each view is created without a parent, as the block that will own it does not exist yet.
    QWidget* view = nullptr;
    switch (layoutFor(post)) {
    case Layout::BeforeAfter:
        // The isBeforeAfter flag alone selects this layout, so either picture may be absent and is
        // passed as an empty string.
        view = new BeforeAfterView(post.beforeImage.value_or(QString()),
                                   post.afterImage.value_or(QString()));
        break;
    case Layout::Single:
        view = buildMediaFullWidth(*post.mediaUrl, parts, nullptr);
        break;
    case Layout::Slider:
        view = new PostSliderViewer(*post.sliderImages, parts.actionBar, parts.statsBar);
        break;
    case Layout::MultiImage:
        view = buildMultiImageFullWidth(*post.mediaUrls, parts, nullptr);
        break;
    case Layout::None:
        break;
    }
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("postMediaBlock"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 8, 0, 0);
    // A single address with an unknown extension leaves the view null. The caller then still gets
    // a block, empty but for its 8-pixel top margin, not a null pointer.
    if (view) {
        view->setParent(block);
        layout->addWidget(view);
    }
    return block;
}

} // namespace halvio
