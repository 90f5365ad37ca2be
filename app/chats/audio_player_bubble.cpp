/*
 * Shows one voice message and drives its player. Button presses and player signals change
 * m_playing, m_position and m_duration, and redraw() derives the icon, the bar and the time from
 * them. Once keepWith() has been called, a started player can outlive its bubble: the destructor
 * parks it with the keeper, or a newer bubble of the same key takes it straight from the older
 * one. Either way the state travels in a Parked value from handOver() to adopt().
 */
#include "app/chats/audio_player_bubble.h"

#include "app/chats/audio_playback_keeper.h"
#include "app/chats/message_bubble_rules.h"
#include "app/core/app_theme.h"
#include "platform/media/audio_player.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
const QColor kAccent(0x44, 0x8A, 0xFF);
}

AudioPlayerBubble::AudioPlayerBubble(const QUrl& url, bool isMe, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_isMe(isMe) {
    setObjectName(u"audioPlayerBubble"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setMaximumWidth(280);
    setMinimumWidth(200);
    setStyleSheet(u"#audioPlayerBubble { background: %1; border-radius: 18px; }"_s.arg(
        isMe ? AppTheme::css(kAccent) : AppTheme::css(QColor(0xE0E0E0))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    m_button = new QToolButton(this);
    m_button->setObjectName(u"audioToggle"_s);
    m_button->setFixedSize(36, 36);
    m_button->setStyleSheet(
        u"QToolButton { background: %1; border-radius: 18px; border: none; }"_s.arg(
            isMe ? AppTheme::css(QColor(Qt::white)) : AppTheme::css(kAccent)));
    connect(m_button, &QToolButton::clicked, this, &AudioPlayerBubble::_toggle);
    row->addWidget(m_button);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(u"audioProgress"_s);
    // The range matches the thousandths that barValue() returns.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(3);
    m_bar->setStyleSheet(
        u"QProgressBar { background: %1; border: none; border-radius: 1px; }"
        "QProgressBar::chunk { background: %2; border-radius: 1px; }"_s.arg(
            isMe ? AppTheme::css(QColor(255, 255, 255, 77)) : AppTheme::css(QColor(0x9E9E9E)),
            isMe ? AppTheme::css(QColor(Qt::white)) : AppTheme::css(kAccent)));
    column->addWidget(m_bar);
    auto* under = new QHBoxLayout;
    m_mic = new QLabel(this);
    m_mic->setPixmap(
        Icons::pixmap(u"mic"_s, isMe ? QColor(255, 255, 255, 204) : QColor(Qt::gray), 14));
    m_time = new QLabel(this);
    m_time->setObjectName(u"audioTime"_s);
    QFont f = m_time->font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    m_time->setFont(f);
    m_time->setStyleSheet(u"color: %1; background: transparent;"_s.arg(
        isMe ? AppTheme::css(QColor(255, 255, 255, 230)) : AppTheme::css(QColor(Qt::gray))));
    under->addWidget(m_mic);
    under->addStretch(1);
    under->addWidget(m_time);
    column->addLayout(under);
    m_error = new QLabel(this);
    m_error->setObjectName(u"audioError"_s);
    m_error->setWordWrap(true);
    QFont small = m_error->font();
    small.setPixelSize(11);
    m_error->setFont(small);
    m_error->setStyleSheet(u"color: %1; background: transparent;"_s.arg(
        isMe ? AppTheme::css(QColor(Qt::white)) : AppTheme::css(QColor(0xB71C1C))));
    m_error->hide();
    column->addWidget(m_error);
    row->addLayout(column, 1);

    // The player comes with the first start: a list builds many bubbles that never play.
    redraw();
}

AudioPlayerBubble::~AudioPlayerBubble() {
    // When a newer bubble has registered for the key, showing() returns that one. It took the
    // player over in keepWith(), so nothing is left to do here.
    if (!m_keeper || m_key.isEmpty() || m_keeper->showing(m_key) != this)
        return;
    m_keeper->stopShowing(m_key, this);
    // A note started here goes on without the bubble; one never started ends with it.
    if (std::optional<AudioPlaybackKeeper::Parked> parked = handOver())
        m_keeper->park(m_key, *parked);
}

std::optional<AudioPlaybackKeeper::Parked> AudioPlayerBubble::handOver() {
    // A player paused at position 0 counts as not started. It stays a child of this bubble and is
    // deleted with it.
    if (!m_player || (!m_playing && m_position == 0))
        return std::nullopt;
    // From here on the player's reports must not change this bubble, which may live on beside the
    // new one.
    disconnect(m_player, nullptr, this, nullptr);
    AudioPlaybackKeeper::Parked parked;
    parked.player = m_player;
    parked.playing = m_playing;
    parked.position = m_position;
    parked.duration = m_duration;
    // Without this the bubble's destruction would delete the player as its child. It has no parent
    // until park() or follow() gives it one, so the result must not be dropped.
    m_player->setParent(nullptr);
    m_player = nullptr;
    m_playing = false;
    // Blocks _toggle(), which would otherwise create a second player for the same note.
    m_handedOver = true;
    return parked;
}

void AudioPlayerBubble::follow(media::AudioPlayer* player) {
    m_player = player;
    m_player->setParent(this);
    connect(m_player, &media::MediaPlayback::durationChanged, this, [this](qint64 ms) {
        m_duration = ms;
        redraw();
    });
    connect(m_player, &media::MediaPlayback::positionChanged, this, [this](qint64 ms) {
        m_position = ms;
        redraw();
    });
    connect(m_player, &media::MediaPlayback::finished, this, [this] {
        m_playing = false;
        // The end counts as the full length, so the bar stands at 1000 even if the last position
        // report came earlier.
        m_position = m_duration;
        redraw();
    });
    connect(m_player, &media::MediaPlayback::errorOccurred, this, &AudioPlayerBubble::onError);
}

void AudioPlayerBubble::keepWith(AudioPlaybackKeeper* keeper, const QString& key) {
    m_keeper = keeper;
    m_key = key;
    // Without a keeper or a key the bubble stands alone, and the destructor returns early as well.
    if (!keeper || key.isEmpty())
        return;
    std::optional<AudioPlaybackKeeper::Parked> parked = keeper->take(key);
    // With nothing parked, the older bubble may still exist and hold the player, as when a list
    // builds the new row before it removes the old one.
    if (!parked)
        if (auto* other = qobject_cast<AudioPlayerBubble*>(keeper->showing(key));
            other && other != this)
            parked = other->handOver();
    // This has to follow the showing() call above, which would otherwise return this bubble. It
    // also makes the older bubble's destructor leave the key alone.
    keeper->setShowing(key, this);
    if (parked)
        adopt(*parked);
}

void AudioPlayerBubble::adopt(const AudioPlaybackKeeper::Parked& parked) {
    // A player this bubble already had goes first, so that two never play the same note.
    delete m_player;
    follow(parked.player);
    m_playing = parked.playing;
    m_position = parked.position;
    m_duration = parked.duration;
    redraw();
}

void AudioPlayerBubble::setUrl(const QUrl& url) {
    // A player that is running keeps its source; _toggle() hands over the new address at the next
    // start.
    m_url = url;
    redraw();
}

QString AudioPlayerBubble::_fmt(qint64 ms) {
    return MessageBubbleRules::formatDuration(ms / 1000);
}

QString AudioPlayerBubble::timeText() const {
    return _fmt(m_duration >= 1 ? m_duration : m_position);
}

int AudioPlayerBubble::barValue() const {
    if (m_duration < 1)
        return 0;
    // Multiplying before dividing keeps the fraction in whole numbers: 15000 of 60000 ms gives
    // 250, where dividing first would give 0. The bounds catch a position reported beyond the
    // length.
    return int(qBound(qint64(0), m_position * 1000 / m_duration, qint64(1000)));
}

void AudioPlayerBubble::_toggle() {
    // A bubble whose note went to a newer one of the same message is on its way out.
    if (m_handedOver)
        return;
    if (m_playing) {
        // m_playing becomes true only when a player exists, so no null check is needed here.
        m_player->pause();
        m_playing = false;
    } else {
        if (!m_url.isValid() || m_url.isEmpty())
            return;
        m_error->hide();
        if (!m_player)
            follow(new media::AudioPlayer(this));
        // Handed the address anew at every start: a renewed signed address takes over.
        m_player->setSource(m_url);
        m_player->play();
        // Set at once, without waiting for a signal from the player; onError() takes it back if
        // the start fails.
        m_playing = true;
    }
    redraw();
}

void AudioPlayerBubble::onError(const QString& message) {
    // Audio that does not decode: the button goes back to play and says so.
    m_playing = false;
    m_error->setText(message.isEmpty() ? u"تعذّر تشغيل المقطع الصوتي"_s : message);
    // The message stays until the next start hides it.
    m_error->show();
    redraw();
}

void AudioPlayerBubble::redraw() {
    // The icon takes the opposite of the button's own colour: accent on the white button, white on
    // the accent one.
    const QColor ink = m_isMe ? kAccent : QColor(Qt::white);
    m_button->setIcon(Icons::icon(m_playing ? u"pause"_s : u"play_arrow"_s, ink, 18));
    m_button->setIconSize(QSize(18, 18));
    // A note taken back plays on before its row has the address again: it can still be paused.
    m_button->setEnabled((m_url.isValid() && !m_url.isEmpty()) || m_playing);
    m_bar->setValue(barValue());
    m_time->setText(timeText());
}

} // namespace halvio
