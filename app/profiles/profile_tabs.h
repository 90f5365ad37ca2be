#pragma once

#include "app/posts/post.h"

#include <QList>
#include <QWidget>

#include <array>

class QStackedWidget;
class QTabBar;

namespace halvio {

class ProfilePage;

// The body of the full profile layout: the header card, the bar of nine tabs and the selected
// tab. A tab's content is built when it is first shown after a data change of the page.
class ProfileTabs : public QWidget {
    Q_OBJECT
public:
    enum Tab { Posts, Photos, Videos, Live, Audio, Links, Stickers, Files, About, TabCount };

    ProfileTabs(ProfilePage& page, QWidget* parent = nullptr);

    QTabBar* tabBar() const { return m_bar; }
    int currentTab() const;
    void setCurrentTab(int tab);
    // The built content of a tab; null before it was shown.
    QWidget* tabContent(int tab) const { return m_built[std::size_t(tab)]; }
    // The posts a post-card tab lists (Posts, Photos, Videos, Live, Audio, Links, Stickers).
    QList<Post> postsOf(int tab) const;

    static QString label(int tab);

private:
    QWidget* build(int tab);
    QWidget* buildPostList(const QList<Post>& posts, const QString& emptyText, bool withDetails,
                           bool blockCallback);
    QWidget* buildPhotosGrid(const QList<Post>& posts);
    QWidget* buildVideosPager(const QList<Post>& posts);
    QWidget* emptyText(const QString& text);
    void show(int tab);

    ProfilePage& m_page;
    QTabBar* m_bar;
    QStackedWidget* m_stack;
    std::array<QWidget*, TabCount> m_built{};
};

} // namespace halvio
