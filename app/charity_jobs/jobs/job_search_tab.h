#pragma once

#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QStackedWidget;

namespace halvio {
class LazyList;
}

namespace halvio::jobs {

class NewJobSeekersPage;

// The search tab: the search field, the quick category chips with the filter button, and the
// placeholders, the empty state or the paged results.
class JobSearchTab : public QWidget {
    Q_OBJECT
public:
    JobSearchTab(NewJobSeekersPage* page, QWidget* parent);

    LazyList* list() const { return m_list; }
    QLineEdit* field() const { return m_field; }

private:
    void rebuildChips();
    void refresh();
    void syncRows(bool reset);
    int rowCount() const;

    NewJobSeekersPage* m_page;
    QLineEdit* m_field;
    QHBoxLayout* m_chips;
    QStackedWidget* m_body;
    LazyList* m_list;
    int m_rows = 0;
    int m_cards = 0;
    QString m_chipsKey;
};

} // namespace halvio::jobs
