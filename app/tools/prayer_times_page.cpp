/*
 * Shows a city picker and a table of six daily times fetched asynchronously for the chosen city.
 * The constructor builds the widgets and starts the first load; each change of city starts
 * another. load() is a coroutine: it shows the spinner, waits for the client, then replaces the
 * rows or shows an error. Loads may overlap, so a ticket taken at the start decides whether a
 * reply may still touch the page.
 */
#include "app/tools/prayer_times_page.h"

#include "app/core/loading_spinner.h"
#include "platform/tools/quran_text_client.h"
#include "platform/ui/spawn.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The first text is the key sent with the request, the second the name shown. The first entry is
// the city loaded at the start.
const QList<std::pair<QString, QString>>& cityList() {
    static const QList<std::pair<QString, QString>> list{
        {u"Makkah"_s, u"مكة المكرمة"_s},
        {u"Riyadh"_s, u"الرياض"_s},
        {u"Cairo"_s, u"القاهرة"_s},
        {u"Rabat"_s, u"الرباط"_s},
    };
    return list;
}

// The first text must match a key in the reply and also ends the widgets' object names. The list
// order is the row order.
const QList<std::pair<QString, QString>>& prayerNames() {
    static const QList<std::pair<QString, QString>> list{
        {u"Fajr"_s, u"الفجر"_s}, {u"Sunrise"_s, u"الشروق"_s}, {u"Dhuhr"_s, u"الظهر"_s},
        {u"Asr"_s, u"العصر"_s},  {u"Maghrib"_s, u"المغرب"_s}, {u"Isha"_s, u"العشاء"_s},
    };
    return list;
}

} // namespace

PrayerTimesPage::PrayerTimesPage(tools::QuranTextClient& client, QWidget* parent)
    : QWidget(parent)
    , m_client(client) {
    setObjectName(u"prayerTimesPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 16);
    auto* title = new QLabel(u"أوقات الصلاة"_s, this);
    title->setObjectName(u"prayerTitle"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    column->addWidget(title);
    m_city = new QComboBox(this);
    m_city->setObjectName(u"prayerCity"_s);
    for (const auto& [key, name] : cityList())
        m_city->addItem(name, key);
    column->addWidget(m_city);
    m_spinner = new LoadingSpinner(32, QColor(0xB7, 0x1C, 0x1C), 3, this);
    m_spinner->setObjectName(u"prayerLoading"_s);
    column->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_error = new QLabel(this);
    m_error->setObjectName(u"prayerError"_s);
    m_error->hide();
    column->addWidget(m_error);
    m_table = new QWidget(this);
    m_table->setObjectName(u"prayerTable"_s);
    m_rows = new QVBoxLayout(m_table);
    column->addWidget(m_table);
    column->addStretch(1);
    // Connected after the cities are added, because the first addItem already changes the current
    // index and would start a load of its own.
    connect(m_city, &QComboBox::currentIndexChanged, this,
            [this] { spawn(load(m_city->currentData().toString()), u"prayer times"_s); });
    spawn(load(m_city->currentData().toString()), u"prayer times"_s);
}

// The city is taken by value because the coroutine goes on after its caller's string may be gone.
QCoro::Task<> PrayerTimesPage::load(QString city) {
    QPointer self{this};
    // Picking Riyadh and then Cairo makes the first ticket stale, so a late Riyadh reply cannot
    // overwrite Cairo.
    const Generation::Ticket ticket = m_loads.next();
    m_loading = true;
    m_spinner->show();
    m_error->hide();
    const std::optional<QJsonObject> timings = co_await m_client.fetchPrayerTimes(city);
    // The page may have been destroyed during the wait, so self is checked before any member is
    // used. A stale load leaves the spinner and m_loading to the newer one.
    if (!self || !ticket.isCurrent())
        co_return;
    m_loading = false;
    m_spinner->hide();
    // Old rows stay visible until the reply arrives, then go even if it failed. takeAt hands over
    // the layout item but does not delete its widget, so both are deleted here.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!timings) {
        m_error->setText(u"تعذّر تحميل أوقات الصلاة"_s);
        m_error->show();
        co_return;
    }
    for (const auto& [key, name] : prayerNames()) {
        auto* row = new QWidget(m_table);
        row->setObjectName(u"prayer_"_s + key);
        auto* line = new QHBoxLayout(row);
        line->addWidget(new QLabel(name, row));
        line->addStretch(1);
        // A key absent from the reply gives an empty text, and the row still appears.
        auto* time = new QLabel(timings->value(key).toString(), row);
        time->setObjectName(u"prayerTime_"_s + key);
        QFont f = time->font();
        f.setBold(true);
        time->setFont(f);
        line->addWidget(time);
        m_rows->addWidget(row);
    }
}

} // namespace halvio
