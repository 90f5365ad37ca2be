/*
 * Counts taps and shows them as a large total with a line giving the round and the position within
 * it. The single state is m_count: tap() and reset() change it and then call refresh(), which
 * derives both labels from it. The buttons and the phrase picker are wired to these two methods,
 * and nothing is stored beyond the life of the page.
 */
#include "app/tools/tasbeeh_page.h"

#include "app/core/loading_spinner.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

TasbeehPage::TasbeehPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"tasbeehPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 16);
    auto* title = new QLabel(u"التسبيح والذكر"_s, this);
    title->setObjectName(u"tasbeehTitle"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    column->addWidget(title);
    m_spinner = new LoadingSpinner(32, QColor(0xB7, 0x1C, 0x1C), 3, this);
    m_spinner->setObjectName(u"tasbeehLoading"_s);
    column->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_phrase = new QComboBox(this);
    m_phrase->setObjectName(u"tasbeehPhrase"_s);
    // Filled before the index signal is connected, so the initial selection does not call reset().
    m_phrase->addItems({u"سبحان الله"_s, u"الحمد لله"_s, u"الله أكبر"_s, u"لا إله إلا الله"_s,
                        u"أستغفر الله"_s, u"لا حول ولا قوة إلا بالله"_s});
    column->addWidget(m_phrase);
    column->addStretch(1);
    m_counter = new QLabel(this);
    m_counter->setObjectName(u"tasbeehCount"_s);
    QFont cf = m_counter->font();
    cf.setBold(true);
    cf.setPointSizeF(cf.pointSizeF() * 4);
    m_counter->setFont(cf);
    m_counter->setAlignment(Qt::AlignCenter);
    column->addWidget(m_counter);
    m_rounds = new QLabel(this);
    m_rounds->setObjectName(u"tasbeehRounds"_s);
    m_rounds->setAlignment(Qt::AlignCenter);
    column->addWidget(m_rounds);
    auto* tapButton = new QPushButton(u"سبّح"_s, this);
    tapButton->setObjectName(u"tasbeehTap"_s);
    tapButton->setMinimumHeight(96);
    column->addWidget(tapButton);
    auto* resetButton = new QPushButton(u"إعادة العد"_s, this);
    resetButton->setObjectName(u"tasbeehReset"_s);
    column->addWidget(resetButton);
    column->addStretch(1);
    connect(tapButton, &QPushButton::clicked, this, &TasbeehPage::tap);
    connect(resetButton, &QPushButton::clicked, this, &TasbeehPage::reset);
    // Another phrase starts from zero, so counts of different phrases do not mix.
    connect(m_phrase, &QComboBox::currentIndexChanged, this, &TasbeehPage::reset);
    // Both counter labels were created empty and get their first text here.
    refresh();
    // The content is built in: ready once the page is up.
    QTimer::singleShot(0, this, [this] {
        // The page is the timer's context object, so this does not run if the page is destroyed
        // before the event loop gets to it.
        m_loading = false;
        m_spinner->hide();
    });
}

void TasbeehPage::tap() {
    ++m_count;
    refresh();
}

void TasbeehPage::reset() {
    m_count = 0;
    refresh();
}

void TasbeehPage::refresh() {
    m_counter->setText(QString::number(m_count));
    // Rounds count from 1 and the position from 0: 32 taps read round 1, 32 of 33; the 33rd tap
    // reads round 2, 0 of 33; 40 taps read round 2, 7 of 33. The 33 in the text must match the
    // divisor.
    m_rounds->setText(u"الدورة %1 • %2 من 33"_s.arg(m_count / 33 + 1).arg(m_count % 33));
}

} // namespace halvio
