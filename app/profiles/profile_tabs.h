#pragma once

#include "app/posts/post.h"

#include <QList>
#include <QWidget>

#include <array>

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
    int currentTab() const;
    void setCurrentTab(int tab);
    // The built content of a tab; null before it was shown.
    QWidget* tabContent(int tab) const { return m_built[std::size_t(tab)]; }
    // The posts a post-card tab lists (Posts, Photos, Videos, Live, Audio, Links, Stickers).
    QList<Post> postsOf(int tab) const;

    static QString label(int tab);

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
    QWidget* buildPostList(const QList<Post>& posts, const QString& emptyText, bool withDetails,
                           bool blockCallback);
    QWidget* buildPhotosGrid(const QList<Post>& posts);
    QWidget* buildVideosPager(const QList<Post>& posts);
    QWidget* emptyText(const QString& text);
    void show(int tab);

    ProfilePage& m_page;
    QWidget* m_headerClip = nullptr;
    QWidget* m_card = nullptr;
    int m_headerOffset = 0;
    QTabBar* m_bar;
    QStackedWidget* m_stack;
    std::array<QWidget*, TabCount> m_built{};
};

} // namespace halvio
