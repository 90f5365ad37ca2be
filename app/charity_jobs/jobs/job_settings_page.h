#pragma once

#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/settings/settings_page_frame.h"

namespace halvio::jobs {

// The five job settings on copies of their own: "حفظ الإعدادات" closes with the map of the
// five values, any other way out returns nothing.
class JobSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit JobSettingsPage(const JobSettings& values, QWidget* parent = nullptr);

    QVariantMap result() const;

private:
    void _saveAndClose();

    bool _showEmail;
    bool _allowDirectMessages;
    bool _notifyContactRequests;
    bool _notifyJobOffers;
    bool _notifyProfileViews;
};

} // namespace halvio::jobs
