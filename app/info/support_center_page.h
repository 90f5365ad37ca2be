#pragma once

#include "app/info/support_contacts.h"
#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>

#include <memory>

class QComboBox;
class QPushButton;

namespace halvio {

namespace supabase {
class SupabaseClient;
}

class ContactCard;
class MessagesService;
class SupportField;
class SupportMessageForm;

// The public support-request screen: the two contact cards and a form with a problem
// category and a priority; the request reaches the support inbox under "support".
class SupportCenterPage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Options {
        SupportContacts::Opener openLink = SupportContacts::openWithSystem;
    };
    // `messages`: the root's support inbox, which the form sends to.
    explicit SupportCenterPage(MessagesService& messages, QWidget* parent = nullptr);
    SupportCenterPage(MessagesService& messages, Options options, QWidget* parent = nullptr);
    ~SupportCenterPage() override;

    SupportField* nameField() const;
    SupportField* emailField() const;
    SupportField* subjectField() const;
    SupportField* detailsField() const;
    QComboBox* categoryBox() const;
    QComboBox* priorityBox() const;
    QPushButton* sendButton() const;
    ContactCard* phoneCard() const { return m_phoneCard; }
    ContactCard* mailCard() const { return m_mailCard; }

    QCoro::Task<> _submitSupportRequest();
    void _clearForm();
    void _launchEmail();

private:
    Options m_options;
    MessagesService* m_messages;
    SupportMessageForm* m_form;
    ContactCard* m_phoneCard;
    ContactCard* m_mailCard;
};

} // namespace halvio
