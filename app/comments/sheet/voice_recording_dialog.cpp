/*
 * Records a voice comment while the dialog's content is alive. The constructor builds the widgets
 * and starts recording at once; a timer then counts seconds in tick. The stop button and the time
 * limit both lead to _stopRecording, which waits for the recorder, emits recordingComplete if it
 * got a file, and closes. The destructor cancels a recording that was not reported and deletes its
 * file. The flags _isRecording, m_stopping and m_reported tell these paths apart.
 */
#include "app/comments/sheet/voice_recording_dialog.h"

#include "app/comments/sheet/comments_sheet_rules.h"
#include "app/core/app_theme.h"
#include "platform/media/audio_recorder.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace halvio {

namespace {

// Compared with the number of ticks counted, not with the length of the recorded file.
constexpr int kVoiceLimitSeconds = 60;

// The pulsing red microphone.
class VoicePulse : public QWidget {
public:
    explicit VoicePulse(QWidget* parent)
        : QWidget(parent) {
        // At the largest scale of 1.2 the circle has a radius of 48, plus 1 for half the pen,
        // which just fits the box; a stronger pulse would be clipped.
        setFixedSize(100, 100);
    }
    void setScale(qreal s) {
        m_scale = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor red(0xF4, 0x43, 0x36);
        const qreal r = 40 * m_scale;
        const QPointF c = rect().center();
        QColor fill = red;
        fill.setAlphaF(0.1);
        QColor ring = red;
        ring.setAlphaF(0.3);
        p.setPen(QPen(ring, 2));
        p.setBrush(fill);
        p.drawEllipse(c, r, r);
        // The icon is requested at its scaled size, 40 to 48 pixels, so it grows together with the
        // circle.
        const QPixmap mic = Icons::pixmap(QStringLiteral("mic"), red, int(40 * m_scale));
        p.drawPixmap(QPointF(c.x() - mic.width() / 2.0, c.y() - mic.height() / 2.0), mic);
    }

private:
    qreal m_scale = 1;
};

QToolButton* roundButton(const QString& icon, const QColor& colour, const QString& name,
                         const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setIcon(Icons::icon(icon, Qt::white, 28));
    b->setIconSize(QSize(28, 28));
    b->setFixedSize(56, 56);
    // A radius of 28 is half the fixed 56 pixels, which makes the button round; the two must
    // change together.
    b->setStyleSheet(QStringLiteral("QToolButton{background:%1;border-radius:28px;}"
                                    "QToolButton:disabled{background:%2;}")
                         .arg(colour.name(), AppTheme::css(b, QStringLiteral("disabledFill"))));
    return b;
}

} // namespace

VoiceRecordingDialog::VoiceRecordingDialog(media::AudioRecorder* recorder, QWidget* parent,
                                           int tickMs)
    : QWidget(parent)
    , m_recorder(recorder)
    , _timer(new QTimer(this))
    , _pulseController(new QVariantAnimation(this))
    , m_mic(new VoicePulse(this))
    , m_status(new QLabel(this))
    , m_clock(new QLabel(this))
    , m_stop(nullptr) {
    setObjectName(QStringLiteral("voiceRecordingDialog"));
    // The recorder now belongs to the dialog. Qt deletes children after the destructor's body has
    // run, so the destructor can still call it.
    m_recorder->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(m_mic, 0, Qt::AlignHCenter);
    m_status->setObjectName(QStringLiteral("voiceStatus"));
    QFont medium = m_status->font();
    medium.setPixelSize(16);
    medium.setWeight(QFont::Medium);
    m_status->setFont(medium);
    m_status->setAlignment(Qt::AlignCenter);
    column->addWidget(m_status);
    m_clock->setObjectName(QStringLiteral("voiceClock"));
    QFont big = m_clock->font();
    big.setPixelSize(24);
    big.setBold(true);
    m_clock->setFont(big);
    m_clock->setStyleSheet(
        QStringLiteral("color:%1;").arg(AppTheme::css(ThemeData::of(this).colors.errorText)));
    m_clock->setAlignment(Qt::AlignCenter);
    column->addWidget(m_clock);
    auto* buttons = new QHBoxLayout;
    auto* closeButton = roundButton(QStringLiteral("close"), QColor(0x9E9E9E),
                                    QStringLiteral("voiceClose"), QStringLiteral("إغلاق"), this);
    m_stop = roundButton(QStringLiteral("stop"), QColor(0xF44336), QStringLiteral("voiceStop"),
                         QStringLiteral("إيقاف"), this);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    buttons->addSpacing(24);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    column->addLayout(buttons);

    connect(closeButton, &QToolButton::clicked, this, &VoiceRecordingDialog::close);
    // The slot can't await the coroutine, so spawn runs it under a label.
    connect(m_stop, &QToolButton::clicked, this,
            [this] { spawn(_stopRecording(), QStringLiteral("voice stop")); });
    // One tick counts as one second whatever its real length: with tickMs at 100 the limit of 60
    // is reached after about 6 real seconds.
    _timer->setInterval(tickMs);
    connect(_timer, &QTimer::timeout, this, &VoiceRecordingDialog::tick);

    // One second forwards, one back, without end.
    _pulseController->setStartValue(0.0);
    _pulseController->setKeyValueAt(0.5, 1.0);
    _pulseController->setEndValue(0.0);
    _pulseController->setDuration(2000);
    _pulseController->setLoopCount(-1);
    connect(_pulseController, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The value runs from 0 to 1 and back, so the scale goes from 1 to 1.2: half a second in,
        // the value is 0.5 and the scale 1.1. The cast is needed because the header knows m_mic
        // only as a QWidget.
        static_cast<VoicePulse*>(m_mic)->setScale(1 + 0.2 * v.toReal());
    });
    _pulseController->start();

    m_clock->setText(comments_sheet::formatDuration(0));
    m_status->setText(QStringLiteral("اضغط لبدء التسجيل"));
    m_stop->setEnabled(false);
    // Comes last because it changes the status text and the stop button set just above; both keep
    // those values if recording can't start.
    _startRecording();
}

VoiceRecordingDialog::~VoiceRecordingDialog() {
    _timer->stop();
    // Closing the dialog cuts a running recording off; its file goes with it.
    if (!m_reported && (_isRecording || m_stopping)) {
        // _isRecording stays true until the recorder's stop has been awaited, so a dialog
        // destroyed in the middle of stopping gets here too. A reported file belongs to the
        // receiver and is left alone.
        m_recorder->cancel();
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
}

void VoiceRecordingDialog::_startRecording() {
    if (!m_recorder->hasDevice()) {
        // Runs from the constructor, before open has put this widget into a dialog, so closing has
        // to wait for the event loop.
        QTimer::singleShot(0, this, &VoiceRecordingDialog::close);
        return;
    }
    try {
        m_path = QDir::tempPath() + QStringLiteral("/voice_comment_") +
                 QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".m4a");
        m_recorder->start(m_path);
        // Set only after start has returned. If it throws, the flag stays false, the timer never
        // runs and the destructor has nothing to cancel.
        _isRecording = true;
        _seconds = 0;
        _timer->start();
    } catch (const std::exception& e) {
        qWarning().noquote() << "voice recording did not start:" << e.what();
        m_path.clear();
        QTimer::singleShot(0, this, &VoiceRecordingDialog::close);
        return;
    }
    m_status->setText(QStringLiteral("جاري التسجيل..."));
    m_stop->setEnabled(true);
}

void VoiceRecordingDialog::tick() {
    ++_seconds;
    m_clock->setText(comments_sheet::formatDuration(_seconds));
    // A further tick would do no harm: _stopRecording stops the timer and returns early when it is
    // already stopping.
    if (_seconds >= kVoiceLimitSeconds)
        spawn(_stopRecording(), QStringLiteral("voice limit"));
}

QCoro::Task<> VoiceRecordingDialog::_stopRecording() {
    // The button and the time limit can both ask for a stop; only the first request goes on.
    if (!_isRecording || m_stopping)
        co_return;
    // The dialog may be destroyed while the recorder finishes, so no member is touched after the
    // await until this pointer has been checked.
    QPointer self{this};
    m_stopping = true;
    _timer->stop();
    m_stop->setEnabled(false);
    QString path;
    try {
        auto task = m_recorder->stop();
        path = co_await std::move(task);
    } catch (const std::exception& e) {
        // A failed stop leaves `path` empty: nothing is reported, but the dialog still closes.
        qWarning().noquote() << "voice recording did not stop:" << e.what();
    }
    if (!self)
        co_return;
    _isRecording = false;
    m_stopping = false;
    if (!path.isEmpty()) {
        // Set before the signal, so the file already counts as handed over while receivers run.
        m_reported = true;
        Q_EMIT recordingComplete(path, _seconds);
    }
    close();
}

// Hides QWidget::close, which is not virtual. When closeDialog finds nothing to close, the widget
// deletes itself.
void VoiceRecordingDialog::close() {
    if (!closeDialog(this))
        deleteLater();
}

void VoiceRecordingDialog::open(QWidget* context, media::AudioRecorder* recorder,
                                std::function<void(QString, int)> onRecordingComplete, int tickMs) {
    auto* content = new VoiceRecordingDialog(recorder, nullptr, tickMs);
    // With `context` as the receiver, the callback is dropped if `context` is destroyed first.
    // Recording has already begun in the constructor, but the signal comes from a later click or
    // tick, so connecting here is early enough.
    connect(content, &VoiceRecordingDialog::recordingComplete, context,
            [fn = std::move(onRecordingComplete)](const QString& path, int seconds) {
                if (fn)
                    fn(path, seconds);
            });
    DialogOptions options;
    // Closing throws the recording away, so the dialog is not made dismissible.
    options.dismissible = false;
    options.cornerRadius = 16;
    options.maxWidth = 360;
    showDialog(context, content, options);
}

} // namespace halvio
