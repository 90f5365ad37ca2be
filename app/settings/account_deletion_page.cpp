/*
 * Collects a request to delete an account and sends it as a message; no account is deleted from
 * here. The constructor builds the form, and refreshButton keeps the delete button in step with
 * the two consent boxes and the run in progress. A press with a password filled in goes through
 * _showFinalConfirmation to _processDeletion, which starts processOnce through m_process. That
 * step proves the password when there is a session, packs the fields with requestContent, sends
 * them, and reports the outcome by message and signal. After a wait the page may be gone, hence
 * the QPointer checks.
 */
#include "app/settings/account_deletion_page.h"

#include "app/accounts/auth_form_field.h"
#include "app/core/api_calls.h"
#include "app/settings/messages_service.h"
#include "app/settings/settings_api.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_section.h"
#include "app/settings/settings_style.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/confirm.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QLabel* requestHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLabel* requestText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

const QString AccountDeletionPage::pageKey = u"delete_request"_s;

// Built on the first call and shared afterwards. A position in this list is also the tile's index
// in m_reasonTiles, the suffix of its object name and the argument of chooseReason, so a
// reordering changes all three; the request carries the chosen text, not the number.
const QStringList& AccountDeletionPage::reasons() {
    static const QStringList all{u"لا أستخدم التطبيق بعد الآن"_s,
                                 u"مخاوف حول الخصوصية"_s,
                                 u"تجربة سيئة مع التطبيق"_s,
                                 u"أريد بداية جديدة"_s,
                                 u"مشاكل تقنية مستمرة"_s,
                                 u"الانتقال لمنصة أخرى"_s,
                                 u"أسباب شخصية"_s,
                                 u"أخرى"_s};
    return all;
}

// Only the details are trimmed, and a line break typed inside them is escaped, so the result is a
// single line. With no reason, details "  hi " and no backup it is
// {"backupRequested":false,"details":"hi","reason":"","request":"delete_account"}: QJsonObject
// keeps its keys sorted, whatever order they are listed in here.
QString AccountDeletionPage::requestContent(const QString& reason, const QString& details,
                                            bool backup) {
    const QJsonObject fields{{u"request"_s, u"delete_account"_s},
                             {u"reason"_s, reason},
                             {u"details"_s, details.trimmed()},
                             {u"backupRequested"_s, backup}};
    return QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
}

AccountDeletionPage::AccountDeletionPage(SettingsApi& api, MessagesService& messages,
                                         QWidget* parent)
    : SettingsPageFrame(u"طلب حذف الحساب"_s, u"account_deletion_page"_s, parent)
    , m_api(api)
    , m_messages(messages) {
    QVBoxLayout* col = content();
    auto* title = requestHeading(u"طلب حذف الحساب"_s, this);
    QFont tf = title->font();
    tf.setPixelSize(28);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* sorry = requestText(u"نأسف لرؤيتك تغادر. ساعدنا في تحسين خدماتنا"_s, this);
    sorry->setAlignment(Qt::AlignCenter);
    SettingsStyle::secondaryText(sorry);
    col->addWidget(sorry);

    auto* warning = new QWidget(this);
    auto* wl = new QVBoxLayout(warning);
    wl->addWidget(requestHeading(u"⚠ تحذير مهم"_s, warning));
    wl->addWidget(requestText(
        u"حذف الحساب عملية نهائية لا يمكن التراجع عنها. ستفقد جميع بياناتك ومحتواك نهائياً."_s,
        warning));
    col->addWidget(new SettingsSection(QString(), QString(), {warning}, this));

    col->addWidget(requestHeading(u"ما سيتم حذفه"_s, this));
    auto* items = new SettingsSection(QString(), QString(), {}, this);
    for (const auto& [t, sub] : QList<std::pair<QString, QString>>{
             {u"الملف الشخصي"_s, u"الاسم، الصورة، البيانات الشخصية"_s},
             {u"المنشورات والمحتوى"_s, u"جميع منشوراتك، صورك، فيديوهاتك"_s},
             {u"الرسائل والمحادثات"_s, u"جميع محادثاتك الخاصة والجماعية"_s},
             {u"الأصدقاء والمتابعون"_s, u"قائمة الأصدقاء والمتابعين والمتابعين"_s},
             {u"الإعدادات والتفضيلات"_s, u"جميع إعداداتك وتفضيلاتك المحفوظة"_s}}) {
        auto* row = new QWidget(items);
        auto* rl = new QVBoxLayout(row);
        rl->addWidget(requestHeading(t, row));
        auto* s = requestText(sub, row);
        SettingsStyle::secondaryText(s);
        rl->addWidget(s);
        items->addRow(row);
    }
    col->addWidget(items);

    col->addWidget(requestHeading(u"سبب حذف الحساب (اختياري)"_s, this));
    for (int i = 0; i < reasons().size(); ++i) {
        auto* tile = new QPushButton(reasons()[i], this);
        tile->setObjectName(u"deletion_reason_"_s + QString::number(i));
        tile->setCheckable(true);
        tile->setFlat(true);
        // Listens to clicked, not toggled: chooseReason calls setChecked on the tiles, which emits
        // toggled but never clicked, so it cannot call itself again through this connection.
        connect(tile, &QPushButton::clicked, this, [this, i] { chooseReason(i); });
        m_reasonTiles.append(tile);
        col->addWidget(tile);
    }

    col->addWidget(requestHeading(u"تفاصيل إضافية (اختياري)"_s, this));
    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(u"deletion_details"_s);
    m_details->setPlaceholderText(u"أخبرنا المزيد عن سبب مغادرتك لمساعدتنا في التحسين"_s);
    // The height follows the font: a line spacing of 18 pixels gives 90, with the frame and the
    // inner margins taken out of that.
    m_details->setFixedHeight(m_details->fontMetrics().lineSpacing() * 5);
    col->addWidget(m_details);

    m_backup = new QCheckBox(u"طلب نسخة احتياطية من بياناتي"_s, this);
    m_backup->setObjectName(u"deletion_backup"_s);
    col->addWidget(m_backup);
    col->addWidget(requestText(u"سنرسل لك نسخة من بياناتك قبل الحذف النهائي"_s, this));

    col->addWidget(requestHeading(u"تأكيد كلمة المرور"_s, this));
    AuthFormField::Options pw;
    pw.hint = u"أدخل كلمة المرور الحالية للتأكيد"_s;
    pw.password = true;
    pw.maxLength = 20000;
    m_password = new AuthFormField(u"deletion_password"_s, pw, this);
    col->addWidget(m_password);

    m_understood = new QCheckBox(u"أفهم أن حذف الحساب عملية نهائية ولا يمكن التراجع عنها"_s, this);
    m_understood->setObjectName(u"deletion_understood"_s);
    m_confirmed = new QCheckBox(u"أؤكد رغبتي في حذف حسابي وجميع بياناتي نهائياً"_s, this);
    m_confirmed->setObjectName(u"deletion_confirmed"_s);
    col->addWidget(m_understood);
    col->addWidget(m_confirmed);
    // refreshButton reads m_delete, which is created further down, so nothing may toggle these two
    // boxes before that point in the constructor.
    connect(m_understood, &QCheckBox::toggled, this, [this] { refreshButton(); });
    connect(m_confirmed, &QCheckBox::toggled, this, [this] { refreshButton(); });

    auto* schedule = new QWidget(this);
    auto* sl = new QVBoxLayout(schedule);
    sl->addWidget(requestHeading(u"جدول الحذف"_s, schedule));
    for (const QString& line :
         {u"• فوراً: تعطيل الحساب وإخفاء المحتوى"_s, u"• خلال 7 أيام: حذف البيانات الشخصية"_s,
          u"• خلال 30 يوماً: حذف جميع البيانات نهائياً"_s,
          u"• يمكن إلغاء الطلب خلال أول 7 أيام فقط"_s})
        sl->addWidget(new QLabel(line, schedule));
    col->addWidget(new SettingsSection(QString(), QString(), {schedule}, this));

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"deletion_cancel"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { backPressed(); });
    m_delete = new QPushButton(u"حذف الحساب"_s, this);
    m_delete->setObjectName(u"deletion_submit"_s);
    SettingsStyle::dangerButton(m_delete);
    // Only emptiness is tested here, without trimming, so a password of blanks passes this step;
    // whether it is the right one is asked later, in processOnce.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_password->edit()->text().isEmpty()) {
            m_password->setError(u"يرجى إدخال كلمة المرور للتأكيد"_s);
            return;
        }
        // Removes the error an earlier press with an empty field may have left.
        m_password->setError(std::nullopt);
        spawn(_showFinalConfirmation(), u"deletion request"_s);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(m_delete);
    col->addLayout(buttons);

    auto* alternatives = new QWidget(this);
    auto* al = new QVBoxLayout(alternatives);
    al->addWidget(requestHeading(u"بدائل أخرى قد تناسبك"_s, alternatives));
    for (const QString& line :
         {u"• تعطيل الحساب مؤقتاً بدلاً من الحذف"_s, u"• تغيير إعدادات الخصوصية"_s,
          u"• إلغاء الاشتراكات المدفوعة"_s, u"• التواصل مع الدعم لحل المشاكل"_s}) {
        auto* l = new QLabel(line, alternatives);
        l->setAlignment(Qt::AlignCenter);
        al->addWidget(l);
    }
    col->addWidget(new SettingsSection(QString(), QString(), {alternatives}, this));
    col->addStretch(1);
    // Must come after both boxes and the button exist, since it dereferences all three. The boxes
    // start unchecked, so the page opens with the button disabled.
    refreshButton();
}

AccountDeletionPage::~AccountDeletionPage() = default;

// Makes the tiles behave as a single choice. A click on the chosen tile has already unchecked it
// by the time this runs, and the loop checks it again, so a reason can be changed but not cleared
// by tapping. Index 2 stores the third text and leaves only the third tile checked; an index
// outside the list stores an empty reason and unchecks them all.
void AccountDeletionPage::chooseReason(int index) {
    m_reason = reasons().value(index);
    for (int i = 0; i < m_reasonTiles.size(); ++i)
        m_reasonTiles[i]->setChecked(i == index);
}

// All three conditions must hold. The password is left out on purpose of the state: an empty one
// is answered on the press, with an error at the field.
void AccountDeletionPage::refreshButton() {
    m_delete->setEnabled(!m_process.isRunning() && m_understood->isChecked() &&
                         m_confirmed->isChecked());
}

// Stands between the press and the sending: anything but a yes ends here, with the form left as it
// was.
QCoro::Task<> AccountDeletionPage::_showFinalConfirmation() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"تأكيد نهائي"_s;
    options.message =
        u"هذا هو التأكيد الأخير. بعد الضغط على \"نعم، احذف حسابي\" لن يمكن التراجع عن هذا القرار.\n\nهل أنت متأكد من رغبتك في حذف حسابك نهائياً؟"_s;
    options.confirmText = u"نعم، احذف حسابي"_s;
    options.cancelText = u"لا، أريد الاحتفاظ بحسابي"_s;
    options.objectName = u"deletion_final"_s;
    options.confirmObjectName = u"deletion_final_yes"_s;
    const bool yes = co_await confirm(this, std::move(options));
    // The page is tested first because the next step uses its members, and it may have been closed
    // while the question was open.
    if (!self || !yes)
        co_return;
    co_await _processDeletion();
}

// Falls back to a general word for "user" when no display name is known, so the message has a
// sender name in that case too. No member is touched after the wait, so the check for a destroyed
// page is left to the caller.
QCoro::Task<QString> AccountDeletionPage::senderName() {
    QCoro::Task<std::optional<QString>> reading = m_api.currentDisplayName();
    const std::optional<QString> name = co_await std::move(reading);
    co_return name.value_or(u"مستخدم"_s);
}

// The run goes through m_process because refreshButton asks the same object whether a request is
// under way; calling processOnce directly would leave the button enabled during the sending.
QCoro::Task<> AccountDeletionPage::_processDeletion() {
    auto once = [this] { return processOnce(); };
    co_await m_process.run(std::move(once));
}

QCoro::Task<> AccountDeletionPage::processOnce() {
    QPointer self{this};
    // Called while m_process is already running, so this disables the button for the length of the
    // request.
    refreshButton();
    const QString password = m_password->edit()->text();
    // Starts as true for a sender without a session, who has no signed-in account to check the
    // password against; with a session the answer of passwordMatches replaces it.
    bool proven = true;
    if (m_api.client().auth().currentSession())
        proven = co_await m_api.passwordMatches(password);
    if (!self)
        co_return;
    bool stored = false;
    if (proven) {
        const QString name = co_await senderName();
        if (!self)
            co_return;
        // The reason, details and backup wish are read only now, after the waits for the password
        // and the name, so the request holds what the form shows at this moment.
        const QString body =
            requestContent(m_reason, m_details->toPlainText(), m_backup->isChecked());
        const QString noEmail;
        const QString page = pageKey;
        QCoro::Task<bool> sending = m_messages.sendMessage(body, page, noEmail, name);
        stored = co_await std::move(sending);
        if (!self)
            co_return;
    }
    // The button comes back once this run has ended.
    QTimer::singleShot(0, this, [this] { refreshButton(); });
    // The order of these two tests matters: stored is also false when the password was not proven,
    // so testing it first would report a failed sending for a request that was never sent.
    if (!proven) {
        SettingsMessages::error(this, u"لم يتم تأكيد كلمة المرور، لم يُرسل الطلب"_s);
        Q_EMIT failed(u"password"_s);
        co_return;
    }
    if (!stored) {
        SettingsMessages::error(this, u"تعذر إرسال الطلب، حاول مرة أخرى لاحقاً"_s);
        Q_EMIT failed(u"send"_s);
        co_return;
    }
    SettingsMessages::success(
        this,
        u"تم تقديم طلب حذف حسابك بنجاح. سيتم تعطيل حسابك فوراً وحذف جميع البيانات خلال 30 يوماً."_s);
    // Reached only with the password step passed and the message stored; each earlier exit with
    // the page still alive emits failed with "password" or "send" instead.
    Q_EMIT sent();
}

} // namespace halvio
