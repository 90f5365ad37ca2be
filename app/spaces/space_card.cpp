/*
 * Shows one space as a row of picture, texts and at most one button, and runs the follow toggle
 * behind that button. The constructor lays the row out from its copy of the space. A tap on the
 * follow button goes through _toggleFollow to toggleFollowOnce, which awaits the server and then
 * replaces m_space, while refreshButton redraws the button from m_space and m_toggling. A tap on
 * the card itself hands the current copy to the onTap option.
 */
#include "app/spaces/space_card.h"

#include "app/core/app_theme.h"
#include "app/core/number_format_util.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SpaceCard::SpaceCard(const Space& space, SpaceServices& services, Options options, QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_api(services.api->ownedBy(this))
    , m_options(std::move(options)) {
    setObjectName(u"spaceCard"_s);
    setCursor(Qt::PointingHandCursor);
    // A QWidget subclass paints a style sheet background only with this attribute set, so the
    // rounded box below depends on it.
    setAttribute(Qt::WA_StyledBackground);
    AppTheme::onThemeChange(this, [this] {
        setStyleSheet(
            u"QWidget#spaceCard{background:%1;border:1px solid %2;border-radius:12px;}"_s.arg(
                AppTheme::css(AppTheme::getSurfaceColor(this)),
                AppTheme::css(AppTheme::getBorderColor(this))));
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(SpaceUi::roundPicture(space.avatar(), m_options.isHorizontal ? 72 : 56,
                                         u"dashboard"_s, this),
                   0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    auto* name = SpaceUi::label(space.name, this, true);
    name->setObjectName(u"spaceCardName"_s);
    text->addWidget(name);
    auto* meta =
        SpaceUi::label(SpaceEnums::label(space.category) + u" • "_s +
                           NumberFormatUtil::prettyCount(space.followersCount) + u" متابع"_s,
                       this, false, true);
    meta->setObjectName(u"spaceCardMeta"_s);
    text->addWidget(meta);
    if (!space.description.trimmed().isEmpty()) {
        auto* d = SpaceUi::label(space.description.left(140), this, false, true);
        d->setObjectName(u"spaceCardDescription"_s);
        text->addWidget(d);
    }
    row->addLayout(text, 1);
    // Three cases: the followers button in the user's own list, the follow button for somebody
    // else's space, and no button for an owned space shown elsewhere, which leaves m_follow null.
    if (m_options.isMySpace) {
        m_follow =
            SpaceUi::button(u"المتابعون"_s, u"people"_s, u"spaceCardFollowers"_s, false, this);
        connect(m_follow, &QPushButton::clicked, this, [this] {
            if (m_options.onManageFollowers)
                m_options.onManageFollowers(m_space);
        });
    } else if (!space.isOwner) {
        m_follow = SpaceUi::button(QString(), QString(), u"spaceCardFollow"_s, true, this);
        connect(m_follow, &QPushButton::clicked, this,
                [this] { spawn(_toggleFollow(), u"space card follow"_s); });
        refreshButton();
    }
    if (m_follow)
        row->addWidget(m_follow, 0, Qt::AlignVCenter);
}

SpaceCard::~SpaceCard() = default;

void SpaceCard::refreshButton() {
    if (!m_follow || m_options.isMySpace)
        return;
    m_follow->setText(m_space.isFollowing ? u"متابَع"_s : u"متابعة"_s);
    m_follow->setEnabled(!m_toggling);
}

void SpaceCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_options.onTap)
        m_options.onTap(m_space);
}

QCoro::Task<> SpaceCard::_toggleFollow() {
    return m_followFlight.run([this] { return toggleFollowOnce(); });
}

QCoro::Task<> SpaceCard::toggleFollowOnce() {
    // The card can be destroyed while the request runs, so self is tested after the wait before
    // members are touched again.
    QPointer self{this};
    m_toggling = true;
    refreshButton();
    const QString id = m_space.id;
    try {
        const bool following = co_await m_api->toggleSpaceFollow(id);
        if (!self)
            co_return;
        Space::Changes c;
        c.isFollowing = following;
        // The count is adjusted locally instead of fetched: following at 12 gives 13, and
        // unfollowing at 0 gives max(0, -1), which is 0.
        c.followersCount = std::max<qint64>(0, m_space.followersCount + (following ? 1 : -1));
        m_space = m_space.copyWith(c);
        m_toggling = false;
        refreshButton();
        // Called last, when m_space, m_toggling and the button are settled, so a listener that
        // reads the card sees the new state.
        if (m_options.onFollowChanged)
            m_options.onFollowChanged();
        co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SpaceUi::failure(this, QString::fromUtf8(e.what()));
    }
    // Reached after a failed toggle; m_space is untouched, so the button returns to its former
    // text and can be tapped again.
    if (!self)
        co_return;
    m_toggling = false;
    refreshButton();
}

} // namespace halvio
