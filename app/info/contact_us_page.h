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

    SupportField* nameField() const;
    SupportField* emailField() const;
    SupportField* subjectField() const;
    SupportField* messageField() const;
    QComboBox* typeBox() const;
    QString selectedType() const;
    QPushButton* sendButton() const;
    ContactCard* phoneCard() const { return m_phoneCard; }
    ContactCard* mailCard() const { return m_mailCard; }

    // The send button's action.
    QCoro::Task<> _submitContactForm();
    void _clearForm();
    void _launchPhone();
    void _launchEmail();

private:
    Options m_options;
    MessagesService* m_messages;
    SupportMessageForm* m_form;
    ContactCard* m_phoneCard;
    ContactCard* m_mailCard;
};

} // namespace halvio
