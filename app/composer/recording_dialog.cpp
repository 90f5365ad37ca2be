/*
 * Shows how long a recording has run and reports how it ends, without recording anything itself. A
 * timer adds one second per tick while the dialog is visible; showEvent() and hideEvent() start
 * and stop it. The stop callback runs from the stop button or from the tick that reaches the
 * limit, the cancel callback from the cancel button. Neither path hides the dialog here, so
 * closing it is left to the callbacks.
 */
#include "app/composer/recording_dialog.h"

#include "app/composer/composer_rules.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

RecordingDialog::RecordingDialog(std::function<void()> onStop, std::function<void()> onCancel,
                                 QWidget* parent, int tickMs)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_title(new QLabel(u"جارى التسجيل"_s))
    , m_clock(new QLabel)
    , m_hint(new QLabel)
    , m_onStop(onStop) {
    setObjectName(u"voiceRecordingDialog"_s);
    auto* layout = new QVBoxLayout(this);
    QLabel* title = m_title;
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(18);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* mic = new QLabel;
    mic->setPixmap(Icons::pixmap(u"mic"_s, QColor(0xE5, 0x39, 0x35), 48));
    mic->setAlignment(Qt::AlignCenter);
    layout->addWidget(mic);
    m_clock->setObjectName(u"recordingClock"_s);
    QFont cf = m_clock->font();
    cf.setPixelSize(32);
    cf.setBold(true);
    m_clock->setFont(cf);
    m_clock->setAlignment(Qt::AlignCenter);
    m_clock->setText(_format(0));
    layout->addWidget(m_clock);
    m_hint->setObjectName(u"recordingHint"_s);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->hide();
    layout->addWidget(m_hint);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s);
    cancel->setObjectName(u"recordingCancel"_s);
    auto* stop = new QPushButton(u"إيقاف"_s);
    stop->setObjectName(u"recordingStop"_s);
    connect(cancel, &QPushButton::clicked, this, [onCancel] {
        if (onCancel)
            onCancel();
    });
    connect(stop, &QPushButton::clicked, this, [onStop] {
        if (onStop)
            onStop();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(stop);
    layout->addLayout(buttons);
    // A tick counts as one second whatever its length, so a tickMs of 100 makes the clock run ten
    // times as fast.
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        ++_seconds;
        m_clock->setText(_format(_seconds));
        if (m_maxSeconds > 0 && _seconds >= m_maxSeconds) {
            // With a limit of 60, the 60th tick shows the full time and ends the count. The timer
            // stops before the callback so that no later tick can report the end a second time.
            m_timer->stop();
            if (m_onStop)
                m_onStop();
        }
    });
}

void RecordingDialog::setTexts(const QString& title, const QString& hint) {
    m_title->setText(title);
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
}

void RecordingDialog::setLimit(int maxSeconds) {
    m_maxSeconds = maxSeconds;
    // Zero or less leaves the hint as it is. Otherwise the limit is added below the hint already
    // set, so setTexts() has to come first: called afterwards, it would replace the limit line.
    if (maxSeconds <= 0)
        return;
    const QString limit = u"الحد الأقصى للتسجيل "_s + _format(maxSeconds);
    m_hint->setText(m_hint->text().isEmpty() ? limit : m_hint->text() + u"\n"_s + limit);
    m_hint->show();
}

QString RecordingDialog::_format(int seconds) {
    return ComposerRules::recordingClock(seconds);
}

void RecordingDialog::showEvent(QShowEvent* event) {
    // start() on a running timer would begin the current second again.
    if (!m_timer->isActive())
        m_timer->start();
    QWidget::showEvent(event);
}

void RecordingDialog::hideEvent(QHideEvent* event) {
    // _seconds is kept, so a dialog shown again counts on from where it was.
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace halvio
