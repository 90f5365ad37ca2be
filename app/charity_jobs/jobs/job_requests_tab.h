#pragma once

#include "app/charity_jobs/jobs/contact_request.h"

#include <QWidget>

class QVBoxLayout;

namespace halvio::jobs {

class NewJobSeekersPage;

// The "الطلبات" tab: the job offers addressed to the own profile, newest first, with accept
// and decline on the pending ones.
class JobRequestsTab : public QWidget {
    Q_OBJECT
public:
    JobRequestsTab(NewJobSeekersPage* page, QWidget* parent);

private:
    void refresh();
    QWidget* _buildContactRequestCard(const ContactRequest& request);

    NewJobSeekersPage* m_page;
    QVBoxLayout* m_content;
};

} // namespace halvio::jobs
