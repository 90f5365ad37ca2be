#pragma once

#include <QCoro/QCoroTask>
#include <QToolButton>

class QLabel;

namespace halvio {

class FollowRequestService;
class SocialGraphApi;

// The top bar's count of follow requests waiting for the signed-in user, live from the
// request stream; a tap opens the follow requests screen and the count is read again when it
// closes.
class FollowRequestsBadge : public QToolButton {
    Q_OBJECT

public:
    // `follows` (the root's follow model) or `social` (the screen's people finder) null: no
    // count, or a tap says the screen is not available.
    FollowRequestsBadge(FollowRequestService* follows, SocialGraphApi* social,
                        QWidget* parent = nullptr);

    int count() const { return m_count; }
    bool isLoading() const { return m_loading; }
    // The marker's text; empty while hidden.
    QString markerText() const;

private:
    QCoro::Task<> _loadPendingCount();
    void setCount(int count);
    void _navigateToFollowRequests();
    FollowRequestService& follows() const;

    FollowRequestService* m_follows = nullptr;
    SocialGraphApi* m_social = nullptr;
    QLabel* m_marker = nullptr;
    int m_count = 0;
    bool m_loading = true;
};

} // namespace halvio
