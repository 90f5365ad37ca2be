#include "app/info/support_center_page.h"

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
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace halvio {

SupportCenterPage::SupportCenterPage(MessagesService& messages, QWidget* parent)
    : SupportCenterPage(messages, Options{}, parent) {}

SupportCenterPage::SupportCenterPage(MessagesService& messages, Options options, QWidget* parent)
    : SettingsPageFrame(u"مركز الدعم والمساعدة"_s, u"support_center_page"_s, parent)
    , m_options(std::move(options))
    , m_messages(&messages) {
    QVBoxLayout* col = content();
    col->addWidget(InfoBlocks::header(u"support_agent"_s, u"مركز الدعم والمساعدة"_s,
                                      u"نحن هنا لمساعدتك في حل جميع مشاكلك واستفساراتك"_s, this));
    std::tie(m_phoneCard, m_mailCard) = ContactCard::phoneAndMail(
        u"support"_s,
        [this] {
            SupportContacts::launch(SupportContacts::phoneUrl(SupportContacts::phone()),
                                    m_options.openLink);
        },
        [this] { _launchEmail(); }, col, this);

    auto* form = new InfoCard(this);
    QVBoxLayout* fc = form->column();
    fc->addWidget(InfoStyle::label(u"تواصل مع فريق الدعم"_s, 20, true, InfoStyle::primary(), form));
    fc->addWidget(InfoStyle::label(u"املأ النموذج أدناه وسنتواصل معك في أقرب وقت ممكن"_s, 14, false,
                                   InfoStyle::secondary(), form));
    m_name = new SupportField(u"support_name"_s, u"الاسم الكامل *"_s, 1, form);
    m_email = new SupportField(u"support_email"_s, u"البريد الإلكتروني *"_s, 1, form);
    fc->addWidget(m_name);
    fc->addWidget(m_email);
    fc->addWidget(InfoBlocks::heading(u"نوع المشكلة *"_s, form));
    m_category = InfoBlocks::choices(u"support_category"_s, SupportFormRules::supportCategories(),
                                     SupportFormRules::supportCategories().first(), form);
    fc->addWidget(m_category);
    fc->addWidget(InfoBlocks::heading(u"أولوية المشكلة *"_s, form));
    m_priority = InfoBlocks::choices(u"support_priority"_s, SupportFormRules::priorities(),
                                     SupportFormRules::defaultPriority(), form);
    fc->addWidget(m_priority);
    m_subject = new SupportField(u"support_subject"_s, u"موضوع المشكلة *"_s, 1, form);
    m_details = new SupportField(u"support_details"_s, u"تفاصيل المشكلة *"_s, 5, form);
    fc->addWidget(m_subject);
    fc->addWidget(m_details);
    m_send = new QPushButton(u"إرسال طلب الدعم"_s, form);
    m_send->setObjectName(u"support_send"_s);
    m_send->setMinimumHeight(44);
    fc->addWidget(m_send);
    connect(m_send, &QPushButton::clicked, this,
            [this] { spawn(_submitSupportRequest(), u"support request"_s); });
    col->addWidget(form);
    col->addStretch(1);
}

SupportCenterPage::~SupportCenterPage() = default;

bool SupportCenterPage::validate() {
    m_name->setError(SupportFormRules::nameError(m_name->text()));
    m_email->setError(SupportFormRules::emailError(m_email->text()));
    m_subject->setError(
        SupportFormRules::requiredError(m_subject->text(), u"يرجى إدخال موضوع المشكلة"_s));
    m_details->setError(
        SupportFormRules::detailError(m_details->text(), 10, u"يرجى إدخال تفاصيل المشكلة"_s,
                                      u"يرجى إدخال تفاصيل أكثر (على الأقل 10 أحرف)"_s));
    return !m_name->error() && !m_email->error() && !m_subject->error() && !m_details->error();
}

QCoro::Task<> SupportCenterPage::_submitSupportRequest() {
    QPointer self{this};
    if (!validate())
        co_return;
    const QString content = SupportFormRules::supportContent(
        m_category->currentText(), m_priority->currentText(), m_subject->text(), m_details->text());
    const QString email = m_email->text().trimmed();
    const QString name = m_name->text().trimmed();
    SupportSubmission::Texts texts;
    texts.progress = u"جاري إرسال طلب الدعم..."_s;
    texts.successText = u"تم إرسال طلب الدعم بنجاح. سنتواصل معك خلال 24 ساعة."_s;
    texts.failureText = u"حدث خطأ أثناء إرسال الطلب. حاول لاحقاً."_s;
    SupportSubmission::Message message{content, SupportFormRules::supportKey, email, name};
    QCoro::Task<bool> confirming =
        SupportSubmission::sendAndConfirm(this, std::move(texts), m_messages, std::move(message));
    const bool confirmed = co_await std::move(confirming);
    if (self && confirmed)
        _clearForm();
}

void SupportCenterPage::_clearForm() {
    for (SupportField* f : {m_name, m_email, m_subject, m_details})
        f->clear();
    m_category->setCurrentIndex(0);
    m_priority->setCurrentIndex(static_cast<int>(
        SupportFormRules::priorities().indexOf(SupportFormRules::defaultPriority())));
}

void SupportCenterPage::_launchEmail() {
    SupportContacts::launch(
        SupportContacts::mailUrl(SupportContacts::email(), u"طلب دعم من تطبيق هالفيو"_s),
        m_options.openLink);
}

} // namespace halvio
