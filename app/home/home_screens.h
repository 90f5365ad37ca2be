/*
 * Declares the opener that carries out screen requests for the window, on behalf of one
 * composition root. Widgets reach it through the ScreenOpener interface, so they can open a page
 * without including it. Most methods return at once; the two that return a task let the caller
 * wait until the opened page closes.
 */
#pragma once

#include "app/core/screen_opener.h"

namespace halvio {

class AppServices;

// The window's screen opener: every target that exists is built here from the root's services,
// and every one that does not yet shows the shared "not available yet" page.
class HomeScreens : public ScreenOpener {
public:
    explicit HomeScreens(AppServices& root);

    void openPostFullView(QWidget* card, const Post& post, bool showComments) override;
    void openPostActionMenu(QWidget* card, const Post& post) override;
    void openPostHideOptions(QWidget* card, const Post& post) override;
    void openShareOptions(QWidget* card, const Post& post) override;
    void openReactionDetails(QWidget* card, const Post& post) override;
    // onChanged may be empty; the sheet then works without reporting back.
    void openCommentPermissionSheet(QWidget* from, const QString& permission, const QString& postId,
                                    std::function<void(QString)> onChanged) override;
    // True only when the editor page closes with an answer that converts to true.
    QCoro::Task<bool> openArticleEditor(QWidget* from) override;

    void openProfile(QWidget* from, const QString& userId, const QString& knownName) override;
    void showUserBadges(QWidget* from, const QString& userId, const QString& name) override;
    void openUserStatistics(QWidget* from, const QString& userId, const QString& userName) override;
    void openUserAwards(QWidget* from, const QString& userId) override;
    void openUserLevels(QWidget* from, const QString& userId) override;
    void openVerifyAccount(QWidget* from) override;
    void openChat(QWidget* from, const QString& userId, const QString& userName,
                  const QString& avatarUrl) override;
    QCoro::Task<> changeEmail(QWidget* from) override;
    void openStoryViewer(QWidget* from, const QString& userId) override;
    // Takes a story's id, where openStoryViewer takes its author's; the author is looked up first.
    void openStory(QWidget* from, const QString& storyId) override;
    void openStoryComposer(QWidget* from, const QString& kind, const QString& text,
                           const QString& caption, const QString& mediaUrl) override;
    // False when `from` is not inside a home page, in which case nothing changes.
    bool showVideosTab(QWidget* from) override;
    void openNote(QWidget* from, const QString& noteId, const QString& title) override;
    void openNotesSearch(QWidget* from) override;
    void openProperty(QWidget* from, const QString& propertyId) override;
    // The studio's pages.
    void openStudioAnalytics(QWidget* from) override;
    void openEarnings(QWidget* from) override;
    void openActivityLog(QWidget* from) override;
    void openPostsByLocation(QWidget* from, const QString& locationId,
                             const QString& locationName) override;
    void openCharityPage(QWidget* from) override;
    void openJobSeekers(QWidget* from) override;
    // Defined in home_tool_screens.cpp, apart from the others.
    void openPersonalTool(QWidget* from, const QString& label) override;
    void openProduct(QWidget* from, const QString& productId) override;
    void openMarketplace(QWidget* from) override;

private:
    // The strings are taken by value because the coroutine goes on after openChat's references
    // have ended.
    QCoro::Task<> openChatWith(QWidget* context, QString userId, QString userName,
                               QString avatarUrl);
    // A plain reference that does not keep the root alive, so this object must not outlive it.
    AppServices& m_root;
};

} // namespace halvio
