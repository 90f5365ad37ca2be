/*
 * Shows the posts of a given set of authors as one list. The constructor builds the screen and
 * starts _load, which sends one read per author, gathers the answers, sorts them together and
 * swaps them into _posts. The list's delegate reads _posts directly, so replacing it must be
 * followed by a reset of the list. showState chooses between spinner, empty text and list from
 * _loading and _posts, and has to be called after either changes.
 */
#include "app/feed/page/recent_posters_page.h"

#include "app/core/loading_spinner.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/posts_parts.h"
#include "app/social_graph/screen_title.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/spawn.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcRecentPosters, "halvio.feed.recent_posters")

namespace {

// One author's posts; a failed read gives none.
QCoro::Task<QList<Post>> recentPosterPosts(PostsParts* api, QString userId) {
    // The await sits inside the try so that a failure ends here as an empty list. Passed on to
    // _load, it would break the collecting loop and lose the posts of the other authors too.
    try {
        co_return co_await api->pages.fetchPostsByUser(userId);
    } catch (const std::exception& e) {
        qCDebug(lcRecentPosters) << "posts of" << userId << "not read:" << e.what();
    }
    co_return QList<Post>{};
}

} // namespace

RecentPostersPage::RecentPostersPage(QStringList userIds, PostCardContext& context, QWidget* parent)
    : QWidget(parent)
    , m_userIds(std::move(userIds))
    , m_context(context) {
    setObjectName(u"recent_posters_page"_s);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(this);
    back->setObjectName(u"recent_posters_back"_s);
    back->setAutoRaise(true);
    back->setIcon(Icons::icon(u"arrow_forward"_s, palette().color(QPalette::WindowText)));
    connect(back, &QToolButton::clicked, this, [this] { Navigator::of(this).pop(); });
    bar->addWidget(back);
    bar->addWidget(makeScreenTitle(u"منشورات الناشرين مؤخراً"_s, this), 1);
    column->addLayout(bar);

    auto* body = new QWidget(this);
    // The order in which pages are added matters: 0 is the spinner, 1 the empty text and 2 the
    // list, and showState selects them by these numbers.
    m_stack = new QStackedLayout(body);
    auto* waiting = new QWidget(body);
    auto* centre = new QVBoxLayout(waiting);
    centre->addWidget(new LoadingSpinner(24, QColor(0x9E9E9E), 2, waiting), 0, Qt::AlignCenter);
    m_stack->addWidget(waiting);
    m_empty = new QLabel(u"لا توجد منشورات"_s, body);
    m_empty->setObjectName(u"recent_posters_empty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    m_list = new LazyList(LazyList::Mode::Vertical, body);
    m_list->setObjectName(u"recent_posters_list"_s);
    m_list->setSpacing(12);
    m_list->setEstimatedExtent(420);
    m_list->setDelegate(
        [this] { return int(_posts.size()); },
        [this](int index) -> QWidget* { return new PostCard(_posts.at(index), {}, m_context); });
    m_stack->addWidget(m_list);
    column->addWidget(body, 1);
    // A pull counts when the list stands at its top.
    new PullToRefresh(
        m_list, [this] { return m_list->scrollOffset() <= 0; },
        [this] {
            // A pull during a running load is ignored, so two loads do not overlap and replace
            // each other's result.
            if (!_loading)
                spawn(_load(), u"recent posters reload"_s);
        });
    showState();
    spawn(_load(), u"recent posters load"_s);
}

QCoro::Task<> RecentPostersPage::_load() {
    // The page can be closed while reads are out; this pointer then turns null and the coroutine
    // ends without touching a member.
    QPointer self{this};
    _loading = true;
    showState();
    QList<Post> all;
    if (!m_userIds.isEmpty()) {
        // A QCoro task starts running when it is created, so filling this vector sends the reads
        // side by side instead of one after another.
        std::vector<QCoro::Task<QList<Post>>> reads;
        reads.reserve(size_t(m_userIds.size()));
        for (const QString& id : std::as_const(m_userIds))
            reads.push_back(recentPosterPosts(m_context.posts, id));
        // All at once; each is awaited in turn only to collect it.
        for (auto& read : reads) {
            QList<Post> part = co_await std::move(read);
            // Tested after each await, since the page may go away during any of them.
            if (!self)
                co_return;
            all.append(part);
        }
    }
    // The parts arrive grouped by author, so they need one sort across the whole. Being stable, it
    // keeps posts with the same time in the order of m_userIds, and within an author in the order
    // read.
    std::stable_sort(all.begin(), all.end(),
                     [](const Post& a, const Post& b) { return a.createdAt > b.createdAt; });
    // The old posts stay in place until the new set is complete. The list is reset after the swap
    // and before it is shown, so its rows match the new indexes.
    _posts = std::move(all);
    _loading = false;
    m_list->reset();
    showState();
}

void RecentPostersPage::showState() {
    if (_loading)
        m_stack->setCurrentIndex(0);
    else
        m_stack->setCurrentIndex(_posts.isEmpty() ? 1 : 2);
}

} // namespace halvio
