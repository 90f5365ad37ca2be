/*
 * Assembles the set of services a post card works with, in two forms: one context shared by the
 * whole process, and one built for a given client. Both create their APIs first, then the loader
 * that reads through them, and hand the context plain pointers to these objects. PostCardOwned
 * holds the objects, so it has to live at least as long as the context that points into it. The
 * parts that do not depend on a client come from postCardFillCommon.
 */
#include "app/post_card/post_card_context.h"

#include "app/comments/comments_api.h"
#include "app/core/supabase_service.h"
#include "app/feed/feed_state.h"
#include "app/media/media_api.h"
#include "app/media/upload_tracker.h"
#include "app/post_card/post_card_api.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_card/relative_time_ticker.h"
#include "app/posts/posts_api.h"
#include "app/profiles/identity/story_ring_cache.h"
#include "app/social_graph/follow_request_service.h"
#include "platform/async/post_to_event_loop.h"
#include "platform/stickers/giphy_stickers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

namespace halvio {

namespace {

// Keeps what a context built here owns alive as long as the context.
struct PostCardOwned {
    // Members are destroyed in reverse order, so the loader goes before the two APIs it points to,
    // and storyRings before the cardApi its lookup calls. Keep users below what they use.
    std::unique_ptr<PostsApi> posts;
    std::unique_ptr<PostCardApi> cardApi;
    std::unique_ptr<PostCardLoader> loader;
    std::unique_ptr<CommentsApi> comments;
    std::unique_ptr<MediaApi> media;
    std::unique_ptr<StoryRingCache> storyRings;
};

// A file name that stays inside the downloads folder.
QString postCardSafeFileName(const QString& name) {
    // Keeps only the last part of a path: "a/b.txt" gives "b.txt", and "docs/" gives an empty
    // name, which becomes "download". The replacements below catch a backslash on systems where it
    // does not separate folders.
    QString base = QFileInfo(name).fileName();
    base.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("download");
    return base;
}

void postCardDownload(const QUrl& url, const QString& fileName) {
    // One manager serves all downloads and is made at the first one. It has to outlast this
    // function, which returns while the request is still running.
    static auto* network = deleteWhenApplicationGoes(new QNetworkAccessManager());
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // writableLocation returns an empty string when it can determine no folder; the home folder is
    // used then.
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString target = QDir(folder).filePath(postCardSafeFileName(fileName));
    QNetworkReply* reply = network->get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, target] {
        // Deletion waits for the event loop, so the reply can still be read below, and the early
        // return needs no clean-up of its own.
        reply->deleteLater();
        // Checked before the file is opened, so a failed request neither creates a file nor
        // empties an existing one.
        if (reply->error() != QNetworkReply::NoError)
            return;
        QFile file(target);
        // Saved without the executable bit: the reader decides what to do with it.
        if (file.open(QIODevice::WriteOnly))
            file.write(reply->readAll());
    });
}

// The ticker and the upload tracker are process-wide instances, so contexts made for different
// clients share them.
void postCardFillCommon(PostCardContext& context) {
    context.ticker = &RelativeTimeTicker::instance();
    context.uploads = &UploadTracker::instance();
    // Reads the filter at each call, so a later change is seen without building the context again.
    context.feedFilter = [] { return FeedState::instance().filterNotifier.value(); };
    context.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    context.downloadFile = postCardDownload;
    context.pickSticker = [](QWidget* host) {
        return stickers::GiphyStickers::pickStickerUrl(host);
    };
}

} // namespace

PostCardContext& PostCardContext::processDefault() {
    // Both live as long as the process; the static keeps the owner reachable.
    static PostCardOwned* owned = new PostCardOwned;
    // Runs once, at the first call. It writes into `owned`, which must therefore be initialized
    // above it.
    static PostCardContext* context = [] {
        auto* made = new PostCardContext;
        SupabaseService& service = SupabaseService::instance();
        made->client = &service.client();
        owned->posts = std::make_unique<PostsApi>(service.client());
        owned->cardApi = std::make_unique<PostCardApi>(service.client());
        made->posts = owned->posts.get();
        made->cardApi = owned->cardApi.get();
        made->follows = &FollowRequestService::instance();
        // The loader takes plain pointers, so both APIs must exist by now.
        owned->loader = std::make_unique<PostCardLoader>(
            PostCardLoader::Sources{made->posts, made->cardApi, made->follows});
        made->loader = owned->loader.get();
        made->blockedUsers = &service.blockedUserIdsNotifier;
        owned->comments = std::make_unique<CommentsApi>(service.client());
        owned->media = std::make_unique<MediaApi>(service.client());
        made->comments = owned->comments.get();
        made->media = owned->media.get();
        // The shared cache is used here, so owned->storyRings stays null in this context.
        made->storyRings = &StoryRingCache::instance();
        postCardFillCommon(*made);
        return made;
    }();
    return *context;
}

// The context keeps a plain pointer to `client`, which must outlive it. The loader gets no follow
// service, and follows and blockedUsers are not set here.
std::shared_ptr<PostCardContext> PostCardContext::forClient(supabase::SupabaseClient& client) {
    auto owned = std::make_shared<PostCardOwned>();
    owned->posts = std::make_unique<PostsApi>(client);
    owned->cardApi = std::make_unique<PostCardApi>(client);
    owned->loader = std::make_unique<PostCardLoader>(
        PostCardLoader::Sources{owned->posts.get(), owned->cardApi.get(), nullptr});
    owned->comments = std::make_unique<CommentsApi>(client);
    owned->media = std::make_unique<MediaApi>(client);
    auto* context = new PostCardContext;
    context->client = &client;
    context->comments = owned->comments.get();
    context->media = owned->media.get();
    context->posts = owned->posts.get();
    context->cardApi = owned->cardApi.get();
    context->loader = owned->loader.get();
    // The rings of this client's cards come from its own reads, not the process's facade.
    StoryRingCache::Options rings;
    // A plain pointer is enough: the cache holding this lookup belongs to the same PostCardOwned
    // and is destroyed before cardApi.
    PostCardApi* api = owned->cardApi.get();
    rings.lookup = [api](QStringList userIds) { return api->activeStoryAuthors(userIds); };
    owned->storyRings = std::make_unique<StoryRingCache>(rings);
    context->storyRings = owned->storyRings.get();
    postCardFillCommon(*context);
    // The deleter holds a share of `owned`, so the APIs live at least until the context is
    // deleted. Without that capture they would go when this function returns, leaving the context
    // with dangling pointers.
    return std::shared_ptr<PostCardContext>(context, [owned](PostCardContext* c) { delete c; });
}

} // namespace halvio
