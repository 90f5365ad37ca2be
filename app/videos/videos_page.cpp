#include "app/videos/videos_page.h"

#include "app/core/app_theme.h"
#include "app/media/feed_video_player.h"
#include "app/videos/videos_service.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/spawn.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcVideosPage, "halvio.videos.page")

namespace {

QWidget* centredMessage(QWidget* parent, const QString& name, const QString& text,
                        QPushButton** button = nullptr) {
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    auto* label = new QLabel(text, view);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(17);
    label->setFont(f);
    label->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(view, u"mutedText"_s)));
    column->addWidget(label);
    if (button) {
        *button = new QPushButton(u"إعادة المحاولة"_s, view);
        (*button)->setObjectName(name + u"_retry"_s);
        column->addWidget(*button, 0, Qt::AlignCenter);
    }
    column->addStretch();
    return view;
}

} // namespace

VideosPage::VideosPage(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(u"videos_page"_s);
    Q_ASSERT(m_services.client);
    if (m_services.videos) {
        m_service = m_services.videos;
    } else {
        m_own = std::make_unique<VideosService>(
            *m_services.client, this,
            VideosService::Hooks{.mutedUserIds = m_services.mutedUserIds});
        m_service = m_own.get();
    }
    m_stack = new QStackedLayout(this);
    m_pager = new LazyList(LazyList::Mode::Pages, this);
    m_pager->setObjectName(u"videos_pager"_s);
    m_pager->setFrameShape(QFrame::NoFrame);
    // Only the neighbours are kept built: at most three players hold a decoder.
    m_pager->setCacheExtent(1);
    m_pager->setDelegate([this] { return int(m_videos.size()); },
                         [this](int index) { return buildItem(index); });
    connect(m_pager, &LazyList::scrolled, this, [this] { onPageChanged(m_pager->currentPage()); });
    m_stack->addWidget(m_pager);
    m_stack->addWidget(centredMessage(this, u"videos_loading"_s, u"جارٍ تحميل الفيديوهات…"_s));
    m_stack->addWidget(centredMessage(this, u"videos_empty"_s, u"لا توجد فيديوهات بعد"_s));
    QPushButton* retry = nullptr;
    m_stack->addWidget(centredMessage(this, u"videos_error"_s, u"تعذّر تحميل الفيديوهات"_s, &retry));
    connect(retry, &QPushButton::clicked, this,
            [this] { spawn(_loadVideos(), u"videos retry"_s); });
    if (m_services.videosRefresh)
        m_services.videosRefresh->listen(this, [this] {
            if (m_started)
                spawn(_loadVideos(), u"videos refresh"_s);
        });
    showView();
}

VideosPage::~VideosPage() = default;

void VideosPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    spawn(_loadVideos(), u"videos first load"_s);
}

void VideosPage::showView() {
    if (m_loading && m_videos.isEmpty())
        m_stack->setCurrentIndex(1);
    else if (m_error && m_videos.isEmpty())
        m_stack->setCurrentIndex(3);
    else if (m_videos.isEmpty())
        m_stack->setCurrentIndex(2);
    else
        m_stack->setCurrentIndex(0);
}

QCoro::Task<> VideosPage::_loadVideos() {
    QPointer self{this};
    m_loading = true;
    m_error = false;
    showView();
    try {
        QCoro::Task<QList<Post>> reading = m_service->fetchAllVideos();
        QList<Post> page = co_await std::move(reading);
        if (!self)
            co_return;
        page.removeIf([](const Post& p) {
            return !p.mediaUrl || !VideosService::isPlayableVideoAddress(*p.mediaUrl);
        });
        m_videos = std::move(page);
        m_hasMore = !m_videos.isEmpty();
        m_current = -1;
        m_pager->reset();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcVideosPage) << "videos not loaded:" << e.what();
        m_error = true;
    }
    m_loading = false;
    showView();
    if (!m_videos.isEmpty())
        onPageChanged(m_pager->currentPage());
}

QCoro::Task<> VideosPage::loadMore() {
    if (!m_hasMore || m_videos.isEmpty())
        co_return;
    QCoro::Task<> running = m_more.run([this] { return loadMoreNow(); });
    co_await std::move(running);
}

QCoro::Task<> VideosPage::loadMoreNow() {
    QPointer self{this};
    try {
        const std::optional<QDateTime> before = m_videos.last().createdAt;
        QCoro::Task<QList<Post>> reading = m_service->fetchAllVideos(before);
        QList<Post> page = co_await std::move(reading);
        if (!self)
            co_return;
        m_hasMore = !page.isEmpty();
        QSet<QString> listed;
        for (const Post& p : std::as_const(m_videos))
            listed.insert(p.id);
        const int at = int(m_videos.size());
        for (const Post& p : std::as_const(page))
            if (!listed.contains(p.id) && p.mediaUrl &&
                VideosService::isPlayableVideoAddress(*p.mediaUrl))
                m_videos.append(p);
        if (m_videos.size() > at)
            m_pager->insertRows(at, int(m_videos.size()) - at);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcVideosPage) << "more videos not loaded:" << e.what();
    }
}

void VideosPage::onPageChanged(int page) {
    if (page < 0 || page >= m_videos.size() || page == m_current)
        return;
    m_current = page;
    // A view counts once the reader stays on the video for a moment.
    const QString id = m_videos.at(page).id;
    QPointer self{this};
    QTimer::singleShot(1500, this, [self, id, page] {
        if (self && self->m_current == page && !self->m_viewed.contains(id))
            spawn(self->_recordVideoView(id), u"video view"_s);
    });
    if (page >= m_videos.size() - kLoadMoreBefore)
        spawn(loadMore(), u"videos more"_s);
}

QCoro::Task<> VideosPage::_recordVideoView(QString postId) {
    QPointer self{this};
    m_viewed.insert(postId);
    QCoro::Task<bool> counting = m_service->addVideoView(postId);
    const bool fresh = co_await std::move(counting);
    if (!self || !fresh)
        co_return;
    for (Post& p : m_videos)
        if (p.id == postId)
            ++p.viewsCount;
}

QWidget* VideosPage::buildItem(int index) {
    const Post& post = m_videos.at(index);
    auto* item = new QWidget;
    item->setObjectName(u"video_item_"_s + post.id);
    // The picture's surround is black in both themes.
    item->setAutoFillBackground(true);
    QPalette dark = item->palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    item->setPalette(dark);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    FeedVideoPlayer::Options options;
    options.postId = post.id;
    options.isSensitive = post.isSensitive;
    auto* player = new FeedVideoPlayer(post.mediaUrl.value_or(QString()), options, item);
    // The picture in the middle, the caption at the foot.
    column->addStretch(1);
    column->addWidget(player);
    column->addStretch(1);
    auto* caption = new QLabel(item);
    caption->setObjectName(u"video_caption"_s);
    caption->setWordWrap(true);
    caption->setContentsMargins(14, 10, 14, 10);
    const QString name = post.userName.isEmpty() ? u"مستخدم"_s : post.userName;
    caption->setText(
        u"<b>%1</b><br>%2"_s.arg(name.toHtmlEscaped(), post.content.left(300).toHtmlEscaped()));
    column->addWidget(caption);
    return item;
}

} // namespace halvio
