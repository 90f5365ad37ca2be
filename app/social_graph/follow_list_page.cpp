/*
 * Shows one user's followers, or the people that user follows, as a scrolling list filled by a
 * single asynchronous read. The constructor draws the loading state and starts `_load`, which
 * fetches the people, flags the recent ones, sorts and stores the result, then has `showRows`
 * rebuild the layout. `m_rows` and `m_new` are parallel lists: an index must mean the same person
 * in both, because drawing reads them side by side.
 */
#include "app/social_graph/follow_list_page.h"

#include "app/core/api_calls.h"
#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/core/screen_opener.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/screen_title.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QLabel>
#include <QMetaMethod>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace halvio {

FollowListPage::FollowListPage(const QString& userId, bool followers, FollowRequestService& follows,
                               QWidget* parent)
    : QWidget(parent)
    , m_userId(userId)
    , m_followers(followers)
    , m_follows(follows) {
    setObjectName(u"followListPage"_s);
    auto* root = new QVBoxLayout(this);
    root->addWidget(makeScreenTitle(followers ? u"المتابعون"_s : u"يتابع"_s, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_list = new QVBoxLayout(body);
    m_list->setSpacing(6);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    // `m_loading` is still true, so this call draws the spinner. It needs `m_list`, so it comes
    // after the layout is built.
    showRows();
    spawn(_load(), u"follow list"_s);
}

bool FollowListPage::isNewFollow(const QString& createdAt, const QDateTime& now) {
    const QDateTime t = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!t.isValid())
        return false;
    // The division drops the fraction: 3 days 23 hours is 342000 s, which gives 3 and is new,
    // while exactly 345600 s gives 4 and is not. A time later than `now` gives zero or less and so
    // counts as new.
    return t.secsTo(now) / 86400 < 4;
}

QString FollowListPage::joinedLine(const QString& createdAt) {
    const QDateTime t = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!t.isValid())
        return {};
    // Converted to local time before the date is taken, so 22:30 UTC on the 5th reads as the 6th
    // on a device three hours ahead.
    return u"انضم: "_s + t.toLocalTime().date().toString(u"d/M/yyyy"_s);
}

void FollowListPage::sortRows(QList<FollowPerson>& rows, QList<bool>& isNew) {
    // Sorts positions instead of rows, so that one order can be applied to both lists. Names b, a,
    // c with flags false, false, true give the order 2, 1, 0, that is c, a, b with flags true,
    // false, false. Both lists must have the same length on entry.
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (isNew[a] != isNew[b])
            return bool(isNew[a]);
        return rows[a].name < rows[b].name;
    });
    QList<FollowPerson> sortedRows;
    QList<bool> sortedNew;
    for (int i : order) {
        sortedRows.append(rows[i]);
        sortedNew.append(isNew[i]);
    }
    rows = sortedRows;
    isNew = sortedNew;
}

QCoro::Task<> FollowListPage::_load() {
    // The page may be destroyed while the read is under way; after the wait no member is touched
    // until this pointer has been checked.
    QPointer self{this};
    FollowRequestService& follows = m_follows;
    QList<FollowPerson> rows;
    if (m_followers)
        rows = co_await follows.fetchFollowersOfUser(m_userId);
    else
        rows = co_await follows.fetchFollowingOfUser(m_userId);
    if (!self)
        co_return;
    // One clock reading serves all rows, so two equal times cannot fall on different sides of the
    // limit.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<bool> isNew;
    for (const FollowPerson& p : rows)
        isNew.append(isNewFollow(p.createdAt, now));
    sortRows(rows, isNew);
    m_rows = rows;
    m_new = isNew;
    m_loading = false;
    showRows();
}

void FollowListPage::showRows() {
    // Taking an item out hands its ownership to this loop, but its widget is a separate object and
    // has to be released too. The closing stretch is an item without a widget.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_loading) {
        m_list->addWidget(new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2), 0, Qt::AlignCenter);
    } else if (m_rows.isEmpty()) {
        auto* empty = new QLabel(u"لا يوجد شيء لعرضه"_s);
        empty->setObjectName(u"followListEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        m_list->addWidget(empty);
    } else {
        // When nobody is signed in this holds no id, so it differs from every row's id and each
        // row gets a follow button.
        const auto me = api::currentUserId(m_follows.client());
        for (int i = 0; i < m_rows.size(); ++i) {
            const FollowPerson& p = m_rows[i];
            // Relies on the new rows coming first: flags true, true, false put the band before the
            // third row. A list that is all new or all old gets no band.
            if (i > 0 && m_new[i - 1] && !m_new[i]) {
                auto* band = new QLabel(u"الأعضاء القدامى"_s);
                band->setObjectName(u"olderMembersBand"_s);
                band->setStyleSheet(u"QLabel{background:%1;color:%2;padding:6px 12px;}"_s.arg(
                    AppTheme::css(this, u"softEdge"_s), AppTheme::css(this, u"promptText"_s)));
                m_list->addWidget(band);
            }
            auto* row = new PersonRow(p.id, p.name, p.avatarUrl, {p.isVerified, p.isGoldVerified});
            row->setObjectName(u"followListRow"_s);
            if (m_new[i])
                // A red dark enough for its small white letters.
                row->addNameChip(u"جديد"_s, QColor(0xD3, 0x2F, 0x2F), u"newFollowChip"_s);
            if (!p.username.isEmpty())
                row->addLine(TextDirection::isolate(u"@"_s + p.username));
            const QString joined = joinedLine(p.createdAt);
            if (!joined.isEmpty())
                row->addLine(joined, u"followJoined"_s);
            // The reader's own row gets no follow button.
            if (me != p.id)
                row->addTrailing(
                    new FollowButton(p.id, p.name, FollowButton::Options{.follows = &m_follows}));
            // Without a receiver the row opens the profile itself: no tap is silent.
            connect(row, &PersonRow::activated, this, [this](const QString& id) {
                if (isSignalConnected(QMetaMethod::fromSignal(&FollowListPage::profileRequested)))
                    Q_EMIT profileRequested(id);
                else
                    ScreenOpener::of(this).openProfile(this, id, QString());
            });
            m_list->addWidget(row);
        }
    }
    // Takes up the spare height so that a short list stays at the top.
    m_list->addStretch(1);
}

} // namespace halvio
