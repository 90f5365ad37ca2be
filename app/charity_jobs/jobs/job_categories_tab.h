#pragma once

#include <QWidget>

class QGridLayout;
class QStackedWidget;

namespace halvio::jobs {

class NewJobSeekersPage;

// The categories tab: a two-column grid of category tiles; a tile selects its category and
// returns to the search tab.
class JobCategoriesTab : public QWidget {
    Q_OBJECT
public:
    JobCategoriesTab(NewJobSeekersPage* page, QWidget* parent);

private:
    void refresh();
    void layoutGrid();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NewJobSeekersPage* m_page;
    QStackedWidget* m_body;
    QWidget* m_gridHost;
    QGridLayout* m_grid;
};

} // namespace halvio::jobs
