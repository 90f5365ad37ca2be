/*
 * Shows the pictures of one post as turning pages, with an app bar, a floating menu, an action
 * column and the author block on top. The page position lives in m_controller: setCurrentIndex
 * sets it, directly or through the m_turn animation, and pageChanged makes layoutPages move the
 * pages. The post's counts live in m_post; changes go through setPost, which runs the closures in
 * m_refreshers to update the buttons. Network work runs in coroutines that hold a QPointer to the
 * viewer and check it after waiting, since the page may be closed by then.
 */
#include "app/media/image_viewer.h"

#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/core/time_utils.h"
#include "app/media/heart_burst_effect.h"
#include "app/media/media_page_chrome.h"
#include "app/media/media_save_service.h"
#include "app/media/page_flip_controller.h"
#include "app/media/page_flip_image.h"
#include "app/media/send_in_chat_dialog.h"
#include "app/posts/post_writes_api.h"
#include "platform/media/zoom_image_view.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <exception>
#include <stdexcept>

namespace halvio {

namespace {

// The kinds likesCount counts: a change between two of them leaves the count as it is.
bool viewerCountsAsLike(ReactionType type) {
    // Kinds not listed, None among them, do not count. Going from None to a like turns 12 into 13,
    // while going from Love to a like leaves 12.
    switch (type) {
    case ReactionType::Like:
    case ReactionType::Celebrate:
    case ReactionType::Support:
    case ReactionType::Love:
    case ReactionType::Insightful:
    case ReactionType::Funny:
        return true;
    default:
        return false;
    }
}

QString viewerModernIcon(const QString& icon, bool active) {
    // Only the heart has an outlined and a filled form; the other icons look the same whether
    // active or not, and an unknown name passes through unchanged.
    if (icon == QLatin1String("favorite"))
        return active ? QStringLiteral("favorite") : QStringLiteral("favorite_border");
    if (icon == QLatin1String("comment"))
        return QStringLiteral("chat_bubble_outline");
    if (icon == QLatin1String("share"))
        return QStringLiteral("share");
    if (icon == QLatin1String("visibility"))
        return QStringLiteral("visibility");
    return icon;
}

// The application's style sheet colours labels by theme; on the black page they are white.
void viewerWhiteText(QWidget* widget) {
    widget->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(AppTheme::css(widget, QStringLiteral("onMedia"))));
}

SnackBarOptions viewerRedBar() {
    SnackBarOptions options;
    options.durationMs = 3000;
    options.background = QColor(0xF4, 0x43, 0x36);
    options.textColor = Qt::white;
    return options;
}

// One button of the action column: a round gradient box (or a bare icon) with its count under
// it; the whole column is the tap target.
class ViewerActionButton : public QWidget {
public:
    // An invalid activeColor falls back to blue. An empty onTap makes a plain display, without the
    // hand cursor and without a reaction to clicks, as the view count uses it.
    ViewerActionButton(QString icon, QColor activeColor, bool bare, std::function<void()> onTap,
                       QWidget* parent)
        : QWidget(parent)
        , m_icon(std::move(icon))
        , m_activeColor(activeColor.isValid() ? activeColor : QColor(0x21, 0x96, 0xF3))
        , m_bare(bare)
        , m_onTap(std::move(onTap)) {
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
        setFixedWidth(60);
    }

    void setState(bool active, const QString& count) {
        m_active = active;
        m_count = count;
        update();
    }
    bool isActive() const { return m_active; }
    QString countText() const { return m_count; }
    // Icon area, gap and count line add up to 64 for the bare form and 78 for the boxed one. The
    // fixed positions in paintEvent rest on the same sums, so change both together.
    QSize sizeHint() const override { return {60, m_bare ? 42 + 6 + 16 : 52 + 6 + 20}; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_onTap && event->button() == Qt::LeftButton)
            m_onTap();
        // Press and release are accepted even without a tap handler. Passed on to the parents, the
        // release could reach ImageViewer::mouseReleaseEvent and toggle the author block as well.
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal dpr = devicePixelRatioF();
        const QString icon = viewerModernIcon(m_icon, m_active);
        QFont font = p.font();
        if (m_bare) {
            p.drawPixmap(QPointF((width() - 30) / 2.0, 6), Icons::pixmap(icon, Qt::white, 30, dpr));
            font.setPixelSize(12);
            font.setWeight(QFont::Medium);
            p.setFont(font);
            p.setPen(Qt::white);
            // The count starts at 48, which is the 42 of the icon area plus the gap of 6.
            p.drawText(QRect(0, 48, width(), 16), Qt::AlignCenter, m_count);
            return;
        }
        const QRectF box((width() - 52) / 2.0, 0, 52, 52);
        // The shadow, 2 below.
        p.setPen(Qt::NoPen);
        // The shadow is 1 larger than the box on each side and takes the active colour at 30
        // percent, or black at 20 percent when inactive.
        QColor shadow = m_active ? m_activeColor : QColor(Qt::black);
        shadow.setAlphaF(m_active ? 0.3 : 0.2);
        p.setBrush(shadow);
        p.drawRoundedRect(box.translated(0, 2).adjusted(-1, -1, 1, 1), 25, 25);
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        if (m_active) {
            QColor from = m_activeColor;
            from.setAlphaF(0.8);
            fill.setColorAt(0, from);
            fill.setColorAt(1, m_activeColor);
        } else {
            fill.setColorAt(0, QColor(0, 0, 0, 153));
            fill.setColorAt(1, QColor(0, 0, 0, 102));
        }
        p.setBrush(fill);
        p.drawRoundedRect(box, 25, 25);
        // An icon of 26 in a box of 52 leaves 13 on each side.
        p.drawPixmap(QPointF(box.x() + 13, box.y() + 13), Icons::pixmap(icon, Qt::white, 26, dpr));
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        // The chip grows with its text, 6 to the left and right, and starts at 58, below the box
        // of 52 and the gap of 6.
        const int textWidth = QFontMetrics(font).horizontalAdvance(m_count) + 12;
        const QRectF chip((width() - textWidth) / 2.0, 58, textWidth, 20);
        p.setBrush(QColor(0, 0, 0, 153));
        p.drawRoundedRect(chip, 12, 12);
        p.setPen(Qt::white);
        p.drawText(chip, Qt::AlignCenter, m_count);
    }

private:
    QString m_icon;
    QColor m_activeColor;
    bool m_bare;
    std::function<void()> m_onTap;
    bool m_active = false;
    QString m_count;
};

} // namespace

// m_imageUrls is computed from the member m_post, since the parameter has been moved from; this
// needs m_post to be declared before m_imageUrls. The parts are built first, then refreshActions
// fills in the counts, and setCurrentIndex comes last because its layout measures the finished
// parts.
ImageViewer::ImageViewer(Post post, Options options, QWidget* parent)
    : FullScreenImageHost(QStringLiteral("image_viewer"), parent)
    , m_post(std::move(post))
    , m_options(std::move(options))
    , m_imageUrls(imageUrlsOf(m_post))
    , m_controller(new PageFlipController(0, this))
    , m_turn(new QVariantAnimation(this))
    , m_stage(new QWidget(this))
    , m_appBar(new QWidget(this))
    , m_position(MediaPageChrome::positionChip(153, QFont::Bold, 14,
                                               QStringLiteral("image_viewer_post_position"), this))
    , m_actions(new QWidget(this))
    , m_author(new QWidget(this)) {
    // All pages are created at once and share one controller. Their order in m_pages matches the
    // URL list, so one index serves both.
    for (int i = 0; i < m_imageUrls.size(); ++i) {
        auto* page = new PageFlipImage(m_imageUrls.at(i), i, m_controller, m_stage);
        connect(page->view(), &media::ZoomImageView::tapped, this, &ImageViewer::toggleInfo);
        connect(page->view(), &media::ZoomImageView::swiped, this, &ImageViewer::turnForSwipe);
        m_pages << page;
    }
    m_turn->setDuration(320);
    m_turn->setEasingCurve(QEasingCurve::OutCubic);
    // The animation never moves a page itself. It feeds fractional positions such as 1.4 to the
    // controller, and the layout follows from pageChanged.
    connect(m_turn, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_controller->setPage(v.toReal()); });
    connect(m_controller, &PageFlipController::pageChanged, this, &ImageViewer::layoutPages);

    // The app bar: close at the leading side, the save / share menu at the other.
    auto* bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 8, 8, 8);
    auto* close = new QToolButton(m_appBar);
    close->setObjectName(QStringLiteral("image_viewer_post_close"));
    close->setAutoRaise(true);
    close->setIcon(Icons::icon(QStringLiteral("close"), Qt::white, 24));
    close->setIconSize({24, 24});
    connect(close, &QToolButton::clicked, this, &ImageViewer::leave);
    bar->addWidget(close);
    bar->addStretch(1);
    bar->addWidget(MediaPageChrome::moreMenu(
        {{QStringLiteral("save"), QStringLiteral("download"), QStringLiteral("حفظ الصورة")},
         {QStringLiteral("share"), QStringLiteral("share"), QStringLiteral("مشاركة الصورة")}},
        QStringLiteral("image_viewer_post_more"),
        [this](const QString& value) { _handleMenuAction(value); }, m_appBar));

    m_floatingMenu = MediaPageChrome::moreMenu(
        MediaPageChrome::imageMenuItems(true), QStringLiteral("image_viewer_post_floating_more"),
        [this](const QString& value) {
            if (m_imageUrls.isEmpty())
                return;
            // The URL is looked up when an entry is chosen, so the menu acts on the picture
            // current at that moment, not on the one it was built with.
            const QString url = m_imageUrls.at(m_currentIndex);
            if (value == QLatin1String("save"))
                spawn(_saveCurrentImage(url), QStringLiteral("save image"));
            else if (value == QLatin1String("send"))
                _openChatPickerAndForward(url);
        },
        this);

    viewerWhiteText(m_position);
    // With one picture or none positionText is empty, so the chip would be a blank shape.
    m_position->setVisible(m_imageUrls.size() > 1);

    buildActions();
    buildAuthor();
    // The buttons are created without counts; this first run of the refreshers gives them their
    // numbers.
    refreshActions();
    // With no pictures this returns at once, and the overlays get their places from layoutContent
    // instead.
    setCurrentIndex(0);
}

QStringList ImageViewer::imageUrlsOf(const Post& post) {
    QStringList urls;
    QSet<QString> seen;
    auto add = [&](const QString& url) {
        // Empty and repeated addresses are dropped and the first occurrence keeps its place. A
        // mediaUrl of a with mediaUrls a, b, b gives a, b, so a cover that is also in the list
        // makes one page.
        if (url.isEmpty() || seen.contains(url))
            return;
        seen.insert(url);
        urls << url;
    };
    if (post.mediaUrl)
        add(*post.mediaUrl);
    if (post.mediaUrls)
        for (const QString& url : *post.mediaUrls)
            add(url);
    return urls;
}

QString ImageViewer::_formatCount(int n) {
    // One decimal is kept from a thousand upwards: 999 stays 999, 1500 becomes 1.5K and 2340000
    // becomes 2.3M.
    if (n >= 1000000)
        return QString::number(n / 1000000.0, 'f', 1) + u'M';
    if (n < 1000)
        return QString::number(n);
    return QString::number(n / 1000.0, 'f', 1) + u'K';
}

QString ImageViewer::positionText() const {
    if (m_imageUrls.size() <= 1)
        return {};
    return QString::number(m_currentIndex + 1) + QStringLiteral(" / ") +
           QString::number(m_imageUrls.size());
}

PageFlipImage* ImageViewer::page(int index) const {
    return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr;
}

void ImageViewer::setCurrentIndex(int index, bool animated) {
    if (index < 0 || index >= m_pages.size())
        return;
    // The index and the chip change at once, before the pages have moved, so the menus already act
    // on the new picture during the turn.
    m_currentIndex = index;
    m_position->setText(positionText());
    // A turn still running would go on writing its own positions over the new one.
    m_turn->stop();
    if (animated && isVisible()) {
        // Starts from where the pages are now. If a turn from 0 to 1 is interrupted at 0.6, the
        // next one leaves from 0.6 without a jump. A hidden viewer skips the animation.
        m_turn->setStartValue(m_controller->page());
        m_turn->setEndValue(qreal(index));
        m_turn->start();
    } else {
        m_controller->setPage(index);
    }
    layoutPages();
    layoutOverlays();
}

// Builds the column once, by the type the post has now. Each button adds a closure to m_refreshers
// that copies its state out of m_post. The closures keep raw pointers to the buttons, so a button
// must not be deleted while its closure is in the list.
void ImageViewer::buildActions() {
    auto* column = new QVBoxLayout(m_actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const bool video = m_post.type == PostType::Video;
    // The tap handlers hold a guarded pointer, which turns null when the viewer is destroyed, and
    // then do nothing.
    QPointer self{this};
    auto react = [self] {
        if (self)
            spawn(self->_react(), QStringLiteral("image viewer like"));
    };
    if (video) {
        auto* heartBox = new QWidget;
        auto* heartColumn = new QVBoxLayout(heartBox);
        heartColumn->setContentsMargins(0, 0, 0, 0);
        heartColumn->setSpacing(6);
        m_heart = new QLabel;
        m_heart->setAlignment(Qt::AlignCenter);
        m_heart->setFixedSize(64, 64);
        m_heart->setCursor(Qt::PointingHandCursor);
        // The effect takes the label over as its child and centres it, which is why m_heart is
        // created without a parent.
        m_burstEffect = new HeartBurstEffect(m_heart, m_burst, heartBox);
        m_burstEffect->setObjectName(QStringLiteral("image_viewer_post_like"));
        heartColumn->addWidget(m_burstEffect, 0, Qt::AlignHCenter);
        auto* count = new QLabel(heartBox);
        count->setObjectName(QStringLiteral("image_viewer_post_like_count"));
        QFont font = count->font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        count->setFont(font);
        count->setAlignment(Qt::AlignCenter);
        viewerWhiteText(count);
        heartColumn->addWidget(count);
        // The heart takes the tap through a transparent button laid over it.
        auto* over = new QToolButton(heartBox);
        over->setObjectName(QStringLiteral("image_viewer_post_like_tap"));
        over->setAutoRaise(true);
        over->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        over->setFixedSize(64, 64 + 6 + 18);
        connect(over, &QToolButton::clicked, this, react);
        m_refreshers << [this, count, over] {
            const bool liked = m_post.currentUserReaction == ReactionType::Like;
            // A like is shown by size and strength rather than colour: 64 and full white when set,
            // 40 and 70 percent white when not.
            const int size = liked ? 64 : 40;
            QColor color = Qt::white;
            if (!liked)
                color.setAlphaF(0.7);
            m_heart->setPixmap(Icons::pixmap(QStringLiteral("favorite"), color, size,
                                             m_heart->devicePixelRatioF()));
            count->setText(_formatCount(m_post.likesCount));
            // Passed on at each refresh, which is harmless while m_burst stays the same, because
            // the effect reacts only to a change from off to on.
            m_burstEffect->setTrigger(m_burst);
            over->raise();
        };
        column->addWidget(heartBox, 0, Qt::AlignHCenter);
    } else {
        auto* like = new ViewerActionButton(QStringLiteral("favorite"), QColor(0xF4, 0x43, 0x36),
                                            false, react, m_actions);
        like->setObjectName(QStringLiteral("image_viewer_post_like"));
        m_refreshers << [this, like] {
            like->setState(m_post.currentUserReaction == ReactionType::Like,
                           _formatCount(m_post.likesCount));
        };
        column->addWidget(like);
    }
    // Video posts use the bare form of these buttons, and they get no view count further down.
    auto* comments = new ViewerActionButton(
        QStringLiteral("comment"), {}, video,
        [self] {
            if (self)
                self->_openComments();
        },
        m_actions);
    comments->setObjectName(QStringLiteral("image_viewer_post_comments"));
    auto* shares = new ViewerActionButton(
        QStringLiteral("share"), {}, video,
        [self] {
            if (self)
                self->_sharePost();
        },
        m_actions);
    shares->setObjectName(QStringLiteral("image_viewer_post_shares"));
    column->addWidget(comments);
    column->addWidget(shares);
    ViewerActionButton* views = nullptr;
    if (!video) {
        views = new ViewerActionButton(QStringLiteral("visibility"), {}, false, {}, m_actions);
        views->setObjectName(QStringLiteral("image_viewer_post_views"));
        column->addWidget(views);
    }
    m_refreshers << [this, comments, shares, views] {
        comments->setState(false, _formatCount(m_post.commentsCount));
        shares->setState(false, _formatCount(m_post.sharesCount));
        // Null for a video post, where this button was not created.
        if (views)
            views->setState(false, _formatCount(m_post.viewsCount));
    };
}

void ImageViewer::buildAuthor() {
    m_author->setObjectName(QStringLiteral("image_viewer_post_author"));
    auto* column = new QVBoxLayout(m_author);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Without an avatar address a person icon stands in at the same 32 by 32; a radius of 16 makes
    // its background a circle.
    if (m_post.userAvatar.isEmpty()) {
        auto* icon = new QLabel(m_author);
        icon->setFixedSize(32, 32);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;")
                                .arg(AppTheme::css(icon, QStringLiteral("mutedTextOnMedia"))));
        icon->setPixmap(
            Icons::pixmap(QStringLiteral("person"), Qt::white, 16, icon->devicePixelRatioF()));
        row->addWidget(icon);
    } else {
        auto* avatar = new NetworkImage(QUrl(m_post.userAvatar), m_author);
        avatar->setCircle(true);
        avatar->setFixedSize(32, 32);
        row->addWidget(avatar);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    auto* name = new QLabel(m_post.userName, m_author);
    // QLabel would otherwise detect markup by itself and could render a name that contains tags
    // instead of showing it as typed.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("image_viewer_post_author_name"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(14);
    nameFont.setBold(true);
    name->setFont(nameFont);
    viewerWhiteText(name);
    nameRow->addWidget(name);
    if (m_post.isVerified) {
        auto* badge = new QLabel(m_author);
        badge->setObjectName(QStringLiteral("image_viewer_post_verified"));
        badge->setToolTip(m_post.userName);
        badge->setPixmap(Icons::pixmap(QStringLiteral("verified"), QColor(0x1D, 0xA1, 0xF2), 14,
                                       badge->devicePixelRatioF()));
        nameRow->addWidget(badge);
    }
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    auto* time = new QLabel(formatRelativeTime(m_post.createdAt), m_author);
    time->setObjectName(QStringLiteral("image_viewer_post_time"));
    QFont timeFont = time->font();
    timeFont.setPixelSize(11);
    time->setFont(timeFont);
    time->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                            .arg(AppTheme::css(time, QStringLiteral("onMediaMuted"))));
    names->addWidget(time);
    row->addLayout(names, 1);
    column->addLayout(row);
    // A post without text gets no label at all, so layoutOverlays has to cope with not finding
    // one.
    if (!m_post.content.isEmpty()) {
        auto* text = new QLabel(m_author);
        text->setObjectName(QStringLiteral("image_viewer_post_text"));
        QFont textFont = text->font();
        textFont.setPixelSize(14);
        text->setFont(textFont);
        text->setWordWrap(true);
        viewerWhiteText(text);
        // At most three lines, cut with an ellipsis.
        text->setProperty("fullText", m_post.content);
        // The whole text is also kept as a property, because layoutOverlays replaces the label's
        // text with a shortened one and has to start from the full text at the next width.
        text->setText(m_post.content);
        column->addWidget(text);
    }
}

void ImageViewer::refreshActions() {
    for (const auto& refresh : m_refreshers)
        refresh();
}

// Only the action column follows the new post. The pages, their URLs and the author block stay as
// the constructor made them.
void ImageViewer::setPost(Post post) {
    m_post = std::move(post);
    refreshActions();
}

// Shows the new state first and sends the request afterwards. The reaction and count from before
// are kept aside, and if the request fails they are put back and a message appears.
QCoro::Task<> ImageViewer::_react() {
    QPointer self{this};
    const ReactionType previous = m_post.currentUserReaction;
    const int previousCount = m_post.likesCount;
    Post::Changes changes;
    if (previous == ReactionType::Like) {
        changes.currentUserReaction = ReactionType::None;
        // The count stays at 0 if it was already there.
        changes.likesCount = qMax(0, previousCount - 1);
        m_burst = false;
    } else {
        changes.currentUserReaction = ReactionType::Like;
        // Another kind that already counts (a love) becomes a like without adding one.
        changes.likesCount = previousCount + (viewerCountsAsLike(previous) ? 0 : 1);
        m_burst = true;
        // The flag has to drop again, or the next like would bring no change from off to on and no
        // burst. The burst itself plays on after the 900 ms. With the viewer as context, the timer
        // does not fire once the viewer is gone.
        QTimer::singleShot(900, this, [this] {
            m_burst = false;
            refreshActions();
        });
    }
    setPost(m_post.copyWith(changes));
    // Copied into the coroutine before the wait, so the id does not depend on the viewer or on a
    // later setPost.
    const QString postId = m_post.id;
    QString failure;
    try {
        // The callback in the options goes before the service. The same Like is sent whether it is
        // being set or taken back. With neither of the two, the failure text leads to the rollback
        // below.
        if (m_options.toggleReaction)
            co_await m_options.toggleReaction(postId, ReactionType::Like);
        else if (m_options.posts)
            co_await m_options.posts->toggleReaction(postId, ReactionType::Like);
        else
            failure = QStringLiteral("no posts service");
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // Members may be touched again only after this check, because the viewer can have been
    // destroyed during the wait.
    if (!self || failure.isEmpty())
        co_return;
    Post::Changes back;
    back.currentUserReaction = previous;
    back.likesCount = previousCount;
    // Applied to the post as it is now, not to a copy from before the request, so a comment
    // counted in the meantime is kept while the likes go from 13 back to 12.
    setPost(m_post.copyWith(back));
    showSnackBar(this, QStringLiteral("خطأ في التفاعل: ") + failure);
}

void ImageViewer::_openComments() {
    if (!m_options.openComments) {
        ScreenOpener::showNotAvailable(this, QStringLiteral("التعليقات"));
        return;
    }
    QPointer self{this};
    // The comments view reports each added or removed comment through this closure. It works on
    // the current m_post rather than the one handed over, and it may be called after the viewer is
    // gone.
    auto adjust = [self](int by) {
        if (!self)
            return;
        Post::Changes changes;
        // Removing at 0 leaves 0, and adding stops at 999999.
        changes.commentsCount = std::clamp(self->m_post.commentsCount + by, 0, 999999);
        self->setPost(self->m_post.copyWith(changes));
    };
    m_options.openComments(
        this, m_post, [adjust] { adjust(1); }, [adjust] { adjust(-1); });
}

void ImageViewer::_sharePost() {
    if (m_options.sharePost)
        m_options.sharePost(this, m_post);
    else
        ScreenOpener::of(this).openShareOptions(this, m_post);
}

void ImageViewer::_handleMenuAction(const QString& value) {
    // Without pictures m_currentIndex points at no entry, so the lookup below would be out of
    // range.
    if (m_imageUrls.isEmpty())
        return;
    const QString url = m_imageUrls.at(m_currentIndex);
    if (value == QLatin1String("save"))
        spawn(_saveCurrentImage(url), QStringLiteral("save image"));
    else if (value == QLatin1String("share"))
        spawn(_shareCurrentImage(url), QStringLiteral("share image"));
}

// Not a coroutine itself: it returns the task of saveImage, with its own failure text and the red
// bar.
QCoro::Task<> ImageViewer::_saveCurrentImage(QString url) {
    return saveImage(std::move(url), QStringLiteral("حدث خطأ أثناء حفظ الصورة"), viewerRedBar());
}

// The address is taken by value so that it lives in the coroutine while the download and sharing
// are awaited; the caller's string is gone by then. An exception gives the red bar, while a plain
// false goes to showShareResult.
QCoro::Task<> ImageViewer::_shareCurrentImage(QString url) {
    QPointer self{this};
    const QString text = QStringLiteral("شاهد هذه الصورة من تطبيق هالفيو");
    bool ok = false;
    try {
        ok = co_await MediaSaveService::shareImageFromUrl(url, text);
    } catch (const std::exception&) {
        if (self)
            showSnackBar(self, QStringLiteral("حدث خطأ أثناء مشاركة الصورة"), viewerRedBar());
        co_return;
    }
    if (self)
        MediaSaveService::showShareResult(self, ok, QStringLiteral("الصورة"));
}

void ImageViewer::_openChatPickerAndForward(const QString& url) {
    SendInChatDialog::Options options;
    options.closePageOnSend = false;
    options.smallSpinner = true;
    options.directory = m_options.chats;
    SendInChatDialog::open(this, url, options);
}

// Hides or shows the author block alone; the bars, the chip and the action column stay. Taps on a
// picture and releases handled by mouseReleaseEvent both end here.
void ImageViewer::toggleInfo() {
    m_infoVisible = !m_infoVisible;
    m_author->setVisible(m_infoVisible);
}

void ImageViewer::layoutPages() {
    m_stage->setGeometry(rect());
    const qreal position = m_controller->page();
    // In a right-to-left layout the next picture waits on the left, so the offsets change sign.
    const int direction = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    for (PageFlipImage* page : std::as_const(m_pages)) {
        // At position 1.25 and width 400, page 1 stands at -100 and page 2 at 300. Page 0 would be
        // at -500, a distance of 1.25, and is hidden. At a whole position just one page is
        // visible, since its neighbours are exactly 1 away.
        const qreal offset = (page->index() - position) * width() * direction;
        page->setGeometry(int(std::lround(offset)), 0, width(), height());
        // Only the pages in sight are shown.
        page->setVisible(std::abs(page->index() - position) < 1.0);
    }
}

void ImageViewer::layoutOverlays() {
    m_appBar->setGeometry(0, 0, width(), m_appBar->sizeHint().height());
    m_floatingMenu->move(8, m_appBar->sizeHint().height() + 8);
    const QSize chip = m_position->sizeHint();
    m_position->setGeometry((width() - chip.width()) / 2, height() - 32 - chip.height(),
                            chip.width(), chip.height());
    const QSize actions = m_actions->sizeHint();
    // The action column and the author block both end 120 above the lower edge, which leaves room
    // for the position chip.
    m_actions->setGeometry(width() - 16 - actions.width(), height() - 120 - actions.height(),
                           actions.width(), actions.height());
    const int authorWidth = int(width() * 0.6);
    if (auto* text = m_author->findChild<QLabel*>(QStringLiteral("image_viewer_post_text"))) {
        // Three lines at most at this width, the rest cut with an ellipsis.
        const QString full = text->property("fullText").toString();
        const QFontMetrics metrics(text->font());
        QString shown = full;
        const int limit = metrics.lineSpacing() * 3;
        // The height of 10000 merely leaves the measurement open downwards, so the wrapped text
        // reports its real height.
        if (metrics.boundingRect(QRect(0, 0, authorWidth, 10000), Qt::TextWordWrap, full).height() >
            limit) {
            int keep = int(full.size());
            while (keep > 0 &&
                   metrics.boundingRect(QRect(0, 0, authorWidth, 10000), Qt::TextWordWrap,
                                        full.left(keep) + QStringLiteral("…"))
                           .height() > limit)
                keep -= qMax(1, keep / 20);
            shown = full.left(keep) + QStringLiteral("…");
        }
        text->setText(shown);
    }
    // Measured after the text has been cut, since the height depends on it. Without a wrapping
    // label heightForWidth gives -1, and the plain size hint is used.
    const int authorHeight = m_author->heightForWidth(authorWidth) > 0
                                 ? m_author->heightForWidth(authorWidth)
                                 : m_author->sizeHint().height();
    m_author->setGeometry(16, height() - 120 - authorHeight, authorWidth, authorHeight);
    // The stage fills the whole viewer, so the overlays must lie above it to be seen and clicked.
    // Where two of them overlap, the one raised later is on top.
    for (QWidget* w : {m_appBar, static_cast<QWidget*>(m_floatingMenu),
                       static_cast<QWidget*>(m_position), m_actions, m_author})
        w->raise();
}

void ImageViewer::layoutContent() {
    layoutPages();
    layoutOverlays();
}

void ImageViewer::mouseReleaseEvent(QMouseEvent* event) {
    // Serves releases that no child has accepted, for instance when the post has no pictures; taps
    // on a page arrive through its tapped signal.
    if (event->button() == Qt::LeftButton)
        toggleInfo();
    QWidget::mouseReleaseEvent(event);
}

} // namespace halvio
