#pragma once

#include "app/comments/controls/reaction_details_rules.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace halvio {

class FollowRequestService;
class PostListsApi;
class ReactionDetailsSheet;

// Loads who reacted to a post, showing a skeleton meanwhile and an error view with a retry
// button when the load fails, then the details sheet with the post's counts.
class AsyncReactionDetailsSheet : public QWidget {
    Q_OBJECT

public:
    enum class State { Loading, Failed, Loaded };

    AsyncReactionDetailsSheet(PostListsApi& posts, FollowRequestService& follows, QString postId,
                              QMap<ReactionType, int> counts, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QString error() const { return m_error; }
    ReactionDetailsSheet* details() const { return m_details; }

    // Opens the sheet over the window of `context`, as the post card does from its
    // statistics row.
    static void show(QWidget* context, PostListsApi& posts, FollowRequestService& follows,
                     const QString& postId, const QMap<ReactionType, int>& counts);

Q_SIGNALS:
    void stateChanged(halvio::AsyncReactionDetailsSheet::State state);

private:
    QCoro::Task<> _load();
    QWidget* _buildSkeleton();
    QWidget* buildError();
    void setState(State state);

    PostListsApi& m_posts;
    FollowRequestService& m_follows;
    QString m_postId;
    QMap<ReactionType, int> m_counts;
    State m_state = State::Loading;
    QString m_error;
    QStackedLayout* m_stack;
    QWidget* m_errorView = nullptr;
    ReactionDetailsSheet* m_details = nullptr;
};

} // namespace halvio
