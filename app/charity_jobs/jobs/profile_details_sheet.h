#pragma once

#include "app/charity_jobs/jobs/professional_profile.h"

#include <QWidget>

namespace halvio::jobs {

class NewJobSeekersPage;

// A professional's whole public profile as it was in the results, with the ways of contact
// the profile allows and its statistics.
class ProfileDetailsSheet : public QWidget {
    Q_OBJECT
public:
    ProfileDetailsSheet(NewJobSeekersPage* page, const ProfessionalProfile& profile,
                        QWidget* parent = nullptr);

private:
    QWidget* _buildSectionTitle(const QString& text);

    NewJobSeekersPage* m_page;
    ProfessionalProfile m_profile;
};

} // namespace halvio::jobs
