#include "app/info/dmca_page.h"

#include "app/core/app_theme.h"
#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "app/info/support_field.h"
#include "app/info/support_form_rules.h"
#include "app/info/support_submission.h"
#include "app/settings/messages_service.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One row describes one input field; the pointers refer to string literals, so nothing has to be
// freed.
struct FieldSpec {
    const char16_t* name;
    const char16_t* label;
    int lines;
    const char16_t* empty; // null: the name or e-mail rule
};

// The order of the rows is relied on in three places: the headings are inserted before rows 0 and
// 4, validation treats rows 0 and 1 apart, and the complaint is filled from positions 0 to 6.
// Moving or inserting a row means changing all of them.
const FieldSpec kFields[] = {
    {u"dmca_name", u"الاسم الكامل *", 1, nullptr},
    {u"dmca_email", u"البريد الإلكتروني *", 1, nullptr},
    {u"dmca_phone", u"رقم الهاتف *", 1, u"يرجى إدخال رقم الهاتف"},
    {u"dmca_address", u"العنوان *", 2, u"يرجى إدخال العنوان"},
    {u"dmca_work", u"وصف العمل المحمي بحقوق النشر *", 3, u"يرجى وصف العمل المحمي بحقوق النشر"},
    {u"dmca_link", u"رابط المحتوى المنتهك *", 1, u"يرجى إدخال رابط المحتوى المنتهك"},
    {u"dmca_details", u"تفاصيل الانتهاك *", 4, u"يرجى وصف تفاصيل الانتهاك"},
};

// A check box at the start of a wrapped line, added to `into`.
QCheckBox* declaration(const QString& name, const QString& text, QVBoxLayout* into,
                       QWidget* parent) {
    // The box carries no text of its own because QCheckBox does not wrap its caption; a separate
    // label shows the sentence and the accessible name gives it to screen readers. Adding the box
    // to the row's layout makes the row its parent.
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(text);
    auto* row = new QWidget(parent);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(box, 0, Qt::AlignTop);
    auto* label = InfoStyle::label(text, 14, false, InfoStyle::primary(), row);
    label->setBuddy(box);
    rl->addWidget(label, 1);
    into->addWidget(row);
    return box;
}

} // namespace

DMCAPage::DMCAPage(MessagesService& messages, QWidget* parent)
    : DMCAPage(messages, Options{}, parent) {}

// The service is kept as a plain pointer and is not owned, so it must outlive the page.
DMCAPage::DMCAPage(MessagesService& messages, Options options, QWidget* parent)
    : SettingsPageFrame(u"حقوق النشر والطبع (DMCA)"_s, u"dmca_page"_s, parent)
    , m_options(std::move(options))
    , m_messages(&messages) {
    QVBoxLayout* col = content();
    col->addWidget(InfoBlocks::header(u"copyright"_s, u"حماية حقوق النشر والطبع"_s,
                                      u"نحن ملتزمون بحماية حقوق الملكية الفكرية"_s, this));
    auto* quick = new InfoCard(this);
    auto* ql = new QHBoxLayout;
    auto* mailIcon = new QLabel(quick);
    mailIcon->setPixmap(Icons::pixmap(u"email"_s, InfoStyle::brandRed, 28));
    ql->addWidget(mailIcon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(
        InfoStyle::label(u"للاستفسارات السريعة"_s, 15, true, InfoStyle::primary(), quick));
    texts->addWidget(
        InfoStyle::label(SupportContacts::email(), 13, false, InfoStyle::secondary(), quick));
    ql->addLayout(texts, 1);
    m_mail = new QToolButton(quick);
    m_mail->setObjectName(u"dmca_mail"_s);
    m_mail->setAutoRaise(true);
    m_mail->setToolTip(u"راسلنا"_s);
    // The arrow takes its colour from the theme and is drawn again when that changes, unlike the
    // mail icon above, whose red is fixed and set once.
    AppTheme::onThemeChange(m_mail, [this] {
        m_mail->setIcon(Icons::icon(u"arrow_back"_s, AppTheme::getIconColor(m_mail), 22));
    });
    connect(m_mail, &QToolButton::clicked, this, [this] { _launchEmail(); });
    ql->addWidget(m_mail);
    quick->column()->addLayout(ql);
    col->addWidget(quick);

    auto* form = new InfoCard(this);
    QVBoxLayout* fc = form->column();
    fc->addWidget(InfoStyle::label(u"تقديم شكوى DMCA"_s, 20, true, InfoStyle::primary(), form));
    fc->addWidget(InfoStyle::label(
        u"إذا كنت تعتقد أن المحتوى المنشور ينتهك حقوق النشر الخاصة بك، يرجى ملء النموذج أدناه"_s,
        14, false, InfoStyle::secondary(), form));
    for (int i = 0; i < int(std::size(kFields)); ++i) {
        if (i == 0)
            fc->addWidget(InfoBlocks::heading(u"المعلومات الشخصية"_s, form));
        // Name, e-mail, telephone and address (0 to 3) fall under the first heading; work, link
        // and details (4 to 6) under this one.
        if (i == 4)
            fc->addWidget(InfoBlocks::heading(u"معلومات حقوق النشر"_s, form));
        auto* f = new SupportField(QString::fromUtf16(kFields[i].name),
                                   QString::fromUtf16(kFields[i].label), kFields[i].lines, form);
        // Appending in table order keeps m_fields[i] matched with kFields[i], which validation
        // depends on.
        m_fields.append(f);
        fc->addWidget(f);
    }
    fc->addWidget(InfoBlocks::heading(u"حالة الملكية"_s, form));
    m_owner = new QRadioButton(u"أنا مالك حقوق النشر"_s, form);
    m_owner->setObjectName(u"dmca_owner"_s);
    m_agent = new QRadioButton(u"أنا مخول للتصرف نيابة عن مالك حقوق النشر"_s, form);
    m_agent->setObjectName(u"dmca_agent"_s);
    // The group makes the two buttons exclusive, and since one is checked from the start, exactly
    // one stays checked.
    auto* group = new QButtonGroup(form);
    group->addButton(m_owner);
    group->addButton(m_agent);
    m_owner->setChecked(true);
    fc->addWidget(m_owner);
    fc->addWidget(m_agent);
    fc->addWidget(InfoBlocks::heading(u"الإقرارات المطلوبة"_s, form));
    m_declA = declaration(
        u"dmca_declaration_a"_s,
        u"أقر بأن لدي اعتقاد بحسن نية أن استخدام المواد المذكورة أعلاه غير مصرح به من قبل مالك حقوق النشر أو وكيله أو القانون"_s,
        fc, form);
    m_declB = declaration(
        u"dmca_declaration_b"_s,
        u"أقر بأن المعلومات الواردة في هذا الإشعار دقيقة، وتحت طائلة عقوبة الحنث باليمين، أنني مالك حقوق النشر أو مخول للتصرف نيابة عن مالك حقوق النشر"_s,
        fc, form);
    m_send = new QPushButton(u"إرسال شكوى DMCA"_s, form);
    m_send->setObjectName(u"dmca_send"_s);
    m_send->setMinimumHeight(44);
    connect(m_send, &QPushButton::clicked, this,
            [this] { spawn(_submitDMCAComplaint(), u"copyright complaint"_s); });
    fc->addWidget(m_send);
    auto* warning = new InfoCard(form);
    // Fill, border and text colours are all fixed, so the text keeps its contrast with the cream
    // fill in every theme.
    warning->setFill(QColor(0xFF, 0xF3, 0xE0));
    warning->setBorder(QColor(0xFF, 0xB7, 0x4D));
    warning->column()->addWidget(InfoStyle::label(
        u"تنبيه: تقديم شكوى DMCA كاذبة قد يعرضك للمسؤولية القانونية. يرجى التأكد من صحة جميع المعلومات المقدمة."_s,
        // A deeper orange than the border: the lighter one reads at 3.5:1 on the cream fill.
        13, false, InfoStyle::fixed(QColor(0xBF, 0x36, 0x0C)), warning));
    fc->addWidget(warning);
    col->addWidget(form);
    col->addStretch(1);
}

DMCAPage::~DMCAPage() = default;

QCoro::Task<> DMCAPage::_submitDMCAComplaint() {
    // Every field gets its result on each attempt, so the user sees all problems at once and
    // earlier marks are replaced.
    m_fields[0]->setError(SupportFormRules::nameError(m_fields[0]->text()));
    m_fields[1]->setError(SupportFormRules::emailError(m_fields[1]->text()));
    // Starts at 2 because the first two rows have a null message and were checked by their own
    // rules above.
    for (int i = 2; i < m_fields.size(); ++i)
        m_fields[i]->setError(SupportFormRules::requiredError(
            m_fields[i]->text(), QString::fromUtf16(kFields[i].empty)));
    // The declarations count as much as the fields: with all seven fields filled in and only the
    // second box unchecked, valid is false and nothing is sent. The loop below only reads the
    // errors set above.
    bool valid = m_declA->isChecked() && m_declB->isChecked();
    for (SupportField* f : m_fields)
        valid = valid && !f->error();
    if (!valid) {
        SnackBarOptions red;
        red.background = AppTheme::getErrorColor(this);
        red.textColor = Qt::white;
        showSnackBar(this, u"يرجى ملء جميع الحقول المطلوبة والموافقة على الإقرارات"_s, red);
        co_return;
    }
    SupportFormRules::Dmca d;
    // Only the owner button is read; false means the agent button is the one checked.
    d.owner = m_owner->isChecked();
    d.name = m_fields[0]->text();
    d.email = m_fields[1]->text();
    d.phone = m_fields[2]->text();
    d.address = m_fields[3]->text();
    d.work = m_fields[4]->text();
    d.link = m_fields[5]->text();
    d.details = m_fields[6]->text();
    const QString content = SupportFormRules::dmcaContent(d);
    // The sender's e-mail and name are trimmed for the message, so "  abc " goes out as "abc"; the
    // content above was built from the text as typed.
    const QString email = d.email.trimmed();
    const QString name = d.name.trimmed();
    SupportSubmission::Texts texts;
    texts.progress = u"جاري إرسال شكوى DMCA..."_s;
    texts.successText = u"تم إرسال شكوى DMCA بنجاح. سنراجعها خلال 48 ساعة ونتخذ الإجراء المناسب."_s;
    texts.failureText = u"حدث خطأ أثناء إرسال الشكوى. حاول لاحقاً."_s;
    SupportSubmission::Message message{content, SupportFormRules::dmcaKey, email, name};
    // Clearing is handed over as a callback instead of being done here, so the input stays in the
    // form unless the helper runs it.
    QCoro::Task<> sending = SupportSubmission::sendThenClear(
        this, std::move(texts), m_messages, std::move(message), [this] { _clearForm(); });
    co_await std::move(sending);
}

void DMCAPage::_clearForm() {
    for (SupportField* f : m_fields)
        f->clear();
    // Checking the owner also unchecks the agent through the button group, so the form returns to
    // its starting state without a line for the agent.
    m_owner->setChecked(true);
    m_declA->setChecked(false);
    m_declB->setChecked(false);
}

// The subject is filled in beforehand, and the page's openLink option is passed along to launch()
// with the link.
void DMCAPage::_launchEmail() {
    SupportContacts::launch(
        SupportContacts::mailUrl(SupportContacts::email(), u"شكوى DMCA - انتهاك حقوق النشر"_s),
        m_options.openLink);
}

} // namespace halvio
