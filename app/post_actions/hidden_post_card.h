#pragma once

#include "app/posts/post.h"

#include <QCoroTask>
#include <QFrame>

#include <functional>

class QLabel;

namespace halvio {

class PostActionsSheet;

// Shown in place of a hidden post: why it is hidden, what hiding changes, an undo button and
// more options. A more-options row is offered only when its action is given, so every row
// shown does what it says.
class HiddenPostCard : public QFrame {
    Q_OBJECT
public:
    struct MoreActions {
        std::function<void()> block;
        std::function<void()> report;
        std::function<void()> feedback;
    };

    HiddenPostCard(const Post& post, std::function<void()> onUndo, MoreActions more = {},
                   QWidget* parent = nullptr);

    QString reasonText() const;
    QString benefitText() const;
    // The rows the more-options sheet offers, in order (keys "block", "report", "feedback").
    QList<QString> moreOptionKeys() const;
    void openMoreOptions();

private:
    QCoro::Task<> runMoreOptions();

    Post m_post;
    std::function<void()> m_onUndo;
    MoreActions m_more;
    QLabel* m_reason;
    QLabel* m_benefit;
};

} // namespace halvio
