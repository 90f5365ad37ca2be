#pragma once

#include <QWidget>

namespace halvio::jobs {

class NewJobSeekersPage;

// The advanced filters: category, city, years of experience and availability. Every change
// is the page's filter at once; "تطبيق الفلاتر" closes and searches, "إعادة تعيين" clears all
// but the search text and searches.
class JobFilterSheet : public QWidget {
    Q_OBJECT
public:
    explicit JobFilterSheet(NewJobSeekersPage* page, QWidget* parent = nullptr);

private:
    NewJobSeekersPage* m_page;
};

} // namespace halvio::jobs
