/*
 * Shows a running time with a stop and a cancel button; it counts seconds itself and touches no
 * recorder. The constructor builds the layout and starts a timer, each tick raises the count and
 * rewrites the label, and the buttons stop the timer before they close the dialog. Only the stop
 * button passes the count on as the result.
 */
#include "app/post_views/voice_record_dialog.h"

#include "app/post_views/post_view_rules.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

VoiceRecordDialog::VoiceRecordDialog(QWidget* parent)
    : QWidget(parent)
    , m_clock(new QTimer(this))
    , m_time(new QLabel(PostViewRules::elapsedText(0), this)) {
    setObjectName(u"voiceRecordDialog"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    auto* title = new QLabel(u"جاري التسجيل..."_s, this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* mic = new QLabel(this);
    mic->setPixmap(Icons::pixmap(u"mic"_s, QColor(0xE5, 0x39, 0x35), 64));
    mic->setAlignment(Qt::AlignCenter);
    column->addWidget(mic);
    m_time->setObjectName(u"voiceElapsed"_s);
    QFont bold = m_time->font();
    bold.setBold(true);
    m_time->setFont(bold);
    m_time->setAlignment(Qt::AlignCenter);
    column->addWidget(m_time);
    auto* hint = new QLabel(u"اضغط إيقاف لحفظ التسجيل أو إلغاء للإلغاء"_s, this);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"voiceCancel"_s);
    auto* stop = new QPushButton(u"إيقاف"_s, this);
    stop->setObjectName(u"voiceStop"_s);
    actions->addWidget(cancel);
    actions->addWidget(stop);
    column->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, [this] {
        m_clock->stop();
        closeDialog(this);
    });
    // The clock stops first, so the count handed over is the one the label shows.
    connect(stop, &QPushButton::clicked, this, [this] {
        m_clock->stop();
        closeDialog(this, m_seconds);
    });
    // The first tick comes a full second after the start, and until then the label keeps its
    // initial "00:00".
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &VoiceRecordDialog::tick);
    m_clock->start();
}

bool VoiceRecordDialog::isTicking() const {
    return m_clock->isActive();
}

// Covers the ways of closing that use neither button: once hidden, the dialog no longer counts.
void VoiceRecordDialog::hideEvent(QHideEvent* event) {
    m_clock->stop();
    QWidget::hideEvent(event);
}

// Whole ticks are counted, so a stop after two and a half seconds gives 2.
void VoiceRecordDialog::tick() {
    ++m_seconds;
    m_time->setText(PostViewRules::elapsedText(m_seconds));
}

} // namespace halvio
