/*
 * Provides the common frame of a support screen: a header, phone and mail cards, and the message
 * form, with submitting left to the derived page. A click on send starts the virtual submit() as a
 * coroutine; the derived page validates, composes its content and calls send(), which adds the
 * sender's name and e-mail and passes the message on. The cards take another path, from the
 * settings through SupportContacts to the opener in the options.
 */
#include "app/info/support_message_page.h"

#include "app/info/contact_card.h"
#include "app/info/info_blocks.h"
#include "app/info/support_field.h"
#include "platform/ui/spawn.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace halvio {

// The base class is initialised first, so it reads the title and object name before page is moved
// into m_page.
SupportMessagePage::SupportMessagePage(MessagesService& messages, Options options, Page page,
                                       SupportMessageForm::Texts texts,
                                       QList<SupportMessageForm::Choice> choices, QWidget* parent)
    : SettingsPageFrame(page.title, page.objectName, parent)
    , m_options(std::move(options))
    , m_page(std::move(page))
    , m_messages(&messages) {
    QVBoxLayout* col = content();
    col->addWidget(
        InfoBlocks::header(m_page.headerIcon, m_page.headerTitle, m_page.headerText, this));
    // Copied rather than referenced, because texts is moved into the form below.
    const QString prefix = texts.prefix;
    std::tie(m_phoneCard, m_mailCard) = ContactCard::phoneAndMail(
        prefix, [this] { _launchPhone(); }, [this] { _launchEmail(); }, col, this);
    m_form = new SupportMessageForm(std::move(texts), std::move(choices), this);
    // Late bound: the page's own submit, once the page is whole.
    connect(m_form->sendButton(), &QPushButton::clicked, this,
            [this] { spawn(submit(), m_page.sendName); });
    col->addWidget(m_form);
    col->addStretch(1);
}

SupportMessagePage::~SupportMessagePage() = default;

SupportField* SupportMessagePage::nameField() const {
    return m_form->nameField();
}
SupportField* SupportMessagePage::emailField() const {
    return m_form->emailField();
}
SupportField* SupportMessagePage::subjectField() const {
    return m_form->subjectField();
}
QPushButton* SupportMessagePage::sendButton() const {
    return m_form->sendButton();
}

// The parameters are taken by value so that they live in the coroutine's frame; references to a
// caller's temporaries could dangle after a suspension.
QCoro::Task<> SupportMessagePage::send(SupportSubmission::Texts texts, QString content,
                                       QString key) {
    const QString email = emailField()->text().trimmed();
    const QString name = nameField()->text().trimmed();
    SupportSubmission::Message message{std::move(content), std::move(key), email, name};
    // Clearing the form is passed along as a callback, which leaves its timing to sendThenClear().
    QCoro::Task<> sending = SupportSubmission::sendThenClear(
        this, std::move(texts), m_messages, std::move(message), [this] { _clearForm(); });
    co_await std::move(sending);
}

void SupportMessagePage::_clearForm() {
    m_form->clear();
}

void SupportMessagePage::_launchPhone() {
    // The number is read from the settings at each click. Without one, phoneUrl() gives an empty
    // link and launch() does nothing.
    SupportContacts::launch(SupportContacts::phoneUrl(SupportContacts::phone()),
                            m_options.openLink);
}

void SupportMessagePage::_launchEmail() {
    SupportContacts::launch(SupportContacts::mailUrl(SupportContacts::email(), m_page.mailSubject),
                            m_options.openLink);
}

} // namespace halvio
