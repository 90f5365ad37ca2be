/*
 * Shows the search field, the category chips and a stack holding placeholders, the empty state or
 * the results. Typing and chip clicks go to the page, which owns the filters and profiles, and the
 * outcome returns through two signals. stateChanged picks the visible stack page and updates the
 * chips; profilesChanged goes through syncRows, which tells the lazy list exactly which rows
 * differ. For that, m_rows and m_cards remember what the list was last told.
 */
#include "app/charity_jobs/jobs/job_search_tab.h"

#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/charity_jobs/jobs/professional_profile_card.h"
#include "app/profiles/identity/user_skeleton.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/sideways_strip.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

namespace {

// Upper limit on category chips; with "all" and the filter button the strip holds at most seven
// buttons.
constexpr int kQuickChips = 5;

// Builds a column of loading placeholders; the closing stretch keeps them at the top instead of
// spreading them out.
QWidget* skeletons(int count, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    for (int i = 0; i < count; ++i)
        v->addWidget(new UserSkeleton(box));
    v->addStretch();
    return box;
}

} // namespace

JobSearchTab::JobSearchTab(NewJobSeekersPage* page, QWidget* parent)
    : QWidget(parent)
    , m_page(page) {
    setObjectName(u"jobsSearchTab"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 0);

    m_field = new QLineEdit(this);
    m_field->setObjectName(u"jobsSearchField"_s);
    m_field->setPlaceholderText(u"ابحث عن ملف مهني..."_s);
    m_field->setClearButtonEnabled(true);
    m_field->addAction(Icons::icon(u"search"_s, palette().color(QPalette::PlaceholderText), 20),
                       QLineEdit::LeadingPosition);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_page->_onSearch(t); });
    v->addWidget(m_field);

    auto* chipsHost = new QWidget(this);
    m_chips = new QHBoxLayout(chipsHost);
    m_chips->setContentsMargins(0, 4, 0, 4);
    v->addWidget(new SidewaysStrip(chipsHost, this));

    m_body = new QStackedWidget(this);
    // The order in which the stack is filled matters, as refresh() selects by number: 0
    // placeholders, 1 empty state, 2 results.
    m_body->addWidget(skeletons(8, m_body));
    auto* empty = new QWidget(m_body);
    empty->setObjectName(u"jobsEmptyState"_s);
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch();
    auto* icon = new QLabel(empty);
    icon->setPixmap(
        Icons::pixmap(u"search_off"_s, palette().color(QPalette::PlaceholderText), 72, 2.0));
    icon->setAlignment(Qt::AlignCenter);
    ev->addWidget(icon);
    QLabel* none = JobsWidgets::bold(u"لا توجد نتائج"_s, empty, 1.2);
    none->setAlignment(Qt::AlignCenter);
    ev->addWidget(none);
    QLabel* hint = JobsWidgets::grey(u"جرب تغيير معايير البحث"_s, empty);
    hint->setAlignment(Qt::AlignCenter);
    ev->addWidget(hint);
    ev->addStretch();
    m_body->addWidget(empty);

    m_list = new LazyList(LazyList::Mode::Vertical, m_body);
    m_list->setObjectName(u"jobsResultsList"_s);
    m_list->setSpacing(10);
    m_list->setEstimatedExtent(190);
    m_list->setNearEndThreshold(0);
    // Both callbacks read the page live. An index below the profile count gives a card, and the
    // one row beyond it, counted by rowCount() while more results exist, gives a placeholder.
    m_list->setDelegate([this] { return rowCount(); },
                        [this](int index) -> QWidget* {
                            const auto& profiles = m_page->profiles();
                            if (index < profiles.size()) {
                                auto* card = new ProfessionalProfileCard(profiles.at(index));
                                // The card reports straight to the page, so the tab takes no part
                                // in opening the details.
                                connect(card, &ProfessionalProfileCard::opened, m_page,
                                        &NewJobSeekersPage::_showProfileDetails);
                                return card;
                            }
                            auto* more = new UserSkeleton;
                            more->setObjectName(u"jobsMorePlaceholder"_s);
                            return more;
                        });
    // Asks for more only when there is more to get and no load is running. Without the two loading
    // checks, a repeated nearEnd could start the same load twice.
    connect(m_list, &LazyList::nearEnd, this, [this] {
        if (m_page->hasMore() && !m_page->isLoadingMore() && !m_page->isLoading() &&
            !m_page->profiles().isEmpty())
            spawn(m_page->_loadProfiles(false), u"next results"_s);
    });
    m_body->addWidget(m_list);
    v->addWidget(m_body, 1);

    connect(page, &NewJobSeekersPage::stateChanged, this, &JobSearchTab::refresh);
    connect(page, &NewJobSeekersPage::profilesChanged, this, &JobSearchTab::syncRows);
    refresh();
}

// Adds one row for the trailing placeholder: 20 profiles with more to come make 21 rows, 35
// without more make 35. With no profiles it is 0 even if hasMore() is true, as a placeholder has
// to follow at least one card.
int JobSearchTab::rowCount() const {
    const int cards = int(m_page->profiles().size());
    return cards + (cards > 0 && m_page->hasMore() ? 1 : 0);
}

// Brings the list in line with the page's profiles. A reset starts the list over; otherwise rows
// are added or removed at the end only, so profiles already shown have to keep their places.
// Example: 20 cards and a placeholder grow to 40 and a placeholder. Rows go from 21 to 41, so 20
// are inserted at 21, and row 20 is reported as changed.
void JobSearchTab::syncRows(bool reset) {
    if (reset) {
        // Both counters are renewed here too, so that the next incremental call compares with this
        // state.
        m_rows = rowCount();
        m_cards = int(m_page->profiles().size());
        m_list->reset();
        refresh();
        return;
    }
    const int oldRows = m_rows;
    const int newRows = rowCount();
    if (newRows > oldRows)
        m_list->insertRows(oldRows, newRows - oldRows);
    else if (newRows < oldRows)
        m_list->removeRows(newRows, oldRows - newRows);
    // The old trailing placeholder is now a card.
    const int changedEnd = std::min(oldRows, newRows);
    // m_cards must still hold the old count here. If the last load brought nothing, 21 rows shrink
    // to 20, changedEnd equals m_cards and no row is reported as changed.
    if (changedEnd > m_cards)
        m_list->rowsChanged(m_cards, changedEnd - m_cards);
    m_rows = newRows;
    m_cards = int(m_page->profiles().size());
    refresh();
}

// Loading comes first, so a new search shows placeholders rather than "no results". Fetching a
// further page has its own flag, isLoadingMore(), which is not consulted here, and the list stays
// visible meanwhile.
void JobSearchTab::refresh() {
    if (m_page->isLoading())
        m_body->setCurrentIndex(0);
    else if (m_page->profiles().isEmpty())
        m_body->setCurrentIndex(1);
    else
        m_body->setCurrentIndex(2);
    rebuildChips();
}

// Runs on every refresh but recreates the buttons only when something they show has changed.
void JobSearchTab::rebuildChips() {
    const auto& categories = m_page->categories();
    const std::optional<QString> selected = m_page->filters().categoryId;
    // The key joins the selection, or "-" for none, with the id and name of each chip, as in
    // "-|id1name1|id2name2". Anything new that a chip displays has to go into the key, or the old
    // chips stay.
    QString key = selected.value_or(u"-"_s);
    for (int i = 0; i < std::min<qsizetype>(kQuickChips, categories.size()); ++i)
        key += u'|' + categories.at(i).id + categories.at(i).nameAr;
    if (key == m_chipsKey)
        return;
    m_chipsKey = key;
    JobsWidgets::clear(m_chips);
    QWidget* host = m_chips->parentWidget();
    const auto addChip = [&](const QString& label, const std::optional<QString>& id) {
        auto* chip = new QPushButton(label, host);
        chip->setObjectName(id ? u"jobsChip_"_s + *id : u"jobsChipAll"_s);
        chip->setCheckable(true);
        // Two empty optionals compare equal, so "all" is checked when no category is selected. A
        // selected category beyond the first five checks no chip at all.
        chip->setChecked(selected == id);
        chip->setCursor(Qt::PointingHandCursor);
        // The id is captured by value because the parameter ends with this call, while the button
        // lives on.
        connect(chip, &QPushButton::clicked, this, [this, id](bool on) {
            // Deselecting the selected chip is "all"; "all" always is.
            m_page->_onCategorySelected(on ? id : std::nullopt);
        });
        m_chips->addWidget(chip);
    };
    addChip(u"الكل"_s, std::nullopt);
    for (int i = 0; i < std::min<qsizetype>(kQuickChips, categories.size()); ++i)
        addChip(categories.at(i).nameAr, categories.at(i).id);
    auto* filters = new QPushButton(
        Icons::icon(u"tune"_s, palette().color(QPalette::ButtonText), 18), u"فلاتر متقدمة"_s, host);
    filters->setObjectName(u"jobsFiltersButton"_s);
    connect(filters, &QPushButton::clicked, m_page, &NewJobSeekersPage::_showAdvancedFilters);
    m_chips->addWidget(filters);
    m_chips->addStretch();
}

} // namespace halvio::jobs
