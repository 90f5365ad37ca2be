/*
 * Fetches the reader's saved posts and shows them as cards in three tabs. load() marks the page as
 * loading, awaits the fetch, sorts the posts into m_tabs through tabFor() and calls rebuild(),
 * which shows the spinner, the error or the tabs depending on m_loading and m_error. Cards call
 * back into the page, either to load everything again or to drop one author from one tab. Loads
 * may overlap, and a ticket from m_generation decides which of them may store its outcome.
 */
#include "app/post_actions/saved_items_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/post_actions/post_list_bar.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/posts_parts.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QWidget* savedPageEmptyView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(u"savedEmpty"_s);
    auto* column = new QVBoxLayout(view);
    // Equal stretches here and at the end keep the icon and texts in the vertical middle.
    column->addStretch(1);
    auto* icon = new QLabel(view);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::pixmap(u"bookmark_border"_s, QColor(0x9E, 0x9E, 0x9E), 64,
                                  view->devicePixelRatioF()));
    column->addWidget(icon);
    auto* title = new QLabel(u"لا توجد عناصر محفوظة"_s, view);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(ThemeData::of(title).font({18, QFont::Normal, {}}));
    ThemeData::setRole(title, ThemeData::Role::secondaryText);
    column->addWidget(title);
    auto* line = new QLabel(u"احفظ المنشورات المفضلة لديك هنا"_s, view);
    line->setAlignment(Qt::AlignCenter);
    line->setFont(ThemeData::of(line).font({14, QFont::Normal, {}}));
    ThemeData::setRole(line, ThemeData::Role::secondaryText);
    column->addWidget(line);
    column->addStretch(1);
    return view;
}

} // namespace

SavedItemsPage::SavedItemsPage(PostCardContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context) {
    setObjectName(u"savedItemsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout* bar =
        PostListBar::make(this, u"المحفوظات"_s, u"savedRefresh"_s, 4, [this] { _refresh(); });
    column->addLayout(bar);

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(u"savedTabs"_s);
    m_tabWidget->setDocumentMode(true);
    // The order must match the Tab enum: int(tab) indexes m_tabPages and m_tabs, so Images is 1 in
    // both and needs the second caption.
    const QString names[3] = {u"منشورات"_s, u"صور"_s, u"فيديوهات"_s};
    for (int i = 0; i < 3; ++i) {
        m_tabPages[i] = new QWidget(m_tabWidget);
        auto* holder = new QVBoxLayout(m_tabPages[i]);
        holder->setContentsMargins(0, 0, 0, 0);
        m_tabWidget->addTab(m_tabPages[i], names[i]);
    }

    auto* stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    m_spinnerPage = new QWidget(stackHost);
    auto* spin = new QVBoxLayout(m_spinnerPage);
    spin->addWidget(new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2, m_spinnerPage), 0,
                    Qt::AlignCenter);
    m_errorPage = new QLabel(stackHost);
    m_errorPage->setObjectName(u"savedError"_s);
    static_cast<QLabel*>(m_errorPage)->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);
    m_stack->addWidget(m_errorPage);
    // Adding the tab widget to the stack also moves it from this page to stackHost as its parent.
    m_stack->addWidget(m_tabWidget);
    column->addWidget(stackHost, 1);
    // Comes last because load() runs up to its first wait at once, and its rebuild() call already
    // needs the stack and the spinner page.
    _refresh();
}

// Text and link posts share a tab. For a type without a tab the result is empty, and load() leaves
// such a post out.
std::optional<SavedItemsPage::Tab> SavedItemsPage::tabFor(const Post& post) {
    switch (post.type) {
    case PostType::Text:
    case PostType::Link:
        return Tab::Posts;
    case PostType::Image:
        return Tab::Images;
    case PostType::Video:
        return Tab::Videos;
    default:
        return std::nullopt;
    }
}

QList<PostCard*> SavedItemsPage::cards(Tab tab) const {
    // Searches the whole widget tree under the tab's page. Right after a rebuild it can still find
    // the replaced cards, until their deferred deletion has run.
    return m_tabPages[int(tab)]->findChildren<PostCard*>();
}

void SavedItemsPage::_refresh() {
    spawn(load(), u"saved posts"_s);
}

QCoro::Task<> SavedItemsPage::load() {
    QPointer self{this};
    // Taken before the wait, so each new load makes the tickets of earlier ones stale.
    const Generation::Ticket generation = m_generation.next();
    m_loading = true;
    m_error.reset();
    // With m_loading set this only switches to the spinner; the old cards stay in their hidden
    // tabs until new data arrives.
    rebuild();
    PostsParts* posts = m_context.posts;
    // The outcome stays in locals until the checks after the wait have passed. If refresh is
    // pressed twice, the first answer is dropped even when it arrives last, and m_loading stays
    // true for the second load to clear.
    QList<Post> saved;
    std::optional<QString> failure;
    try {
        saved = co_await posts->pages.fetchSavedPosts();
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    // A later load replaces this one.
    if (!self || !generation.isCurrent())
        co_return;
    // Runs after a failure too, so an error leaves the lists empty and no posts of an earlier load
    // remain.
    for (auto& list : m_tabs)
        list.clear();
    if (failure)
        m_error = failure;
    for (const Post& post : std::as_const(saved))
        if (const auto tab = tabFor(post))
            m_tabs[int(*tab)].append(post);
    m_loading = false;
    rebuild();
}

void SavedItemsPage::rebuild() {
    if (m_loading) {
        m_stack->setCurrentWidget(m_spinnerPage);
        return;
    }
    if (m_error) {
        static_cast<QLabel*>(m_errorPage)->setText(u"خطأ: "_s + *m_error);
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    for (Tab tab : {Tab::Posts, Tab::Images, Tab::Videos})
        rebuildTab(tab);
    m_stack->setCurrentWidget(m_tabWidget);
}

void SavedItemsPage::rebuildTab(Tab tab) {
    QWidget* page = m_tabPages[int(tab)];
    QLayout* holder = page->layout();
    // takeAt() hands over the layout item, which has to be deleted here and does not own its
    // widget. The widget goes through deleteLater(), because events for it may still be under way.
    while (QLayoutItem* item = holder->takeAt(0)) {
        if (QWidget* old = item->widget())
            old->deleteLater();
        delete item;
    }
    const QList<Post>& posts = m_tabs[int(tab)];
    if (posts.isEmpty()) {
        holder->addWidget(savedPageEmptyView(page));
        return;
    }
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(u"savedList"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 12);
    rows->setSpacing(0);
    for (const Post& post : posts) {
        PostCardOptions options;
        // The card callbacks hold a guarded pointer, so a call that comes after the page is
        // destroyed does nothing.
        QPointer<SavedItemsPage> guard{this};
        options.onChanged = [guard] {
            if (guard)
                guard->_refresh();
        };
        options.onUserBlocked = [guard, tab](const QString& userId) {
            if (guard)
                guard->dropAuthor(tab, userId);
        };
        rows->addWidget(new PostCard(post, options, m_context, list));
    }
    // Takes up the spare height, so a few cards stay at the top and are not spread over the page.
    rows->addStretch(1);
    scroll->setWidget(list);
    holder->addWidget(scroll);
}

void SavedItemsPage::dropAuthor(Tab tab, const QString& userId) {
    // The list changes at once and the widgets follow later. Only this tab is filtered: the
    // author's posts in the other two stay until the next load.
    m_tabs[int(tab)].removeIf([&](const Post& post) { return post.userId == userId; });
    // The card that asked is still running its handler: it goes with the next event.
    QPointer<SavedItemsPage> guard{this};
    QMetaObject::invokeMethod(
        this,
        [guard, tab] {
            if (guard)
                guard->rebuildTab(tab);
        },
        Qt::QueuedConnection);
}

} // namespace halvio
