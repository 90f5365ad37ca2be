#pragma once

#include "app/posts/post.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace halvio {

class LazyList;
struct PostCardContext;

// "منشورات الناشرين مؤخراً": every post of the given authors, newest first across all of them,
// read once when opened and again on pull-to-refresh.
class RecentPostersPage : public QWidget {
    Q_OBJECT

public:
    RecentPostersPage(QStringList userIds, PostCardContext& context, QWidget* parent = nullptr);

    const QStringList& userIds() const { return m_userIds; }
    const QList<Post>& posts() const { return _posts; }
    bool isLoading() const { return _loading; }
    LazyList* list() const { return m_list; }

    // Reads every author's posts at once; an author whose read fails adds none.
    QCoro::Task<> _load();

private:
    void showState();

    QStringList m_userIds;
    PostCardContext& m_context;
    QList<Post> _posts;
    bool _loading = true;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_empty = nullptr;
    LazyList* m_list = nullptr;
};

} // namespace halvio
