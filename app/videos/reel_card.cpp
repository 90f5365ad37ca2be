/*
 * Builds a video tile whose picture, buttons, author row and caption are placed by hand on one
 * frame. A playable address gets a player; once it has loaded, the view appears, the auto-play
 * preference is read, and the reel either claims the coordinator's slot and plays or stays paused.
 * A card without a playable address still works with its grey face, so the handlers check the
 * player before using it. The card's unique key ties its claim to the release in the destructor.
 */
#include "app/videos/reel_card.h"

#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/media/cached_image.h"
#include "app/media/video_play_coordinator.h"
#include "app/videos/videos_service.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/store/preference_store.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A 30 px button with a 15 px radius, which makes its dark patch a circle.
QToolButton* patchButton(QWidget* parent, const QString& icon, const QString& name,
                         const QString& label) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAccessibleName(label);
    b->setToolTip(label);
    b->setAutoRaise(true);
    b->setIcon(Icons::icon(icon, Qt::white, 16));
    b->setIconSize({16, 16});
    b->setFixedSize(30, 30);
    b->setStyleSheet(u"QToolButton { background: %1; border: none; border-radius: 15px; }"_s.arg(
        AppTheme::css(QColor(0, 0, 0, 120))));
    return b;
}

} // namespace

// The three services are held as references chosen from the options or the shared instances, so
// whatever is passed in must outlive the card.
ReelCard::ReelCard(Post post, int width, int height, std::function<void()> onRemove,
                   Options options, QWidget* parent)
    : QFrame(parent)
    , m_post(std::move(post))
    , m_onRemove(std::move(onRemove))
    , m_options(std::move(options))
    , m_preferences(m_options.preferences ? *m_options.preferences : PreferenceStore::instance())
    , m_coordinator(m_options.coordinator ? *m_options.coordinator
                                          : VideoPlayCoordinator::instance())
    , m_autoPlaySwitch(m_options.autoPlay ? *m_options.autoPlay : autoPlayVideosNotifier())
    , m_view(new media::VideoView(this)) {
    setObjectName(u"reel_card_"_s + m_post.id);
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    // A namespaced class is named with "--" in a style sheet: "ReelCard" matched nothing and
    // the card showed the window's colour under its white texts.
    setStyleSheet(
        u"halvio--ReelCard { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            AppTheme::css(QColor(0xE0, 0xE0, 0xE0)), AppTheme::css(QColor(0xBD, 0xBD, 0xBD))));
    // The picture keeps its usual left-to-right placement of the buttons.
    setLayoutDirection(Qt::LeftToRight);
    m_view->setObjectName(u"reel_card_view"_s);
    m_view->setCover(true);
    // The view, the author row and the caption let the mouse through, so a tap on them reaches the
    // card's own release handler.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The grey face shows until the video can play.
    m_view->hide();
    m_close = patchButton(this, u"close"_s, u"reel_card_close"_s, u"إزالة"_s);
    m_sound = patchButton(this, u"volume_up"_s, u"reel_card_sound"_s, u"الصوت"_s);
    connect(m_close, &QToolButton::clicked, this, &ReelCard::close);
    connect(m_sound, &QToolButton::clicked, this, &ReelCard::toggleSound);

    m_author = new QWidget(this);
    m_author->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(m_author);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // With this direction the first item added, the avatar, stands at the right and the name to
    // its left.
    row->setDirection(QBoxLayout::RightToLeft);
    auto* avatar =
        new CachedImage(QUrl(m_post.userAvatar), NetworkImage::Fit::Cover, 32, 32, m_author);
    avatar->setObjectName(u"reel_card_avatar"_s);
    avatar->setFixedSize(32, 32);
    row->addWidget(avatar);
    auto* name = new QLabel(m_author);
    name->setObjectName(u"reel_card_author"_s);
    QFont bold = name->font();
    bold.setPixelSize(13);
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    name->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(QColor(Qt::white))));
    auto* nameShadow = new QGraphicsDropShadowEffect(name);
    nameShadow->setBlurRadius(6);
    nameShadow->setOffset(0, 1);
    nameShadow->setColor(QColor(0, 0, 0, 160));
    name->setGraphicsEffect(nameShadow);
    name->setMaximumWidth(110);
    const QString shown = m_post.userName.isEmpty() ? u"مستخدم"_s : m_post.userName;
    // Measured with the label's own 13 px font, so a long name ends in an ellipsis within its 110
    // px limit.
    name->setText(QFontMetrics(bold).elidedText(shown, Qt::ElideRight, 110));
    row->addWidget(name);

    m_text = new QLabel(this);
    m_text->setObjectName(u"reel_card_text"_s);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = m_text->font();
    f.setWeight(QFont::DemiBold);
    m_text->setFont(f);
    m_text->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(QColor(Qt::white))));
    auto* shadow = new QGraphicsDropShadowEffect(m_text);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 160));
    m_text->setGraphicsEffect(shadow);
    // Only the first line of the post is shown, which keeps the caption one line high.
    m_text->setText(m_post.content.section(u'\n', 0, 0));

    // One key per card: two cards of one post never free each other's slot.
    static qint64 lastStamp = 0;
    // Two cards made in the same millisecond still differ: with a last stamp of 1000 and a clock
    // at 1000, the next is 1001. A clock set back cannot repeat a stamp either.
    lastStamp = qMax(lastStamp + 1, QDateTime::currentMSecsSinceEpoch());
    m_key = u"reel_"_s + m_post.id + u'_' + QString::number(lastStamp);
    const QString url = m_post.mediaUrl.value_or(QString());
    if (VideosService::isPlayableVideoAddress(url)) {
        // The card is the player's parent, so the player is freed with it.
        m_controller = new media::VideoPlayer(this);
        m_controller->setLooping(false);
        m_controller->setVolume(1.0f);
        m_view->setPlayer(m_controller);
        connect(m_controller, &media::VideoPlayer::loaded, this, [this] {
            m_ready = true;
            m_view->show();
            QPointer self{this};
            // The card goes in as a parameter, not a capture: parameters are kept in the
            // coroutine's frame, while captures die with the temporary lambda.
            spawn(
                [](QPointer<ReelCard> card) -> QCoro::Task<> {
                    if (!card)
                        co_return;
                    QCoro::Task<> reading = card->_loadAutoPlaySetting();
                    co_await std::move(reading);
                    // The card may have gone during the wait, so it is checked again before any
                    // member is touched.
                    if (!card || !card->m_controller)
                        co_return;
                    if (card->m_autoPlay) {
                        // The slot is claimed before playback starts, under the key the destructor
                        // will release.
                        card->m_coordinator.claim(card->m_key, card->m_controller);
                        card->m_controller->play();
                    } else {
                        card->m_controller->pause();
                    }
                }(self),
                u"reel autoplay"_s);
        });
        connect(m_controller, &media::VideoPlayer::errorOccurred, this, [this](const QString&) {
            // A reel that cannot play keeps its grey face and frees its decoder.
            QPointer<media::VideoPlayer> player = m_controller;
            // Releasing waits for the next turn of the event loop, so the player is not torn down
            // inside its own error signal.
            QTimer::singleShot(0, this, [player] {
                if (player)
                    player->release();
            });
        });
        // The source is set after both connections, so a load or an error that comes at once is
        // not missed.
        m_controller->setSource(QUrl(url.trimmed()));
    }
    m_autoPlaySwitch.listen(this, [this] { _onGlobalAutoPlayChanged(); });
    // Needed although resizeEvent does the same: Qt holds back the resize event of a hidden widget
    // until it is shown.
    placeChildren();
}

// Runs while the player still exists, since child objects are deleted after this body. The slot is
// given back first, then the decoder.
ReelCard::~ReelCard() {
    m_coordinator.release(m_key);
    if (m_controller)
        m_controller->release();
}

media::VideoPlayer* ReelCard::controller() const {
    return m_controller;
}

QCoro::Task<> ReelCard::_loadAutoPlaySetting() {
    // A preference that was never stored counts as on. The read finishes without suspending.
    m_autoPlay = m_preferences.getBool(u"auto_play_videos"_s).value_or(true);
    co_return;
}

void ReelCard::_onGlobalAutoPlayChanged() {
    // The new value is only recorded: a reel that is playing goes on, and a paused one stays
    // paused. The next loaded signal reads the preference again and replaces it.
    m_autoPlay = m_autoPlaySwitch.value();
}

void ReelCard::toggleSound() {
    // The choice is kept and the icon changes even without a player; new players start at full
    // volume, which matches the unmuted start.
    m_muted = !m_muted;
    m_sound->setIcon(Icons::icon(m_muted ? u"volume_off"_s : u"volume_up"_s, Qt::white, 16));
    if (m_controller)
        m_controller->setVolume(m_muted ? 0.0f : 1.0f);
}

void ReelCard::close() {
    if (m_controller)
        m_controller->pause();
    // Called last, because the owner may take this card away in response.
    if (m_onRemove)
        m_onRemove();
}

void ReelCard::_openVideos() {
    // Paused first so the reel does not play on behind the page that opens. The sound choice made
    // here travels along with the post's id.
    if (m_controller)
        m_controller->pause();
    if (m_options.open)
        m_options.open(this, m_post.id, !m_muted);
}

void ReelCard::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the card cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _openVideos();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void ReelCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeChildren();
}

void ReelCard::placeChildren() {
    // One pixel is left free on each side so the frame's border stays visible around the picture.
    m_view->setGeometry(rect().adjusted(1, 1, -1, -1));
    m_close->move(8, 8);
    m_sound->move(8 + 30 + 8, 8);
    const QSize author = m_author->sizeHint();
    // The author row is anchored to the right edge: in a 300 px card a row 150 wide starts at 142.
    // The caption is anchored to the bottom in the same way.
    m_author->setGeometry(width() - 8 - author.width(), 8, author.width(), author.height());
    const int textHeight = m_text->sizeHint().height();
    m_text->setGeometry(8, height() - 8 - textHeight, width() - 16, textHeight);
    // The buttons are raised above the picture and the texts so they stay clickable.
    m_close->raise();
    m_sound->raise();
}

} // namespace halvio
