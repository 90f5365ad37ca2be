/*
 * Walks the user through three steps (name and description, privacy, content) and then creates the
 * community. The fields stay alive in a stacked widget, so going back and forth loses nothing, and
 * showStep() redraws the buttons and the indicator from the current step and the running state. On
 * the last step _createCommunity() guards against a second run and calls runCreation(), which
 * gathers the fields with choices(), turns them into a request with communityOf() and sends it.
 * Success pops the page with true; failure shows a message and leaves the page open for another
 * try.
 */
#include "app/communities/create_community_wizard.h"

#include "app/core/app_theme.h"
#include "app/core/button_spinner.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kDeepPurple(0x67, 0x3A, 0xB7);

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

const QString kWizardName = u"wizardName"_s;
const QString kWizardCategory = u"wizardCategory"_s;
const QString kPermission = u"wizardPermission"_s;

// A switch of the wizard, the choice it sets (none: kept by the page only) and where it starts.
struct Toggle {
    QString objectName;
    QString label;
    bool on;
    // A pointer to member lets choices() fill the struct in a loop, so a new content switch needs
    // just a field in Choices and a row in the list.
    bool CreateCommunityWizard::Choices::*choice;
};

const QList<Toggle>& contentToggles() {
    using C = CreateCommunityWizard::Choices;
    static const QList<Toggle> toggles{
        {u"wizardText"_s, u"نص"_s, true, &C::textPosts},
        {u"wizardImages"_s, u"صور"_s, true, &C::imagePosts},
        {u"wizardVideo"_s, u"فيديو"_s, true, &C::videoPosts},
        {u"wizardAudio"_s, u"صوتيات"_s, false, &C::audioPosts},
    };
    return toggles;
}

// These rows carry no choice, and choices() leaves this list out. Adding it to that loop would
// write through a null member pointer.
const QList<Toggle>& notificationToggles() {
    static const QList<Toggle> toggles{
        {u"wizardNotifyPosts"_s, u"إشعارات المنشورات الجديدة"_s, true, nullptr},
        {u"wizardNotifyComments"_s, u"إشعارات التعليقات"_s, true, nullptr},
    };
    return toggles;
}

const Toggle kCommentsToggle{u"wizardComments"_s, u"السماح بالتعليقات"_s, true,
                             &CreateCommunityWizard::Choices::allowComments};

QCheckBox* toggle(const QString& text, bool on, const QString& name, QWidget* parent) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    b->setChecked(on);
    return b;
}

} // namespace

CreateCommunityWizard::CreateCommunityWizard(CommunitiesApi* api, QWidget* parent)
    : QWidget(parent)
    , m_api(api)
    , m_creationKey(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    setObjectName(u"createCommunityWizard"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 16);
    root->setSpacing(12);
    auto* title = heading(u"إنشاء مجتمع"_s, this);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    title->setFont(tf);
    root->addWidget(title);
    root->addWidget(buildStepIndicator());
    m_pages = new QStackedWidget(this);
    // The order of these pages is the step number: 0 basic, 1 privacy, 2 content. The checks
    // against 2 here, in _next() and in showStep() all mean the last page.
    m_pages->addWidget(buildBasicStep());
    m_pages->addWidget(buildPrivacyStep());
    m_pages->addWidget(buildContentStep());
    root->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    m_backButton = new QPushButton(u"رجوع"_s, this);
    m_backButton->setObjectName(u"wizardBack"_s);
    m_nextButton = new QPushButton(this);
    m_nextButton->setObjectName(u"wizardNext"_s);
    m_nextButton->setDefault(true);
    m_spinner = new ButtonSpinner(m_nextButton, Qt::white, 20);
    buttons->addWidget(m_backButton);
    buttons->addWidget(m_nextButton, 1);
    root->addLayout(buttons);
    connect(m_backButton, &QPushButton::clicked, this, &CreateCommunityWizard::_back);
    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        if (m_step < 2)
            _next();
        else
            spawn(_createCommunity(), u"create community"_s);
    });
    // The callback passes the current step, so a new theme repaints the page without moving the
    // user. It comes last because showStep() touches the pages, both buttons, the spinner, the
    // indicator labels and the name's error message, which must all exist by then.
    AppTheme::onThemeChange(this, [this] { showStep(m_step); });
    showStep(0);
}

// Circles and labels are appended in step order, and showStep() finds both by the same index. The
// 36 px size goes with the 18 px radius set there, which makes the square label round.
QWidget* CreateCommunityWizard::buildStepIndicator() {
    auto* box = new QWidget(this);
    box->setObjectName(u"wizardSteps"_s);
    auto* row = new QHBoxLayout(box);
    const QStringList labels{u"المعلومات الأساسية"_s, u"الخصوصية"_s, u"المحتوى"_s};
    for (int i = 0; i < labels.size(); ++i) {
        auto* col = new QVBoxLayout;
        auto* circle = new QLabel(QString::number(i + 1), box);
        circle->setFixedSize(36, 36);
        circle->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel(labels.at(i), box);
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setPixelSize(12);
        label->setFont(f);
        col->addWidget(circle, 0, Qt::AlignHCenter);
        col->addWidget(label);
        row->addLayout(col, 1);
        m_stepCircles.append(circle);
        m_stepLabels.append(label);
    }
    return box;
}

QWidget* CreateCommunityWizard::buildBasicStep() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    QLineEdit* name = m_fields.add(kWizardName, new QLineEdit(page));
    name->setObjectName(kWizardName);
    name->setPlaceholderText(u"اسم المجتمع"_s);
    name->setMaxLength(200);
    col->addWidget(new QLabel(u"اسم المجتمع"_s, page));
    col->addWidget(name);
    QLabel* nameError = m_fields.addMessage(kWizardName, new QLabel(u"مطلوب"_s, page));
    nameError->setObjectName(u"wizardNameError"_s);
    col->addWidget(nameError);
    col->addWidget(new QLabel(u"الوصف"_s, page));
    m_description = new QTextEdit(page);
    m_description->setObjectName(u"wizardDescription"_s);
    // Pasted text loses its formatting here, which fits choices() reading the description as plain
    // text.
    m_description->setAcceptRichText(false);
    const int line = m_description->fontMetrics().lineSpacing();
    // The box can be between two and four lines high, plus 12 px: a line spacing of 18 gives 48 to
    // 84 px.
    m_description->setMinimumHeight(line * 2 + 12);
    m_description->setMaximumHeight(line * 4 + 12);
    col->addWidget(m_description);
    col->addWidget(new QLabel(u"الفئة"_s, page));
    QLineEdit* category = m_fields.add(kWizardCategory, new QLineEdit(page));
    category->setObjectName(kWizardCategory);
    category->setPlaceholderText(u"تقنية، تعليم، أعمال..."_s);
    category->setMaxLength(200);
    col->addWidget(category);
    col->addStretch(1);
    // The message goes away as soon as the name has a visible character, but typing never brings
    // it up; _next() does that. Spaces alone do not count, the same test as there.
    connect(name, &QLineEdit::textChanged, nameError, [name, nameError] {
        if (!name->text().trimmed().isEmpty())
            nameError->hide();
    });
    return page;
}

QWidget* CreateCommunityWizard::buildPrivacyStep() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(heading(u"نوع المجتمع"_s, page));
    // The three buttons share the page as parent, and Qt makes sibling radio buttons exclusive by
    // default. Any further radio button put straight on this page would join the group unless
    // given its own.
    auto option = [page, col](const QString& title, const QString& subtitle, const QString& name) {
        auto* b = new QRadioButton(title + u" — "_s + subtitle, page);
        b->setObjectName(name);
        col->addWidget(b);
        return b;
    };
    m_public = option(u"عام"_s, u"متاح للجميع"_s, u"wizardPublic"_s);
    m_private = option(u"خاص"_s, u"يتطلب موافقة للانضمام"_s, u"wizardPrivate"_s);
    m_hidden = option(u"مخفي"_s, u"يظهر فقط بالدعوة"_s, u"wizardHidden"_s);
    m_public->setChecked(true);
    col->addSpacing(8);
    col->addWidget(heading(u"من يمكنه النشر والتعليق"_s, page));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u"صلاحيات النشر"_s, page), 1);
    QComboBox* permission = m_fields.add(kPermission, new QComboBox(page));
    permission->setObjectName(kPermission);
    // The second argument is the value sent as the post permission, while the first is only what
    // the user reads. Index 1 below makes members the starting choice, so reordering the items
    // changes the default.
    permission->addItem(u"الجميع"_s, u"all"_s);
    permission->addItem(u"الأعضاء فقط"_s, u"members"_s);
    permission->addItem(u"المدراء فقط"_s, u"admins"_s);
    permission->setCurrentIndex(1);
    row->addWidget(permission);
    col->addLayout(row);
    col->addWidget(
        addToggle(kCommentsToggle.objectName, kCommentsToggle.label, kCommentsToggle.on, page));
    col->addStretch(1);
    return page;
}

QWidget* CreateCommunityWizard::buildContentStep() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(heading(u"أنواع المحتوى المسموح بها"_s, page));
    for (const Toggle& t : contentToggles())
        col->addWidget(addToggle(t.objectName, t.label, t.on, page));
    col->addSpacing(8);
    col->addWidget(heading(u"إعدادات الإشعارات الافتراضية"_s, page));
    for (const Toggle& t : notificationToggles())
        col->addWidget(addToggle(t.objectName, t.label, t.on, page));
    col->addStretch(1);
    return page;
}

// Besides changing the step this serves as a refresh: calling it with the current step redraws the
// button after a creation starts or ends, or the theme changes.
void CreateCommunityWizard::showStep(int step) {
    m_step = step;
    m_pages->setCurrentIndex(step);
    m_backButton->setVisible(step > 0);
    const bool busy = m_creation.isRunning();
    // While a creation runs the text is emptied to make room for the spinner, and the button is
    // disabled on whichever step is showing.
    m_nextButton->setText(busy ? QString() : step < 2 ? u"التالي"_s : u"إنشاء المجتمع"_s);
    m_nextButton->setEnabled(!busy);
    m_spinner->setRunning(busy);
    const QColor muted = AppTheme::getTextSecondaryColor(this);
    for (int i = 0; i < m_stepCircles.size(); ++i) {
        // Only the current step is highlighted, so steps already passed look the same as those
        // still to come.
        const bool current = i == step;
        m_stepCircles.at(i)->setStyleSheet(
            u"QLabel { background: %1; color: %2; border-radius: 18px; font-weight: bold; }"_s.arg(
                AppTheme::css(current ? kDeepPurple : AppTheme::getBorderColor(this)),
                AppTheme::css(current ? QColor(Qt::white) : muted)));
        m_stepLabels.at(i)->setStyleSheet(u"QLabel { color: %1; }"_s.arg(
            AppTheme::css(current ? AppTheme::getTextPrimaryColor(this) : muted)));
    }
    m_fields.message(kWizardName)
        ->setStyleSheet(
            u"QLabel { color: %1; }"_s.arg(AppTheme::css(AppTheme::getErrorColor(this))));
}

void CreateCommunityWizard::_next() {
    // The name is the one field checked, and only on leaving the first step. A name of nothing but
    // spaces counts as empty, because communityOf() would trim it away.
    if (m_step == 0 && m_fields.trimmed(kWizardName).isEmpty()) {
        m_fields.message(kWizardName)->show();
        m_fields.line(kWizardName)->setFocus();
        return;
    }
    if (m_step < 2)
        showStep(m_step + 1);
}

void CreateCommunityWizard::_back() {
    if (m_step > 0)
        showStep(m_step - 1);
}

// Takes the texts as they were typed and leaves trimming to communityOf(). Public is the fallback
// when neither of the other two buttons is checked.
CreateCommunityWizard::Choices CreateCommunityWizard::choices() const {
    Choices c;
    c.name = m_fields.raw(kWizardName);
    c.description = m_description->toPlainText();
    c.category = m_fields.raw(kWizardCategory);
    c.visibility = m_hidden->isChecked()    ? u"hidden"_s
                   : m_private->isChecked() ? u"private"_s
                                            : u"public"_s;
    c.postPermission = m_fields.data(kPermission).toString();
    // Each row in this joined list has a member pointer, so the write is valid for all five
    // switches. Fields are found by object name, the key addToggle() registered them under.
    for (const Toggle& t : contentToggles() + QList<Toggle>{kCommentsToggle})
        c.*t.choice = m_fields.isChecked(t.objectName);
    return c;
}

QCheckBox* CreateCommunityWizard::addToggle(const QString& objectName, const QString& label,
                                            bool on, QWidget* page) {
    return m_fields.add(objectName, toggle(label, on, objectName, page));
}

// Expects one of the three visibility words from choices(). Hidden gives private with invite_only
// and no approval, private gives private with approval required, and public gives open with
// neither.
CommunitiesApi::NewCommunity CreateCommunityWizard::communityOf(const Choices& c) {
    CommunitiesApi::NewCommunity n;
    n.name = c.name.trimmed();
    n.description = c.description.trimmed();
    n.category = c.category.trimmed();
    n.isPrivate = c.visibility != u"public";
    n.joinType = c.visibility == u"hidden"    ? u"invite_only"_s
                 : c.visibility == u"private" ? u"approval"_s
                                              : u"open"_s;
    n.requireApproval = n.joinType == u"approval";
    // The four content switches are folded into a single flag, so text alone gives the same
    // request as all four together. It is false only when every one is off.
    n.allowMemberPosts = c.textPosts || c.imagePosts || c.videoPosts || c.audioPosts;
    n.allowComments = c.allowComments;
    n.postPermission = c.postPermission;
    return n;
}

// An error with its own wording wins, even if it would also pass as a network error. Whatever
// matches neither test gets the fixed sentence, and its details are not shown.
QString CreateCommunityWizard::failureMessage(const std::exception& error) {
    // The user reads a plain sentence, never a policy code or a script's name.
    if (const auto* worded = dynamic_cast<const UserFacingError*>(&error))
        return worded->message();
    if (ErrorUtils::isNetworkError(&error))
        return ErrorUtils::userFriendlyMessage(error, u"تعذَّر إنشاء المجتمع"_s);
    return u"تعذَّر إنشاء المجتمع"_s;
}

QCoro::Task<> CreateCommunityWizard::_createCommunity() {
    if (m_creation.isRunning())
        co_return;
    // The page can be destroyed while the request is pending, or by the pop after success. The
    // guarded pointer turns null then, and the last refresh is skipped.
    QPointer self{this};
    try {
        const auto start = [this] { return runCreation(); };
        // runCreation() already tells the user about a failed request, so an exception that still
        // gets here is dropped and the button is simply redrawn.
        co_await m_creation.run(start);
    } catch (const std::exception&) {
    }
    if (self)
        showStep(m_step);
}

QCoro::Task<> CreateCommunityWizard::runCreation() {
    QPointer self{this};
    // The fields are read before the wait, so what the user changes while the request is under way
    // does not alter it.
    CommunitiesApi::NewCommunity community = communityOf(choices());
    community.creationKey = m_creationKey;
    // This refresh happens inside m_creation.run(), after the check for an earlier run, so that
    // showStep() can pick up the busy state and start the spinner.
    showStep(m_step);
    try {
        co_await m_api->createCommunity(community);
        // Both paths check the pointer before touching the page, because the wait may end after it
        // was closed; the result is then dropped without a message.
        if (!self)
            co_return;
        Navigator::of(this).pop(QVariant(true));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        showSnackBar(this, failureMessage(e));
    }
}

} // namespace halvio
