#pragma once

#include "app/info/support_contacts.h"
#include "app/info/support_message_form.h"
#include "app/info/support_submission.h"
#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>

class QComboBox;
class QPushButton;

namespace halvio {

class ContactCard;
class MessagesService;
class SupportField;

// A public page that sends one message to the support inbox: a header, the telephone and
// mail cards and a support-message form. The contact and support-centre pages are this page
// with their own texts, drop-downs and message content.
class SupportMessagePage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Options {
        SupportContacts::Opener openLink = SupportContacts::openWithSystem;
    };
    struct Page {
        QString title;
        QString objectName;
        QString headerIcon;
        QString headerTitle;
        QString headerText;
        // The subject of a mail the mail card starts.
        QString mailSubject;
        // What the log calls a send that failed unseen ("contact form").
        QString sendName;
    };
    // `messages`: the root's support inbox, which the form sends to.
    SupportMessagePage(MessagesService& messages, Options options, Page page,
                       SupportMessageForm::Texts texts, QList<SupportMessageForm::Choice> choices,
                       QWidget* parent = nullptr);
    ~SupportMessagePage() override;

    SupportField* nameField() const;
    SupportField* emailField() const;
    SupportField* subjectField() const;
    QPushButton* sendButton() const;
    ContactCard* phoneCard() const { return m_phoneCard; }
    ContactCard* mailCard() const { return m_mailCard; }

    void _clearForm();
    void _launchPhone();
    void _launchEmail();

protected:
    SupportMessageForm* form() const { return m_form; }
    // Sends `content` (of a form already checked) under the inbox's `key` between the progress
    // and outcome dialogs, and empties the form once the sender confirmed.
    QCoro::Task<> send(SupportSubmission::Texts texts, QString content, QString key);

private:
    // The send button's action.
    virtual QCoro::Task<> submit() = 0;

    Options m_options;
    Page m_page;
    MessagesService* m_messages;
    SupportMessageForm* m_form = nullptr;
    ContactCard* m_phoneCard = nullptr;
    ContactCard* m_mailCard = nullptr;
};

} // namespace halvio
