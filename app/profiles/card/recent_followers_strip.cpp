/*
 * Shows a user's recent followers as overlapping circles, or as a count text when no entry came
 * back. setSource compares the user and count with the last call and starts load only on a change;
 * load stores the entries and calls rebuild, which makes the child widgets afresh. A theme change
 * also leads to rebuild. The generation number ties a running load to the latest setSource call,
 * so a late answer for an earlier user is dropped.
 */
#include "app/profiles/card/recent_followers_strip.h"

#include "app/profiles/card/profile_card_api.h"
#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/theme_data.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kStripCircle = 40;
constexpr int kStripStep = 36;
constexpr int kStripShown = 8;

QWidget* stripRing(QWidget* parent, const QColor& fill) {
    auto* ring = new QWidget(parent);
    ring->setObjectName(u"followerCircle"_s);
    ring->setFixedSize(kStripCircle, kStripCircle);
    ring->setStyleSheet(
        u"#followerCircle { background: %1; border: 2px solid white; border-radius: 20px; }"_s.arg(
            fill.name()));
    // The effect belongs to the ring and goes with it when rebuild deletes the ring.
    auto* shadow = new QGraphicsDropShadowEffect(ring);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 40));
    ring->setGraphicsEffect(shadow);
    return ring;
}

} // namespace

RecentFollowersStrip::RecentFollowersStrip(ProfileCardApi* api, QWidget* parent)
    : QWidget(parent)
    , m_api(api) {
    setObjectName(u"recentFollowersStrip"_s);
    setCursor(Qt::PointingHandCursor);
    hide();
    // The count's colour is the theme's: a switch draws it again.
    ThemeData::current().listen(this, [this](const ThemeData&) {
        if (m_hasResult)
            rebuild();
    });
}

QColor RecentFollowersStrip::followerColor(int index) {
    static const QRgb colors[] = {0x64B5F6, 0x81C784, 0xFFB74D, 0xBA68C8, 0xE57373};
    // The double modulo keeps the index in 0 to 4 even when negative: 7 gives 2, and -1 gives 4.
    // From the sixth circle on the colours repeat.
    return QColor(colors[((index % 5) + 5) % 5]);
}

void RecentFollowersStrip::setSource(const QString& userId, const QJsonValue& followersCount) {
    const bool same = m_hasSource && userId == m_userId && followersCount == m_count;
    m_userId = userId;
    m_count = followersCount;
    m_followers = ProfileCardText::countOf(followersCount);
    m_hasSource = true;
    if (same) {
        rebuild();
        return;
    }
    // Raised before load starts, so that reads still under way no longer match and end without
    // touching the strip.
    const int generation = ++m_generation;
    ++m_reads;
    QCoro::connect(load(userId, generation), this, [] {});
}

// The user id is taken by value because the coroutine outlives the caller's reference once it
// suspends.
QCoro::Task<> RecentFollowersStrip::load(QString userId, int generation) {
    QPointer self{this};
    Q_ASSERT(m_api);
    ProfileCardApi& api = *m_api;
    const QList<RecentFollower> entries = co_await api.getRecentFollowers(userId);
    // The widget may have been destroyed during the wait, so the pointer is tested before any
    // member is read.
    if (!self || generation != m_generation)
        co_return;
    m_entries = entries;
    m_hasResult = true;
    rebuild();
    Q_EMIT loaded();
}

QString RecentFollowersStrip::shownForm() const {
    // A count of zero hides the strip even if entries were read.
    if (!m_hasResult || m_followers == 0)
        return {};
    if (m_entries.isEmpty())
        return ProfileCardText::stripCount(m_count) + u" متابع"_s;
    return u"circles"_s;
}

void RecentFollowersStrip::rebuild() {
    // Only direct children are deleted here; the avatars and the bubble's label go with the rings
    // that own them.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    const QString form = shownForm();
    if (form.isEmpty()) {
        hide();
        return;
    }
    if (m_entries.isEmpty()) {
        auto* text =
            ProfileCardStyle::label(form, 14, QFont::DemiBold,
                                    ThemeData::of(this).colors.extra(u"strongMutedText"_s), this);
        text->setObjectName(u"followersCountText"_s);
        // Laid out, not measured once: the strip takes the count's size at every text size.
        setMinimumSize(0, 0);
        // Both limits are lifted because an earlier circles form may have fixed the size.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (!layout())
            (new QHBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
        layout()->addWidget(text);
        text->show();
        show();
        return;
    }
    const int n = std::min<int>(int(m_entries.size()), kStripShown);
    // The bubble counts followers beyond the circles drawn, not beyond the entries read: 20
    // followers with 8 circles give "+12".
    const bool bubble = m_followers > n;
    // Room for n circles and a bubble, plus 8 spare: with n = 8 the width is 40 + 288 + 8 = 336,
    // and the bubble spans 288 to 328.
    const int width = kStripCircle + kStripStep * n + 8;
    setFixedSize(width, kStripCircle);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const auto place = [&](QWidget* w, int i) {
        const int offset = kStripStep * i;
        // In a right-to-left layout the first circle sits at the right edge and the next ones step
        // left.
        w->move(rtl ? width - kStripCircle - offset : offset, 0);
    };
    // Made in order, so that each circle lies over the one before it.
    for (int i = 0; i < n; ++i) {
        auto* ring = stripRing(this, followerColor(i));
        auto* image = AvatarHelper::buildAvatar(m_entries[i].avatarUrl, 17, followerColor(i), ring);
        // A picture of 34 inset by 3 is centred in the 40 ring, inside its border of 2.
        image->setGeometry(3, 3, 34, 34);
        place(ring, i);
    }
    if (bubble) {
        auto* more = stripRing(this, QColor(0x9E9E9E));
        auto* label = ProfileCardStyle::label(u"+"_s + QString::number(m_followers - n), 12,
                                              QFont::Bold, Qt::white, more);
        label->setObjectName(u"followersMore"_s);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(0, 0, kStripCircle, kStripCircle);
        place(more, n);
    }
    // Children added to a parent that is already visible stay hidden until they are shown
    // explicitly.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->show();
    show();
}

void RecentFollowersStrip::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT followersRequested();
}

} // namespace halvio
