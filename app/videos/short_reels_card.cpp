/*
 * Loads the videos once and shows them in two ways: a strip of the best-scored posts with still
 * pictures, and a horizontal pager of playing reels that ends in a "view more" page. _loadVideos
 * filters the fetched posts, fills both lists, resets the pager and rebuilds the strip, whose
 * pictures then arrive one by one through a per-address cache. Taps lead to the videos tab if the
 * window has one, otherwise to a pushed page. Coroutines check that the card still exists after
 * each wait, because it can be closed while they are suspended.
 */
#include "app/videos/short_reels_card.h"

#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/videos/video_intent_service.h"
#include "app/videos/videos_service.h"
#include "app/videos/view_more_card.h"
#include "platform/media/media_file_cache.h"
#include "platform/media/media_tools.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcReels, "halvio.videos.reels")

namespace {

constexpr int kStripHeight = 120;
constexpr QSize kThumb{160, 88};

// One entry of the strip: the still picture (a play mark while there is none) and the author.
class StripEntry : public QWidget {
public:
    StripEntry(const Post& post, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {
        setObjectName(u"short_reels_top_"_s + post.id);
        setFixedWidth(kThumb.width());
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        // The picture is painted, not laid out, so this gap keeps the top 88 px free for it and
        // puts the name below.
        column->addSpacing(kThumb.height());
        auto* name = new QLabel(this);
        QFont f = name->font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        name->setFont(f);
        const QString shown = post.userName.isEmpty() ? u"مستخدم"_s : post.userName;
        name->setText(QFontMetrics(f).elidedText(shown, Qt::ElideRight, kThumb.width()));
        column->addWidget(name);
    }
    void setPicture(const QImage& picture) {
        // A null image is allowed and leaves the play mark in place.
        m_picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(0, 0), QSizeF(kThumb));
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        p.setClipPath(clip);
        p.fillRect(box, QColor(0xE0, 0xE0, 0xE0));
        if (!m_picture.isNull()) {
            // The picture fills the thumb and its excess is cut by the clip. A 100 × 100 picture
            // becomes 160 × 160 and is drawn from y = 44 - 80 = -36, so its middle 88 px show.
            const QSize cover = m_picture.size().scaled(kThumb, Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(box.center() - QPointF(cover.width() / 2.0, cover.height() / 2.0),
                               QSizeF(cover)),
                        m_picture);
        } else {
            // Drawn at the screen's pixel ratio to stay sharp; moving by half of its 32 px centres
            // it.
            const QPixmap play = Icons::pixmap(u"play_arrow"_s, Qt::white, 32, devicePixelRatioF());
            p.drawPixmap(box.center() - QPointF(16, 16), play);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QImage m_picture;
};

// The address is taken by value because the coroutine may suspend while the video is fetched. A
// file already in the cache is used without a download.
QCoro::Task<QByteArray> stillPicture(QString url) {
    const QUrl address(url);
    QString path = media::MediaFileCache::instance().cachedFile(address);
    if (path.isEmpty()) {
        QCoro::Task<QString> fetching = media::MediaFileCache::instance().getSingleFile(address);
        path = co_await std::move(fetching);
    }
    QCoro::Task<QByteArray> making = media::MediaTools::thumbnail(path, 0, 75, 512);
    co_return co_await std::move(making);
}

void openPage(QWidget* context, const std::function<QWidget*(VideosPage::Open)>& page,
              VideosPage::Open open) {
    // A missing page factory and one that returns null end alike: the user is told that the screen
    // is not available.
    QWidget* built = page ? page(std::move(open)) : nullptr;
    if (built)
        Navigator::of(context).push(built);
    else
        ScreenOpener::showNotAvailable(context, u"الفيديوهات"_s);
}

} // namespace

ShortReelsCard::ShortReelsCard(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(u"short_reels_card"_s);
    Q_ASSERT(m_services.client);
    // m_service only points: to the caller's service, which must outlive this card, or to the one
    // held in m_own.
    if (m_services.videos) {
        m_service = m_services.videos;
    } else {
        m_own = std::make_unique<VideosService>(
            *m_services.client, this,
            VideosService::Hooks{.mutedUserIds = m_services.mutedUserIds});
        m_service = m_own.get();
    }
    if (!m_services.thumbnail)
        m_services.thumbnail = stillPicture;
    // Without a tap handler the reels use this default. It captures a copy of the page factory and
    // not the card, so it does not depend on the card's lifetime.
    if (!m_services.reel.open) {
        const auto page = m_services.videosPage;
        m_services.reel.open = [page](QWidget* from, QString postId, bool unmuted) {
            _openVideosSectionWithPost(from, postId, unmuted, page);
        };
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = new QScrollArea(this);
    strip->setObjectName(u"short_reels_strip"_s);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(kStripHeight);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    m_strip = strip;
    auto* stripContent = new QWidget(strip);
    m_stripRow = new QHBoxLayout(stripContent);
    m_stripRow->setContentsMargins(8, 8, 8, 8);
    m_stripRow->setSpacing(8);
    strip->setWidget(stripContent);
    // Hidden until rebuildStrip has posts to show, so an empty strip takes no height while
    // loading.
    strip->hide();
    column->addWidget(strip);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(8, 8, 8, 8);
    auto* title = new QLabel(u"فيديوهات قصيرة"_s, this);
    title->setObjectName(u"short_reels_title"_s);
    QFont f = title->font();
    f.setPixelSize(16);
    f.setBold(true);
    title->setFont(f);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(u"short_reels_close"_s);
    close->setAccessibleName(u"إغلاق"_s);
    close->setAutoRaise(true);
    close->setIcon(Icons::icon(u"close"_s, AppTheme::getIconColor(this), 20));
    connect(close, &QToolButton::clicked, this, &ShortReelsCard::closeBlock);
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    m_box = new QWidget(this);
    m_body = new QStackedLayout(m_box);
    auto* spinnerBox = new QWidget(m_box);
    auto* spinnerColumn = new QVBoxLayout(spinnerBox);
    auto* spinner = new QLabel(u"…"_s, spinnerBox);
    spinner->setObjectName(u"short_reels_loading"_s);
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    // The order of insertion matters: _loadVideos selects the spinner as index 0 and the pager as
    // index 1.
    m_body->addWidget(spinnerBox);
    m_pager = new LazyList(LazyList::Mode::Horizontal, m_box);
    m_pager->setObjectName(u"short_reels_pager"_s);
    m_pager->setFrameShape(QFrame::NoFrame);
    // Only the reels on screen are built: each built reel holds a decoder.
    m_pager->setCacheExtent(1);
    // One row more than there are reels; the extra one is the "view more" page.
    m_pager->setDelegate([this] { return int(m_reels.size()) + 1; },
                         [this](int index) { return buildPage(index); });
    m_body->addWidget(m_pager);
    column->addWidget(m_box);
    m_box->setFixedHeight(pagerHeight(windowSize()));
    // Started last, because the coroutine runs at once up to its first wait and already uses the
    // stacked body.
    spawn(_loadVideos(), u"reels"_s);
}

ShortReelsCard::~ShortReelsCard() = default;

QSize ShortReelsCard::windowSize() const {
    const QWidget* w = window();
    // Before the card stands in a visible window there is no real size to read, so 900 × 800
    // stands in for it.
    return w && w != this && w->isVisible() ? w->size() : QSize(900, 800);
}

int ShortReelsCard::cardWidth(const QSize& window) {
    // A card takes two thirds of the window's width, which lets the next one show beside it: 900
    // gives 600. The floor of 1 keeps the width positive.
    return std::max(1, int(window.width() / 1.5));
}

int ShortReelsCard::pagerHeight(const QSize& window) {
    // A window under 380 high has no room between both bounds: the lower one wins.
    const int upper = window.height() - 120;
    // A height of 800 gives 464, since 58 % of it lies under the 680 bound. A height of 400 would
    // give 232 and is raised to 260.
    return std::max(260, std::min(int(std::lround(0.58 * window.height())), upper));
}

QList<Post> ShortReelsCard::topByScore(const QList<Post>& pool) {
    QList<Post> sorted = pool;
    const auto score = [](const Post& p) {
        // 100 views, 5 likes and 2 comments score 100 + 50 + 10 = 160 and come before 150 views
        // alone. The 64-bit conversion comes before the multiplication, so large counts do not
        // overflow an int.
        return qint64(p.viewsCount) + 10 * qint64(p.likesCount) + 5 * qint64(p.commentsCount);
    };
    // A stable sort keeps posts with equal scores in the order they were fetched.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Post& a, const Post& b) { return score(a) > score(b); });
    if (sorted.size() > kTop)
        sorted.resize(kTop);
    return sorted;
}

// Fills the block from the service. A failed read is logged and goes on with an empty pool, so the
// spinner still gives way to the pager, which then holds just the "view more" page.
QCoro::Task<> ShortReelsCard::_loadVideos() {
    QPointer self{this};
    m_loading = true;
    m_body->setCurrentIndex(0);
    QList<Post> pool;
    try {
        QCoro::Task<QList<Post>> reading = m_service->fetchAllVideos();
        pool = co_await std::move(reading);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcReels) << "reels not loaded:" << e.what();
    }
    if (!self)
        co_return;
    // Filtered before the lists are cut, so posts that cannot play use up no place in either of
    // them.
    pool.removeIf([](const Post& p) {
        return !p.mediaUrl || !VideosService::isPlayableVideoAddress(*p.mediaUrl);
    });
    // Both lists come from the same pool, so one post may stand in the strip and in the pager.
    m_reels = pool.mid(0, kReels);
    m_top = topByScore(pool);
    m_loading = false;
    // The pager must be reset after m_reels changes and before it is shown, as its delegate reads
    // that list.
    m_pager->reset();
    m_body->setCurrentIndex(1);
    rebuildStrip();
    // Emitted after a failed read as well, so it means that loading has ended and not that there
    // are videos.
    Q_EMIT loaded();
}

QCoro::Task<std::optional<QByteArray>> ShortReelsCard::_getOrGenerateThumb(QString url) {
    QPointer self{this};
    // A stored entry may hold no picture, which records an earlier failure; finding the key is
    // enough to skip the work.
    if (const auto known = m_thumbnails.constFind(url); known != m_thumbnails.cend())
        co_return *known;
    std::optional<QByteArray> picture;
    try {
        // An address that cannot play is not handed to the thumbnail maker and is remembered as
        // having no picture.
        if (VideosService::isPlayableVideoAddress(url)) {
            QCoro::Task<QByteArray> making = m_services.thumbnail(url);
            QByteArray bytes = co_await std::move(making);
            if (!bytes.isEmpty())
                picture = std::move(bytes);
        }
    } catch (const std::exception& e) {
        qCDebug(lcReels) << "no still picture:" << e.what();
    }
    // The cache belongs to the card, so nothing may be stored once the card has gone.
    if (!self)
        co_return std::nullopt;
    // A failure is kept too: the address is not tried again by this block.
    m_thumbnails.insert(url, picture);
    co_return picture;
}

void ShortReelsCard::rebuildStrip() {
    // takeAt hands over the layout item but not its widget, so the two are freed separately; the
    // closing stretch has no widget. deleteLater lets an event still running in an old entry
    // finish.
    while (QLayoutItem* item = m_stripRow->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // A closed block keeps its strip hidden even if a load ends afterwards.
    m_strip->setVisible(m_visible && !m_top.isEmpty());
    QPointer self{this};
    const auto page = m_services.videosPage;
    for (const Post& post : std::as_const(m_top)) {
        const QString id = post.id;
        auto* entry = new StripEntry(
            post,
            [self, id, page] {
                if (self)
                    _openVideosSectionWithPost(self, id, false, page);
            },
            m_stripRow->parentWidget());
        m_stripRow->addWidget(entry);
        // A later rebuild can delete this entry while its picture is still being made, so it is
        // watched separately from the card.
        QPointer<StripEntry> target{entry};
        const QString url = post.mediaUrl.value_or(QString());
        // Each entry asks on its own, so a slow picture does not hold up the others. The pointers
        // and the address are parameters so that they live in the coroutine's frame across the
        // wait.
        spawn(
            [](QPointer<ShortReelsCard> card, QPointer<StripEntry> shown,
               QString address) -> QCoro::Task<> {
                if (!card)
                    co_return;
                QCoro::Task<std::optional<QByteArray>> asking = card->_getOrGenerateThumb(address);
                const std::optional<QByteArray> bytes = co_await std::move(asking);
                // With no bytes, or bytes that do not decode, the play mark stays.
                if (shown && bytes)
                    shown->setPicture(QImage::fromData(*bytes));
            }(self, target, url),
            u"reel picture"_s);
    }
    // The stretch takes the spare width, so a few entries stay together at the start instead of
    // spreading out.
    m_stripRow->addStretch(1);
}

// Builds the pager's page for one row: a reel for an index below the count of reels, and the "view
// more" card for the index equal to it.
QWidget* ShortReelsCard::buildPage(int index) {
    const QSize window = windowSize();
    const int w = cardWidth(window);
    const int h = pagerHeight(window);
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    const bool first = index == 0;
    const bool last = index == m_reels.size();
    // The first page has no right margin and the last no left one; with no reels, index 0 is both
    // and has neither. The 8 px above and below are why the cards are 16 px lower than the pager:
    // 464 gives 448.
    row->setContentsMargins(last ? 0 : 8, 8, first ? 0 : 8, 8);
    if (index < m_reels.size()) {
        // The callback keeps the post's id, not the index, because indexes shift when an earlier
        // reel is removed.
        const QString id = m_reels.at(index).id;
        QPointer self{this};
        row->addWidget(new ReelCard(
            m_reels.at(index), w, h - 16,
            [self, id] {
                if (self)
                    self->removeReel(id);
            },
            m_services.reel, page));
    } else {
        const auto open = m_services.videosPage;
        row->addWidget(new ViewMoreCard(
            w, h - 16, [open](QWidget* from) { _openVideosSection(from, open); }, page));
    }
    return page;
}

void ShortReelsCard::removeReel(const QString& postId) {
    if (!m_visible)
        return;
    // Walking backwards keeps the indexes still to be visited valid after a removal, so repeated
    // posts with this id all go.
    for (int i = int(m_reels.size()) - 1; i >= 0; --i)
        if (m_reels.at(i).id == postId) {
            // The list shrinks before the pager is told, so the row count its delegate gives
            // already agrees.
            m_reels.removeAt(i);
            m_pager->removeRows(i, 1);
        }
}

void ShortReelsCard::closeBlock() {
    // Collapsed for the rest of its life; its reels stop with it.
    m_visible = false;
    m_reels.clear();
    m_pager->reset();
    hide();
    setFixedHeight(0);
}

void ShortReelsCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = pagerHeight(windowSize());
    // Built pages have the height they were made with, so a new height needs them rebuilt. The
    // comparison also ends the cycle when setting the height causes another resize.
    if (m_box->height() != h) {
        m_box->setFixedHeight(h);
        m_pager->reset();
    }
}

void ShortReelsCard::_openVideosSectionWithPost(
    QWidget* context, const QString& postId, bool unmuted,
    const std::function<QWidget*(VideosPage::Open)>& page) {
    if (!context)
        return;
    ScreenOpener& screens = ScreenOpener::of(context);
    // The first call finds out whether the window has a videos tab; without one, no intent is left
    // behind and a page is pushed instead.
    if (screens.showVideosTab(context)) {
        // The sound choice is stored before the post's id, so it is already in place when the id
        // changes. The tab is then shown again with both set.
        VideoIntentService::openPostUnmute().set(unmuted);
        VideoIntentService::openPostId().set(postId);
        screens.showVideosTab(context);
        return;
    }
    openPage(context, page, VideosPage::Open{.postId = postId, .startUnmuted = unmuted});
}

void ShortReelsCard::_openVideosSection(QWidget* context,
                                        const std::function<QWidget*(VideosPage::Open)>& page) {
    if (!context)
        return;
    // No post is asked for here, so the stored intents are left as they are and the fallback page
    // opens with default values.
    if (ScreenOpener::of(context).showVideosTab(context))
        return;
    openPage(context, page, VideosPage::Open{});
}

} // namespace halvio
