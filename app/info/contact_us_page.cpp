#include "app/info/contact_us_page.h"

#include "app/info/contact_card.h"
#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "app/info/support_field.h"
#include "app/info/support_form_rules.h"
#include "app/info/support_message_form.h"
#include "app/info/support_submission.h"
#include "app/settings/messages_service.h"
#include "platform/ui/spawn.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kMailSubject = u"استفسار من تطبيق هالفيو"_s;

} // namespace

ContactUsPage::ContactUsPage(MessagesService& messages, QWidget* parent)
    : ContactUsPage(messages, Options{}, parent) {}

ContactUsPage::ContactUsPage(MessagesService& messages, Options options, QWidget* parent)
    : SettingsPageFrame(u"اتصل بنا"_s, u"contact_us_page"_s, parent)
    , m_options(std::move(options))
    , m_messages(&messages) {
    QVBoxLayout* col = content();
    col->addWidget(InfoBlocks::header(u"contact_support"_s, u"تواصل معنا"_s,
                                      u"نحن هنا للإجابة على جميع استفساراتك"_s, this));
    std::tie(m_phoneCard, m_mailCard) = ContactCard::phoneAndMail(
        u"contact"_s, [this] { _launchPhone(); }, [this] { _launchEmail(); }, col, this);

    SupportMessageForm::Texts texts;
    texts.prefix = u"contact"_s;
    texts.title = u"أرسل لنا رسالة"_s;
    texts.intro = u"املأ النموذج أدناه وسنتواصل معك في أقرب وقت ممكن"_s;
    texts.subjectLabel = u"موضوع الرسالة *"_s;
    texts.subjectMissing = u"يرجى إدخال موضوع الرسالة"_s;
    texts.bodyName = u"message"_s;
    texts.bodyLabel = u"نص الرسالة *"_s;
    texts.bodyMissing = u"يرجى إدخال نص الرسالة"_s;
    texts.bodyShort = u"يرجى إدخال رسالة أكثر تفصيلاً (على الأقل 10 أحرف)"_s;
    texts.send = u"إرسال الرسالة"_s;
    const QStringList types = SupportFormRules::enquiryTypes();
    m_form = new SupportMessageForm(
        std::move(texts), {{u"نوع الاستفسار *"_s, u"contact_type"_s, types, types.first()}}, this);
    auto* form = m_form;
    QVBoxLayout* fc = form->column();
    connect(form->sendButton(), &QPushButton::clicked, this,
            [this] { spawn(_submitContactForm(), u"contact form"_s); });

    auto* info = new InfoCard(form);
    info->setObjectName(u"contact_info_box"_s);
    info->column()->addWidget(InfoBlocks::heading(u"معلومات الاتصال"_s, info));
    for (const QString& line : {QString(u"الهاتف: "_s + SupportContacts::phone()),
                                QString(u"البريد الإلكتروني: "_s + SupportContacts::email()),
                                QString(u"أوقات العمل: 24/7"_s)})
        info->column()->addWidget(InfoStyle::label(line, 14, false, InfoStyle::secondary(), info));
    fc->addWidget(info);
    col->addWidget(form);
    col->addStretch(1);
}

ContactUsPage::~ContactUsPage() = default;

SupportField* ContactUsPage::nameField() const {
    return m_form->nameField();
}
SupportField* ContactUsPage::emailField() const {
    return m_form->emailField();
}
SupportField* ContactUsPage::subjectField() const {
    return m_form->subjectField();
}
SupportField* ContactUsPage::messageField() const {
    return m_form->bodyField();
}
QComboBox* ContactUsPage::typeBox() const {
    return m_form->choice(0);
}
QPushButton* ContactUsPage::sendButton() const {
    return m_form->sendButton();
}

QString ContactUsPage::selectedType() const {
    return typeBox()->currentText();
}

QCoro::Task<> ContactUsPage::_submitContactForm() {
    QPointer self{this};
    if (!m_form->validate())
        co_return;
    const QString content = SupportFormRules::contactContent(subjectField()->text(), selectedType(),
                                                             messageField()->text());
    const QString email = emailField()->text().trimmed();
    const QString name = nameField()->text().trimmed();
    SupportSubmission::Texts texts;
    texts.progress = u"جاري إرسال الرسالة..."_s;
    texts.successText = u"تم إرسال رسالتك بنجاح. سنتواصل معك خلال 24 ساعة."_s;
    texts.failureText = u"حدث خطأ أثناء إرسال الرسالة. حاول لاحقاً."_s;
    SupportSubmission::Message message{content, SupportFormRules::contactKey, email, name};
    QCoro::Task<bool> confirming =
        SupportSubmission::sendAndConfirm(this, std::move(texts), m_messages, std::move(message));
    const bool confirmed = co_await std::move(confirming);
    if (self && confirmed)
        _clearForm();
}

void ContactUsPage::_clearForm() {
    m_form->clear();
}

void ContactUsPage::_launchPhone() {
    SupportContacts::launch(SupportContacts::phoneUrl(SupportContacts::phone()),
                            m_options.openLink);
}

void ContactUsPage::_launchEmail() {
    SupportContacts::launch(SupportContacts::mailUrl(SupportContacts::email(), kMailSubject),
                            m_options.openLink);
}

} // namespace halvio
