#include "app/info/support_center_page.h"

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

    SupportMessageForm::Texts texts;
    texts.prefix = u"support"_s;
    texts.title = u"تواصل مع فريق الدعم"_s;
    texts.intro = u"املأ النموذج أدناه وسنتواصل معك في أقرب وقت ممكن"_s;
    texts.subjectLabel = u"موضوع المشكلة *"_s;
    texts.subjectMissing = u"يرجى إدخال موضوع المشكلة"_s;
    texts.bodyName = u"details"_s;
    texts.bodyLabel = u"تفاصيل المشكلة *"_s;
    texts.bodyMissing = u"يرجى إدخال تفاصيل المشكلة"_s;
    texts.bodyShort = u"يرجى إدخال تفاصيل أكثر (على الأقل 10 أحرف)"_s;
    texts.send = u"إرسال طلب الدعم"_s;
    const QStringList categories = SupportFormRules::supportCategories();
    m_form = new SupportMessageForm(
        std::move(texts),
        {{u"نوع المشكلة *"_s, u"support_category"_s, categories, categories.first()},
         {u"أولوية المشكلة *"_s, u"support_priority"_s, SupportFormRules::priorities(),
          SupportFormRules::defaultPriority()}},
        this);
    auto* form = m_form;
    connect(form->sendButton(), &QPushButton::clicked, this,
            [this] { spawn(_submitSupportRequest(), u"support request"_s); });
    col->addWidget(form);
    col->addStretch(1);
}

SupportCenterPage::~SupportCenterPage() = default;

SupportField* SupportCenterPage::nameField() const {
    return m_form->nameField();
}
SupportField* SupportCenterPage::emailField() const {
    return m_form->emailField();
}
SupportField* SupportCenterPage::subjectField() const {
    return m_form->subjectField();
}
SupportField* SupportCenterPage::detailsField() const {
    return m_form->bodyField();
}
QComboBox* SupportCenterPage::categoryBox() const {
    return m_form->choice(0);
}
QComboBox* SupportCenterPage::priorityBox() const {
    return m_form->choice(1);
}
QPushButton* SupportCenterPage::sendButton() const {
    return m_form->sendButton();
}

QCoro::Task<> SupportCenterPage::_submitSupportRequest() {
    QPointer self{this};
    if (!m_form->validate())
        co_return;
    const QString content =
        SupportFormRules::supportContent(categoryBox()->currentText(), priorityBox()->currentText(),
                                         subjectField()->text(), detailsField()->text());
    const QString email = emailField()->text().trimmed();
    const QString name = nameField()->text().trimmed();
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
    m_form->clear();
}

void SupportCenterPage::_launchEmail() {
    SupportContacts::launch(
        SupportContacts::mailUrl(SupportContacts::email(), u"طلب دعم من تطبيق هالفيو"_s),
        m_options.openLink);
}

} // namespace halvio
