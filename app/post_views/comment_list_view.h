#pragma once

#include "app/comments/comment.h"
#include "app/post_views/comment_handlers.h"

#include <QWidget>

#include <functional>

class QLabel;
class QStackedLayout;

namespace halvio {

class LazyList;

// The comment list of the post views: a progress mark until the first tree, an error or
// empty text, else one threaded comment view per top-level comment, built lazily.
class CommentListView : public QWidget {
    Q_OBJECT
public:
    using RowFactory = std::function<QWidget*(const Comment&, const CommentHandlers&)>;
    enum class State { Loading, Error, Empty, Listed };

    CommentListView(RowFactory factory, CommentHandlers handlers, QString emptyText,
                    QWidget* parent = nullptr);

    void showLoading();
    void showError(const QString& text);
    void setComments(const QList<Comment>& comments);
    // The list's end offers "older comments" (running `onOlder`) while `offered`; set before
    // setComments, which draws it.
    void setOlder(bool offered, std::function<void()> onOlder);
    bool offersOlder() const { return m_offersOlder; }

    State state() const { return m_state; }
    const QList<Comment>& comments() const { return m_comments; }
    LazyList* list() const { return m_list; }
    // Scrolls to the start or the end over `ms`.
    void scrollToStart();
    void scrollToEnd();

private:
    RowFactory m_factory;
    CommentHandlers m_handlers;
    QList<Comment> m_comments;
    bool m_offersOlder = false;
    std::function<void()> m_onOlder;
    State m_state = State::Loading;
    QStackedLayout* m_stack;
    QLabel* m_message;
    LazyList* m_list;
};

} // namespace halvio
