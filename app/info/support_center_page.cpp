/*
 * Sets up the shared support message page as a support-request screen by supplying its fixed
 * texts, two drop-downs and its own submit step. A click on the send button reaches submit(),
 * which forwards to _submitSupportRequest(); that validates the form, joins the fields into one
 * text and hands it to the inherited send() with the support key. The drop-downs are found by
 * position, so supportChoices() and the two box accessors have to agree.
 */
#include "app/info/support_center_page.h"

#include "app/info/support_field.h"
#include "app/info/support_form_rules.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

SupportMessagePage::Page supportPage() {
    SupportMessagePage::Page page;
    page.title = u"مركز الدعم والمساعدة"_s;
    page.objectName = u"support_center_page"_s;
    page.headerIcon = u"support_agent"_s;
    page.headerTitle = u"مركز الدعم والمساعدة"_s;
    page.headerText = u"نحن هنا لمساعدتك في حل جميع مشاكلك واستفساراتك"_s;
    page.mailSubject = u"طلب دعم من تطبيق هالفيو"_s;
    page.sendName = u"support request"_s;
    return page;
}

SupportMessageForm::Texts supportTexts() {
    SupportMessageForm::Texts texts;
    texts.prefix = u"support"_s;
    texts.title = u"تواصل مع فريق الدعم"_s;
    texts.intro = u"املأ النموذج أدناه وسنتواصل معك في أقرب وقت ممكن"_s;
    texts.subjectLabel = u"موضوع المشكلة *"_s;
    texts.subjectMissing = u"يرجى إدخال موضوع المشكلة"_s;
    texts.bodyName = u"details"_s;
    texts.bodyLabel = u"تفاصيل المشكلة *"_s;
    texts.bodyMissing = u"يرجى إدخال تفاصيل المشكلة"_s;
    // The 10 in this text is the minimum that SupportMessageForm::validate() passes to
    // detailError(); change both together.
    texts.bodyShort = u"يرجى إدخال تفاصيل أكثر (على الأقل 10 أحرف)"_s;
    texts.send = u"إرسال طلب الدعم"_s;
    return texts;
}

QList<SupportMessageForm::Choice> supportChoices() {
    const QStringList categories = SupportFormRules::supportCategories();
    // Position matters: categoryBox() reads entry 0 and priorityBox() entry 1. Each initial value
    // must also be in its list, because SupportMessageForm::clear() looks it up there.
    return {{u"نوع المشكلة *"_s, u"support_category"_s, categories, categories.first()},
            {u"أولوية المشكلة *"_s, u"support_priority"_s, SupportFormRules::priorities(),
             SupportFormRules::defaultPriority()}};
}

} // namespace

SupportCenterPage::SupportCenterPage(MessagesService& messages, QWidget* parent)
    : SupportCenterPage(messages, Options{}, parent) {}

// The texts and choices come from free functions because they are needed before the base class is
// constructed, when the object's own member functions must not be called yet.
SupportCenterPage::SupportCenterPage(MessagesService& messages, Options options, QWidget* parent)
    : SupportMessagePage(messages, std::move(options), supportPage(), supportTexts(),
                         supportChoices(), parent) {}

SupportField* SupportCenterPage::detailsField() const {
    return form()->bodyField();
}
QComboBox* SupportCenterPage::categoryBox() const {
    return form()->choice(0);
}
QComboBox* SupportCenterPage::priorityBox() const {
    return form()->choice(1);
}

QCoro::Task<> SupportCenterPage::_submitSupportRequest() {
    // Returning here sends nothing and leaves the messages that validate() has put under the
    // fields.
    if (!form()->validate())
        co_return;
    SupportSubmission::Texts texts;
    texts.progress = u"جاري إرسال طلب الدعم..."_s;
    texts.successText = u"تم إرسال طلب الدعم بنجاح. سنتواصل معك خلال 24 ساعة."_s;
    texts.failureText = u"حدث خطأ أثناء إرسال الطلب. حاول لاحقاً."_s;
    // The labels shown in the drop-downs go into the message itself, so rewording a category or
    // priority also changes what is sent.
    QString content =
        SupportFormRules::supportContent(categoryBox()->currentText(), priorityBox()->currentText(),
                                         subjectField()->text(), detailsField()->text());
    QCoro::Task<> sending =
        send(std::move(texts), std::move(content), SupportFormRules::supportKey);
    co_await std::move(sending);
}

} // namespace halvio
