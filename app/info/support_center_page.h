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
        supabase::SupabaseClient* client = nullptr;
        // The root\'s support messages; null: the page sends through its own on `client`.
        MessagesService* messages = nullptr;
        SupportContacts::Opener openLink = SupportContacts::openWithSystem;
    };
    SupportCenterPage();
    explicit SupportCenterPage(Options options, QWidget* parent = nullptr);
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
    std::unique_ptr<MessagesService> m_ownMessages;
    MessagesService* m_messages;
    SupportMessageForm* m_form;
    ContactCard* m_phoneCard;
    ContactCard* m_mailCard;
};

} // namespace halvio
