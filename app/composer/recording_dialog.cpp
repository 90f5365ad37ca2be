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
    , m_clock(new QLabel) {
    setObjectName(u"voiceRecordingDialog"_s);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(u"جارى التسجيل"_s);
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
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        ++_seconds;
        m_clock->setText(_format(_seconds));
    });
}

QString RecordingDialog::_format(int seconds) {
    return ComposerRules::recordingClock(seconds);
}

void RecordingDialog::showEvent(QShowEvent* event) {
    if (!m_timer->isActive())
        m_timer->start();
    QWidget::showEvent(event);
}

void RecordingDialog::hideEvent(QHideEvent* event) {
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace halvio
