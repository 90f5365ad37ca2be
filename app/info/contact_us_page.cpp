#include "app/info/contact_us_page.h"

#include "app/info/contact_card.h"
#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "app/info/support_field.h"
#include "app/info/support_form_rules.h"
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

    auto* form = new InfoCard(this);
    QVBoxLayout* fc = form->column();
    fc->addWidget(InfoStyle::label(u"أرسل لنا رسالة"_s, 20, true, InfoStyle::primary(), form));
    fc->addWidget(InfoStyle::label(u"املأ النموذج أدناه وسنتواصل معك في أقرب وقت ممكن"_s, 14, false,
                                   InfoStyle::secondary(), form));
    m_name = new SupportField(u"contact_name"_s, u"الاسم الكامل *"_s, 1, form);
    m_email = new SupportField(u"contact_email"_s, u"البريد الإلكتروني *"_s, 1, form);
    fc->addWidget(m_name);
    fc->addWidget(m_email);
    fc->addWidget(InfoBlocks::heading(u"نوع الاستفسار *"_s, form));
    m_type = InfoBlocks::choices(u"contact_type"_s, SupportFormRules::enquiryTypes(),
                                 SupportFormRules::enquiryTypes().first(), form);
    fc->addWidget(m_type);
    m_subject = new SupportField(u"contact_subject"_s, u"موضوع الرسالة *"_s, 1, form);
    m_message = new SupportField(u"contact_message"_s, u"نص الرسالة *"_s, 5, form);
    fc->addWidget(m_subject);
    fc->addWidget(m_message);
    m_send = new QPushButton(u"إرسال الرسالة"_s, form);
    m_send->setObjectName(u"contact_send"_s);
    m_send->setMinimumHeight(44);
    fc->addWidget(m_send);
    connect(m_send, &QPushButton::clicked, this,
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

QString ContactUsPage::selectedType() const {
    return m_type->currentText();
}

bool ContactUsPage::validate() {
    m_name->setError(SupportFormRules::nameError(m_name->text()));
    m_email->setError(SupportFormRules::emailError(m_email->text()));
    m_subject->setError(
        SupportFormRules::requiredError(m_subject->text(), u"يرجى إدخال موضوع الرسالة"_s));
    m_message->setError(
        SupportFormRules::detailError(m_message->text(), 10, u"يرجى إدخال نص الرسالة"_s,
                                      u"يرجى إدخال رسالة أكثر تفصيلاً (على الأقل 10 أحرف)"_s));
    return !m_name->error() && !m_email->error() && !m_subject->error() && !m_message->error();
}

QCoro::Task<> ContactUsPage::_submitContactForm() {
    QPointer self{this};
    if (!validate())
        co_return;
    const QString content =
        SupportFormRules::contactContent(m_subject->text(), selectedType(), m_message->text());
    const QString email = m_email->text().trimmed();
    const QString name = m_name->text().trimmed();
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
    for (SupportField* f : {m_name, m_email, m_subject, m_message})
        f->clear();
    m_type->setCurrentIndex(0);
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
