/*
 * Shows a live list of saved videos as post cards, with placeholders before the first answer and a
 * text when the list is empty. rebuild replaces the subscription, each delivery goes to show, and
 * show makes all cards anew from the posts it is given. Blocking an author in a card also ends in
 * show, through removeAuthor, so m_posts and the cards change together.
 */
#include "app/videos/watch_later_page.h"

#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/post_card/body/post_skeleton.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_options.h"
#include "app/videos/watch_later_stream.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

WatchLaterPage::WatchLaterPage(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    Q_ASSERT(m_services.client && m_services.cards);
    setObjectName(u"watch_later_page"_s);
    setWindowTitle(u"للمشاهدة لاحقًا"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new QLabel(u"للمشاهدة لاحقًا"_s, this);
    title->setObjectName(u"watch_later_title"_s);
    title->setContentsMargins(16, 12, 16, 12);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    // show and rebuild pick pages by number, so the order in which they are added must stay:
    // placeholders, empty text, list.
    m_stack = new QStackedLayout;
    column->addLayout(m_stack, 1);

    auto* loading = new QWidget(this);
    loading->setObjectName(u"watch_later_loading"_s);
    loading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* placeholders = new QVBoxLayout(loading);
    // The placeholders never make the page taller than its window.
    placeholders->setSizeConstraint(QLayout::SetNoConstraint);
    for (int i = 0; i < kPlaceholders; ++i)
        placeholders->addWidget(new PostSkeleton(loading));
    placeholders->addStretch(1);
    m_stack->addWidget(loading);

    auto* empty = new QLabel(u"لا توجد فيديوهات محفوظة."_s, this);
    empty->setObjectName(u"watch_later_empty"_s);
    empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(empty);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"watch_later_list"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_listContent = new QWidget(scroll);
    m_listColumn = new QVBoxLayout(m_listContent);
    m_listColumn->setContentsMargins(0, 8, 0, 8);
    m_listColumn->setSpacing(8);
    scroll->setWidget(m_listContent);
    m_stack->addWidget(scroll);

    Notifier<int>& refresh = m_services.refresh ? *m_services.refresh : watchLaterRefreshNotifier();
    refresh.listen(this, [this] { rebuild(); });
    rebuild();
}

WatchLaterStream* WatchLaterPage::stream() const {
    return m_stream;
}

int WatchLaterPage::shownState() const {
    return m_stack->currentIndex();
}

void WatchLaterPage::rebuild() {
    // A new subscription reads the list again; the old one ends here.
    if (m_stream)
        m_stream->deleteLater();
    m_stream = new WatchLaterStream(*m_services.client, this);
    connect(m_stream, &WatchLaterStream::delivered, this,
            [this](const QList<Post>& posts) { show(posts); });
    // An error notice carries no list: the placeholders stay until the next one.
    connect(m_stream, &WatchLaterStream::failed, this, [this] {
        // A list already on screen stays there through an error.
        if (m_posts.isEmpty())
            m_stack->setCurrentIndex(0);
    });
    // Started only after both connections: signed out, start emits failed before it returns, and
    // that notice would otherwise be lost.
    m_stream->start();
}

// Filters only the posts held here; the next delivery replaces them whole. An empty id removes
// nothing, or posts without an author would go.
void WatchLaterPage::removeAuthor(const QString& userId) {
    QList<Post> kept = m_posts;
    kept.removeIf([&](const Post& p) { return !userId.isEmpty() && p.userId == userId; });
    show(kept);
}

void WatchLaterPage::show(const QList<Post>& posts) {
    m_posts = posts;
    // takeAt hands over the layout item, so it is deleted here, and its widget separately. The
    // widget waits for the event loop because a card can start this itself through onUserBlocked
    // and is then still running. The stretch at the end has no widget.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (m_posts.isEmpty()) {
        m_stack->setCurrentIndex(1);
        Q_EMIT listShown();
        return;
    }
    for (const Post& post : std::as_const(m_posts)) {
        PostCardOptions options;
        options.onUserBlocked = [this](const QString& userId) { removeAuthor(userId); };
        m_listColumn->addWidget(new PostCard(post, options, *m_services.cards, m_listContent));
    }
    // Takes up the spare height so that a few cards stay at the top; the loop above removed the
    // old one.
    m_listColumn->addStretch(1);
    m_stack->setCurrentIndex(2);
    Q_EMIT listShown();
}

} // namespace halvio
