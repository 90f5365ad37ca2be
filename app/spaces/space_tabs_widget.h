#pragma once

#include "app/posts/post.h"
#include "app/spaces/space.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QToolButton;

namespace halvio {

class LazyList;
struct SpaceServices;

// The body of the space page: the rows above the content (the header, the draft strip) and
// the five views over the page's posts (posts, videos, photos, links, about) in one list that
// builds rows only near the screen, so a space of many posts never holds them all as cards.
class SpaceTabsWidget : public QWidget {
    Q_OBJECT
public:
    enum Tab { Posts, Videos, Photos, Links, About };
    struct Leading {
        std::function<int()> count;
        std::function<QWidget*(int)> build;
    };
    SpaceTabsWidget(SpaceServices& services, Leading leading,
                    std::function<QCoro::Task<>()> onRefresh,
                    std::function<void(QString)> onPostRemoved, QWidget* parent = nullptr);

    void setSpace(const Space& space);
    void setPosts(const QList<Post>& posts);
    void setTab(int tab);
    int tab() const { return m_tab; }
    // Rebuilds the visible rows (the header after a change of the page's state).
    void rebuild();
    LazyList* list() const { return m_list; }

    // Which posts each view shows.
    static bool isVideo(const Post& p);
    static bool isPhoto(const Post& p);
    static bool isLink(const Post& p);
    // The link card's text: at most 100 characters and "...".
    static QString linkText(const QString& content);
    bool hasNewVideos() const { return m_hasNewVideos; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshVideos();
    void placeNewVideos();
    QList<Post> shown() const;
    int contentRows() const;
    QWidget* buildRow(int index);
    QWidget* buildAbout();
    QWidget* buildTiles(const QList<Post>& posts, int row, int columns, bool video);

    SpaceServices& m_services;
    Leading m_leading;
    std::function<QCoro::Task<>()> m_onRefresh;
    std::function<void(QString)> m_onPostRemoved;
    Space m_space;
    QList<Post> m_posts;
    int m_tab = Posts;
    LazyList* m_list;
    QToolButton* m_newVideos = nullptr;
    int m_videosShown = -1;
    bool m_hasNewVideos = false;
};

} // namespace halvio
