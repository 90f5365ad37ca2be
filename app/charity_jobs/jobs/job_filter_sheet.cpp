/*
 * Builds the filter form, whose controls write straight into the page's filters through
 * editableFilters(), so there is no draft to commit or roll back. Changing a control does not
 * start a search here; the two buttons do that by closing the sheet and then calling the page. The
 * sheet holds a plain pointer to the page, so the page has to outlive the controls that use it.
 */
#include "app/charity_jobs/jobs/job_filter_sheet.h"

#include "app/charity_jobs/jobs/jobs_rules.h"
#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "platform/ui/bottom_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

JobFilterSheet::JobFilterSheet(NewJobSeekersPage* page, QWidget* parent)
    : QWidget(parent)
    , m_page(page) {
    setObjectName(u"jobsFilterSheet"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 8, 16, 16);
    v->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(JobsWidgets::bold(u"فلاتر متقدمة"_s, this, 1.2));
    head->addStretch();
    auto* reset = new QPushButton(u"إعادة تعيين"_s, this);
    reset->setObjectName(u"jobsFiltersReset"_s);
    reset->setFlat(true);
    head->addWidget(reset);
    v->addLayout(head);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    v->addWidget(line);

    // A reference to the live filters, not a copy; it is read only while the controls are being
    // set up.
    const JobFilters& current = page->filters();
    v->addWidget(JobsWidgets::bold(u"الفئة"_s, this));
    auto* category = new QComboBox(this);
    category->setObjectName(u"jobsFilterCategory"_s);
    category->setPlaceholderText(u"اختر الفئة"_s);
    // The empty id in the item data stands for "no category" and has to stay at index 0, which the
    // preselection below falls back to.
    category->addItem(u"جميع الفئات"_s, QString());
    for (const JobCategory& c : page->categories())
        category->addItem(c.nameAr, c.id);
    // findData returns -1 for an id that is not in the list, and max lifts that to 0, the "all"
    // entry. With two categories, the second sits at index 2. The index is set before the signal
    // is connected, so opening the sheet neither writes the filter nor emits.
    category->setCurrentIndex(
        current.categoryId ? std::max(0, category->findData(*current.categoryId)) : 0);
    connect(category, &QComboBox::currentIndexChanged, this, [this, category](int) {
        const QString id = category->currentData().toString();
        m_page->editableFilters().categoryId =
            id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        // Lets listeners redraw at once: the search tab's chips include the selected category and
        // follow the choice before any search runs.
        Q_EMIT m_page->stateChanged();
    });
    v->addWidget(category);

    v->addWidget(JobsWidgets::bold(u"المدينة"_s, this));
    auto* city = new QLineEdit(this);
    city->setObjectName(u"jobsFilterCity"_s);
    city->setPlaceholderText(u"أدخل اسم المدينة"_s);
    // Runs on each edit. An emptied field stores no value rather than an empty string, so the city
    // stops being a limit.
    connect(city, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_page->editableFilters().city = t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    });
    v->addWidget(city);

    v->addWidget(JobsWidgets::bold(u"سنوات الخبرة"_s, this));
    auto* years = new QHBoxLayout;
    auto* from = new QLineEdit(this);
    from->setObjectName(u"jobsFilterFrom"_s);
    from->setPlaceholderText(u"من"_s);
    auto* to = new QLineEdit(this);
    to->setObjectName(u"jobsFilterTo"_s);
    to->setPlaceholderText(u"إلى"_s);
    // parseYears gives no value for a blank field or for anything but one to three digits, so "5"
    // sets the bound and "5a" removes it.
    connect(from, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_page->editableFilters().minExperience = JobsRules::parseYears(t);
    });
    connect(to, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_page->editableFilters().maxExperience = JobsRules::parseYears(t);
    });
    years->addWidget(from);
    years->addWidget(to);
    v->addLayout(years);

    auto* availableRow = new QHBoxLayout;
    availableRow->addWidget(JobsWidgets::bold(u"متاح للعمل فقط"_s, this));
    availableRow->addStretch();
    auto* available = new QCheckBox(this);
    available->setObjectName(u"jobsFilterAvailable"_s);
    available->setAccessibleName(u"متاح للعمل فقط"_s);
    // An unset filter shows as unchecked. As with the category, the state is set before connecting
    // so that it does not write back.
    available->setChecked(current.isAvailable.value_or(false));
    connect(available, &QCheckBox::toggled, this, [this](bool on) {
        // Off is "not limited", never "unavailable only".
        m_page->editableFilters().isAvailable = on ? std::optional<bool>(true) : std::nullopt;
    });
    availableRow->addWidget(available);
    v->addLayout(availableRow);
    v->addStretch();

    auto* apply = new QPushButton(u"تطبيق الفلاتر"_s, this);
    apply->setObjectName(u"jobsFiltersApply"_s);
    apply->setDefault(true);
    v->addWidget(apply);

    connect(apply, &QPushButton::clicked, this, [this] {
        // The page pointer is copied to a local first, because closing may destroy the sheet and
        // its members with it. After closeSheet nothing may touch this object. QPointer turns null
        // if the page itself goes away in the meantime, and the call is then skipped.
        QPointer<NewJobSeekersPage> page = m_page;
        closeSheet(this);
        if (page)
            page->applyFilters();
    });
    // Same order as for apply: copy the pointer, close, then call the page.
    connect(reset, &QPushButton::clicked, this, [this] {
        QPointer<NewJobSeekersPage> page = m_page;
        closeSheet(this);
        if (page)
            page->resetFilters();
    });
}

} // namespace halvio::jobs
