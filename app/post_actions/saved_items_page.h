#pragma once

#include "app/posts/post.h"
#include "platform/async/generation.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QTabWidget;

namespace halvio {

class PostCard;
struct PostCardContext;

// The reader's saved posts in three tabs by kind (posts, images, videos), each post as a full
// card. A card's change (an unsave, an edit) reloads the page; blocking an author from a card
// takes that author's posts out of the card's tab at once.
class SavedItemsPage : public QWidget {
    Q_OBJECT
public:
    enum class Tab { Posts, Images, Videos };

    // `context` null: the process's card context.
    explicit SavedItemsPage(PostCardContext& context, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const QList<Post>& tabPosts(Tab tab) const { return m_tabs[int(tab)]; }
    QList<PostCard*> cards(Tab tab) const;
    QTabWidget* tabs() const { return m_tabWidget; }
    // Which tab a saved post of this kind goes in; none for kinds no tab lists.
    static std::optional<Tab> tabFor(const Post& post);

    // A new load; returns at once.
    void _refresh();

private:
    QCoro::Task<> load();
    void rebuild();
    void rebuildTab(Tab tab);
    void dropAuthor(Tab tab, const QString& userId);

    PostCardContext& m_context;
    QList<Post> m_tabs[3];
    bool m_loading = true;
    std::optional<QString> m_error;
    Generation m_generation;
    QStackedLayout* m_stack;
    QWidget* m_spinnerPage;
    QWidget* m_errorPage;
    QTabWidget* m_tabWidget;
    QWidget* m_tabPages[3] = {nullptr, nullptr, nullptr};
};

} // namespace halvio
