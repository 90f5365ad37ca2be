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

// The public contact screen: the support telephone and e-mail as two cards and a form whose
// message reaches the support inbox under "contact".
class ContactUsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Options {
        SupportContacts::Opener openLink = SupportContacts::openWithSystem;
    };
    // `messages`: the root's support inbox, which the form sends to.
    explicit ContactUsPage(MessagesService& messages, QWidget* parent = nullptr);
    ContactUsPage(MessagesService& messages, Options options, QWidget* parent = nullptr);
    ~ContactUsPage() override;

    SupportField* nameField() const { return m_name; }
    SupportField* emailField() const { return m_email; }
    SupportField* subjectField() const { return m_subject; }
    SupportField* messageField() const { return m_message; }
    QComboBox* typeBox() const { return m_type; }
    QString selectedType() const;
    QPushButton* sendButton() const { return m_send; }
    ContactCard* phoneCard() const { return m_phoneCard; }
    ContactCard* mailCard() const { return m_mailCard; }

    // The send button's action.
    QCoro::Task<> _submitContactForm();
    void _clearForm();
    void _launchPhone();
    void _launchEmail();

private:
    bool validate();

    Options m_options;
    MessagesService* m_messages;
    SupportField* m_name;
    SupportField* m_email;
    QComboBox* m_type;
    SupportField* m_subject;
    SupportField* m_message;
    QPushButton* m_send;
    ContactCard* m_phoneCard;
    ContactCard* m_mailCard;
};

} // namespace halvio
