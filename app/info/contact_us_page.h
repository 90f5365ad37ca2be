#pragma once

#include "app/info/support_message_page.h"

namespace halvio {

// The public contact screen: the support telephone and e-mail as two cards and a form whose
// message reaches the support inbox under "contact".
class ContactUsPage : public SupportMessagePage {
    Q_OBJECT
public:
    explicit ContactUsPage(MessagesService& messages, QWidget* parent = nullptr);
    ContactUsPage(MessagesService& messages, Options options, QWidget* parent = nullptr);

    SupportField* messageField() const;
    QComboBox* typeBox() const;
    QString selectedType() const;

    // The send button's action.
    QCoro::Task<> _submitContactForm();

private:
    QCoro::Task<> submit() override { return _submitContactForm(); }
};

} // namespace halvio
