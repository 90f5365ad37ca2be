/*
 * Shows the privacy policy as a column of fixed text cards. The constructor does all the work: it
 * adds the header, turns a list of heading and body pairs into section cards, and finishes with a
 * closing card. The page keeps no state of its own and connects no handlers.
 */
#include "app/info/privacy_policy_page.h"

#include "app/info/info_blocks.h"
#include "app/info/info_card.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PrivacyPolicyPage::PrivacyPolicyPage(QWidget* parent)
    : SettingsPageFrame(u"سياسة الخصوصية"_s, u"privacy_policy_page"_s, parent) {
    QVBoxLayout* col = content();
    col->addWidget(InfoBlocks::header(QString(), u"سياسة الخصوصية"_s,
                                      u"نحن نحترم خصوصيتك ونحمي بياناتك الشخصية"_s, this));
    // The order here is the order on the page. The newlines in the bodies become line breaks when
    // the text is turned into a label, so each bullet needs its own newline. The contact section
    // takes its lines from contactLines(), so a changed address or number needs no edit here.
    const QList<std::pair<QString, QString>> sections{
        {u"مقدمة حول سياسة الخصوصية"_s,
         u"مرحباً بك في هالفيو، المنصة الاجتماعية التي تصل الناس وتبني مجتمعات رقمية آمنة ومفيدة. نؤمن بأن الخصوصية حق أساسي لكل مستخدم.\nتشمل هذه السياسة التطبيق والموقع وجميع الخدمات المرتبطة بهما، واستخدامك لها يعني موافقتك عليها."_s},
        {u"المعلومات التي نجمعها"_s,
         u"• المعلومات الشخصية: الاسم، البريد الإلكتروني، رقم الهاتف، تاريخ الميلاد\n• معلومات الملف الشخصي: الصورة، النبذة، الاهتمامات\n• المحتوى: المنشورات، الصور، الفيديوهات، التعليقات، الرسائل\n• معلومات الجهاز: نوع الجهاز، نظام التشغيل، عنوان IP، معرّف الجهاز\n• معلومات الاستخدام: طريقة تفاعلك، الصفحات التي تزورها، الوقت الذي تقضيه"_s},
        {u"كيف نستخدم معلوماتك"_s,
         u"• تقديم الخدمة وتشغيلها\n• تخصيص تجربتك\n• التواصل معك بالإشعارات المهمة\n• تحسين الخدمة وبناء الميزات\n• الأمان ومنع الاحتيال\n• الامتثال للقانون\n• تحليل الاستخدام"_s},
        {u"مشاركة المعلومات"_s,
         u"لا نبيع معلوماتك الشخصية أبداً. قد نشاركها:\n• مع مزودي خدمات موثوقين\n• بموافقتك الصريحة\n• للامتثال للقانون\n• لحماية الحقوق والسلامة\n• عند الاندماج أو الاستحواذ مع إشعار مسبق"_s},
        {u"حقوقك"_s,
         u"• الوصول إلى بياناتك\n• تصحيحها\n• حذفها\n• تقييد معالجتها\n• نقلها\n• الاعتراض على معالجتها\n• سحب موافقتك"_s},
        {u"الأمان وحماية البيانات"_s,
         u"• اتصال مشفر بين التطبيق والخادم\n• المصادقة الثنائية\n• مراقبة أمنية مستمرة\n• تحديثات أمنية منتظمة\n• تدريب الموظفين\n• نسخ احتياطية آمنة"_s},
        {u"تواصل معنا"_s, u"إذا كانت لديك أسئلة حول سياسة الخصوصية فتواصل معنا:\n"_s +
                              InfoBlocks::contactLines(true) +
                              u"\nنرد على كل استفسار خلال 24 ساعة."_s},
    };
    InfoBlocks::sections(col, sections, InfoBlocks::proseLook(), this);
    auto* closing = InfoBlocks::closing(QString(), this);
    // The closing card was made with an empty line and so holds just the rights notice; index 0
    // puts the update line above it.
    closing->column()->insertWidget(0, InfoStyle::label(u"آخر تحديث: يناير 2025"_s, 14, false,
                                                        InfoStyle::secondary(), closing));
    col->addWidget(closing);
    // The stretch takes up spare height, so on a tall window the cards stay together at the top.
    col->addStretch(1);
}

} // namespace halvio
