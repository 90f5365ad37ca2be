/*
 * Shows the number of waiting follow requests on a small button that opens the requests screen. A
 * one-off read and a live listener both end in `setCount`, and whichever reports last decides the
 * number shown. Both pointers may be null: without the follow service nothing is counted, and
 * without either of them a tap reports that the screen is not available.
 */
#include "app/social_graph/follow_requests_badge.h"

#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/follow_requests_screen.h"
#include "app/social_graph/social_graph_rules.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page_result.h"
#include "platform/ui/spawn.h"

#include <QLabel>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

FollowRequestsBadge::FollowRequestsBadge(FollowRequestService* follows, SocialGraphApi* social,
                                         QWidget* parent)
    : QToolButton(parent)
    , m_follows(follows)
    , m_social(social) {
    setObjectName(u"followRequestsBadge"_s);
    setAccessibleName(u"followRequestsBadge"_s);
    setToolTip(u"طلبات المتابعة"_s);
    setAutoRaise(true);
    setFixedSize(30, 30);
    // The check icon at 22 px (a text mark drew a tiny glyph), white in dark mode and the
    // primary text colour otherwise.
    setIconSize(QSize(22, 22));
    AppTheme::onThemeChange(this, [this] {
        setIcon(Icons::icon(u"check"_s, AppTheme::getTextPrimaryColor(this), 22));
    });
    m_marker = new QLabel(this);
    m_marker->setObjectName(u"followRequestsCount"_s);
    m_marker->setAlignment(Qt::AlignCenter);
    QFont f = m_marker->font();
    f.setBold(true);
    f.setPixelSize(10);
    m_marker->setFont(f);
    QPalette p = m_marker->palette();
    p.setColor(QPalette::Window, QColor(0xD3, 0x2F, 0x2F));
    p.setColor(QPalette::WindowText, Qt::white);
    m_marker->setPalette(p);
    m_marker->setAutoFillBackground(true);
    m_marker->hide();
    connect(this, &QToolButton::clicked, this, [this] { _navigateToFollowRequests(); });
    // A shell without a root has no follow model: no count, and the screen is not available.
    if (!m_follows)
        return;
    spawn(_loadPendingCount(), u"pending requests count"_s);
    this->follows().listenToPendingRequests(
        this, [this](const QList<FollowPerson>& l) { setCount(int(l.size())); });
}

FollowRequestService& FollowRequestsBadge::follows() const {
    // Must not be called while `m_follows` is null; the constructor and the navigation check it
    // before anything that leads here.
    return *m_follows;
}

QString FollowRequestsBadge::markerText() const {
    // Asks whether the marker would show inside the badge, so the answer is right even while the
    // badge's own window is hidden.
    return m_marker->isVisibleTo(this) ? m_marker->text() : QString();
}

void FollowRequestsBadge::setCount(int count) {
    m_count = count;
    m_loading = false;
    const QString text = social_graph_rules::badgeCount(count);
    m_marker->setText(text);
    // The size has to follow the new text before the position is worked out from it: a marker 12
    // px wide in the 30 px badge starts at x = 18 and ends at the right edge.
    m_marker->adjustSize();
    m_marker->move(width() - m_marker->width(), 0);
    // An empty text from `badgeCount` means there is nothing to show.
    m_marker->setVisible(!text.isEmpty());
}

QCoro::Task<> FollowRequestsBadge::_loadPendingCount() {
    // The badge may be destroyed during the read, so it is checked before the count is set.
    QPointer self{this};
    const auto rows = co_await follows().getPendingFollowRequests();
    if (!self)
        co_return;
    setCount(int(rows.size()));
}

void FollowRequestsBadge::_navigateToFollowRequests() {
    Navigator* navigator = Navigator::maybeOf(this);
    if (!navigator)
        return;
    // The screen is given both objects, so one without the other is not enough.
    if (!m_social || !m_follows) {
        ScreenOpener::showNotAvailable(this, u"طلبات المتابعة"_s);
        return;
    }
    FollowRequestsScreen::Options options;
    options.follows = m_follows;
    options.api = m_social;
    // Requests may have been answered on that screen, so the count is read again once its result
    // arrives.
    navigator->push(new FollowRequestsScreen(options)).then(this, [this](const QVariant&) {
        spawn(_loadPendingCount(), u"pending requests count"_s);
    });
}

} // namespace halvio
