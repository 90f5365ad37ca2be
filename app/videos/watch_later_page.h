#pragma once

#include "app/posts/post.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace halvio {

struct PostCardContext;
class WatchLaterStream;
template <typename T> class Notifier;
namespace supabase {
class SupabaseClient;
}

// The reader's watch-later list: a post card per saved video, read anew when the list changes
// (also from another device) and when the post card's watch-later action raises its counter.
class WatchLaterPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaceholders = 5;

    struct Services {
        supabase::SupabaseClient* client = nullptr; // required
        PostCardContext* cards = nullptr;           // required
        Notifier<int>* refresh = nullptr;           // null: watchLaterRefreshNotifier()
    };

    explicit WatchLaterPage(Services services, QWidget* parent = nullptr);

    const QList<Post>& posts() const { return m_posts; }
    // 0 placeholders, 1 empty, 2 list.
    int shownState() const;
    WatchLaterStream* stream() const;

    // Subscribes afresh: the list is read again.
    void rebuild();
    // The reader blocked an author through a card: that author's posts leave the list.
    void removeAuthor(const QString& userId);

Q_SIGNALS:
    void listShown();

private:
    void show(const QList<Post>& posts);

    Services m_services;
    QPointer<WatchLaterStream> m_stream;
    QList<Post> m_posts;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
};

} // namespace halvio
