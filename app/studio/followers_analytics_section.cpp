/*
 * Presents follower figures in three cards: growth over time, an audience breakdown and activity
 * by hour or weekday. The constructor creates the charts and their placeholders once, and
 * afterwards only data and visibility change. setFigures replaces the data, while setAudienceKey
 * and setActivityKey change what is looked at. All of them finish through redrawAudience or
 * redrawActivity, which choose between chart and placeholder from the stored key and the current
 * figures.
 */
#include "app/studio/followers_analytics_section.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/studio/analytics_bar_chart.h"
#include "app/studio/analytics_card.h"
#include "app/studio/analytics_rules.h"
#include "app/studio/empty_analytics_state.h"
#include "app/studio/legend_row.h"
#include "app/studio/line_area_chart.h"
#include "app/studio/semi_donut_chart.h"
#include "app/studio/studio_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QList<double> hourValues(const std::array<qint64, 24>& hours) {
    QList<double> values;
    for (qint64 n : hours)
        values.append(double(n));
    return values;
}

// An empty list counts as all zero too, so it would lead to the placeholder as well.
bool allZero(const QList<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return v == 0; });
}

} // namespace

// Moves the last slot to the front and shifts the others by one: 1,2,3,4,5,6,7 becomes
// 7,1,2,3,4,5,6. The order has to match weekdayLabels, where slot 6 falls under the first label
// and slot 0 under the second.
QList<double> FollowersAnalyticsSection::displayedWeekdays(const std::array<qint64, 7>& weekdays) {
    return {double(weekdays[6]), double(weekdays[0]), double(weekdays[1]), double(weekdays[2]),
            double(weekdays[3]), double(weekdays[4]), double(weekdays[5])};
}

QStringList FollowersAnalyticsSection::weekdayLabels() {
    return {u"س"_s, u"ح"_s, u"ن"_s, u"ث"_s, u"ر"_s, u"خ"_s, u"ج"_s};
}

// There is one entry per hour so that labels and bars stay parallel. Only 0, 4, 8, 12, 16 and 20
// carry text, and the empty entries between them keep the axis readable.
QStringList FollowersAnalyticsSection::hourLabels() {
    QStringList out;
    for (int h = 0; h < 24; ++h)
        out.append(h % 4 == 0 ? QString::number(h) + u"h"_s : QString());
    return out;
}

// The breakdowns are kept as members because a chip click redraws from them without new data. The
// growth series is not stored here, only passed to its chart.
FollowersAnalyticsSection::FollowersAnalyticsSection(
    QList<double> growth, QList<AnalyticsSlice> gender, QList<AnalyticsSlice> age,
    QList<AnalyticsSlice> country, std::array<qint64, 24> hours, std::array<qint64, 7> weekdays,
    QString rangeLabel, QWidget* parent)
    : QWidget(parent)
    , m_gender(std::move(gender))
    , m_age(std::move(age))
    , m_country(std::move(country))
    , m_hours(hours)
    , m_weekdays(weekdays) {
    setObjectName(u"followersAnalyticsSection"_s);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    QColor dim = AppTheme::getTextPrimaryColor(this);
    dim.setAlphaF(0.55);

    auto* growthCard = new AnalyticsCard(this, u"growthCard"_s);
    auto* head = new QHBoxLayout;
    head->addWidget(AwardsUi::label(u"نمو المتابعين"_s, growthCard, 15, true), 1);
    m_range = AwardsUi::label(rangeLabel, growthCard, 11, false, dim);
    // Without wrapping, the range stays on one line beside the card's title, which takes the
    // remaining width.
    m_range->setWordWrap(false);
    head->addWidget(m_range);
    growthCard->column()->addLayout(head);
    m_growthEmpty =
        new EmptyAnalyticsState(u"لا توجد بيانات كافية لعرض النمو خلال هذه الفترة."_s, growthCard);
    growthCard->column()->addWidget(m_growthEmpty);
    m_growth = new LineAreaChart(growth, 180, growthCard);
    growthCard->column()->addWidget(m_growth);
    // The chart and its placeholder share one place in the card, so exactly one of them is
    // visible. setFigures repeats this pair for new data.
    m_growthEmpty->setVisible(growth.isEmpty());
    m_growth->setVisible(!growth.isEmpty());
    col->addWidget(growthCard);

    auto* audienceCard = new AnalyticsCard(this, u"audienceCard"_s);
    audienceCard->column()->addWidget(AwardsUi::label(u"تحليل الجمهور"_s, audienceCard, 15, true));
    auto* audienceChips = new QHBoxLayout;
    audienceChips->setSpacing(8);
    const QList<std::pair<QString, QString>> audience{
        {u"نوع الجنس"_s, u"gender"_s}, {u"السن"_s, u"age"_s}, {u"المواقع"_s, u"country"_s}};
    // The order of these pairs fixes the order of m_audienceChips, and setAudienceKey relies on it
    // when it matches chips with keys by index.
    for (const auto& [label, key] : audience) {
        auto* chip = new StudioChip(label, key == m_audienceKey, audienceCard);
        chip->setObjectName(u"audience_"_s + key);
        // The handler captures the key by value, as the list it comes from is local to the
        // constructor.
        connect(chip, &QPushButton::clicked, this, [this, key] { setAudienceKey(key); });
        audienceChips->addWidget(chip);
        m_audienceChips.append(chip);
    }
    audienceChips->addStretch();
    audienceCard->column()->addLayout(audienceChips);
    auto* audienceBox = new QVBoxLayout;
    audienceBox->setSpacing(12);
    m_audienceEmpty =
        new EmptyAnalyticsState(u"لا توجد بيانات كافية لعرض هذا التحليل الآن."_s, audienceCard);
    // The donut and the legend start without slices and are filled by the redrawAudience call at
    // the end.
    m_donut = new SemiDonutChart({}, 150, audienceCard);
    m_legend = new LegendRow({}, audienceCard);
    audienceBox->addWidget(m_audienceEmpty);
    audienceBox->addWidget(m_donut);
    audienceBox->addWidget(m_legend);
    audienceCard->column()->addLayout(audienceBox);
    col->addWidget(audienceCard);

    auto* activityCard = new AnalyticsCard(this, u"activityCard"_s);
    auto* activityHead = new QHBoxLayout;
    activityHead->addWidget(AwardsUi::label(u"الأوقات الأكثر نشاطاً"_s, activityCard, 15, true), 1);
    const QList<std::pair<QString, QString>> activity{{u"ساعات"_s, u"hours"_s},
                                                      {u"أيام"_s, u"days"_s}};
    for (const auto& [label, key] : activity) {
        auto* chip = new StudioChip(label, key == m_activityKey, activityCard);
        chip->setObjectName(u"activity_"_s + key);
        connect(chip, &QPushButton::clicked, this, [this, key] { setActivityKey(key); });
        activityHead->addWidget(chip);
        m_activityChips.append(chip);
    }
    activityCard->column()->addLayout(activityHead);
    auto* activityBox = new QVBoxLayout;
    m_hoursEmpty =
        new EmptyAnalyticsState(u"لا توجد بيانات كافية لعرض النشاط حسب الساعات."_s, activityCard);
    m_daysEmpty =
        new EmptyAnalyticsState(u"لا توجد بيانات كافية لعرض النشاط حسب الأيام."_s, activityCard);
    // The highlighted index is worked out on the lists in display order, so that it refers to a
    // bar and not to a source slot: a peak in weekday slot 0 sits at bar 1.
    const QList<double> hourly = hourValues(m_hours), daily = displayedWeekdays(m_weekdays);
    m_hoursChart = new AnalyticsBarChart(hourly, hourLabels(), 160,
                                         AnalyticsRules::highlightedIndex(hourly), activityCard);
    m_daysChart = new AnalyticsBarChart(daily, weekdayLabels(), 140,
                                        AnalyticsRules::highlightedIndex(daily), activityCard);
    for (QWidget* w : {static_cast<QWidget*>(m_hoursEmpty), static_cast<QWidget*>(m_daysEmpty),
                       static_cast<QWidget*>(m_hoursChart), static_cast<QWidget*>(m_daysChart)})
        activityBox->addWidget(w);
    activityCard->column()->addLayout(activityBox);
    col->addWidget(activityCard);
    // Both calls need all the widgets above to exist, since they show, hide and fill them
    // according to the initial keys.
    redrawAudience();
    redrawActivity();
}

// The selected chips are left alone, so a user who was looking at ages or weekdays stays there
// when new figures arrive.
void FollowersAnalyticsSection::setFigures(const QList<double>& growth,
                                           const QList<AnalyticsSlice>& gender,
                                           const QList<AnalyticsSlice>& age,
                                           const QList<AnalyticsSlice>& country,
                                           const std::array<qint64, 24>& hours,
                                           const std::array<qint64, 7>& weekdays,
                                           const QString& rangeLabel) {
    m_range->setText(rangeLabel);
    m_growth->setSeries(growth);
    m_growthEmpty->setVisible(growth.isEmpty());
    m_growth->setVisible(!growth.isEmpty());
    m_gender = gender;
    m_age = age;
    m_country = country;
    m_hours = hours;
    m_weekdays = weekdays;
    const QList<double> hourly = hourValues(m_hours), daily = displayedWeekdays(m_weekdays);
    // The charts must have their new values before redrawActivity runs, because it reads them back
    // from the charts to decide whether there is something to show.
    m_hoursChart->setValues(hourly, AnalyticsRules::highlightedIndex(hourly));
    m_daysChart->setValues(daily, AnalyticsRules::highlightedIndex(daily));
    redrawAudience();
    redrawActivity();
}

void FollowersAnalyticsSection::setAudienceKey(const QString& key) {
    if (key == m_audienceKey)
        return;
    m_audienceKey = key;
    // Same order as the chips were created in. A key that is not listed deselects all chips, and
    // redrawAudience then treats it as the country breakdown.
    const QStringList keys{u"gender"_s, u"age"_s, u"country"_s};
    for (int i = 0; i < m_audienceChips.size(); ++i)
        m_audienceChips[i]->setSelected(keys[i] == key);
    redrawAudience();
}

void FollowersAnalyticsSection::setActivityKey(const QString& key) {
    if (key == m_activityKey)
        return;
    m_activityKey = key;
    // Kept in step with the constructor's list as well. Here an unlisted key ends up as the
    // weekday view.
    const QStringList keys{u"hours"_s, u"days"_s};
    for (int i = 0; i < m_activityChips.size(); ++i)
        m_activityChips[i]->setSelected(keys[i] == key);
    redrawActivity();
}

void FollowersAnalyticsSection::redrawAudience() {
    // All branches are members of the same type, so this refers to the chosen list without copying
    // it.
    const QList<AnalyticsSlice>& slices = m_audienceKey == u"gender"_s ? m_gender
                                          : m_audienceKey == u"age"_s  ? m_age
                                                                       : m_country;
    m_audienceEmpty->setVisible(slices.isEmpty());
    m_donut->setVisible(!slices.isEmpty());
    m_legend->setVisible(!slices.isEmpty());
    // The slices are passed on even when empty, so the hidden donut and legend do not keep the
    // figures of an earlier choice.
    m_donut->setSlices(slices);
    m_legend->setSlices(slices);
}

void FollowersAnalyticsSection::redrawActivity() {
    const bool hours = m_activityKey == u"hours"_s;
    // Only the chart being looked at is tested, so hours without activity do not hide a weekday
    // chart that has some.
    const bool empty = allZero(hours ? m_hoursChart->values() : m_daysChart->values());
    // The four conditions exclude each other and cover all cases, so exactly one widget is
    // visible: with the hours key and 24 zeros it is m_hoursEmpty, and with one nonzero hour it is
    // m_hoursChart.
    m_hoursEmpty->setVisible(hours && empty);
    m_daysEmpty->setVisible(!hours && empty);
    m_hoursChart->setVisible(hours && !empty);
    m_daysChart->setVisible(!hours && !empty);
}

} // namespace halvio
