/*
 * Lists cities with their current local time and date. The constructor makes one time label for
 * each entry of cities(), and tick() rewrites them all from a single UTC reading through timeIn().
 * The show and hide events start and stop the one-second timer, so a hidden page does no work.
 */
#include "app/tools/world_clocks_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The position in this list is also the grid row, the number in the label's object name and the
// index into m_times.
const QList<WorldClocksPage::City>& WorldClocksPage::cities() {
    static const QList<City> list{
        {u"مكة المكرمة"_s, "Asia/Riyadh"}, {u"القاهرة"_s, "Africa/Cairo"},
        {u"دبي"_s, "Asia/Dubai"},          {u"الرباط"_s, "Africa/Casablanca"},
        {u"لندن"_s, "Europe/London"},      {u"نيويورك"_s, "America/New_York"},
        {u"طوكيو"_s, "Asia/Tokyo"},
    };
    return list;
}

QString WorldClocksPage::timeIn(const City& city, const QDateTime& utc) {
    const QTimeZone zone(city.zone);
    // A zone the system's time zone data does not know falls back to UTC. The date is converted
    // too: 20:30 UTC is 05:30 on the next day in Tokyo.
    const QDateTime local = zone.isValid() ? utc.toTimeZone(zone) : utc;
    return local.toString(u"HH:mm:ss"_s) + u"  •  "_s + local.toString(u"yyyy-MM-dd"_s);
}

WorldClocksPage::WorldClocksPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"worldClocksPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 16);
    auto* title = new QLabel(u"ساعات توقيت عالمية"_s, this);
    title->setObjectName(u"worldClocksTitle"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    column->addWidget(title);
    auto* grid = new QGridLayout;
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    for (int i = 0; i < cities().size(); ++i) {
        auto* name = new QLabel(cities()[i].name, this);
        auto* time = new QLabel(this);
        time->setObjectName(u"worldClock_%1"_s.arg(i));
        time->setFont(big);
        // Keeps the time and date reading left to right even when the application's layout runs
        // right to left.
        time->setLayoutDirection(Qt::LeftToRight);
        grid->addWidget(name, i, 0);
        grid->addWidget(time, i, 1, Qt::AlignLeft);
        m_times.append(time);
    }
    column->addLayout(grid);
    column->addStretch(1);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &WorldClocksPage::tick);
    // Fills the labels at once; the timer itself waits for showEvent().
    tick();
}

bool WorldClocksPage::isTicking() const {
    return m_timer->isActive();
}

void WorldClocksPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tick(); // the seconds it was hidden
    m_timer->start();
}

void WorldClocksPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

void WorldClocksPage::tick() {
    // Read once for all rows, so the seconds agree: at 12:00:00 UTC Dubai shows 16:00:00 and Tokyo
    // 21:00:00.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < m_times.size(); ++i)
        m_times[i]->setText(timeIn(cities()[i], now));
}

} // namespace halvio
