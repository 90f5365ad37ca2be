#pragma once

#include "app/charity_jobs/jobs/job_category.h"

#include <QFrame>

namespace halvio::jobs {

// A tile of the categories tab: icon, name and description, greyed when no loaded result
// belongs to the category. A click emits `selected`.
class JobCategoryCard : public QFrame {
    Q_OBJECT
public:
    JobCategoryCard(const JobCategory& category, bool represented, QWidget* parent = nullptr);

    bool isRepresented() const { return m_represented; }

Q_SIGNALS:
    void selected(const QString& categoryId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    JobCategory m_category;
    bool m_represented;
};

} // namespace halvio::jobs
