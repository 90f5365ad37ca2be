/*
 * Shows the page's categories as a grid of cards, with skeleton rows in their place while the page
 * is loading. The tab keeps no categories of its own: each stateChanged of the page makes
 * refresh() rebuild all the cards from the page's current list. Card heights follow the width, so
 * they are set again after a rebuild and on every resize.
 */
#include "app/charity_jobs/jobs/job_categories_tab.h"

#include "app/charity_jobs/jobs/job_category_card.h"
#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/profiles/identity/user_skeleton.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

JobCategoriesTab::JobCategoriesTab(NewJobSeekersPage* page, QWidget* parent)
    : QWidget(parent)
    , m_page(page) {
    setObjectName(u"jobsCategoriesTab"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    auto* lv = new QVBoxLayout(loading);
    for (int i = 0; i < 8; ++i)
        lv->addWidget(new UserSkeleton(loading));
    lv->addStretch();
    m_body->addWidget(loading);
    auto* scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_gridHost = new QWidget(scroll);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(12, 12, 12, 12);
    m_grid->setSpacing(12);
    scroll->setWidget(m_gridHost);
    m_body->addWidget(scroll);
    v->addWidget(m_body);
    connect(page, &NewJobSeekersPage::stateChanged, this, &JobCategoriesTab::refresh);
    refresh();
}

void JobCategoriesTab::refresh() {
    m_body->setCurrentIndex(m_page->isLoading() ? 0 : 1);
    JobsWidgets::clear(m_grid);
    const auto& categories = m_page->categories();
    for (int i = 0; i < categories.size(); ++i) {
        auto* card = new JobCategoryCard(categories.at(i), m_page->isRepresented(categories.at(i)),
                                         m_gridHost);
        // Selects the category before switching tabs, so the search tab opens with the choice
        // already made.
        connect(card, &JobCategoryCard::selected, m_page, [page = m_page](const QString& id) {
            page->_onCategorySelected(id);
            page->setCurrentTab(NewJobSeekersPage::SearchTab, true);
        });
        m_grid->addWidget(card, i / 2, i % 2);
    }
    // Gives spare height to the empty row below the cards: five categories fill rows 0 to 2, and
    // row 3 gets the stretch.
    m_grid->setRowStretch(int((categories.size() + 1) / 2), 1);
    layoutGrid();
}

void JobCategoriesTab::layoutGrid() {
    // Cells 1.2 times as wide as high.
    const int cellWidth = std::max(80, (m_gridHost->width() - 36) / 2);
    const int cellHeight = int(cellWidth / 1.2);
    for (int i = 0; i < m_grid->count(); ++i) {
        if (QWidget* w = m_grid->itemAt(i)->widget())
            w->setFixedHeight(cellHeight);
    }
}

void JobCategoriesTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutGrid();
}

} // namespace halvio::jobs
