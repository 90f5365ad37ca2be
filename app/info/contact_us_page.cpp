/*
 * Supplies the texts, the choice box and the contact details that turn the general
 * SupportMessagePage into the contact screen. The helpers at the top build plain values that the
 * constructor passes to the base class, which must exist before the info card can be added to its
 * form. On submit, the form is validated first, then its subject, type and message are joined into
 * one content string and sent through the base's send().
 */
#include "app/info/contact_us_page.h"

#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "app/info/support_field.h"
#include "app/info/support_form_rules.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

SupportMessagePage::Page contactPage() {
    SupportMessagePage::Page page;
    page.title = u"اتصل بنا"_s;
    page.objectName = u"contact_us_page"_s;
    page.headerIcon = u"contact_support"_s;
    page.headerTitle = u"تواصل معنا"_s;
    page.headerText = u"نحن هنا للإجابة على جميع استفساراتك"_s;
    page.mailSubject = u"استفسار من تطبيق هالفيو"_s;
    page.sendName = u"contact form"_s;
    return page;
}

// The minimum of 10 characters named in bodyShort is only wording here; keep it in step with the
// rule that the form applies.
SupportMessageForm::Texts contactTexts() {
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
    return texts;
}

// The list has one choice, whose first type is also passed as the last value. enquiryTypes() must
// not be empty, since first() needs an element.
QList<SupportMessageForm::Choice> contactChoices() {
    const QStringList types = SupportFormRules::enquiryTypes();
    return {{u"نوع الاستفسار *"_s, u"contact_type"_s, types, types.first()}};
}

} // namespace

ContactUsPage::ContactUsPage(MessagesService& messages, QWidget* parent)
    : ContactUsPage(messages, Options{}, parent) {}

ContactUsPage::ContactUsPage(MessagesService& messages, Options options, QWidget* parent)
    : SupportMessagePage(messages, std::move(options), contactPage(), contactTexts(),
                         contactChoices(), parent) {
    // form() comes from the base class, already constructed at this point. The card is a child of
    // the form and goes at the end of its column.
    auto* info = new InfoCard(form());
    info->setObjectName(u"contact_info_box"_s);
    info->column()->addWidget(InfoBlocks::heading(u"معلومات الاتصال"_s, info));
    // The explicit QString gives all three list elements one type, even where joining strings with
    // + yields a builder object.
    for (const QString& line : {QString(u"الهاتف: "_s + SupportContacts::phone()),
                                QString(u"البريد الإلكتروني: "_s + SupportContacts::email()),
                                QString(u"أوقات العمل: 24/7"_s)})
        info->column()->addWidget(InfoStyle::label(line, 14, false, InfoStyle::secondary(), info));
    form()->column()->addWidget(info);
}

SupportField* ContactUsPage::messageField() const {
    return form()->bodyField();
}
// Index 0 is the position in contactChoices(); putting another choice before it would make this
// return the wrong box.
QComboBox* ContactUsPage::typeBox() const {
    return form()->choice(0);
}

QString ContactUsPage::selectedType() const {
    return typeBox()->currentText();
}

// An invalid form ends the coroutine before any text is gathered or sent.
QCoro::Task<> ContactUsPage::_submitContactForm() {
    if (!form()->validate())
        co_return;
    SupportSubmission::Texts texts;
    texts.progress = u"جاري إرسال الرسالة..."_s;
    texts.successText = u"تم إرسال رسالتك بنجاح. سنتواصل معك خلال 24 ساعة."_s;
    texts.failureText = u"حدث خطأ أثناء إرسال الرسالة. حاول لاحقاً."_s;
    QString content = SupportFormRules::contactContent(subjectField()->text(), selectedType(),
                                                       messageField()->text());
    QCoro::Task<> sending =
        send(std::move(texts), std::move(content), SupportFormRules::contactKey);
    co_await std::move(sending);
}

} // namespace halvio
