#pragma once

#include "app/posts/post.h"
#include "platform/ui/tab_strip.h"

#include <QList>
#include <QWidget>

#include <array>
#include <memory>

class QAbstractScrollArea;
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
    // The sideways-scrolling strip that holds the tab bar.
    TabStrip* tabStrip() const { return m_strip; }
    int currentTab() const;
    void setCurrentTab(int tab);
    // The built content of a tab; null before it was shown.
    QWidget* tabContent(int tab) const { return m_built[std::size_t(tab)]; }
    // The posts a post-card tab lists (Posts, Photos, Videos, Live, Audio, Links, Stickers).
    QList<Post> postsOf(int tab) const;

    static QString label(int tab);

    // The page's posts changed under the built tabs: a card reported its post, or an author's
    // posts went. No row under the pointer is swapped: the shown tab takes the new data for the
    // rows it builds later (the reporting card shows its own state), drops removed posts in
    // place, and takes up a new order the next time it is shown.
    void postUpdated(const QString& postId);
    void postsRemoved();
    // The header card built again from the page, at the same scroll offset.
    void refreshHeader();

    // How far the header card is scrolled away (0: shown whole; headerExtent(): gone). The
    // wheel over the card, and over the lists of the posts, audio, links, stickers and files
    // tabs, first moves the card away, then scrolls the list; scrolling back up shows the card
    // again once the list is at its top.
    int headerOffset() const { return m_headerOffset; }
    int headerExtent() const;
    void setHeaderOffset(int offset);
    QWidget* header() const { return m_card; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // True when the wheel step went to the header.
    bool scrollHeader(int pixels, QAbstractScrollArea* list);
    void placeHeader();
    QWidget* build(int tab);
    std::shared_ptr<QList<Post>> modelFor(int tab);
    QWidget* buildPostList(std::shared_ptr<QList<Post>> posts, const QString& emptyText,
                           bool withDetails, bool blockCallback);
    QWidget* buildPhotosGrid(std::shared_ptr<QList<Post>> posts);
    QWidget* buildVideosPager(std::shared_ptr<QList<Post>> posts);
    QWidget* emptyText(const QString& text);
    void show(int tab);
    void drop(int tab);
    void refreshPosts(const QString& changedId, bool removed);
    // The shown list without the rows whose posts are gone; false when it can't be done in place.
    bool removeGoneRows(int tab, const QList<Post>& fresh);

    ProfilePage& m_page;
    QWidget* m_headerClip = nullptr;
    QWidget* m_card = nullptr;
    int m_headerOffset = 0;
    QTabBar* m_bar;
    TabStrip* m_strip = nullptr;
    QStackedWidget* m_stack;
    std::array<QWidget*, TabCount> m_built{};
    // The posts each built post tab lists; its rows read them when built.
    std::array<std::shared_ptr<QList<Post>>, TabCount> m_models{};
    std::array<bool, TabCount> m_stale{};
};

} // namespace halvio
