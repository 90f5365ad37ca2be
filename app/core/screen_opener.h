#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class Post;

// How a screen opens a sheet, dialog or page that an area above it builds. Routed pages open by
// route id (`pushRoute`); what needs its caller (the card a menu belongs to, a result to await)
// comes through here. The home area implements it once for the window and attaches it to the
// window's root widget; a target that does not exist yet shows the shared "not available yet"
// page, so no tap is ever silent.
class ScreenOpener {
public:
    virtual ~ScreenOpener();

    // ---- A post and its card (`card` is the card or page that asked) ----
    // `fromComments`: the comments button asked; the full view then follows the card.
    virtual void openPostFullView(QWidget* card, const Post& post, bool fromComments) = 0;
    virtual void openPostActionMenu(QWidget* card, const Post& post) = 0;
    virtual void openPostHideOptions(QWidget* card, const Post& post) = 0;
    virtual void openShareOptions(QWidget* card, const Post& post) = 0;
    virtual void openReactionDetails(QWidget* card, const Post& post) = 0;
    // Who may comment on the post; `onChanged` gets the stored value.
    virtual void openCommentPermissionSheet(QWidget* from, const QString& permission,
                                            const QString& postId,
                                            std::function<void(QString)> onChanged) = 0;
    // The article editor; true when it published an article.
    virtual QCoro::Task<bool> openArticleEditor(QWidget* from) = 0;

    // ---- People ----
    virtual void openProfile(QWidget* from, const QString& userId, const QString& knownName) = 0;
    virtual void showUserBadges(QWidget* from, const QString& userId, const QString& name) = 0;
    virtual void openUserStatistics(QWidget* from, const QString& userId,
                                    const QString& userName) = 0;
    virtual void openUserAwards(QWidget* from, const QString& userId) = 0;
    virtual void openUserLevels(QWidget* from, const QString& userId) = 0;
    virtual void openVerifyAccount(QWidget* from) = 0;
    // After the backend said the viewer may message the user.
    virtual void openChat(QWidget* from, const QString& userId, const QString& userName,
                          const QString& avatarUrl) = 0;
    // The e-mail change page; completes when it closes.
    virtual QCoro::Task<> changeEmail(QWidget* from) = 0;

    // ---- Stories ----
    // The viewer of a user's active stories; the story with that id (a notification's
    // reference) opens its author's. Default: the "not available yet" page.
    virtual void openStoryViewer(QWidget* from, const QString& userId);
    virtual void openStory(QWidget* from, const QString& storyId);
    // The story composer filled from a post: its kind ("image", "video" or "text"), text,
    // caption over the picture and picture or video address. Default: the "not available yet"
    // page.
    virtual void openStoryComposer(QWidget* from, const QString& kind, const QString& text,
                                   const QString& caption, const QString& mediaUrl);

    // ---- The home shell's tabs ----
    // Moves the home shell that `from` lies in to its videos tab; false when `from` is not
    // inside one (the caller then opens a videos page of its own).
    virtual bool showVideosTab(QWidget* from);

    // ---- Places ----
    // The posts of a place. Default: the "not available yet" page.
    virtual void openPostsByLocation(QWidget* from, const QString& locationId,
                                     const QString& locationName);

    // ---- Notes ----
    // One of the signed-in user's notes, read by its id; the notes search. Default: the
    // "not available yet" page.
    virtual void openNote(QWidget* from, const QString& noteId, const QString& title);
    virtual void openNotesSearch(QWidget* from);

    // ---- Charity ----
    // The charity page (what its notifications open). Default: the "not available yet" page.
    virtual void openCharityPage(QWidget* from);

    // ---- Jobs ----
    // The jobs screen (a new professional profile's notification, a search hit). Default: the
    // "not available yet" page.
    virtual void openJobSeekers(QWidget* from);

    // ---- Real estate ----
    // A listing's details page by its id (a search hit or history entry). Default: the "not
    // available yet" page.
    virtual void openProperty(QWidget* from, const QString& propertyId);

    // ---- Personal tools ----
    // The page of a tool tile of the main menu, named by its label ("آلة حاسبة", "القرآن الكريم",
    // …). Default: the "not available yet" page.
    virtual void openPersonalTool(QWidget* from, const QString& label);

    // ---- The marketplace ----
    // One listing's page, and the marketplace page. Default: the "not available yet" page.
    virtual void openProduct(QWidget* from, const QString& productId);
    virtual void openMarketplace(QWidget* from);

    // ---- Studio ----
    // The analytics dashboard, the earnings page and the user's own activity log. Default:
    // the "not available yet" page.
    virtual void openStudioAnalytics(QWidget* from);
    virtual void openEarnings(QWidget* from);
    virtual void openActivityLog(QWidget* from);

    // The opener of the window `from` is in: the nearest one attached to `from` or a widget above
    // it, else the one attached anywhere in its window. Without any, a stand-in that shows the
    // "not available yet" page for every target (and says so in the log).
    static ScreenOpener& of(QWidget* from);
    // Attaches `opener` to `host` until either goes.
    static void attach(QWidget* host, ScreenOpener* opener);

    // The shared page of a target that does not exist yet, titled after it (object name
    // `objectName`, "notAvailablePage" when empty), and the same pushed over `from`.
    static QWidget* notAvailablePage(const QString& title, const QString& objectName = {});
    static void showNotAvailable(QWidget* from, const QString& title);
    // Its text.
    static QString notAvailableText();
};

} // namespace halvio
