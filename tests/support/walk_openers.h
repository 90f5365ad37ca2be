/*
 * Builds a list of named callbacks, each making one call on a screen opener with a widget and a
 * post. A caller loops over the list and supplies all three arguments, so a new way is covered by
 * adding a row here. Some rows take ids or content from the post, while others use fixed text or a
 * fresh random id and need nothing from it. Nothing is opened while the list is being built.
 */
#pragma once

// The ways of the window's screen opener a post card reaches, as the walk test calls them: each
// opens a page, a sheet or a dialog.

#include "app/core/screen_opener.h"
#include "app/posts/post.h"
#include "platform/ui/spawn.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <utility>

namespace halvio::test {

// One way of the screen opener, called from a post card.
using WalkOpen = std::function<void(ScreenOpener&, QWidget* from, const Post& post)>;

// Each way with its name.
inline QList<std::pair<const char*, WalkOpen>> walkOpeners() {
    using namespace Qt::StringLiterals;
    QList<std::pair<const char*, WalkOpen>> rows;
    // Appends in call order, so the rows come back in the order written below.
    const auto row = [&rows](const char* name, WalkOpen open) {
        rows.append({name, std::move(open)});
    };
    row("post full view",
        [](ScreenOpener& s, QWidget* from, const Post& p) { s.openPostFullView(from, p, false); });
    // The same call as the row before; only the last argument differs, true here and false there.
    row("post comments",
        [](ScreenOpener& s, QWidget* from, const Post& p) { s.openPostFullView(from, p, true); });
    row("post action menu",
        [](ScreenOpener& s, QWidget* from, const Post& p) { s.openPostActionMenu(from, p); });
    row("post hide options",
        [](ScreenOpener& s, QWidget* from, const Post& p) { s.openPostHideOptions(from, p); });
    row("share options",
        [](ScreenOpener& s, QWidget* from, const Post& p) { s.openShareOptions(from, p); });
    row("reaction details",
        [](ScreenOpener& s, QWidget* from, const Post& p) { s.openReactionDetails(from, p); });
    // The post's own permission and id go in, with the last argument left empty.
    row("comment permission", [](ScreenOpener& s, QWidget* from, const Post& p) {
        s.openCommentPermissionSheet(from, p.commentPermission, p.id, {});
    });
    // WalkOpen returns nothing, so the result of openArticleEditor() is handed to spawn() with a
    // label instead of going back to the caller. The e-mail change row does the same.
    row("article editor", [](ScreenOpener& s, QWidget* from, const Post&) {
        spawn(s.openArticleEditor(from), u"article editor"_s);
    });
    row("profile", [](ScreenOpener& s, QWidget* from, const Post& p) {
        s.openProfile(from, p.userId, QString());
    });
    // Only the user id comes from the post; the text is a fixed literal, also used by the
    // statistics and chat rows.
    row("badges", [](ScreenOpener& s, QWidget* from, const Post& p) {
        s.showUserBadges(from, p.userId, u"سائر"_s);
    });
    row("statistics", [](ScreenOpener& s, QWidget* from, const Post& p) {
        s.openUserStatistics(from, p.userId, u"سائر"_s);
    });
    row("awards",
        [](ScreenOpener& s, QWidget* from, const Post& p) { s.openUserAwards(from, p.userId); });
    row("levels",
        [](ScreenOpener& s, QWidget* from, const Post& p) { s.openUserLevels(from, p.userId); });
    row("verification",
        [](ScreenOpener& s, QWidget* from, const Post&) { s.openVerifyAccount(from); });
    row("chat", [](ScreenOpener& s, QWidget* from, const Post& p) {
        s.openChat(from, p.userId, u"سائر"_s, QString());
    });
    row("e-mail change", [](ScreenOpener& s, QWidget* from, const Post&) {
        spawn(s.changeEmail(from), u"e-mail change"_s);
    });
    // A note that is not there says so.
    row("note", [](ScreenOpener& s, QWidget* from, const Post&) {
        s.openNote(from, QUuid::createUuid().toString(QUuid::WithoutBraces), u"مذكرة"_s);
    });
    row("notes search",
        [](ScreenOpener& s, QWidget* from, const Post&) { s.openNotesSearch(from); });
    // The post's text is passed as the content, so what this row opens with varies with the post
    // it is given.
    row("story composer", [](ScreenOpener& s, QWidget* from, const Post& p) {
        s.openStoryComposer(from, u"text"_s, p.content, {}, {});
    });
    row("story viewer",
        [](ScreenOpener& s, QWidget* from, const Post& p) { s.openStoryViewer(from, p.userId); });
    // A new random id matches no stored story in practice, so this row needs no story set up
    // beforehand. WithoutBraces gives the plain 36-character form of the id.
    row("story", [](ScreenOpener& s, QWidget* from, const Post&) {
        s.openStory(from, QUuid::createUuid().toString(QUuid::WithoutBraces));
    });
    row("posts of a place", [](ScreenOpener& s, QWidget* from, const Post&) {
        s.openPostsByLocation(from, QUuid::createUuid().toString(QUuid::WithoutBraces), u"مكان"_s);
    });
    // Rows that use nothing from the post leave that parameter unnamed but must keep it, since
    // each lambda has to fit WalkOpen.
    row("charity", [](ScreenOpener& s, QWidget* from, const Post&) { s.openCharityPage(from); });
    row("job seekers", [](ScreenOpener& s, QWidget* from, const Post&) { s.openJobSeekers(from); });
    row("property", [](ScreenOpener& s, QWidget* from, const Post&) {
        s.openProperty(from, QUuid::createUuid().toString(QUuid::WithoutBraces));
    });
    // The tool is picked by its Arabic name, "calculator" in English, rather than by an id.
    row("personal tool", [](ScreenOpener& s, QWidget* from, const Post&) {
        s.openPersonalTool(from, u"آلة حاسبة"_s);
    });
    row("product", [](ScreenOpener& s, QWidget* from, const Post&) {
        s.openProduct(from, QUuid::createUuid().toString(QUuid::WithoutBraces));
    });
    row("marketplace",
        [](ScreenOpener& s, QWidget* from, const Post&) { s.openMarketplace(from); });
    row("studio analytics",
        [](ScreenOpener& s, QWidget* from, const Post&) { s.openStudioAnalytics(from); });
    row("earnings", [](ScreenOpener& s, QWidget* from, const Post&) { s.openEarnings(from); });
    row("activity log",
        [](ScreenOpener& s, QWidget* from, const Post&) { s.openActivityLog(from); });
    // The list can outlive this call: the names are string literals and the stored lambdas capture
    // nothing.
    return rows;
}

} // namespace halvio::test
