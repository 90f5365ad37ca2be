/*
 * Fills a settings page from top to bottom with fixed Arabic text: a header, a run of bordered
 * section cards, one highlighted card and a closing card. Everything is built once in the
 * constructor and added to the column the base class provides, so the order of the calls is the
 * order on the page. The founder's name is looked up first because several of the texts are joined
 * around it.
 */
#include "app/info/values_mission_page.h"

#include "app/core/app_theme.h"
#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "app/info/support_contacts.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ValuesMissionPage::ValuesMissionPage(QWidget* parent)
    : SettingsPageFrame(u"قيمنا ورسالتنا"_s, u"values_mission_page"_s, parent) {
    // An empty name is replaced by a general phrase for the founder, so the sentences built around
    // it never have a gap.
    const QString founder = SupportContacts::founderName().isEmpty()
                                ? u"مؤسس هالفيو"_s
                                : SupportContacts::founderName();
    QVBoxLayout* col = content();
    col->addWidget(InfoBlocks::header(
        QString(), u"مرحباً بكم في صفحة \"قيمنا ورسالتنا\""_s,
        u"الصفحة الرسمية التي تجمع كل ما يتعلق بفلسفة تطبيق هالفيو، رؤيته، رسالته، وقيمه الأساسية"_s,
        this));
    InfoBlocks::SectionLook look;
    look.headingSize = 20;
    look.bodySize = 16;
    // Each pair is a heading and its body, and the list order is the page order. A further section
    // needs only a new pair, as the loop below handles them all alike. Line breaks and bullets are
    // part of the body text.
    const QList<std::pair<QString, QString>> sections{
        {u"مقدمة"_s,
         u"أصبحت وسائل التواصل الاجتماعي جزءاً من حياتنا اليومية. أسّس "_s + founder +
             u" هالفيو برؤية واضحة: منصة رقمية عربية أصيلة تجمع بين الحداثة التقنية والقيم الإنسانية والأخلاقية."_s},
        {u"رؤيتنا"_s,
         u"أن تكون هالفيو أفضل منصة اجتماعية عربية، متجددة وآمنة، تعكس الثقافة العربية والإسلامية وتعزز المبادئ الإنسانية.\nركائزنا: احترام الإنسان، ونشر المعرفة والخير، والتواصل الإيجابي."_s},
        {u"رسالتنا"_s,
         u"رسالتنا التي يقودها "_s + founder +
             u":\n• منصة اجتماعية آمنة ومفيدة للمستخدم العربي\n• مجتمع يحترم الخصوصية والقيم الأخلاقية\n• تعزيز المسؤولية الفردية والوعي الرقمي\n• دعم الإبداع والمشاريع العربية والإسلامية"_s},
        {u"قيمنا الأساسية"_s,
         u"🤝 الاحترام المتبادل\n📝 المسؤولية\n✅ الصدق والنزاهة\n🕌 الأخلاق الإسلامية والإنسانية"_s},
        {u"ما نسمح به وما نمنعه"_s,
         u"نسمح بـ:\n• النقاش البنّاء\n• المحتوى التعليمي والثقافي\n• الأخبار الصحيحة\n• دعم المشاريع العربية والإسلامية\n\nنمنع:\n• الكراهية أو التحريض\n• المحتوى الفاحش أو غير اللائق\n• الأخبار الكاذبة والتضليل\n• التنمر والإساءة الشخصية"_s},
        {u"دور المجتمع والمستخدمين"_s,
         u"هالفيو مجتمع وليست مجرد تطبيق:\n• كل مستخدم مسؤول عن سلوكه ومنشوراته\n• الإبلاغ عن المحتوى المخالف\n• المشاركة الإيجابية\n• التعاون والمساعدة"_s},
        {u"حماية الخصوصية والأمان"_s,
         u"• حماية البيانات الشخصية\n• تشجيع كلمات المرور القوية\n• نشر الوعي بالأمان الرقمي\n• أدوات لمراقبة المحتوى"_s},
        {u"مستقبل التطبيق وتطويره"_s,
         u"يواصل هالفيو تطوره بقيادة "_s + founder +
             u":\n• ميزات جديدة للتفاعل الإيجابي\n• أدوات ذكية تكشف المحتوى الضار\n• قاعدة مستخدمين أوسع\n• تجربة أفضل\n• الابتكار المستمر"_s},
    };
    for (const auto& [heading, body] : sections) {
        InfoCard* card = InfoBlocks::section(heading, body, look, this);
        // The border colour is asked for while the page is being built and handed to the card as a
        // value.
        card->setBorder(AppTheme::getBorderColor(this));
        col->addWidget(card);
    }
    // Starting from a copy keeps the heading and body sizes of 20 and 16, so only the colours
    // differ. Both use the same red with different alpha out of 255: 20 is a faint fill of about 8
    // percent, 90 a clearer border of about 35 percent.
    InfoBlocks::SectionLook highlight = look;
    highlight.fill = QColor(0xB7, 0x1C, 0x1C, 20);
    highlight.border = QColor(0xB7, 0x1C, 0x1C, 90);
    col->addWidget(InfoBlocks::section(
        u"رسالة ملهمة للمستخدمين"_s,
        u"إلى كل مستخدم: هالفيو مكان للتعلم والتعاون ونشر الخير.\n• شارك بمسؤولية\n• احترم الآخرين وشارك في الحوار البنّاء\n• ساهم في نشر المعرفة والإيجابية\n• التزم بالقيم الأخلاقية والإسلامية"_s,
        highlight, this));
    auto* closing = new InfoCard(this);
    auto* line =
        InfoStyle::label(u"معاً، وبقيادة "_s + founder +
                             u" وفريقه، سيواصل هالفيو تطوره ليصبح أكبر منصة اجتماعية عربية."_s,
                         16, true, InfoStyle::primary(), closing);
    line->setAlignment(Qt::AlignCenter);
    closing->column()->addWidget(line);
    auto* motto = InfoStyle::label(
        u"🌟 بيئة آمنة، ومجتمع متكامل يبني الجسور بين الناس بطريقة محترمة وملهمة 🌟"_s, 14, false,
        InfoStyle::secondary(), closing);
    // This is a copy of the label's font; changing it has no effect on the label until it is set
    // back.
    QFont italic = motto->font();
    italic.setItalic(true);
    motto->setFont(italic);
    motto->setAlignment(Qt::AlignCenter);
    closing->column()->addWidget(motto);
    col->addWidget(closing);
    // The stretch takes the spare height of a tall page, so the cards stay together at the top.
    col->addStretch(1);
}

} // namespace halvio
