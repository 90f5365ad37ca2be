#pragma once

#include "app/charity_jobs/jobs/professional_profile.h"

#include <QFrame>

namespace halvio::jobs {

// One result of the search: avatar letter, name, title and availability, city and
// experience, the bio's first lines, category and salary, and the counts with the date.
// A click anywhere emits `opened`.
class ProfessionalProfileCard : public QFrame {
    Q_OBJECT
public:
    explicit ProfessionalProfileCard(const ProfessionalProfile& profile, QWidget* parent = nullptr);

    const ProfessionalProfile& profile() const { return m_profile; }

Q_SIGNALS:
    void opened(const ProfessionalProfile& profile);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ProfessionalProfile m_profile;
};

} // namespace halvio::jobs
