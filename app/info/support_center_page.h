#pragma once

#include "app/info/support_message_page.h"

namespace halvio {

// The public support-request screen: the two contact cards and a form with a problem
// category and a priority; the request reaches the support inbox under "support".
class SupportCenterPage : public SupportMessagePage {
    Q_OBJECT
public:
    explicit SupportCenterPage(MessagesService& messages, QWidget* parent = nullptr);
    SupportCenterPage(MessagesService& messages, Options options, QWidget* parent = nullptr);

    SupportField* detailsField() const;
    QComboBox* categoryBox() const;
    QComboBox* priorityBox() const;

    // The send button's action.
    QCoro::Task<> _submitSupportRequest();

private:
    QCoro::Task<> submit() override { return _submitSupportRequest(); }
};

} // namespace halvio
