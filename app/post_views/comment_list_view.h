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
// empty text, else one row per top-level comment built lazily. Rows come from the threaded
// comment widget plugged in through `RowFactory`, or the plain CommentItemView.
class CommentListView : public QWidget {
    Q_OBJECT
public:
    using RowFactory = std::function<QWidget*(const Comment&, const CommentHandlers&)>;
    enum class State { Loading, Error, Empty, Listed };

    CommentListView(RowFactory factory, CommentHandlers handlers, QString emptyText,
                    QWidget* parent = nullptr);

    // One row: the plugged-in widget, else the plain CommentItemView.
    static QWidget* buildRow(const RowFactory& factory, const Comment& comment,
                             const CommentHandlers& handlers);

    void showLoading();
    void showError(const QString& text);
    void setComments(const QList<Comment>& comments);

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
    State m_state = State::Loading;
    QStackedLayout* m_stack;
    QLabel* m_message;
    LazyList* m_list;
};

} // namespace halvio
