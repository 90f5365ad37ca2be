/*
 * Shows a card that plays one audio address, with play, replay, seek and speed controls and a row
 * of bars. The player's signals write the duration and position, the click handlers write the
 * playing state and speed, and refresh() then redraws the controls from those fields. A looping
 * animation calls refresh() as well, to keep the bars moving. Separately, the audio is downloaded
 * once to compute real bar heights; until that succeeds, or if it fails, the bars follow a sine
 * wave and playback works regardless.
 */
#include "app/media/feed_audio_player.h"

#include "app/core/app_theme.h"
#include "platform/media/audio_player.h"
#include "platform/media/media_file_cache.h"
#include "platform/media/temp_files.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <exception>

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcFeedAudio, "halvio.media.audio")

const QColor kAudioIndigo{0x3F, 0x51, 0xB5};
const QColor kAudioBlueGrey{0x60, 0x7D, 0x8B};

// The row of bars; the player tells it the heights.
class AudioBarsRow : public QWidget {
public:
    AudioBarsRow(QColor accent, QWidget* parent)
        : QWidget(parent)
        , m_accent(accent) {
        // Must fit the tallest bar that barHeights() can return, 1.0 * 16 + 4 = 20 pixels.
        setFixedHeight(20);
        // Each bar has a slot of 6 pixels, the same step that paintEvent uses; a narrower row
        // would cut off the last bars.
        setMinimumWidth(FeedAudioPlayer::kBarCount * 6);
    }
    void setBars(const QList<double>& heights, int played) {
        m_heights = heights;
        m_played = played;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Bars run with time: from the left, whatever the reading direction.
        for (int i = 0; i < m_heights.size(); ++i) {
            QColor color = m_accent;
            // The bar at the played index is still drawn in full colour, so the first bar is lit
            // at position 0. At the end the index equals the bar count and none is dimmed.
            if (i > m_played)
                color.setAlphaF(0.4f);
            p.setBrush(color);
            const qreal h = m_heights.at(i);
            // Bars are 3 pixels wide with 1.5 free on each side and are centred vertically: bar 2
            // with height 12 starts at x = 13.5 and, in a row 20 high, at y = 4.
            p.drawRoundedRect(QRectF(1.5 + i * 6.0, (height() - h) / 2, 3, h), 1, 1);
        }
    }

private:
    QColor m_accent;
    QList<double> m_heights;
    int m_played = 0;
};

} // namespace

FeedAudioPlayer::FeedAudioPlayer(const QString& mediaUrl, bool isVoice, QWidget* parent)
    : QWidget(parent)
    , m_mediaUrl(mediaUrl)
    , m_isVoice(isVoice)
    , m_player(new media::AudioPlayer(this))
    , m_vizController(new QVariantAnimation(this))
    , m_play(new QToolButton(this))
    , m_replay(new QToolButton(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_bars(new AudioBarsRow(isVoice ? kAudioIndigo : kAudioBlueGrey, this))
    , m_time(new QLabel(this))
    , m_speed(new QToolButton(this)) {
    setObjectName(QStringLiteral("feed_audio_player"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QColor accent = isVoice ? kAudioIndigo : kAudioBlueGrey;
    // Playback controls keep their left-to-right order in an Arabic interface.
    setLayoutDirection(Qt::LeftToRight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(4);
    m_play->setObjectName(QStringLiteral("audio_play"));
    m_play->setAutoRaise(true);
    m_play->setIconSize({36, 36});
    // A click handler cannot await, so the task is handed to spawn() with a label; the other two
    // buttons do the same.
    connect(m_play, &QToolButton::clicked, this,
            [this] { spawn(_toggle(), QStringLiteral("audio toggle")); });
    m_replay->setObjectName(QStringLiteral("audio_replay"));
    m_replay->setAutoRaise(true);
    m_replay->setToolTip(QStringLiteral("إعادة التشغيل"));
    m_replay->setIcon(Icons::icon(QStringLiteral("replay"), accent, 28));
    m_replay->setIconSize({28, 28});
    connect(m_replay, &QToolButton::clicked, this,
            [this] { spawn(_replay(), QStringLiteral("audio replay")); });
    m_slider->setObjectName(QStringLiteral("audio_seek"));
    // A placeholder until the duration is known; refresh() then sets the maximum in milliseconds,
    // which is why slider values can be passed to seek() unchanged.
    m_slider->setRange(0, 1);
    QPalette sliderPalette = m_slider->palette();
    sliderPalette.setColor(QPalette::Highlight, accent);
    m_slider->setPalette(sliderPalette);
    // Every change seeks at once, not only at the end of a drag.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int ms) { m_player->seek(ms); });
    m_time->setObjectName(QStringLiteral("audio_time"));
    QFont small = m_time->font();
    small.setPixelSize(12);
    m_time->setFont(small);
    // Style sheets, not palettes: the theme's sheet outranks a palette. The card keeps its light
    // gradient in the dark theme too, so its texts stay dark.
    m_time->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(AppTheme::css(this, QStringLiteral("onAudioCard"))));
    m_speed->setObjectName(QStringLiteral("audio_speed"));
    m_speed->setAutoRaise(true);
    m_speed->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: transparent; border: none; }")
            .arg(accent.name()));
    connect(m_speed, &QToolButton::clicked, this,
            [this] { spawn(_changeSpeed(), QStringLiteral("audio speed")); });

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(m_slider);
    column->addWidget(m_bars);
    column->addWidget(m_time);
    row->addWidget(m_play);
    row->addWidget(m_replay);
    row->addLayout(column, 1);
    row->addWidget(m_speed);
    if (isVoice) {
        row->addSpacing(8);
        auto* mic = new QLabel(this);
        mic->setObjectName(QStringLiteral("audio_voice_mark"));
        mic->setPixmap(Icons::pixmap(QStringLiteral("mic"), QColor(0xF4, 0x43, 0x36), 20,
                                     devicePixelRatioF()));
        row->addWidget(mic);
    }

    connect(m_player, &media::AudioPlayer::durationChanged, this, [this](qint64 ms) {
        _duration = ms;
        refresh();
    });
    connect(m_player, &media::AudioPlayer::positionChanged, this, [this](qint64 ms) {
        _position = ms;
        refresh();
    });
    // Returns the card to its idle state at the start. The playing flag is kept by this widget, so
    // without clearing it here the next click on play would pause instead.
    connect(m_player, &media::AudioPlayer::finished, this, [this] {
        m_vizController->stop();
        m_isPlaying = false;
        _position = 0;
        refresh();
    });
    // One pass from 0 to 1 takes 800 ms and repeats until stopped. The value is the phase of the
    // sine wave in barHeights().
    m_vizController->setDuration(800);
    m_vizController->setStartValue(0.0);
    m_vizController->setEndValue(1.0);
    m_vizController->setLoopCount(-1);
    connect(m_vizController, &QVariantAnimation::valueChanged, this, [this] { refresh(); });

    m_player->setSource(QUrl(mediaUrl));
    refresh();
    // Not waited for: the controls are usable while the audio for the bars is still being
    // downloaded.
    spawn(_prepareWaveform(), QStringLiteral("audio waveform"));
}

FeedAudioPlayer::~FeedAudioPlayer() = default;

void FeedAudioPlayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The margins leave room for the shadow, which is the card moved down 2 pixels and grown by 1
    // on each side. In a widget of 300 by 100 the card spans y 2 to 94 and the shadow 3 to 97. The
    // shadow is drawn first so that the card covers all but its edge.
    const QRectF card = QRectF(rect()).adjusted(4, 2, -4, -6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 13));
    p.drawRoundedRect(card.translated(0, 2).adjusted(-1, -1, 1, 1), 17, 17);
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, m_isVoice ? QColor(0xE8, 0xEA, 0xF6) : QColor(0xEE, 0xEE, 0xEE));
    gradient.setColorAt(1, m_isVoice ? QColor(0xC5, 0xCA, 0xE9) : QColor(0xF5, 0xF5, 0xF5));
    p.setBrush(gradient);
    p.drawRoundedRect(card, 16, 16);
}

// Only the double speed drops its decimal: 1.0 gives "1.0x", 1.5 gives "1.5x" and 2.0 gives "2x".
QString FeedAudioPlayer::speedText(double speed) {
    if (qFuzzyCompare(speed, 2.0))
        return QStringLiteral("2x");
    return QString::number(speed, 'f', 1) + u'x';
}

QString FeedAudioPlayer::speedLabel() const {
    return speedText(_speed);
}

// Negative times count as zero and part seconds are dropped: 83900 ms is 83 seconds and reads
// "01:23".
QString FeedAudioPlayer::_format(qint64 ms) {
    const qint64 seconds = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2")
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString FeedAudioPlayer::timeText() const {
    return _format(_position) + QStringLiteral(" / ") + _format(_duration);
}

// Splits the duration into equal spans and takes the loudest point of each as a fraction of full
// scale. Zero bars give an empty list.
QList<double> FeedAudioPlayer::computeBarSamples(const media::Waveform& waveform, int bars) {
    QList<double> samples;
    const qint64 d = waveform.durationUs() / 1000;
    const double fullScale = waveform.flags != 0 ? 255.0 : 65535.0;
    for (int i = 0; i < bars; ++i) {
        // Rounding the start down and the end up leaves no gap between spans: 1000 ms in 3 bars
        // gives 0 to 334, 333 to 667 and 666 to 1000. The cast to double is needed, since i / bars
        // in integers would be 0 for every bar.
        const qint64 startMs = qint64(std::floor(double(i) / bars * d));
        const qint64 endMs = qint64(std::ceil(double(i + 1) / bars * d));
        const qint64 startPx = waveform.pixelAt(startMs * 1000);
        const qint64 endPx = waveform.pixelAt(endMs * 1000);
        int peak = 0;
        // The end pixel is included, so even a span that falls within one pixel reads a value.
        // Only the odd entries are used: pixel 3 reads index 7.
        for (qint64 px = startPx; px <= endPx; ++px)
            peak = qMax(peak, std::abs(waveform.at(2 * px + 1)));
        samples.append(peak / fullScale);
    }
    return samples;
}

// Chooses each bar's value from the computed samples or, while there are none, from the animation,
// and maps it to 4 pixels plus up to 16 more.
QList<double> FeedAudioPlayer::barHeights() const {
    QList<double> heights;
    const double v = m_vizController->currentValue().toDouble();
    for (int i = 0; i < kBarCount; ++i) {
        double value;
        if (!m_barSamples || i >= m_barSamples->size())
            value = m_isPlaying ? ((std::sin(2 * M_PI * v + i) + 1) / 2) * 0.8 + 0.2 : 0.2;
        else
            value = qMax(0.05, m_barSamples->at(i));
        heights.append(value * 16 + 4);
    }
    return heights;
}

// The one place where state reaches the controls, so code that changes a field must call it
// afterwards.
void FeedAudioPlayer::refresh() {
    const QColor accent = m_isVoice ? kAudioIndigo : kAudioBlueGrey;
    m_play->setIcon(Icons::icon(
        m_isPlaying ? QStringLiteral("pause_circle") : QStringLiteral("play_circle"), accent, 36));
    m_play->setAccessibleName(m_isPlaying ? QStringLiteral("إيقاف مؤقت") : QStringLiteral("تشغيل"));
    // At least 1, so the slider keeps a valid range while the duration is still 0.
    const int maximum = int(qMax<qint64>(1, _duration));
    m_slider->setMaximum(maximum);
    // While the user holds the handle, playback must not pull it away. Setting the value from here
    // does not emit sliderMoved, so ordinary progress never triggers a seek.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(qBound<qint64>(0, _position, _duration)));
    m_time->setText(timeText());
    m_speed->setText(speedLabel());
    const double progress = _duration > 0 ? double(_position) / double(_duration) : 0;
    // The cast relies on the constructor, which creates m_bars as an AudioBarsRow.
    static_cast<AudioBarsRow*>(m_bars)->setBars(barHeights(),
                                                int(std::floor(progress * kBarCount)));
    update();
}

// The flag flips as soon as the player is told, without waiting for a report from it, so the icon
// answers the click at once.
QCoro::Task<> FeedAudioPlayer::_toggle() {
    if (m_isPlaying)
        m_player->pause();
    else
        m_player->play();
    m_isPlaying = !m_isPlaying;
    if (m_isPlaying)
        m_vizController->start();
    else
        m_vizController->stop();
    refresh();
    co_return;
}

// Starts again from the beginning whether the audio was playing, paused or finished. Starting the
// animation has no effect if it is already running.
QCoro::Task<> FeedAudioPlayer::_replay() {
    m_player->stop();
    m_player->setSource(QUrl(m_mediaUrl));
    m_player->play();
    m_vizController->start();
    m_isPlaying = true;
    _position = 0;
    refresh();
    co_return;
}

QCoro::Task<> FeedAudioPlayer::_changeSpeed() {
    // Cycles 1.0 to 1.5 to 2.0 and back to 1.0; any other value also returns to 1.0.
    _speed = qFuzzyCompare(_speed, 1.0) ? 1.5 : qFuzzyCompare(_speed, 1.5) ? 2.0 : 1.0;
    m_player->setPlaybackRate(_speed);
    refresh();
    co_return;
}

QCoro::Task<> FeedAudioPlayer::_prepareWaveform() {
    // The flag is set before the first suspension, so a second call cannot start another download.
    if (m_waveformRequested)
        co_return;
    m_waveformRequested = true;
    // The widget can be destroyed while the download or the reading is suspended. After those
    // awaits, no member may be touched until this pointer has been checked.
    QPointer self{this};
    // Downloaded beside the other temporary media and removed once read.
    const QString path =
        media::TempFiles::instance().create(QStringLiteral("aud_"), QStringLiteral(".tmp"));
    std::optional<media::Waveform> waveform;
    try {
        co_await media::MediaFileCache::instance().download(QUrl(m_mediaUrl), path);
        waveform = co_await media::WaveformReader::read(path);
    } catch (const std::exception& error) {
        qCDebug(lcFeedAudio) << "no waveform" << error.what();
    }
    // Removed before the check on the widget, so the temporary file goes away after a failure and
    // after the widget is gone too.
    media::TempFiles::instance().remove(path);
    if (!self)
        co_return;
    if (waveform) {
        m_waveform = waveform;
        m_barSamples = computeBarSamples(*waveform);
    }
    // Set on failure as well: it marks the attempt as over, not that samples exist.
    m_waveformDone = true;
    refresh();
}

} // namespace halvio
