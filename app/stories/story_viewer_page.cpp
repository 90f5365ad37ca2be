/*
 * Shows the stories of one user full screen, one after another, each for as long as a progress
 * animation runs. The story list is read once; load keeps this user's entries, and showCurrent
 * sets up the one at _currentIndex. Text and images are painted by the page itself, while a video
 * is a child widget that reports its length and restarts the animation with it. Taps, keys and the
 * options sheet pause, resume or advance. Requests run as coroutines that take a QPointer to the
 * page and test it after waiting, because the page can be closed meanwhile.
 */
#include "app/stories/story_viewer_page.h"

#include "app/core/error_utils.h"
#include "app/core/time_utils.h"
#include "app/core/safe_link.h"
#include "app/profiles/identity/glowing_avatar.h"
#include "app/stories/stories_api.h"
#include "app/stories/stories_context.h"
#include "app/stories/stories_logging.h"
#include "app/stories/stories_stream.h"
#include "app/stories/story_look.h"
#include "app/stories/story_style.h"
#include "app/stories/story_video_player.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Top edge of the progress bars; the repainted strip, the header row in place and the bars in
// paintEvent are all measured from it.
constexpr int kBarsTop = 8;

// The button shows only an icon, so the tip also serves as its accessible name.
QToolButton* roundButton(const QString& name, const QString& icon, const QString& tip,
                         QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(Icons::icon(icon, Qt::white, 26));
    b->setIconSize(QSize(26, 26));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(StoryLook::viewerRound());
    return b;
}

QLabel* chip(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setStyleSheet(StoryLook::viewerChip());
    return l;
}

} // namespace

StoryViewerPage::StoryViewerPage(StoriesContext& context, QString userId, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_userId(std::move(userId))
    , _progressController(new QVariantAnimation(this)) {
    setObjectName(u"storyViewerPage"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(StoryLook::blackPage(objectName()));
    setFocusPolicy(Qt::StrongFocus);
    Navigator::markOwnBack(this);

    // The value always runs from 0 to 1 whatever the duration, so it is directly the filled share
    // of the bar: 3 s into a 12 s story it is 0.25.
    _progressController->setStartValue(0.0);
    _progressController->setEndValue(1.0);
    _progressController->setDuration(kStoryDuration * 1000);
    // Only the top 16 pixels are repainted on each tick. The bars lie between 8 and 12, so the
    // picture or text below need not be drawn again.
    connect(_progressController, &QVariantAnimation::valueChanged, this,
            [this] { update(0, 0, width(), kBarsTop + 8); });
    // finished comes when the animation reaches its end, not when stop() cuts it short, so a
    // restart does not skip a story.
    connect(_progressController, &QVariantAnimation::finished, this, &StoryViewerPage::_next);
    // A new story stands for half a second before its bar starts to move. A video that reports its
    // length cancels this wait and starts the bar itself.
    m_startDelay.setSingleShot(true);
    m_startDelay.setInterval(500);
    connect(&m_startDelay, &QTimer::timeout, this, [this] { _progressController->start(); });
    // A click waits for the double-click interval before it counts as a tap; a double click within
    // that time drops the wait begun by its first click.
    m_tapDelay.setSingleShot(true);
    m_tapDelay.setInterval(QApplication::doubleClickInterval());
    connect(&m_tapDelay, &QTimer::timeout, this, &StoryViewerPage::singleTap);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(500);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // The flag tells mouseReleaseEvent that this press has been used up, so letting go after
        // the sheet opens is not also taken as a tap.
        m_longPressed = true;
        m_tapDelay.stop();
        spawn(_showStoryOptions(), u"story options"_s);
    });

    m_avatar = new GlowingAvatar({}, u"?"_s, 18, false, {}, this);
    m_close = roundButton(u"storyViewerClose"_s, u"close"_s, u"إغلاق"_s, this);
    m_delete = roundButton(u"storyViewerDelete"_s, u"delete"_s, u"حذف القصة"_s, this);
    m_delete->hide();
    m_views = chip(u"storyViewsCount"_s, this);
    m_likes = chip(u"storyLikesCount"_s, this);
    m_like = roundButton(u"storyLikeButton"_s, u"favorite_border"_s, u"إعجاب"_s, this);
    m_reply = roundButton(u"storyReplyButton"_s, u"reply"_s, u"رد على القصة"_s, this);
    m_link = new QPushButton(this);
    m_link->setObjectName(u"storyLinkChip"_s);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setStyleSheet(StoryLook::linkChip());
    m_link->hide();
    m_loading = new QLabel(u"جارٍ التحميل…"_s, this);
    m_loading->setObjectName(u"storyViewerLoading"_s);
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setStyleSheet(StoryLook::whiteText());
    for (QWidget* w : {static_cast<QWidget*>(m_views), static_cast<QWidget*>(m_likes),
                       static_cast<QWidget*>(m_like), static_cast<QWidget*>(m_reply)})
        w->hide();

    connect(m_close, &QToolButton::clicked, this, &StoryViewerPage::closeViewer);
    connect(m_delete, &QToolButton::clicked, this,
            [this] { spawn(_deleteStory(true), u"story delete"_s); });
    connect(m_like, &QToolButton::clicked, this, [this] { spawn(_toggleLike(), u"story like"_s); });
    connect(m_reply, &QToolButton::clicked, this,
            [this] { spawn(_replyStory(), u"story reply"_s); });
    connect(m_link, &QPushButton::clicked, this, [this] { spawn(_openLink(), u"story link"_s); });

    // Gives the chips their first text and size and puts everything in place before any story has
    // arrived.
    refreshCounters();
    if (!m_context.api) {
        // Closing is left to the event loop because open pushes the page only after the
        // constructor returns, and closeViewer looks for the navigator the page is in.
        QTimer::singleShot(0, this, &StoryViewerPage::closeViewer);
        return;
    }
    // The list is read once: the first delivery of the live list, then the stream ends.
    QTimer::singleShot(0, this, [this] {
        m_stream = m_context.api->storiesStream(this);
        connect(m_stream, &StoriesStream::delivered, this, [this](const QList<Story>& list) {
            // Whichever comes first, a list or a failure, sets m_loaded, and later signals are
            // ignored.
            if (m_loaded)
                return;
            m_loaded = true;
            // The stream is still sending this signal, so it must not be deleted on the spot.
            m_stream->deleteLater();
            spawn(load(list), u"story viewer"_s);
        });
        connect(m_stream, &StoriesStream::failed, this, [this] {
            if (m_loaded)
                return;
            m_loaded = true;
            qCDebug(lcStories) << "story viewer: the list did not come";
            closeViewer();
        });
    });
}

// The animation is a child and is destroyed after this body, so it is stopped while the page is
// still whole.
StoryViewerPage::~StoryViewerPage() {
    _progressController->stop();
}

void StoryViewerPage::open(QWidget* from, StoriesContext& context, const QString& userId) {
    auto* page = new StoryViewerPage(context, userId);
    Navigator::of(from).push(page);
    // Focus is given so that keyPressEvent receives the keys without a click on the page first.
    page->setFocus();
}

// Returns null while there are no stories or the index is out of range, and callers test for that.
// The pointer leads into _stories, so coroutines copy the id or the whole story before they wait.
const Story* StoryViewerPage::current() const {
    if (_currentIndex < 0 || _currentIndex >= _stories.size())
        return nullptr;
    return &_stories.at(_currentIndex);
}

// False as well when there is no story, no API or no signed-in user.
bool StoryViewerPage::isOwner() const {
    const Story* s = current();
    const auto me = m_context.api ? m_context.api->currentUserId() : std::nullopt;
    return s && me && *me == s->userId;
}

// Both a paused bar and one still waiting for its start delay count as not running, so a tap
// during that delay starts the bar at once.
bool StoryViewerPage::isRunning() const {
    return _progressController->state() == QAbstractAnimation::Running;
}

qreal StoryViewerPage::progress() const {
    return _progressController->currentValue().toReal();
}

// The list is taken by value because the coroutine outlives the call that delivered it. The first
// story appears at once, but its start delay begins only after the liked state and the numbers
// have been asked for.
QCoro::Task<> StoryViewerPage::load(QList<Story> stories) {
    QPointer self{this};
    QList<Story> mine;
    for (const Story& s : stories)
        if (s.userId == m_userId)
            mine.append(s);
    if (mine.isEmpty()) {
        // Nothing to show: no waiting behind a spinner.
        closeViewer();
        co_return;
    }
    _stories = mine;
    _currentIndex = 0;
    showCurrent();
    try {
        co_await _updateLikedState();
        if (!self)
            co_return;
        co_await _refreshStats();
        if (!self)
            co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // A failed request costs only the liked state or the numbers; the story still gets its
        // timer below.
        qCDebug(lcStories) << "story viewer start:" << e.what();
    }
    _startStoryTimer();
}

// Without a signed-in user nothing is asked and the heart stays as it is. Errors are not caught
// here: load catches them for the first story, and spawn receives them for the later ones.
QCoro::Task<> StoryViewerPage::_updateLikedState() {
    QPointer self{this};
    const Story* s = current();
    if (!s || !m_context.api->currentUserId())
        co_return;
    const QString id = s->id;
    const bool liked = co_await m_context.api->isStoryLiked(id);
    if (!self)
        co_return;
    _isLiked = liked;
    refreshCounters();
}

QCoro::Task<> StoryViewerPage::_refreshStats() {
    QPointer self{this};
    const Story* s = current();
    if (!s)
        co_return;
    const QString id = s->id;
    try {
        // The view is reported before the numbers are read, so that the count can already include
        // it.
        co_await m_context.api->incrementStoryView(id);
        if (!self)
            co_return;
        const StoriesApi::Stats stats = co_await m_context.api->getStoryStats(id);
        if (!self)
            co_return;
        _viewsCount = stats.views;
        _likesCount = stats.likes;
        refreshCounters();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The error ends here, which lets load go on to start the timer, and the numbers shown
        // before stay in place.
        qCDebug(lcStories) << "story numbers not refreshed:" << e.what();
    }
}

void StoryViewerPage::showCurrent() {
    const Story* s = current();
    m_loading->setVisible(!s);
    if (m_video) {
        // Deletion is put off in case one of the player's own handlers is still running, while the
        // pointer is cleared at once so that nothing else uses it.
        m_video->deleteLater();
        m_video = nullptr;
    }
    m_picture = {};
    // Clearing the id makes a picture still on its way for the previous story count as outdated.
    m_pictureFor.clear();
    if (!s) {
        update();
        return;
    }
    qCDebug(lcStories) << "story" << s->id << "starts," << kStoryDuration << "s";
    m_avatar->setValues(s->avatarUrl, StoryStyle::initial(s->name), true, {});
    const QList<QColor> ring = StoryStyle::gradient(s->gradientColors);
    m_avatar->setRingColours(ring);
    m_avatar->setValues(s->avatarUrl, StoryStyle::initial(s->name), !ring.isEmpty(), {});
    m_delete->setVisible(isOwner());
    for (QWidget* w : {static_cast<QWidget*>(m_views), static_cast<QWidget*>(m_likes),
                       static_cast<QWidget*>(m_like), static_cast<QWidget*>(m_reply)})
        w->show();
    // A link of nothing but spaces counts as none, and the chip is offered only on image stories.
    const QString link = s->overlayLink.value_or(QString()).trimmed();
    m_link->setVisible(s->type == StoryType::image && !link.isEmpty());
    m_link->setText(link);
    if (s->type == StoryType::image && s->mediaUrl && !s->mediaUrl->isEmpty()) {
        const QString address = *s->mediaUrl;
        m_pictureFor = s->id;
        // The callback gets copies of the id and the effect, because it may run after the page has
        // moved on to another story.
        const QString id = s->id;
        const std::optional<QString> effect = s->effect;
        ImageLoader::instance().load(QUrl(address), this,
                                     [this, id, effect](const QImage& image, const QString&) {
                                         // If loading began for story "a" and the page now shows
                                         // "b", m_pictureFor no longer matches and the late
                                         // picture is dropped.
                                         if (m_pictureFor != id)
                                             return;
                                         m_picture = StoryStyle::filtered(image, effect);
                                         update();
                                     });
    } else if (s->type == StoryType::video) {
        QPointer self{this};
        // The length callback can run inside this constructor call, before m_video is assigned, so
        // it reaches the page through self and does not touch m_video.
        m_video = new StoryVideoPlayer(
            s->mediaUrl.value_or(QString()), kStoryDuration,
            [self](int seconds) {
                if (!self)
                    return;
                // The start delay is cancelled first, or it would fire later on a bar already
                // running. The bar then restarts from zero with the video's length: 12 seconds
                // give 12000 ms.
                self->m_startDelay.stop();
                self->m_durationSeconds = seconds;
                self->_progressController->stop();
                self->_progressController->setDuration(seconds * 1000);
                self->_progressController->start();
            },
            this);
        // A child added to a page that is already visible is not shown by itself. Lowering it
        // afterwards keeps the buttons and chips above the video.
        m_video->show();
        m_video->lower();
    }
    refreshCounters();
    // Besides the chips, this gives a newly made video widget its geometry, which no resize event
    // would do now.
    place();
    update();
    Q_EMIT storyShown(_currentIndex);
}

void StoryViewerPage::_startStoryTimer() {
    _progressController->stop();
    m_durationSeconds = _getStoryDuration();
    _progressController->setDuration(m_durationSeconds * 1000);
    // stop() leaves the last value standing, so the bar is rewound by hand and appears empty
    // during the start delay.
    _progressController->setCurrentTime(0);
    m_startDelay.start();
}

void StoryViewerPage::_pauseStoryTimer() {
    // A pause during the start delay has to cancel it, or the bar would begin to move in spite of
    // the pause.
    m_startDelay.stop();
    if (_progressController->state() == QAbstractAnimation::Running) {
        _progressController->pause();
        qCDebug(lcStories) << "story paused";
    }
}

// A paused bar goes on from where it stood, for example from 0.4, and a stopped one starts from
// zero if there are stories. A running bar is left alone.
void StoryViewerPage::_resumeStoryTimer() {
    m_startDelay.stop();
    if (_progressController->state() == QAbstractAnimation::Paused)
        _progressController->resume();
    else if (_progressController->state() == QAbstractAnimation::Stopped && !_stories.isEmpty())
        _progressController->start();
    qCDebug(lcStories) << "story resumed";
}

// Reached from the end of the bar, a double click and the keys. With three stories the index goes
// 0, 1, 2, and the next call closes the viewer.
void StoryViewerPage::_next() {
    if (m_closing)
        return;
    if (_currentIndex < _stories.size() - 1) {
        // The index moves first because showCurrent and both coroutines read current(). Unlike in
        // load, the timer does not wait for their answers.
        ++_currentIndex;
        showCurrent();
        spawn(_updateLikedState(), u"story liked state"_s);
        spawn(_refreshStats(), u"story numbers"_s);
        _startStoryTimer();
        return;
    }
    closeViewer();
}

void StoryViewerPage::closeViewer() {
    if (m_closing)
        return;
    // Set before anything else, so that a handler of closed() or a late animation signal that
    // leads back here or to _next does nothing.
    m_closing = true;
    _progressController->stop();
    m_startDelay.stop();
    if (m_video)
        m_video->pause();
    // Listeners are told while the page still exists; after that it is popped or, where no
    // navigator holds it, deletes itself.
    Q_EMIT closed();
    Navigator* nav = Navigator::maybeOf(this);
    if (nav && nav->currentPage() == this)
        nav->pop();
    else if (nav)
        nav->popUntil([this](QWidget* page) { return page != this; });
    else
        deleteLater();
}

void StoryViewerPage::refreshCounters() {
    m_views->setText(u"👁 "_s + QString::number(_viewsCount));
    m_likes->setText(u"♥ "_s + QString::number(_likesCount));
    m_like->setIcon(Icons::icon(_isLiked ? u"favorite"_s : u"favorite_border"_s,
                                _isLiked ? QColor(0xF44336) : QColor(Qt::white), 26));
    // The chips are resized to their new text before place runs, because the likes chip stands to
    // the right of the views chip: going from 9 to 10 views pushes it along.
    m_views->adjustSize();
    m_likes->adjustSize();
    place();
}

// There is no layout, so each position is worked out by hand, and the order matters because later
// widgets use earlier ones. In a page 400 wide with an avatar of 40 and a close button of 42, the
// avatar stands at 348 and the close button at 298.
void StoryViewerPage::place() {
    const int w = width();
    const int h = height();
    const int top = kBarsTop + 12;
    // Reading order from the right in the right-to-left layout: avatar, close, delete.
    m_avatar->move(w - 12 - m_avatar->width(), top);
    m_close->adjustSize();
    m_close->move(m_avatar->x() - 8 - m_close->width(), top);
    m_delete->adjustSize();
    m_delete->move(m_close->x() - 8 - m_delete->width(), top);
    m_views->move(12, top + 4);
    m_likes->move(m_views->x() + m_views->width() + 8, top + 4);
    m_like->adjustSize();
    m_reply->adjustSize();
    // The reply button is placed first because the like button is stacked 12 pixels above it.
    m_reply->move(w - 16 - m_reply->width(), h - 120);
    m_like->move(w - 16 - m_like->width(), m_reply->y() - 12 - m_like->height());
    m_link->adjustSize();
    // The limit shrinks a chip that came out wider from adjustSize, so the centring below uses the
    // final width: a page 400 wide allows 280, one 150 wide still allows 80.
    m_link->setMaximumWidth(std::max(80, w - 120));
    m_link->move((w - m_link->width()) / 2, h - 60);
    m_loading->setGeometry(rect());
    if (m_video) {
        // Between the counters and the like and reply buttons, clear of both.
        const int videoWidth = std::max(0, w - 2 * (16 + m_like->width() + 8));
        // With a page of 400x800 and a like button 42 wide, the video gets 400 - 2 * 66 = 268 by
        // 670 pixels, starting at x = 66. The lower limit of 0 keeps a very small window from
        // giving a negative size.
        m_video->setGeometry((w - videoWidth) / 2, 70, videoWidth, std::max(0, h - 70 - 60));
    }
}

void StoryViewerPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void StoryViewerPage::paintText(QPainter& p, const Story& s) {
    const QRectF area(rect());
    const QColor bg = StoryStyle::background(s);
    const QList<QColor> gradient = StoryStyle::gradient(s.gradientColors);
    if (!gradient.isEmpty()) {
        // The gradient runs straight down, so only the vertical coordinates differ.
        QLinearGradient g(area.center().x(), area.top(), area.center().x(), area.bottom());
        // The colours are spread evenly: three of them sit at 0, 0.5 and 1. A single colour is put
        // at 0, which avoids dividing by zero.
        for (qsizetype i = 0; i < gradient.size(); ++i)
            g.setColorAt(gradient.size() == 1 ? 0.0 : qreal(i) / qreal(gradient.size() - 1),
                         gradient.at(i));
        p.fillRect(area, g);
    } else {
        p.fillRect(area, bg);
    }
    // The text colour is derived from the plain background, even where a gradient is painted,
    // unless the story brings a readable colour of its own.
    QColor colour = StoryStyle::autoTextColour(bg);
    if (const auto own = StoryStyle::hashColour(s.textColor))
        colour = *own;
    const bool black = colour == QColor(Qt::black);
    // The shadow is the opposite of the text: white behind black text, black behind any other
    // colour.
    QColor shadow = black ? QColor(255, 255, 255) : QColor(0, 0, 0);
    shadow.setAlphaF(black ? 0.35 : 0.3);
    QFont font = this->font();
    if (s.fontFamily && !s.fontFamily->isEmpty())
        font.setFamily(*s.fontFamily);
    // A missing size becomes 28, and the limits of 8 and 120 keep a stored value from giving an
    // unusable font.
    font.setPixelSize(int(std::clamp(s.fontSize.value_or(28.0), 8.0, 120.0)));
    font.setWeight(StoryStyle::qtWeight(StoryStyle::textWeight(s.fontWeight)));
    p.setFont(font);
    const QRectF box = area.adjusted(20, 60, -20, -60);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    const QString text = s.text.value_or(QString());
    // The shadow is drawn first, one pixel down and to the right, so that the text covers it.
    p.setPen(shadow);
    p.drawText(box.translated(1, 1), flags, text);
    p.setPen(colour);
    p.drawText(box, flags, text);
}

void StoryViewerPage::paintImage(QPainter& p, const Story& s) {
    const QRectF area(rect());
    if (!m_picture.isNull()) {
        // The picture is fitted whole, without cropping: 1000x500 on a page of 400x800 becomes
        // 400x200 and starts at y = 300. While it is still loading, only the caption stands on the
        // black ground.
        const QSizeF fitted = QSizeF(m_picture.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2),
                            fitted);
        p.drawImage(target, m_picture);
    }
    const QString caption = s.overlayText.value_or(QString());
    if (caption.isEmpty())
        return;
    QColor colour(Qt::white);
    if (s.textColor) {
        // A leading # is turned into an opaque hex value, so "#336699" is read as 0xFF336699. Text
        // without # is left as it is and is read as hex after 0x, otherwise as a decimal number.
        QString t = *s.textColor;
        t.replace(t.indexOf(u'#'), t.contains(u'#') ? 1 : 0, u"0xFF"_s);
        bool ok = false;
        const quint64 v =
            t.startsWith(u"0x"_s) ? t.mid(2).toULongLong(&ok, 16) : t.toULongLong(&ok, 10);
        // Only the low 32 bits count, as alpha, red, green and blue; from "#80336699" the added FF
        // falls away and 80 is left as the alpha. Unreadable text leaves the caption white.
        if (ok)
            colour = QColor::fromRgba(QRgb(v & 0xFFFFFFFFu));
    }
    QFont font = this->font();
    font.setPixelSize(int(std::clamp(s.fontSize.value_or(20.0), 8.0, 120.0)));
    font.setWeight(StoryStyle::qtWeight(StoryStyle::captionWeight(s.fontWeight)));
    p.setFont(font);
    // The stored position is a share of the page and marks the centre of the caption: 0.25 and 0.9
    // on 400x800 give the point (100, 720). A missing value means the middle.
    const QPointF anchor(area.width() * std::clamp(s.overlayX.value_or(0.5), 0.0, 1.0),
                         area.height() * std::clamp(s.overlayY.value_or(0.5), 0.0, 1.0));
    const qreal boxWidth = area.width() - 24;
    QRectF box(0, 0, boxWidth, area.height());
    // The text is measured with the same flags it is drawn with, so the box fits the wrapped
    // lines.
    box = p.boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, caption);
    box.moveCenter(anchor);
    // A box 200 wide centred on x = 100 would start at 0 and is moved to 12; on a page 400 wide it
    // can start at 188 at most. The inner max keeps the upper limit from falling below the lower
    // one, which std::clamp requires.
    box.moveLeft(std::clamp(box.left(), 12.0, std::max(12.0, area.width() - 12 - box.width())));
    box.moveTop(std::clamp(box.top(), 0.0, std::max(0.0, area.height() - box.height())));
    p.setPen(QColor(0, 0, 0, 138));
    p.drawText(box.translated(0, 1), Qt::AlignCenter | Qt::TextWordWrap, caption);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, caption);
}

void StoryViewerPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Black comes first and remains visible around a fitted image and behind a video, which is a
    // child widget and so has no branch below.
    p.fillRect(rect(), Qt::black);
    const Story* s = current();
    if (!s)
        return;
    if (s->type == StoryType::text)
        paintText(p, *s);
    else if (s->type == StoryType::image)
        paintImage(p, *s);
    // One bar per story across the top.
    const QColor accent = StoryStyle::accent(*s);
    const int n = int(_stories.size());
    const qreal gap = 4;
    // The gaps and a margin of 8 on either side are taken off first: three stories on a page 384
    // wide get bars of 120 each, starting at 8, 132 and 256.
    const qreal barWidth = (width() - 16 - gap * (n - 1)) / std::max(1, n);
    for (int i = 0; i < n; ++i) {
        const QRectF bar(8 + i * (barWidth + gap), kBarsTop, barWidth, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 77));
        p.drawRoundedRect(bar, 2, 2);
        qreal fill = 0;
        QColor c = accent;
        // Stories before the current one have full, slightly paler bars, the current one follows
        // the animation, and later ones keep only the faint ground.
        if (i < _currentIndex) {
            fill = 1;
            c.setAlphaF(0.85);
        } else if (i == _currentIndex) {
            fill = progress();
        }
        if (fill > 0) {
            p.setBrush(c);
            QRectF done = bar;
            done.setWidth(bar.width() * fill);
            // Bars fill from the right in the right-to-left layout.
            if (layoutDirection() == Qt::RightToLeft)
                done.moveRight(bar.right());
            p.drawRoundedRect(done, 2, 2);
        }
    }
}

void StoryViewerPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && current()) {
        // Cleared on every new press, so that an earlier long press does not swallow this click.
        m_longPressed = false;
        m_longPress.start();
    }
    QWidget::mousePressEvent(event);
}

void StoryViewerPage::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go before the half second is over means the press was not a long one.
    m_longPress.stop();
    if (event->button() == Qt::LeftButton && current() && !m_longPressed)
        m_tapDelay.start();
    m_longPressed = false;
    QWidget::mouseReleaseEvent(event);
}

void StoryViewerPage::mouseDoubleClickEvent(QMouseEvent* event) {
    m_tapDelay.stop();
    m_longPress.stop();
    if (event->button() == Qt::LeftButton && current())
        _next();
}

// Called by the timer without a mouse event, so the place is taken from the cursor. Over a visible
// video a tap shows or hides its controls; elsewhere it pauses or resumes the bar.
void StoryViewerPage::singleTap() {
    if (m_video && m_video->isVisible() &&
        m_video->geometry().contains(mapFromGlobal(QCursor::pos()))) {
        m_video->toggleControls();
        return;
    }
    if (isRunning())
        _pauseStoryTimer();
    else
        _resumeStoryTimer();
}

void StoryViewerPage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        if (isRunning())
            _pauseStoryTimer();
        else
            _resumeStoryTimer();
        return;
    // Left moves forward, in keeping with right-to-left reading. Keys not handled here go to the
    // base class.
    case Qt::Key_Left:
    case Qt::Key_PageDown:
        _next();
        return;
    case Qt::Key_Menu:
        spawn(_showStoryOptions(), u"story options"_s);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QCoro::Task<> StoryViewerPage::_toggleLike() {
    QPointer self{this};
    const Story* s = current();
    if (!s)
        co_return;
    // The id is taken before the first wait, so both requests concern the same story even if the
    // page moves on.
    const QString id = s->id;
    try {
        co_await m_context.api->toggleStoryReaction(id);
        if (!self)
            co_return;
        // The heart flips only after the server has accepted the change, and the count is then
        // read back instead of being reckoned here. If only that second request fails, the heart
        // stays flipped and the old count remains.
        _isLiked = !_isLiked;
        refreshCounters();
        const StoriesApi::Stats stats = co_await m_context.api->getStoryStats(id);
        if (!self)
            co_return;
        _likesCount = stats.likes;
        refreshCounters();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcStories) << "story like failed:" << e.what();
    }
}

QCoro::Task<> StoryViewerPage::_showStoryOptions() {
    QPointer self{this};
    const Story* s = current();
    if (!s)
        co_return;
    // The bar stands still while the sheet is open, so the story cannot run out behind it.
    _pauseStoryTimer();
    const bool owner = isOwner();
    const Story story = *s;
    auto* content = new QWidget;
    content->setObjectName(u"storyOptionsSheet"_s);
    auto* column = new QVBoxLayout(content);
    auto* head = new QHBoxLayout;
    auto* avatar =
        new GlowingAvatar(story.avatarUrl, StoryStyle::initial(story.name), 20, false, {}, content);
    auto* who = new QLabel(u"<b>%1</b><br><small>%2</small>"_s.arg(
                               story.name.toHtmlEscaped(), formatRelativeTime(story.createdAt)),
                           content);
    head->addWidget(avatar);
    head->addWidget(who, 1);
    column->addLayout(head);
    // The name serves both as the button's object name and as the result of the sheet, so the
    // comparisons further down must use the same words.
    auto add = [content, column](const QString& name, const QString& icon, const QString& text,
                                 const QColor& colour = {}) {
        auto* b = new QPushButton(Icons::icon(icon, colour, 22), text, content);
        b->setObjectName(name);
        b->setFlat(true);
        b->setStyleSheet(StoryLook::sheetEntry(colour));
        QObject::connect(b, &QPushButton::clicked, content,
                         [content, name] { closeSheet(content, name); });
        column->addWidget(b);
    };
    if (owner) {
        // The numbers are the ones last fetched; opening the sheet does not ask for them again.
        add(u"views"_s, u"visibility"_s, u"المشاهدات (%1)"_s.arg(_viewsCount));
        add(u"likes"_s, u"favorite"_s, u"الإعجابات (%1)"_s.arg(_likesCount));
        add(u"delete"_s, u"delete"_s, u"حذف القصة"_s, QColor(0xD32F2F));
    } else {
        add(u"like"_s, _isLiked ? u"favorite"_s : u"favorite_border"_s,
            _isLiked ? u"إلغاء الإعجاب"_s : u"إعجاب"_s);
        add(u"reply"_s, u"reply"_s, u"رد على القصة"_s);
        add(u"report"_s, u"report"_s, u"الإبلاغ عن القصة"_s);
    }
    add(u"share"_s, u"share"_s, u"مشاركة القصة"_s);
    const PageResult sheet = showBottomSheet(this, content);
    const QVariant chosen = co_await sheet;
    if (!self)
        co_return;
    // The bar goes on before the chosen action runs, so it also moves while a list, a question or
    // a reply opened from here is on screen.
    _resumeStoryTimer();
    // A result without text becomes an empty string and matches none of the branches.
    const QString action = chosen.toString();
    if (action == u"views"_s)
        co_await _showViewers(false);
    else if (action == u"likes"_s)
        co_await _showViewers(true);
    else if (action == u"delete"_s)
        co_await _deleteStory(false);
    else if (action == u"like"_s)
        co_await _toggleLike();
    else if (action == u"reply"_s)
        co_await _replyStory();
    else if (action == u"report"_s)
        showSnackBar(this, u"ميزة الإبلاغ قيد التطوير"_s);
    else if (action == u"share"_s)
        showSnackBar(this, u"ميزة المشاركة قيد التطوير"_s);
}

// fromHeader matters only after success: the message is shown for a deletion from the options
// sheet and left out for the header button.
QCoro::Task<> StoryViewerPage::_deleteStory(bool fromHeader) {
    QPointer self{this};
    const Story* s = current();
    if (!s)
        co_return;
    // Taken before the question is asked, because the bar may move on meanwhile; the story asked
    // about is the one deleted.
    const QString id = s->id;
    ConfirmOptions question;
    question.title = u"حذف القصة؟"_s;
    question.message = u"لن تتمكن من استعادتها بعد الحذف"_s;
    question.confirmText = u"حذف"_s;
    question.objectName = u"storyDeleteDialog"_s;
    question.confirmObjectName = u"storyDeleteConfirm"_s;
    const bool yes = co_await confirm(this, question);
    if (!self || !yes)
        co_return;
    try {
        co_await m_context.api->deleteStory(id);
        if (!self)
            co_return;
        // The parent is fetched before closing, since the message has to appear on a widget that
        // outlasts this page.
        QWidget* host = parentWidget();
        closeViewer();
        if (!fromHeader && host)
            showSnackBar(host, u"تم حذف القصة بنجاح"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcStories) << "story not deleted:" << e.what();
        // Both ways of deleting say so when it did not happen.
        showSnackBar(this, u"فشل في حذف القصة"_s);
    }
}

QCoro::Task<> StoryViewerPage::_replyStory() {
    QPointer self{this};
    const Story* s = current();
    if (!s)
        co_return;
    // The whole story is copied because the API call needs it after the dialog, when current() may
    // already be another one.
    const Story story = *s;
    auto* content = new QWidget;
    content->setObjectName(u"storyReplyDialog"_s);
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLabel(u"<b>رد على القصة</b>"_s, content));
    auto* field = new QPlainTextEdit(content);
    field->setObjectName(u"storyReplyField"_s);
    field->setPlaceholderText(u"اكتب ردك هنا"_s);
    field->setFixedHeight(100);
    column->addWidget(field);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    auto* send = new QPushButton(u"إرسال"_s, content);
    send->setObjectName(u"storyReplySend"_s);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content); });
    QObject::connect(send, &QPushButton::clicked, content,
                     [content, field] { closeDialog(content, field->toPlainText().trimmed()); });
    // Focus waits for the event loop, by which time the dialog has been put up. With the field as
    // context the call is dropped if the field is gone.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    const PageResult dialog = showDialog(this, content);
    const QVariant answer = co_await dialog;
    if (!self)
        co_return;
    const QString text = answer.toString().trimmed();
    // Cancelling and sending nothing but spaces both end here, and no request is made.
    if (text.isEmpty())
        co_return;
    try {
        co_await m_context.api->replyToStory(story, text);
        if (!self)
            co_return;
        showSnackBar(this, u"تم إرسال الرد"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        showSnackBar(this, u"تعذّر إرسال الرد: "_s + ErrorUtils::errorText(e));
    }
}

// The sheet opens at once with a loading text and is filled when the rows arrive. The same code
// serves both lists; likers picks the request, the texts and the second line of each row.
QCoro::Task<> StoryViewerPage::_showViewers(bool likers) {
    QPointer self{this};
    const Story* s = current();
    if (!s)
        co_return;
    const QString id = s->id;
    auto* content = new QWidget;
    content->setObjectName(likers ? u"storyLikersSheet"_s : u"storyViewersSheet"_s);
    auto* column = new QVBoxLayout(content);
    auto* status = new QLabel(u"جارٍ التحميل…"_s, content);
    status->setObjectName(u"storyListStatus"_s);
    status->setAlignment(Qt::AlignCenter);
    status->setMinimumHeight(200);
    column->addWidget(status);
    auto* list = new QListWidget(content);
    list->setObjectName(u"storyPeopleList"_s);
    list->setMinimumHeight(300);
    list->hide();
    column->addWidget(list);
    QObject::connect(list, &QListWidget::itemClicked, content, [content] { closeSheet(content); });
    BottomSheetOptions options;
    options.maxHeightFraction = 0.95;
    const PageResult sheet = showBottomSheet(this, content, options);
    // The sheet may be closed while the rows are on their way, and its label and list go with it.
    // That is why its content is watched here as well as the page.
    QPointer<QWidget> alive(content);
    auto read = likers ? m_context.api->getStoryReactions(id) : m_context.api->getStoryViewers(id);
    const QList<QJsonObject> rows = co_await std::move(read);
    if (!alive)
        co_return;
    if (rows.isEmpty()) {
        status->setText(likers ? u"لا توجد تفاعلات بعد"_s : u"لا توجد مشاهدات بعد"_s);
        co_return;
    }
    status->hide();
    list->show();
    for (const QJsonObject& r : rows) {
        QString subtitle;
        if (likers) {
            subtitle = r.value(u"type"_s).toString();
        } else {
            // A missing or unreadable time leaves the second line empty instead of showing a wrong
            // one.
            const QDateTime at =
                QDateTime::fromString(r.value(u"viewed_at"_s).toString(), Qt::ISODateWithMs);
            subtitle = at.isValid() ? formatRelativeTime(at) : QString();
        }
        // Passing the list as parent also adds the item to it. The name and the subtitle share one
        // text, split by a line break.
        auto* item = new QListWidgetItem(Icons::icon(u"person"_s, {}, 28),
                                         r.value(u"name"_s).toString() + u"\n"_s + subtitle, list);
        item->setData(Qt::UserRole, r.value(u"id"_s).toString());
    }
    Q_UNUSED(sheet);
}

QCoro::Task<> StoryViewerPage::_openLink() {
    QPointer self{this};
    const Story* s = current();
    if (!s || !s->overlayLink)
        co_return;
    const QString link = s->overlayLink->trimmed();
    // The click is reported before the address is checked and the question answered, and opening
    // does not wait for the report.
    spawn(m_context.api->trackLinkClick(link), u"story link click"_s);
    const QUrl url = SafeLink::resolve(link);
    // Only web addresses leave the program, and only after the reader agreed to the host.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
        showSnackBar(this, u"لا يمكن فتح هذا الرابط"_s);
        co_return;
    }
    ConfirmOptions question;
    question.title = u"فتح الرابط؟"_s;
    question.message = u"سيُفتح الموقع %1 في المتصفح."_s.arg(SafeLink::hostText(url));
    question.confirmText = u"فتح"_s;
    question.objectName = u"storyLinkDialog"_s;
    question.confirmObjectName = u"storyLinkOpen"_s;
    const bool yes = co_await confirm(this, question);
    if (!self || !yes)
        co_return;
    // An opener set in the context takes the place of the system's own. If opening fails, only the
    // host is logged, not the full address.
    const bool opened = m_context.openUrl ? m_context.openUrl(url) : SafeLink::openWithSystem(url);
    if (!opened)
        qCDebug(lcStories) << "Failed to open story link:" << url.host();
}

} // namespace halvio
