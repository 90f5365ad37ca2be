#pragma once

#include "app/info/support_contacts.h"
#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>

#include <memory>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace halvio {

namespace supabase {
class SupabaseClient;
}

class MessagesService;
class SupportField;

// The public copyright complaint: personal data, the protected work, the infringing content
// and two sworn declarations; it reaches the inbox under "dmca".
class DMCAPage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Options {
        SupportContacts::Opener openLink = SupportContacts::openWithSystem;
    };
    // `messages`: the root's support inbox, which the form sends to.
    explicit DMCAPage(MessagesService& messages, QWidget* parent = nullptr);
    DMCAPage(MessagesService& messages, Options options, QWidget* parent = nullptr);
    ~DMCAPage() override;

    SupportField* field(int index) const { return m_fields.value(index); }
    // In form order: name, e-mail, telephone, address, work, link, details.
    const QList<SupportField*>& fields() const { return m_fields; }
    QRadioButton* ownerButton() const { return m_owner; }
    QRadioButton* agentButton() const { return m_agent; }
    QCheckBox* declarationA() const { return m_declA; }
    QCheckBox* declarationB() const { return m_declB; }
    QPushButton* sendButton() const { return m_send; }
    QToolButton* mailButton() const { return m_mail; }

    QCoro::Task<> _submitDMCAComplaint();
    void _clearForm();
    void _launchEmail();

private:
    Options m_options;
    MessagesService* m_messages;
    QList<SupportField*> m_fields;
    QRadioButton* m_owner;
    QRadioButton* m_agent;
    QCheckBox* m_declA;
    QCheckBox* m_declB;
    QPushButton* m_send;
    QToolButton* m_mail;
};

} // namespace halvio
