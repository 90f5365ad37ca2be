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

void clearBox(QVBoxLayout* box) {
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

QList<double> FollowersAnalyticsSection::displayedWeekdays(const std::array<qint64, 7>& weekdays) {
    return {double(weekdays[6]), double(weekdays[0]), double(weekdays[1]), double(weekdays[2]),
            double(weekdays[3]), double(weekdays[4]), double(weekdays[5])};
}

QStringList FollowersAnalyticsSection::weekdayLabels() {
    return {u"س"_s, u"ح"_s, u"ن"_s, u"ث"_s, u"ر"_s, u"خ"_s, u"ج"_s};
}

QStringList FollowersAnalyticsSection::hourLabels() {
    QStringList out;
    for (int h = 0; h < 24; ++h)
        out.append(h % 4 == 0 ? QString::number(h) + u"h"_s : QString());
    return out;
}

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
    auto* range = AwardsUi::label(rangeLabel, growthCard, 11, false, dim);
    range->setWordWrap(false);
    head->addWidget(range);
    growthCard->column()->addLayout(head);
    if (growth.isEmpty())
        growthCard->column()->addWidget(new EmptyAnalyticsState(
            u"لا توجد بيانات كافية لعرض النمو خلال هذه الفترة."_s, growthCard));
    else
        growthCard->column()->addWidget(new LineAreaChart(growth, 180, growthCard));
    col->addWidget(growthCard);

    auto* audienceCard = new AnalyticsCard(this, u"audienceCard"_s);
    audienceCard->column()->addWidget(AwardsUi::label(u"تحليل الجمهور"_s, audienceCard, 15, true));
    auto* audienceChips = new QHBoxLayout;
    audienceChips->setSpacing(8);
    const QList<std::pair<QString, QString>> audience{
        {u"نوع الجنس"_s, u"gender"_s}, {u"السن"_s, u"age"_s}, {u"المواقع"_s, u"country"_s}};
    for (const auto& [label, key] : audience) {
        auto* chip = new StudioChip(label, key == m_audienceKey, audienceCard);
        chip->setObjectName(u"audience_"_s + key);
        connect(chip, &QPushButton::clicked, this, [this, key] { setAudienceKey(key); });
        audienceChips->addWidget(chip);
        m_audienceChips.append(chip);
    }
    audienceChips->addStretch();
    audienceCard->column()->addLayout(audienceChips);
    m_audienceBox = new QVBoxLayout;
    m_audienceBox->setSpacing(12);
    audienceCard->column()->addLayout(m_audienceBox);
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
    m_activityBox = new QVBoxLayout;
    activityCard->column()->addLayout(m_activityBox);
    col->addWidget(activityCard);
    rebuildAudience();
    rebuildActivity();
}

void FollowersAnalyticsSection::setAudienceKey(const QString& key) {
    m_audienceKey = key;
    const QStringList keys{u"gender"_s, u"age"_s, u"country"_s};
    for (int i = 0; i < m_audienceChips.size(); ++i)
        m_audienceChips[i]->setSelected(keys[i] == key);
    rebuildAudience();
}

void FollowersAnalyticsSection::setActivityKey(const QString& key) {
    m_activityKey = key;
    const QStringList keys{u"hours"_s, u"days"_s};
    for (int i = 0; i < m_activityChips.size(); ++i)
        m_activityChips[i]->setSelected(keys[i] == key);
    rebuildActivity();
}

void FollowersAnalyticsSection::rebuildAudience() {
    clearBox(m_audienceBox);
    const QList<AnalyticsSlice>& slices = m_audienceKey == u"gender"_s ? m_gender
                                          : m_audienceKey == u"age"_s  ? m_age
                                                                       : m_country;
    QWidget* owner = m_audienceChips.first()->parentWidget();
    if (slices.isEmpty()) {
        m_audienceBox->addWidget(
            new EmptyAnalyticsState(u"لا توجد بيانات كافية لعرض هذا التحليل الآن."_s, owner));
        return;
    }
    m_audienceBox->addWidget(new SemiDonutChart(slices, 150, owner));
    m_audienceBox->addWidget(new LegendRow(slices, owner));
}

void FollowersAnalyticsSection::rebuildActivity() {
    clearBox(m_activityBox);
    QWidget* owner = m_activityChips.first()->parentWidget();
    QList<double> values;
    QStringList labels;
    if (m_activityKey == u"hours"_s) {
        for (qint64 n : m_hours)
            values.append(double(n));
        labels = hourLabels();
    } else {
        values = displayedWeekdays(m_weekdays);
        labels = weekdayLabels();
    }
    const bool empty = std::all_of(values.begin(), values.end(), [](double v) { return v == 0; });
    if (empty) {
        m_activityBox->addWidget(new EmptyAnalyticsState(
            m_activityKey == u"hours"_s ? u"لا توجد بيانات كافية لعرض النشاط حسب الساعات."_s
                                        : u"لا توجد بيانات كافية لعرض النشاط حسب الأيام."_s,
            owner));
        return;
    }
    m_activityBox->addWidget(
        new AnalyticsBarChart(values, labels, m_activityKey == u"hours"_s ? 160 : 140,
                              AnalyticsRules::highlightedIndex(values), owner));
}

} // namespace halvio
