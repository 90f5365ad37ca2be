/*
 * Runs one voice take from the moment the dialog shows until it closes. open() shows it and starts
 * the recorder, the one-second timer counts through tick(), and the stop button and the length
 * limit both end in _stopRecording(), which waits for the file, closes the dialog and then calls
 * the callback. _isRecording and m_stopping carry the state: the first is set once the recorder
 * has started, the second covers the wait for it to finish. The close button only closes the
 * dialog, and the destructor drops a take still running.
 */
#include "app/post_card/quick_voice_recording_dialog.h"

#include "app/core/app_theme.h"
#include "app/media/recording_bubble.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/temp_files.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

Q_LOGGING_CATEGORY(lcQuickVoice, "halvio.post_card.quick_voice")

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kQuickVoiceRed(0xE53935);
constexpr int kQuickVoiceMic = 40;

QToolButton* quickVoiceRoundButton(const QString& icon, const QColor& ground, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(icon, Qt::white, 24));
    button->setIconSize({24, 24});
    button->setFixedSize(52, 52);
    // A radius of 26 px is half the fixed 52 px side, which makes the button a circle; the two
    // have to change together. The disabled colour matters for the stop button, which refresh()
    // switches on and off.
    button->setStyleSheet(u"QToolButton { border: none; border-radius: 26px; background: "_s +
                          ground.name() + u"; } QToolButton:disabled { background: "_s +
                          AppTheme::css(button, u"disabledFill"_s) + u"; }"_s);
    return button;
}

} // namespace

QuickVoiceRecordingDialog::QuickVoiceRecordingDialog(
    std::unique_ptr<media::AudioRecorder> recorder,
    std::function<void(QString path, int seconds)> onRecorded, QWidget* parent)
    : QWidget(parent)
    , _recorder(std::move(recorder))
    , m_onRecorded(std::move(onRecorded))
    , _timer(new QTimer(this))
    , _pulseController(new QVariantAnimation(this)) {
    setObjectName(u"quickVoiceRecordingDialog"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);

    auto* disc = new QWidget(this);
    disc->setObjectName(u"quickVoiceDisc"_s);
    disc->setFixedSize(96, 96);
    disc->setAttribute(Qt::WA_StyledBackground);
    disc->setStyleSheet(u"#quickVoiceDisc { border-radius: 48px; background: %1; }"_s.arg(
        AppTheme::css(disc, u"badgeRedSoft"_s)));
    auto* discLayout = new QVBoxLayout(disc);
    m_mic = new IconLabel(u"mic"_s, kQuickVoiceMic, kQuickVoiceRed, disc);
    discLayout->addWidget(m_mic, 0, Qt::AlignCenter);
    column->addWidget(disc, 0, Qt::AlignCenter);

    m_status = new QLabel(this);
    m_status->setObjectName(u"quickVoiceStatus"_s);
    m_status->setAlignment(Qt::AlignCenter);
    column->addWidget(m_status);
    m_time = new QLabel(this);
    m_time->setObjectName(u"quickVoiceTime"_s);
    m_time->setAlignment(Qt::AlignCenter);
    QFont timeFont = m_time->font();
    timeFont.setPixelSize(28);
    timeFont.setBold(true);
    m_time->setFont(timeFont);
    m_time->setStyleSheet(u"color: "_s + kQuickVoiceRed.name() + u";"_s);
    column->addWidget(m_time);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch(1);
    auto* close = quickVoiceRoundButton(u"close"_s, QColor(0x9E9E9E), this);
    close->setObjectName(u"quickVoiceClose"_s);
    connect(close, &QToolButton::clicked, this, [this] { closeDialog(this); });
    buttons->addWidget(close);
    m_stop = quickVoiceRoundButton(u"stop"_s, kQuickVoiceRed, this);
    m_stop->setObjectName(u"quickVoiceStop"_s);
    connect(m_stop, &QToolButton::clicked, this,
            [this] { spawn(_stopRecording(), u"voice comment stop"_s); });
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    column->addLayout(buttons);

    _timer->setInterval(1000);
    connect(_timer, &QTimer::timeout, this, &QuickVoiceRecordingDialog::tick);
    // One beat a second, repeated without end: the icon grows from 40 px to 48 px and shrinks
    // back. The first and last key values are equal, so the loop restarts without a jump.
    _pulseController->setDuration(1000);
    _pulseController->setKeyValueAt(0.0, 1.0);
    _pulseController->setKeyValueAt(0.5, 1.2);
    _pulseController->setKeyValueAt(1.0, 1.0);
    _pulseController->setLoopCount(-1);
    connect(_pulseController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_mic->setIconSize(int(kQuickVoiceMic * v.toReal())); });
    _pulseController->start();
    refresh();
}

QuickVoiceRecordingDialog::~QuickVoiceRecordingDialog() {
    _timer->stop();
    // Closed while recording: the take is thrown away.
    if (_recorder && _recorder->isRecording())
        _recorder->cancel();
}

// The dialog takes over the recorder. It is shown before recording starts because
// _startRecording() answers a missing device or a failed start by closing it.
QuickVoiceRecordingDialog*
QuickVoiceRecordingDialog::open(QWidget* context, std::unique_ptr<media::AudioRecorder> recorder,
                                std::function<void(QString, int)> onRecorded) {
    auto* content = new QuickVoiceRecordingDialog(std::move(recorder), std::move(onRecorded));
    DialogOptions options;
    options.dismissible = false;
    options.maxWidth = 360;
    showDialog(context, content, options);
    content->_startRecording();
    return content;
}

QString QuickVoiceRecordingDialog::timeText() const {
    return m_time->text();
}

// Derives all three widgets from the fields, so callers change the fields first. While a stop is
// pending the status still reads as recording, but the button is already off.
void QuickVoiceRecordingDialog::refresh() {
    m_status->setText(_isRecording ? u"جاري التسجيل..."_s : u"اضغط لبدء التسجيل"_s);
    m_time->setText(RecordingBubble::_formatted(_seconds));
    m_stop->setEnabled(_isRecording && !m_stopping);
}

void QuickVoiceRecordingDialog::_startRecording() {
    if (!_recorder || !_recorder->hasDevice()) {
        closeDialog(this);
        return;
    }
    try {
        // Creating the file sits inside the try with the start, so a failure of either closes the
        // dialog. The millisecond time in the name tells takes apart.
        const QString path = media::TempFiles::instance().create(
            u"voice_comment_"_s + QString::number(QDateTime::currentMSecsSinceEpoch()), u".m4a"_s);
        _recorder->start(path);
    } catch (const std::exception& error) {
        qCDebug(lcQuickVoice) << "recording did not start:" << error.what();
        closeDialog(this);
        return;
    }
    // Set only after start() has returned, so a failed start leaves nothing for the destructor to
    // cancel or for _stopRecording() to wait on.
    _isRecording = true;
    _seconds = 0;
    _timer->start();
    refresh();
}

// Counts whole timer ticks, not the length of the audio: a take stopped after 12.7 seconds is
// reported as 12. The 60th tick ends the take.
void QuickVoiceRecordingDialog::tick() {
    ++_seconds;
    refresh();
    if (_seconds >= kMaxSeconds)
        spawn(_stopRecording(), u"voice comment limit"_s);
}

QCoro::Task<> QuickVoiceRecordingDialog::_stopRecording() {
    if (!_isRecording || m_stopping)
        co_return;
    QPointer self{this};
    // Set before the wait, so a second call that arrives meanwhile returns at the check above.
    // Stopping the timer freezes the count at the moment of the stop.
    m_stopping = true;
    _timer->stop();
    refresh();
    QString path;
    try {
        path = co_await _recorder->stop();
    } catch (const std::exception& error) {
        // The path stays empty here, so the dialog still closes below but the callback is not
        // called.
        qCDebug(lcQuickVoice) << "recording did not stop:" << error.what();
    }
    // The dialog may have been destroyed during the wait; its members must not be touched then.
    if (!self)
        co_return;
    m_stopping = false;
    _isRecording = false;
    // Copied before closing, as the callback is, so the lines after closeDialog() read locals and
    // not the dialog's members.
    const int seconds = _seconds;
    // The callback runs once the dialog is gone, so it may open the next one.
    auto onRecorded = m_onRecorded;
    closeDialog(this);
    if (!path.isEmpty() && onRecorded)
        onRecorded(path, seconds);
}

} // namespace halvio
