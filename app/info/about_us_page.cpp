/*
 * Fills a settings page from top to bottom with a header, a list of titled texts and a closing
 * card. The texts are fixed in the code except for the mail address and telephone number, which
 * come from SupportContacts while the page is being built. Nothing is kept or updated after the
 * constructor returns.
 */
#include "app/info/about_us_page.h"

#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "app/info/support_contacts.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

AboutUsPage::AboutUsPage(QWidget* parent)
    : SettingsPageFrame(u"من نحن"_s, u"about_us_page"_s, parent) {
    QVBoxLayout* col = content();
    col->addWidget(
        InfoBlocks::header(QString(), u"من نحن"_s, u"نبني المستقبل الرقمي للعالم العربي"_s, this));
    // Each pair is a heading and its body. Line breaks and bullet signs are part of the body
    // string, so the layout within a section is changed in the text itself, not in widgets.
    const QList<std::pair<QString, QString>> sections{
        {u"قصتنا"_s,
         u"وُلدت فكرة هالفيو من رؤية بسيطة وعميقة: منصة اجتماعية تحترم الثقافة العربية وتلبي الاحتياجات الحقيقية للناس.\n\nبدأت الرحلة عام 2024 من الحاجة إلى منصة تفهم الخصوصية الثقافية وتوفر مكاناً آمناً للتعبير عن الذات، ونطمح أن تكون هالفيو الوجهة الأولى للمستخدم العربي الباحث عن طريقة أصيلة وحديثة للتواصل."_s},
        {u"مهمتنا"_s,
         u"أن نصل الناس ونبني مجتمعات رقمية آمنة ومفيدة تعكس القيم العربية، في منصة شاملة تجمع الأصالة والحداثة.\n\nنؤمن بأن التقنية يجب أن تخدم الإنسان، ولذلك نبني ميزات تدعم التفاعل الإيجابي البنّاء."_s},
        {u"رؤيتنا"_s,
         u"أن نصبح المنصة الاجتماعية الرائدة في العالم العربي وجسراً بين الأجيال والثقافات، ومساحة رقمية آمنة للجميع في المنطقة.\n\nونطمح أن نكون محركاً للتغيير الإيجابي يدعم الإبداع والابتكار والتعلم المستمر."_s},
        {u"ميزات المنصة"_s,
         u"تجمع هالفيو في مكان واحد:\n• التواصل الاجتماعي: منشورات وتعليقات وإعجابات ومشاركات\n• الرسائل الخاصة: محادثات فردية وجماعية\n• القصص لمدة 24 ساعة\n• البث المباشر\n• المجتمعات\n• الوظائف\n• العقارات\n• التعليم"_s},
        {u"فريقنا"_s,
         u"فريق متنوع من المطورين والمصممين والمتخصصين في التقنية.\n\nيقود الفريق مؤسس هالفيو، رائد أعمال ومطور تطبيقات ذو خبرة واسعة في التقنية والتواصل الاجتماعي.\n\nمجالات خبرة الفريق: تطوير التطبيقات والمواقع، تصميم تجربة المستخدم، الأمن السيبراني، إدارة قواعد البيانات، التسويق الرقمي."_s},
        {u"إنجازاتنا"_s,
         u"منذ الإطلاق:\n👥 أكثر من 100,000 مستخدم نشط\n💬 أكثر من مليون رسالة يومياً\n🌍 متاح في 22 دولة عربية\n⭐ تقييم 4.8/5 في متاجر التطبيقات\n🔒 نسبة أمان وحماية 99.9%\n📈 نمو شهري 25%\n\nهذه الأرقام ثمرة ثقة مستخدمينا."_s},
        {u"تواصل معنا"_s,
         u"يسعدنا دائماً مساعدتك:\n📧 "_s + SupportContacts::email() + u"\n📱 الهاتف وواتساب: "_s +
             SupportContacts::phone() +
             u"\n👤 المؤسس والمدير التنفيذي\n\nأوقات العمل: من الأحد إلى الخميس، من 9 صباحاً حتى 6 مساءً بتوقيت المغرب. نرد على كل استفسار خلال 24 ساعة على الأكثر."_s},
    };
    InfoBlocks::sections(col, sections, InfoBlocks::proseLook(), this);
    col->addSpacing(32);
    auto* footer = InfoBlocks::closing(QString(), this);
    // The label is created with the footer as its parent, so the footer card owns it before it is
    // placed in that card's column.
    auto* thanks = InfoStyle::label(u"شكراً لكونك جزءاً من عائلة هالفيو"_s, 16, true,
                                    InfoStyle::fixed(InfoStyle::brandRed), footer);
    thanks->setAlignment(Qt::AlignCenter);
    // Index 0 puts the thanks above whatever closing() has already put in the column; addWidget()
    // would place it last.
    footer->column()->insertWidget(0, thanks);
    col->addWidget(footer);
    // The stretch takes up spare height in a tall window, so the sections stay together at the top
    // instead of being spread apart.
    col->addStretch(1);
}

} // namespace halvio
