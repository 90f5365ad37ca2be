#pragma once

#include "app/posts/hidden_post_entry.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace halvio {

class PostListsApi;
class PostViewsApi;

// The posts the reader has hidden, newest hide first, each with a button that shows it again.
class HiddenPostsPage : public QWidget {
    Q_OBJECT
public:
    // The list through `lists`, a post shown again through `views`.
    HiddenPostsPage(PostListsApi& lists, PostViewsApi& views, QWidget* parent = nullptr);

    bool isLoading() const { return _isLoading; }
    std::optional<QString> error() const { return _error; }
    const QList<HiddenPostEntry>& entries() const { return _hiddenPosts; }

    // Reloads the list (opening, refresh, retry).
    QCoro::Task<> _loadHiddenPosts();
    QCoro::Task<> _unhidePost(QString postId);

    // The hiding time as the list words it, from `then` to `now`.
    static QString _formatDate(const QDateTime& then, const QDateTime& now);
    // The content as the card shows it: at most 100 code units, then "...".
    static QString shortContent(const QString& content);

private:
    void rebuild();
    QWidget* entryCard(const HiddenPostEntry& entry);

    PostListsApi* m_lists;
    PostViewsApi* m_views;
    QList<HiddenPostEntry> _hiddenPosts;
    bool _isLoading = true;
    std::optional<QString> _error;
    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
};

} // namespace halvio
