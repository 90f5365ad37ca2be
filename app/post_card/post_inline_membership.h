#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class QWidget;

namespace halvio {

struct PostCardContext;

// The header's inline follow of a post's space and join of its community: one change at a
// time of each, told to the reader's shared loader, which every card of the space or
// community follows. Its messages show on `card`.
class PostInlineMembership : public QObject {
    Q_OBJECT
public:
    PostInlineMembership(PostCardContext& context, QWidget* card);

    bool isTogglingFollow() const { return m_toggling; }
    bool isJoining() const { return m_joining; }
    // The card shows another space or community: a change under way no longer shows as busy.
    void reset();

    QCoro::Task<> toggleSpaceFollow(QString spaceId);
    QCoro::Task<> joinCommunity(QString communityId);

Q_SIGNALS:
    // A change began or failed, or a join ended: the buttons show it.
    void busyChanged();

private:
    void failed(bool join, const std::exception& error);

    PostCardContext& m_context;
    QWidget* m_card;
    bool m_toggling = false;
    bool m_joining = false;
};

} // namespace halvio
