/*
 * Shows the problem report form and sends the filled-in report to the support inbox. Clicking a
 * category tile goes to selectCategory(), which stores the title in m_category; the other inputs
 * are read from their widgets on sending. The send button starts _submitReport(), which checks the
 * form, gathers the message and hands a send function to SupportSubmission::run(). That function
 * asks senderName() for a name unless the report is anonymous, then calls the inbox. Sending is
 * asynchronous, so the page may be destroyed meanwhile and is checked for after each wait that is
 * followed by its use.
 */
#include "app/info/report_issue_page.h"

#include "app/core/app_theme.h"
#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "app/info/support_contacts.h"
#include "app/info/support_field.h"
#include "app/info/support_form_rules.h"
#include "app/info/support_submission.h"
#include "app/settings/messages_service.h"
#include "app/settings/settings_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

const QString ReportIssuePage::anonymousName = u"مجهول"_s;

// A category is known by its position: tile i shows entry i, and selectCategory() takes the same
// index. The title is also the text that goes into the report, so rewording one changes what the
// inbox receives.
const QList<ReportIssuePage::Category>& ReportIssuePage::categories() {
    static const QList<Category> all{
        {u"محتوى مسيء أو مخالف"_s, u"محتوى يحتوي على عنف، كراهية، أو مواد غير لائقة"_s,
         u"warning"_s},
        {u"انتهاك حقوق الطبع والنشر"_s, u"استخدام محتوى محمي بحقوق الطبع دون إذن"_s,
         u"copyright"_s},
        {u"حساب مزيف أو محتال"_s, u"حساب ينتحل شخصية أخرى أو يمارس الاحتيال"_s, u"person_off"_s},
        {u"تحرش أو تنمر"_s, u"سلوك مؤذي أو مضايقات متكررة"_s, u"block"_s},
        {u"محتوى إباحي أو جنسي"_s, u"محتوى جنسي صريح أو غير مناسب"_s, u"visibility_off"_s},
        {u"رسائل عشوائية (سبام)"_s, u"رسائل أو منشورات عشوائية متكررة"_s, u"mark_email_unread"_s},
        {u"مشكلة تقنية"_s, u"خطأ في التطبيق أو مشكلة في الأداء"_s, u"bug_report"_s},
        {u"أخرى"_s, u"مشكلة أخرى غير مدرجة في القائمة"_s, u"help_outline"_s},
    };
    return all;
}

// options.messages must not be null, as it is dereferenced here. options.settings is used later,
// when a report with a name is sent. m_messages is set from m_options, so m_options has to be
// declared before it in the class.
ReportIssuePage::ReportIssuePage(Options options, QWidget* parent)
    : SettingsPageFrame(u"الإبلاغ عن مشكلة"_s, u"report_issue_page"_s, parent)
    , m_options(options)
    , m_messages(*m_options.messages) {
    QVBoxLayout* col = content();
    col->addWidget(InfoBlocks::header(u"report_problem"_s, u"الإبلاغ عن مشكلة"_s,
                                      u"ساعدنا في تحسين المنصة بالإبلاغ عن المشاكل"_s, this));
    col->addWidget(InfoBlocks::heading(u"نوع المشكلة"_s, this));
    for (int i = 0; i < categories().size(); ++i) {
        const Category& c = categories()[i];
        auto* tile = new QPushButton(this);
        tile->setObjectName(u"report_category_"_s + QString::number(i));
        tile->setCheckable(true);
        // The button shows the title and description on two lines, while its accessible name is
        // the title alone.
        tile->setText(c.title + u"\n"_s + c.description);
        tile->setAccessibleName(c.title);
        tile->setMinimumHeight(56);
        tile->setIconSize(QSize(24, 24));
        // The icon name is copied into the callback, which draws the icon again in the new theme's
        // colour.
        AppTheme::onThemeChange(tile, [tile, icon = c.icon] {
            tile->setIcon(Icons::icon(icon, AppTheme::getIconColor(tile), 24));
        });
        connect(tile, &QPushButton::clicked, this, [this, i] { selectCategory(i); });
        m_tiles.append(tile);
        col->addWidget(tile);
    }
    col->addWidget(InfoBlocks::heading(u"عنوان المشكلة"_s, this));
    m_title = new SupportField(u"report_title"_s, QString(), 1, this);
    m_title->setPlaceholder(u"اكتب عنواناً مختصراً للمشكلة"_s);
    col->addWidget(m_title);
    col->addWidget(InfoBlocks::heading(u"وصف المشكلة"_s, this));
    m_description = new SupportField(u"report_description"_s, QString(), 5, this);
    m_description->setPlaceholder(u"اشرح المشكلة بالتفصيل..."_s);
    col->addWidget(m_description);
    col->addWidget(InfoBlocks::heading(u"رابط ذو صلة (اختياري)"_s, this));
    m_link = new SupportField(u"report_link"_s, QString(), 1, this);
    m_link->setPlaceholder(u"رابط المنشور أو الصفحة المتعلقة بالمشكلة"_s);
    col->addWidget(m_link);
    col->addWidget(InfoBlocks::heading(u"أولوية المشكلة"_s, this));
    m_priority = InfoBlocks::choices(u"report_priority"_s, SupportFormRules::priorities(),
                                     SupportFormRules::defaultPriority(), this);
    col->addWidget(m_priority);
    m_anonymous = new QCheckBox(u"إرسال البلاغ بشكل مجهول"_s, this);
    m_anonymous->setObjectName(u"report_anonymous"_s);
    col->addWidget(m_anonymous);
    col->addWidget(InfoStyle::label(u"لن يتم عرض اسمك أو معلوماتك الشخصية"_s, 12, false,
                                    InfoStyle::secondary(), this));
    m_send = new QPushButton(u"إرسال البلاغ"_s, this);
    m_send->setObjectName(u"report_send"_s);
    m_send->setMinimumHeight(44);
    AppTheme::onThemeChange(m_send, [this] {
        m_send->setIcon(Icons::icon(u"send"_s, AppTheme::getIconColor(m_send), 20));
    });
    // A click handler cannot wait for a coroutine, so the task is handed to spawn() with a name
    // for it.
    connect(m_send, &QPushButton::clicked, this,
            [this] { spawn(_submitReport(), u"problem report"_s); });
    col->addWidget(m_send);

    auto* info = new InfoCard(this);
    info->setObjectName(u"report_info_box"_s);
    info->column()->addWidget(InfoBlocks::heading(u"للمساعدة العاجلة"_s, info));
    for (const QString& line : {QString(u"يمكنك التواصل معنا مباشرة على:"_s),
                                QString(u"الهاتف: "_s + SupportContacts::phone()),
                                QString(u"البريد الإلكتروني: "_s + SupportContacts::email())})
        info->column()->addWidget(InfoStyle::label(line, 14, false, InfoStyle::secondary(), info));
    col->addWidget(info);
    col->addStretch(1);
}

ReportIssuePage::~ReportIssuePage() = default;

void ReportIssuePage::selectCategory(int index) {
    // An index outside the list changes nothing, so the earlier choice and its tile stay as they
    // were.
    if (index < 0 || index >= categories().size())
        return;
    m_category = categories()[index].title;
    // Every tile is set, not just the clicked one. This clears the previous choice, and it also
    // checks the chosen tile again when a second click has just toggled it off. Index 2 leaves
    // m_tiles[2] checked and all the others unchecked.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setChecked(i == index);
}

QCoro::Task<QString> ReportIssuePage::senderName() {
    QCoro::Task<std::optional<QString>> reading = m_options.settings->currentDisplayName();
    const std::optional<QString> name = co_await std::move(reading);
    // The general word for a user stands in when no name comes back. A name that is present but
    // empty is passed on as it is.
    co_return name.value_or(u"مستخدم"_s);
}

QCoro::Task<> ReportIssuePage::_submitReport() {
    // Becomes null if the page is destroyed while the send is running, which the check after the
    // wait relies on.
    QPointer self{this};
    // Both fields are checked before either result is tested, so one press can mark both of them.
    m_title->setError(
        SupportFormRules::requiredError(m_title->text(), u"يرجى إدخال عنوان المشكلة"_s));
    m_description->setError(
        SupportFormRules::requiredError(m_description->text(), u"يرجى وصف المشكلة"_s));
    if (m_title->error() || m_description->error())
        co_return;
    // An empty m_category means that no tile has been chosen yet. This is tested after the fields,
    // so the message appears once both of them have passed.
    if (m_category.isEmpty()) {
        SnackBarOptions red;
        red.background = AppTheme::getErrorColor(this);
        red.textColor = Qt::white;
        showSnackBar(this, u"يرجى اختيار نوع المشكلة"_s, red);
        co_return;
    }
    // The text and the anonymous choice are read before the first wait, so edits made while the
    // report is on its way do not change it.
    const QString content =
        SupportFormRules::reportContent(m_category, m_priority->currentText(), m_title->text(),
                                        m_description->text(), m_link->text());
    const bool anonymous = m_anonymous->isChecked();
    MessagesService* messages = &m_messages;
    SupportSubmission::Texts texts;
    texts.progress = u"جاري إرسال البلاغ..."_s;
    texts.successTitle = u"تم إرسال البلاغ"_s;
    texts.successText =
        u"شكراً لك! تم إرسال بلاغك بنجاح. سنقوم بمراجعته والرد عليك في أقرب وقت ممكن."_s;
    texts.failureText = u"حدث خطأ أثناء إرسال البلاغ. حاول لاحقاً."_s;
    auto send = [this, messages, content, anonymous]() -> QCoro::Task<bool> {
        QPointer guard{this};
        QString name = anonymousName;
        // An anonymous report skips senderName() altogether: the settings are not asked, and the
        // fixed anonymous name is sent.
        if (!anonymous) {
            QCoro::Task<QString> reading = senderName();
            name = co_await std::move(reading);
        }
        // Reading the name may have taken a while. If the page has gone by then, the function ends
        // with false and nothing is sent.
        if (!guard)
            co_return false;
        // The e-mail argument is empty for named and anonymous reports alike.
        const QString noEmail;
        QCoro::Task<bool> sending =
            messages->sendMessage(content, SupportFormRules::reportKey, noEmail, name);
        co_return co_await std::move(sending);
    };
    QCoro::Task<SupportSubmission::Outcome> running =
        SupportSubmission::run(this, std::move(texts), std::move(send));
    const SupportSubmission::Outcome outcome = co_await std::move(running);
    // This must come before any use of the page's members or of this as a parent, since the page
    // may have been destroyed during the wait.
    if (!self)
        co_return;
    // A confirmed send leaves the page when there is a navigator to go back on. After any other
    // outcome the page stays open with its entries, so the user can send again.
    if (outcome == SupportSubmission::Outcome::Confirmed) {
        if (Navigator* nav = Navigator::maybeOf(this))
            nav->goBack();
    }
}

} // namespace halvio
