#pragma once

#include "app/comments/comment.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace halvio {

class LazyList;

// The comments sheet's list with what stands in its place: the loading skeleton, or a message
// when there is nothing to show. Rows that did not change keep their widgets (and so their
// open threads and playing voices); the list ends with the control for older comments when
// asked to.
class CommentsListView : public QWidget {
    Q_OBJECT
public:
    // Builds the widget of one comment's row.
    using RowFactory = std::function<QWidget*(const Comment&)>;

    explicit CommentsListView(RowFactory makeRow, QWidget* parent = nullptr);

    // Shows the skeleton while `waiting`, else `message` in place of the list when it is set,
    // else the list brought to `next`.
    void present(const QList<Comment>& next, bool waiting, const QString& message, bool offerOlder);
    // A wider tree came: a pressed control for older comments is ready for the next step on
    // the next `present`.
    void olderAnswered() { m_footerStale = true; }

    const QList<Comment>& shown() const { return m_shown; }
    bool offersOlder() const { return m_offersOlder; }

Q_SIGNALS:
    void olderRequested();
    // The list was pulled down from its top.
    void pulled();

private:
    void syncList(const QList<Comment>& next);
    void syncOlderFooter(bool wanted);

    RowFactory m_makeRow;
    QList<Comment> m_shown;
    bool m_offersOlder = false;
    bool m_footerStale = false;
    LazyList* m_list = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_skeleton = nullptr;
};

} // namespace halvio
