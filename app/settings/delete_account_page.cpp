/*
 * Walks the user through four stacked pages and, on the last one, marks the account for deletion
 * and signs it out. The constructor adds the pages in order, giving them the indexes 0 to 3;
 * showStep() then keeps the stack, the indicator and the buttons on the same index, and onNext(),
 * _prevStep() and the back navigation move it. The deletion checks the input, verifies the
 * password, stores the mark, ends the sessions and drops the saved record, in that order, while
 * the busy flag locks both buttons.
 */
#include "app/settings/delete_account_page.h"

#include "app/accounts/accounts_api.h"
#include "app/accounts/auth_form_field.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/settings/settings_api.h"
#include "app/settings/settings_logging.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_style.h"
#include "app/settings/step_indicator.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// With `pixels` at 0 the label keeps its own font size, because QFont takes only pixel sizes above
// zero.
QLabel* wrapped(const QString& text, QWidget* parent, bool bold = false, int pixels = 0) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setBold(bold);
    if (pixels > 0)
        f.setPixelSize(pixels);
    label->setFont(f);
    return label;
}

} // namespace

// Used both for the comparison in inputAccepted() and as the word field's hint. The Arabic
// instruction and the field's label spell the word out themselves, so a change here has to be made
// there too.
const QString DeleteAccountPage::confirmationWord = u"DELETE"_s;

// The position of a reason is its radio button's id and the number in its object name, so
// reordering the list changes both.
const QStringList& DeleteAccountPage::reasons() {
    static const QStringList all{u"لم أعد أجد التطبيق مفيداً"_s,
                                 u"كثرة الإشعارات والرسائل"_s,
                                 u"مخاوف تتعلق بالخصوصية والأمان"_s,
                                 u"صعوبة في استخدام التطبيق"_s,
                                 u"لدي حساب آخر"_s,
                                 u"سبب آخر"_s};
    return all;
}

// The comparison is exact, with no trimming and no case folding: "DELETE" passes, "delete" and
// "DELETE " do not. The password only has to be non-empty here; verifyPassword() decides later
// whether it is right.
bool DeleteAccountPage::inputAccepted(const QString& password, const QString& word) {
    return !password.isEmpty() && word == confirmationWord;
}

DeleteAccountPage::~DeleteAccountPage() = default;

DeleteAccountPage::DeleteAccountPage(Options options, QWidget* parent)
    : SettingsStepPage(u"حذف الحساب"_s, u"delete_account_page"_s, parent)
    , m_options(options) {
    // One empty entry for each page added to steps() below. A new page needs another entry, and
    // the step numbers 1 and 3 tested in onNext() and refreshButtons() have to follow the new
    // order.
    m_indicator = new StepIndicator({{}, {}, {}, {}}, this);
    m_indicator->setObjectName(u"delete_steps"_s);
    content()->insertWidget(0, m_indicator);

    auto* intro = new QWidget(steps());
    auto* ic = new QVBoxLayout(intro);
    ic->addWidget(wrapped(u"⚠"_s, intro, true, 48));
    ic->addWidget(wrapped(u"هل أنت متأكد أنك تريد المغادرة؟"_s, intro, true, 20));
    ic->addWidget(wrapped(
        u"حذف حسابك هو إجراء نهائي لا يمكن التراجع عنه. ستفقد جميع بياناتك، رسائلك، أصدقائك، وكل ما شاركته على المنصة."_s,
        intro));
    auto* warnings = new QFrame(intro);
    warnings->setFrameShape(QFrame::StyledPanel);
    auto* wc = new QVBoxLayout(warnings);
    for (const QString& line : {u"سيتم حذف ملفك الشخصي نهائياً"_s, u"ستفقد الوصول إلى اشتراكاتك"_s,
                                u"لن تتمكن من استعادة اسم المستخدم"_s}) {
        auto* item = new QLabel(u"✕  "_s + line, warnings);
        SettingsStyle::errorText(item);
        wc->addWidget(item);
    }
    ic->addWidget(warnings);
    steps()->addWidget(intro);

    auto* reason = new QWidget(steps());
    auto* rc = new QVBoxLayout(reason);
    rc->addWidget(wrapped(u"لماذا تريد حذف حسابك؟"_s, reason, true, 20));
    rc->addWidget(wrapped(u"ساعدنا في تحسين خدماتنا من خلال إخبارنا بالسبب."_s, reason));
    m_reasons = new QButtonGroup(reason);
    for (int i = 0; i < reasons().size(); ++i) {
        auto* radio = new QRadioButton(reasons()[i], reason);
        radio->setObjectName(u"delete_reason_"_s + QString::number(i));
        m_reasons->addButton(radio, i);
        rc->addWidget(radio);
    }
    // m_reason stays empty until a radio button is clicked, and that emptiness is what holds the
    // user on step 1 in onNext().
    connect(m_reasons, &QButtonGroup::idClicked, this,
            [this](int id) { m_reason = reasons()[id]; });
    steps()->addWidget(reason);

    auto* retention = new QWidget(steps());
    auto* tc = new QVBoxLayout(retention);
    tc->addWidget(wrapped(u"هل يمكننا إقناعك بالبقاء؟"_s, retention, true, 20));
    tc->addWidget(wrapped(
        u"بدلاً من حذف الحساب، يمكنك تعطيله مؤقتاً. سيتم إخفاء بياناتك من الآخرين لكن يمكنك العودة في أي وقت."_s,
        retention));
    auto* pause = new QPushButton(u"تعطيل الحساب مؤقتاً بدلاً من الحذف"_s, retention);
    pause->setObjectName(u"delete_pause_instead"_s);
    connect(pause, &QPushButton::clicked, this, [this] {
        SettingsMessages::note(this, u"تم تعطيل الحساب مؤقتاً (محاكاة)"_s);
        _finish();
    });
    tc->addWidget(pause);
    steps()->addWidget(retention);

    auto* confirm = new QWidget(steps());
    auto* cc = new QVBoxLayout(confirm);
    auto* heading = wrapped(u"تأكيد الحذف النهائي"_s, confirm, true, 20);
    SettingsStyle::errorText(heading);
    cc->addWidget(heading);
    cc->addWidget(wrapped(
        u"لإتمام العملية، يرجى إدخال كلمة المرور وكتابة \"DELETE\" في الحقل أدناه."_s, confirm));
    AuthFormField::Options pw;
    pw.label = u"كلمة المرور"_s;
    pw.icon = u"lock"_s;
    pw.password = true;
    pw.maxLength = 20000;
    m_password = new AuthFormField(u"delete_password"_s, pw, confirm);
    AuthFormField::Options word;
    word.label = u"اكتب \"DELETE\""_s;
    word.hint = confirmationWord;
    word.icon = u"delete"_s;
    m_word = new AuthFormField(u"delete_word"_s, word, confirm);
    cc->addWidget(m_password);
    cc->addWidget(m_word);
    steps()->addWidget(confirm);

    auto* bar = new QHBoxLayout;
    m_cancel = new QPushButton(u"إلغاء"_s, this);
    m_cancel->setObjectName(u"delete_cancel"_s);
    // Comes to the same as the back navigation: _finish() from step 0, one step back from the
    // others.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (step() == 0)
            _handleBackNavigation();
        else
            _prevStep();
    });
    m_next = new QPushButton(this);
    m_next->setObjectName(u"delete_next"_s);
    m_next->setMinimumHeight(44);
    SettingsStyle::dangerButton(m_next);
    connect(m_next, &QPushButton::clicked, this, &DeleteAccountPage::onNext);
    bar->addWidget(m_cancel, 1);
    bar->addWidget(m_next, 2);
    content()->addLayout(bar);
    content()->addStretch(1);
    connect(this, &SettingsStepPage::busyChanged, this, [this] { refreshButtons(); });
    // Has to stay last: showStep() uses the indicator and both buttons, and m_next has no text
    // until refreshButtons() gives it one.
    showStep(0);
}

// The buttons are refreshed after setStep(), because their texts depend on the new step().
void DeleteAccountPage::showStep(int index) {
    setStep(index);
    m_indicator->setCurrent(index);
    refreshButtons();
}

// Runs after each step change and on busyChanged, and derives everything from isBusy() and step().
// The busy mark wins over the step's own text, so "…" also shows on step 3.
void DeleteAccountPage::refreshButtons() {
    m_cancel->setEnabled(!isBusy());
    m_next->setEnabled(!isBusy());
    const bool last = step() == 3;
    m_next->setText(isBusy() ? u"…"_s : last ? u"حذف نهائياً"_s : u"متابعة"_s);
}

// Has no upper limit of its own; onNext() returns on step 3 before calling it, so the index ends
// at 3.
void DeleteAccountPage::_nextStep() {
    showStep(step() + 1);
}

// Must not be called on step 0, where it would ask for step -1; both callers test for that first.
void DeleteAccountPage::_prevStep() {
    showStep(step() - 1);
}

// The busy test keeps a second deletion from starting while one is awaited. Step 3 is handled
// before the move forward, as no page follows it.
void DeleteAccountPage::onNext() {
    if (isBusy())
        return;
    if (step() == 3) {
        spawn(_deleteAccountPermanently(), u"account deletion"_s);
        return;
    }
    if (step() == 1 && m_reason.isEmpty()) {
        SettingsMessages::note(this, u"يرجى اختيار سبب"_s);
        return;
    }
    _nextStep();
}

void DeleteAccountPage::_handleBackNavigation() {
    if (step() == 0)
        _finish();
    else
        _prevStep();
}

QCoro::Task<> DeleteAccountPage::_deleteAccountPermanently() {
    QPointer self{this};
    const QString password = m_password->edit()->text();
    const QString word = m_word->edit()->text();
    if (!inputAccepted(password, word)) {
        SettingsMessages::error(this, u"يرجى التأكد من البيانات المدخلة"_s);
        Q_EMIT failed(u"يرجى التأكد من البيانات المدخلة"_s);
        co_return;
    }
    setBusy(true);
    // Taken before the first co_await, so the later calls go through this reference and not
    // through a page that may have been destroyed meanwhile.
    AccountsApi& accounts = this->accounts();
    const auto session = m_options.api->client().auth().currentSession();
    // Copied now because removeLinkedAccount() needs the id after signOutEverywhere() has ended
    // the session.
    const QString userId = session ? session->user.id : QString();
    // Both the message and the flag: as long as it is empty, the run counts as successful.
    QString failure;
    if (!session || session->user.email.isEmpty()) {
        failure = u"لا يمكن التحقق من الحساب بدون بريد إلكتروني"_s;
    } else {
        try {
            co_await m_options.api->verifyPassword(password);
            // Only a stored mark goes on to the sign-out.
            co_await accounts.deleteAccount();
        } catch (const std::exception& e) {
            failure = SettingsMessages::textOf(e);
        }
    }
    if (failure.isEmpty()) {
        try {
            co_await accounts.signOutEverywhere();
            co_await accounts.removeLinkedAccount(userId);
        } catch (const std::exception& e) {
            failure = SettingsMessages::textOf(e);
        }
    }
    // The server steps run to their end even when the page is closed; only the part that touches
    // the page stops here.
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        SettingsMessages::error(this, u"فشل حذف الحساب: "_s + failure);
        Q_EMIT failed(failure);
        co_return;
    }
    Q_EMIT deleted();
    leaveAllFor(Route::Login);
}

} // namespace halvio
