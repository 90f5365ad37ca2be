/*
 * Builds the filter form and keeps its state in members apart from the visible widgets: a user's
 * choice writes a member and calls redraw(), which pushes the members back into the controls. The
 * constructor copies the handed-in filters, runs the builders and calls redraw() last, since that
 * needs the widgets they make. Apply turns the members into a map through filterMap() and hands it
 * to one callback; reset puts the members back to their defaults and calls the other. Both then
 * close the sheet, while cancel closes it without calling either.
 */
#include "app/marketplace/marketplace_filters.h"

#include "platform/ui/bottom_sheet.h"
#include "platform/ui/range_slider.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// `value` is what is stored, compared and sent in the filter map; `label` is only shown. Changing
// a value therefore changes what callers receive.
struct FilterChoice {
    const char16_t* value;
    const char16_t* label;
};
constexpr FilterChoice kConditionChoices[] = {
    {u"new", u"جديد"}, {u"used", u"مستعمل"}, {u"refurbished", u"مجدد"}};
// The sort direction is part of the value: "price" runs from low to high, "price DESC" from high
// to low.
constexpr FilterChoice kSortChoices[] = {{u"created_at", u"الأحدث"},
                                         {u"price", u"السعر (من الأقل للأعلى)"},
                                         {u"price DESC", u"السعر (من الأعلى للأقل)"},
                                         {u"views_count", u"الأكثر مشاهدة"},
                                         {u"favorites_count", u"الأكثر إعجاباً"}};

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Rounds to whole dirhams for display only, halves away from zero: 1249.5 shows as 1250.
// filterMap() sends the bound unrounded.
QString dirhams(double value) {
    return QString::number(std::lround(value)) + u" درهم"_s;
}

} // namespace

// Built once on first use and kept for the program's life, so the reference stays valid. The name
// itself is both the text shown and the value filtered by, so a city spelled otherwise finds no
// entry.
const QStringList& MarketplaceFilters::cities() {
    static const QStringList list{u"الرباط"_s,   u"الدار البيضاء"_s, u"فاس"_s,    u"مراكش"_s,
                                  u"أكادير"_s,   u"طنجة"_s,          u"مكناس"_s,  u"وجدة"_s,
                                  u"القنيطرة"_s, u"تطوان"_s,         u"سلا"_s,    u"المحمدية"_s,
                                  u"خريبكة"_s,   u"بني ملال"_s,      u"الجديدة"_s};
    return list;
}

MarketplaceFilters::MarketplaceFilters(QList<ProductCategory> categories, ProductFilters current,
                                       std::function<void(QVariantMap)> onApply,
                                       std::function<void()> onReset, QWidget* parent)
    : QWidget(parent)
    , m_categories(std::move(categories))
    , m_onApply(std::move(onApply))
    , m_onReset(std::move(onReset)) {
    setObjectName(u"marketplaceFilters"_s);
    setLayoutDirection(Qt::RightToLeft);
    // An empty string stands for "no filter" in the category, condition and city.
    m_categoryId = current.categoryId.value_or(QString());
    m_condition = current.condition.value_or(QString());
    m_sort = current.sortBy.isEmpty() ? u"created_at"_s : current.sortBy;
    // A single given bound leaves the other at its end of the scale: only a maximum of 500 gives 0
    // to 500. With neither given, the member defaults stand.
    if (current.minPrice || current.maxPrice) {
        m_start = current.minPrice.value_or(0);
        m_end = current.maxPrice.value_or(kPriceMax);
    }
    // A field that is never shown: it holds the chosen city, so a city outside the list survives
    // although the box cannot display it.
    _cityController = new QLineEdit(this);
    _cityController->setText(current.city.value_or(QString()));
    _cityController->hide();

    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(sectionTitle(u"الفلاتر"_s, this), 1);
    auto* reset = new QPushButton(u"إعادة تعيين"_s, this);
    reset->setObjectName(u"marketplaceFiltersReset"_s);
    reset->setFlat(true);
    head->addWidget(reset);
    column->addLayout(head);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    // Only the sections scroll; the heading and the buttons stay outside, within reach on a short
    // sheet.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* sections = new QVBoxLayout(body);
    sections->addWidget(sectionTitle(u"الفئة"_s, body));
    sections->addWidget(_buildCategoryDropdown());
    sections->addWidget(sectionTitle(u"المدينة"_s, body));
    sections->addWidget(_buildCityDropdown());
    sections->addWidget(sectionTitle(u"نطاق السعر"_s, body));
    sections->addWidget(_buildPriceRange());
    sections->addWidget(sectionTitle(u"الحالة"_s, body));
    sections->addWidget(_buildConditionChips());
    sections->addWidget(sectionTitle(u"ترتيب النتائج"_s, body));
    sections->addWidget(_buildSortOptions());
    sections->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* bar = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"marketplaceFiltersCancel"_s);
    auto* apply = new QPushButton(u"تطبيق"_s, this);
    apply->setObjectName(u"marketplaceFiltersApply"_s);
    apply->setDefault(true);
    bar->addWidget(cancel, 1);
    bar->addWidget(apply, 1);
    column->addLayout(bar);

    connect(reset, &QPushButton::clicked, this, &MarketplaceFilters::_resetFilters);
    connect(cancel, &QPushButton::clicked, this, &MarketplaceFilters::close);
    connect(apply, &QPushButton::clicked, this, &MarketplaceFilters::_applyFilters);
    // Must follow all five builders, because redraw() uses their widgets without testing for null.
    redraw();
}

QWidget* MarketplaceFilters::_buildCategoryDropdown() {
    m_categoryBox = new QComboBox(this);
    m_categoryBox->setObjectName(u"marketplaceFiltersCategory"_s);
    // Appears only at index -1, which redraw() sets when the category id is not among those handed
    // in.
    m_categoryBox->setPlaceholderText(u"اختر الفئة"_s);
    m_categoryBox->addItem(u"جميع الفئات"_s, QString());
    // as_const keeps the loop from detaching the implicitly shared list.
    for (const ProductCategory& c : std::as_const(m_categories))
        m_categoryBox->addItem(c.nameAr, c.id);
    // `activated` fires for a user's choice only, so the setCurrentIndex() in redraw() does not
    // come back here.
    connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
        m_categoryId = m_categoryBox->itemData(index).toString();
        redraw();
    });
    return m_categoryBox;
}

QWidget* MarketplaceFilters::_buildCityDropdown() {
    m_cityBox = new QComboBox(this);
    m_cityBox->setObjectName(u"marketplaceFiltersCity"_s);
    m_cityBox->setPlaceholderText(u"اختر المدينة"_s);
    m_cityBox->addItem(u"جميع المدن"_s, QString());
    for (const QString& city : cities())
        m_cityBox->addItem(city, city);
    connect(m_cityBox, &QComboBox::activated, this, [this](int index) {
        _cityController->setText(m_cityBox->itemData(index).toString());
        redraw();
    });
    return m_cityBox;
}

QWidget* MarketplaceFilters::_buildPriceRange() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    m_range = new RangeSlider(box);
    m_range->setObjectName(u"marketplaceFiltersPrice"_s);
    m_range->setRange(0, kPriceMax, 50);
    m_range->setValues(m_start, m_end);
    // A handed-in bound off the steps stays as given until a thumb moves.
    m_start = std::clamp(m_start, 0.0, kPriceMax);
    // The lower limit is the start already clamped, so the pair never crosses: 800 to 300 becomes
    // 800 to 800.
    m_end = std::clamp(m_end, m_start, kPriceMax);
    m_range->setLabelFor(dirhams);
    column->addWidget(m_range);
    auto* ends = new QHBoxLayout;
    m_from = new QLabel(box);
    m_from->setObjectName(u"marketplaceFiltersFrom"_s);
    m_to = new QLabel(box);
    m_to->setObjectName(u"marketplaceFiltersTo"_s);
    ends->addWidget(m_from);
    ends->addStretch(1);
    ends->addWidget(m_to);
    column->addLayout(ends);
    // The slider already shows the new values; redraw() is needed for the two labels under it.
    connect(m_range, &RangeSlider::valuesChanged, this, [this](double start, double end) {
        m_start = start;
        m_end = end;
        redraw();
    });
    return box;
}

QWidget* MarketplaceFilters::_buildConditionChips() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    m_conditions = new QButtonGroup(box);
    // An exclusive group would not let the user uncheck the chosen chip. The single choice is kept
    // by m_condition and redraw() instead.
    m_conditions->setExclusive(false);
    for (const FilterChoice& c : kConditionChoices) {
        auto* chip = new QPushButton(QString::fromUtf16(c.label), box);
        chip->setObjectName(u"marketplaceFiltersCondition_"_s + QString::fromUtf16(c.value));
        chip->setCheckable(true);
        chip->setProperty("value", QString::fromUtf16(c.value));
        m_conditions->addButton(chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    connect(m_conditions, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* chip) {
        const QString value = chip->property("value").toString();
        // The click has already flipped the chip: checked means it is the new choice, unchecked
        // means the filter is off.
        m_condition = chip->isChecked() ? value : QString();
        redraw();
    });
    return box;
}

QWidget* MarketplaceFilters::_buildSortOptions() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    m_sorts = new QButtonGroup(box);
    for (const FilterChoice& s : kSortChoices) {
        auto* radio = new QRadioButton(QString::fromUtf16(s.label), box);
        // Object names get no space: "price DESC" becomes marketplaceFiltersSort_price_DESC.
        radio->setObjectName(u"marketplaceFiltersSort_"_s +
                             QString::fromUtf16(s.value).replace(u' ', u'_'));
        // Ties the button to its value; the click handler and redraw() both read it.
        radio->setProperty("value", QString::fromUtf16(s.value));
        m_sorts->addButton(radio);
        column->addWidget(radio);
    }
    connect(m_sorts, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* radio) {
        m_sort = radio->property("value").toString();
        redraw();
    });
    return box;
}

// Makes the controls match the members. It leaves the slider out, so code that changes m_start or
// m_end must set that itself.
void MarketplaceFilters::redraw() {
    const int category = m_categoryBox->findData(m_categoryId);
    m_categoryBox->setCurrentIndex(category >= 0 ? category : -1);
    const QString city = _cityController->text();
    // No city means the first entry, "all cities". An unknown one gives -1 and the placeholder,
    // yet filterMap() still sends it.
    const int cityIndex = city.isEmpty() ? 0 : m_cityBox->findData(city);
    m_cityBox->setCurrentIndex(cityIndex);
    m_from->setText(u"من "_s + dirhams(m_start));
    m_to->setText(u"إلى "_s + dirhams(m_end));
    // Unchecks the chip chosen before, since at most one value equals m_condition.
    for (QAbstractButton* chip : m_conditions->buttons())
        chip->setChecked(chip->property("value").toString() == m_condition);
    for (QAbstractButton* radio : m_sorts->buttons())
        radio->setChecked(radio->property("value").toString() == m_sort);
}

// Sets only the filters that narrow something, leaving the others unset; the sort order is always
// set.
QVariantMap MarketplaceFilters::filterMap() const {
    ProductFilters f;
    if (!m_categoryId.isEmpty())
        f.categoryId = m_categoryId;
    if (const QString city = _cityController->text().trimmed(); !city.isEmpty())
        f.city = city;
    // The ends of the scale mean no bound: 0 to 500 sets only the maximum, and 200 to 10000 only
    // the minimum.
    if (m_start > 0)
        f.minPrice = m_start;
    if (m_end < kPriceMax)
        f.maxPrice = m_end;
    if (!m_condition.isEmpty())
        f.condition = m_condition;
    f.sortBy = m_sort;
    return f.toMap();
}

// The map is taken before the callback runs, and closing comes last, when the sheet is no longer
// needed.
void MarketplaceFilters::_applyFilters() {
    const QVariantMap map = filterMap();
    if (m_onApply)
        m_onApply(map);
    close();
}

// Does not go through onApply: the owner clears its own filters in onReset.
void MarketplaceFilters::_resetFilters() {
    m_categoryId.clear();
    m_condition.clear();
    m_sort = u"created_at"_s;
    m_start = 0;
    m_end = kPriceMax;
    _cityController->clear();
    // Set by hand, because redraw() does not touch the slider.
    m_range->setValues(0, kPriceMax);
    redraw();
    if (m_onReset)
        m_onReset();
    close();
}

// Hides QWidget::close() within this class, so the handlers end the sheet and not just this
// widget.
void MarketplaceFilters::close() {
    closeSheet(this);
}

} // namespace halvio
