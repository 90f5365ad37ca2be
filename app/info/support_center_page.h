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

    SupportField* nameField() const { return m_name; }
    SupportField* emailField() const { return m_email; }
    SupportField* subjectField() const { return m_subject; }
    SupportField* detailsField() const { return m_details; }
    QComboBox* categoryBox() const { return m_category; }
    QComboBox* priorityBox() const { return m_priority; }
    QPushButton* sendButton() const { return m_send; }
    ContactCard* phoneCard() const { return m_phoneCard; }
    ContactCard* mailCard() const { return m_mailCard; }

    QCoro::Task<> _submitSupportRequest();
    void _clearForm();
    void _launchEmail();

private:
    bool validate();

    Options m_options;
    MessagesService* m_messages;
    SupportField* m_name;
    SupportField* m_email;
    QComboBox* m_category;
    QComboBox* m_priority;
    SupportField* m_subject;
    SupportField* m_details;
    QPushButton* m_send;
    ContactCard* m_phoneCard;
    ContactCard* m_mailCard;
};

} // namespace halvio
