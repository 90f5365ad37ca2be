/*
 * Opens the app's pages, sheets and menus over the widget that asked for them, with services taken
 * from one composition root. Most methods check the widget, build a page and push it on the
 * navigator found from that widget. A page that borrows from the root is tied to it, because the
 * user can change while the page is open. Targets that need a server answer first run as
 * coroutines: these guard the widget with a QPointer and look at it again after the wait, as it
 * may have been closed meanwhile.
 */
#include "app/home/home_screens.h"

#include "app/awards/awards_services.h"
#include "app/awards/user_awards_page.h"
#include "app/awards/user_badges_popup.h"
#include "app/awards/user_levels_overview_page.h"
#include "app/awards/user_statistics_page.h"
#include "app/awards/verify_account_screen.h"
#include "app/charity_jobs/charity/charity_page.h"
#include "app/chats/chat_screens.h"
#include "app/chats/chats_api.h"
#include "app/comments/controls/async_reaction_details_sheet.h"
#include "app/comments/controls/comment_permission_sheet.h"
#include "app/core/error_utils.h"
#include "app/core/session_services.h"
#include "app/home/app_services.h"
#include "app/home/home_logging.h"
#include "app/home/home_page.h"
#include "app/marketplace/marketplace_page.h"
#include "app/marketplace/product_details_page.h"
#include "app/notes/note_details_page.h"
#include "app/notes/notes_search_page.h"
#include "app/places/page/posts_by_location_page.h"
#include "app/post_actions/post_action_menu.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_views/article/article_post_page.h"
#include "app/post_views/post_views_screens.h"
#include "app/posts/post.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profiles_api.h"
#include "app/real_estate/property_details_page.h"
#include "app/settings/change_email_page.h"
#include "app/share/share_options_sheet.h"
#include "app/share/share_services.h"
#include "app/stories/add_story_sheet.h"
#include "app/stories/stories_api.h"
#include "app/stories/story_viewer_page.h"
#include "app/studio/activity_log_screen.h"
#include "app/studio/earnings_page.h"
#include "app/studio/halvio_analytics_page.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

HomeScreens::HomeScreens(AppServices& root)
    : m_root(root) {}

void HomeScreens::openPostFullView(QWidget* card, const Post& post, bool showComments) {
    if (card)
        PostViewsScreens::openFullView(card, post, showComments, m_root.postViews());
}

void HomeScreens::openPostActionMenu(QWidget* card, const Post&) {
    // The menu needs the card's own type. qobject_cast gives null for a null widget as well as for
    // one of another class, and both end at the "not available" notice.
    if (auto* postCard = qobject_cast<PostCard*>(card))
        spawn(PostActionMenu::openMenu(postCard), u"post action menu"_s);
    else
        showNotAvailable(card, u"خيارات المنشور"_s);
}

void HomeScreens::openPostHideOptions(QWidget* card, const Post&) {
    if (auto* postCard = qobject_cast<PostCard*>(card))
        PostActionMenu::showHideOptions(postCard);
    else
        showNotAvailable(card, u"إخفاء المنشور"_s);
}

void HomeScreens::openShareOptions(QWidget* card, const Post& post) {
    if (card)
        openShareOptionsSheet(card, post, m_root.share());
}

void HomeScreens::openReactionDetails(QWidget* card, const Post& post) {
    if (card)
        AsyncReactionDetailsSheet::show(card, m_root.posts().lists, m_root.follows(), post.id,
                                        post.reactionCounts);
}

void HomeScreens::openCommentPermissionSheet(QWidget* from, const QString& permission,
                                             const QString& postId,
                                             std::function<void(QString)> onChanged) {
    // Callers may pass an empty onChanged, and calling an empty std::function throws, so the sheet
    // gets a wrapper that tests it first. The wrapper holds its own copy, since the sheet outlives
    // this call.
    const std::function<void(const QString&)> changed = [onChanged](const QString& v) {
        if (onChanged)
            onChanged(v);
    };
    spawn(showCommentPermissionSheet(from, permission, changed, postId, m_root.posts().writes),
          u"comment permission sheet"_s);
}

QCoro::Task<bool> HomeScreens::openArticleEditor(QWidget* from) {
    // The root's own APIs: the page's requests end with the session that opened it.
    const ArticlePostPage::Services services{&m_root.posts().create, &m_root.media(), nullptr};
    const PageResult result = ArticlePostPage::open(from, services);
    // Resumes with the page's result. A result without a value converts to false, so only an
    // answer that reads as true reports success.
    const QVariant answer = co_await result;
    co_return answer.toBool();
}

void HomeScreens::openProfile(QWidget* from, const QString& userId, const QString& knownName) {
    if (!from)
        return;
    // The services are passed through held() so that the profile page does not depend on the
    // window still using this root.
    Navigator::of(from).push(
        ProfilePage::open(m_root.held(m_root.profileServices()), userId, knownName));
}

// ---- Levels, medals and verification ----
void HomeScreens::showUserBadges(QWidget* from, const QString& userId, const QString& name) {
    if (from)
        spawn(UserBadgesPopup::showUserBadgesPopup(from, userId, name, m_root.awards()),
              u"user badges"_s);
}

// The page gets the awards API by reference, and keepAliveWith makes the root that owns it last as
// long as the page. The awards, levels and verification openers below follow the same rule.
void HomeScreens::openUserStatistics(QWidget* from, const QString& userId,
                                     const QString& userName) {
    if (from)
        Navigator::of(from).push(
            m_root.keepAliveWith(new UserStatisticsPage(userId, userName, *m_root.awards().api)));
}

void HomeScreens::openUserAwards(QWidget* from, const QString& userId) {
    if (from)
        Navigator::of(from).push(m_root.keepAliveWith(new UserAwardsPage(userId, m_root.awards())));
}

void HomeScreens::openUserLevels(QWidget* from, const QString& userId) {
    if (from)
        Navigator::of(from).push(
            m_root.keepAliveWith(new UserLevelsOverviewPage(userId, *m_root.awards().api)));
}

void HomeScreens::openVerifyAccount(QWidget* from) {
    if (from)
        Navigator::of(from).push(
            m_root.keepAliveWith(new VerifyAccountScreen(*m_root.awards().api)));
}

void HomeScreens::openChat(QWidget* from, const QString& userId, const QString& userName,
                           const QString& avatarUrl) {
    // The caller does not wait for the chat: this method returns while the task goes on, and
    // openChatWith reports its own errors.
    spawn(openChatWith(from, userId, userName, avatarUrl), u"open chat"_s);
}

QCoro::Task<> HomeScreens::openChatWith(QWidget* context, QString userId, QString userName,
                                        QString avatarUrl) {
    // Turns null if the widget is destroyed during the request. The raw `context` would dangle, so
    // nothing after the wait may use it.
    QPointer<QWidget> from{context};
    // A strong hold on the root for the whole request. If the account switches during the wait,
    // MyApp drops its own pointer, and the code after the wait still needs the chat services. That
    // is why it uses this copy and not m_root.
    const std::shared_ptr<AppServices> root = m_root.shared_from_this();
    try {
        const QString chatId = co_await root->chats().getOrCreateChat(userId);
        // The screen that asked is gone, so there is no navigator to push on. The chat fetched or
        // created by the request stays on the server.
        if (!from)
            co_return;
        Navigator::of(from).push(
            chatPage(root->held(root->chatServices()), chatId, userId, userName, avatarUrl));
    } catch (const std::exception& e) {
        // The error text needs a living widget to appear over; without one the failure is dropped.
        if (from)
            showSnackBar(from, ErrorUtils::userFriendlyMessage(e, u"تعذّر فتح المحادثة"_s));
    }
}

void HomeScreens::openStoryViewer(QWidget* from, const QString& userId) {
    if (from && !userId.isEmpty())
        StoryViewerPage::open(from, m_root.storiesContext(), userId);
}

// The story a notification names, then its author's viewer.
static QCoro::Task<> openStoryById(QPointer<QWidget> context, std::shared_ptr<AppServices> root,
                                   QString storyId) {
    // The widget guard, the root and the id are all parameters taken by value, so they live in the
    // coroutine and stay valid after openStory has returned.
    const std::optional<Story> story = co_await root->stories().fetchStoryById(storyId);
    if (!context)
        co_return;
    // An empty result is not an error: the request worked but found no such story, so the user is
    // told.
    if (!story) {
        showSnackBar(context, u"هذه القصة لم تعد متاحة"_s);
        co_return;
    }
    // The viewer is opened by author, so the fetched story serves only to find whose stories to
    // show.
    StoryViewerPage::open(context, root->storiesContext(), story->userId);
}

void HomeScreens::openStoryComposer(QWidget* from, const QString& kind, const QString& text,
                                    const QString& caption, const QString& mediaUrl) {
    if (!from)
        return;
    AddStorySheet::Prefill prefill;
    // Any kind other than the two media names, an empty one included, opens the composer as text.
    if (kind == u"image"_s)
        prefill.initialType = StoryType::image;
    else if (kind == u"video"_s)
        prefill.initialType = StoryType::video;
    else
        prefill.initialType = StoryType::text;
    prefill.initialText = text;
    prefill.initialOverlayText = caption;
    prefill.initialMediaUrl = mediaUrl;
    AddStorySheet::open(from, m_root.storiesContext(), prefill);
}

void HomeScreens::openStory(QWidget* from, const QString& storyId) {
    // The task gets a shared pointer made from m_root, which requires the root to be owned by a
    // shared_ptr already.
    spawn(openStoryById(QPointer<QWidget>(from), m_root.shared_from_this(), storyId),
          u"open story"_s);
}

bool HomeScreens::showVideosTab(QWidget* from) {
    // Climbs from the widget itself through its parents to the nearest HomePage. A null widget, or
    // one with no home page above it, falls out of the loop and returns false, so the caller knows
    // no tab was changed.
    for (QWidget* w = from; w; w = w->parentWidget())
        if (auto* home = qobject_cast<HomePage*>(w)) {
            // Tabs are numbered like the slots, so Videos is sent as 1.
            home->handleTabSelection(HomeSlots::index(HomeSlot::Videos));
            return true;
        }
    return false;
}

// ---- Studio ----

void HomeScreens::openStudioAnalytics(QWidget* from) {
    if (from)
        Navigator::of(from).push(m_root.keepAliveWith(new HalvioAnalyticsPage(m_root.analytics())));
}

// This page takes nothing from the root, so unlike its neighbours it is pushed without
// keepAliveWith.
void HomeScreens::openEarnings(QWidget* from) {
    if (from)
        Navigator::of(from).push(new EarningsPage());
}

void HomeScreens::openActivityLog(QWidget* from) {
    if (!from)
        return;
    ActivityLogScreen::Options options;
    // A raw pointer into the root, valid for the page's life only because keepAliveWith ties the
    // two together below.
    options.api = &m_root.activityLog();
    // The captured root is read only to start the request. After the wait the code uses just the
    // coroutine's own `guard` and `post`, so neither the closure nor the root has to outlive the
    // page for it.
    options.openPost = [root = &m_root](QWidget* over, QString postId) -> QCoro::Task<> {
        QPointer<QWidget> guard{over};
        std::optional<Post> post;
        try {
            post = co_await root->posts().reads.getPostByIdWithReactions(postId);
        } catch (const std::exception& e) {
            // Opening an entry fails silently.
            qCDebug(lcHome) << "activity post not opened:" << ErrorUtils::errorText(e);
        }
        // Both can be missing: the log may have been closed during the request, and a failed or
        // empty fetch leaves `post` unset. The post then goes through the window's opener, like
        // one tapped in a feed.
        if (guard && post)
            ScreenOpener::of(guard).openPostFullView(guard, *post, false);
    };
    Navigator::of(from).push(m_root.keepAliveWith(new ActivityLogScreen(options)));
}

void HomeScreens::openPostsByLocation(QWidget* from, const QString& locationId,
                                      const QString& locationName) {
    if (!from || locationId.isEmpty())
        return;
    Navigator::of(from).push(
        m_root.keepAliveWith(new PostsByLocationPage(locationId, locationName, m_root.places())));
}

void HomeScreens::openNote(QWidget* from, const QString& noteId, const QString&) {
    // The title is ignored, as the note is loaded by its id.
    if (!from || noteId.isEmpty())
        return;
    spawn(NoteDetailsPage::openById(from, m_root.notes(), noteId), u"notes open"_s);
}

void HomeScreens::openNotesSearch(QWidget* from) {
    if (from)
        Navigator::of(from).push(m_root.keepAliveWith(new NotesSearchPage({&m_root.notes()})));
}

void HomeScreens::openCharityPage(QWidget* from) {
    if (from)
        Navigator::of(from).push(m_root.keepAliveWith(new CharityPage(m_root.charityServices())));
}

void HomeScreens::openProperty(QWidget* from, const QString& propertyId) {
    // An empty id opens nothing. The context is bundled with a shared pointer to the root, so it
    // can outlast this call.
    if (from && !propertyId.isEmpty())
        PropertyDetailsPage::openById(
            from, heldBy(m_root.shared_from_this(), m_root.realEstateContext()), propertyId);
}

QCoro::Task<> HomeScreens::changeEmail(QWidget* from) {
    const PageResult closed = Navigator::of(from).push(
        m_root.keepAliveWith(new settings::ChangeEmailPage(m_root.settingsApi())));
    // Waiting for the page to close lets the caller refresh what it shows afterwards. The result's
    // value is not passed on.
    co_await closed;
}

void HomeScreens::openJobSeekers(QWidget* from) {
    if (from)
        Navigator::of(from).push(
            m_root.keepAliveWith(new jobs::NewJobSeekersPage(m_root.jobSeekers())));
}

void HomeScreens::openProduct(QWidget* from, const QString& productId) {
    // The id is trimmed both for the test and for the page: " 42 " opens product 42, and a blank
    // string opens nothing.
    if (from && !productId.trimmed().isEmpty())
        Navigator::of(from).push(m_root.keepAliveWith(
            new ProductDetailsPage(m_root.marketplaceContext(), productId.trimmed())));
}

void HomeScreens::openMarketplace(QWidget* from) {
    if (from)
        Navigator::of(from).push(
            m_root.keepAliveWith(new MarketplacePage(m_root.marketplaceContext())));
}

} // namespace halvio
