/*
 * Collects the data of a new account step by step in one stacked widget, then creates the account.
 * m_currentStep drives the page: _nextStep checks the current step and raises it, and _buildStep
 * redraws the header, title, stack and button from it. After the last step _completeRegistration
 * signs up and, given a session, uploads the photo, writes the profile, sends the follow requests
 * and opens the home page. Without a session it keeps the birth date and gender for later and
 * opens the verification page. The coroutines hold a QPointer to the page and test it before
 * touching the page after a wait.
 */
#include "app/accounts/register_wizard_page.h"

#include "app/accounts/accounts_api.h"
#include "app/accounts/accounts_logging.h"
#include "app/accounts/auth_brand_header.h"
#include "app/accounts/auth_error_text.h"
#include "app/accounts/auth_form_field.h"
#include "app/accounts/auth_page_frame.h"
#include "app/accounts/email_verification_page.h"
#include "app/accounts/registration_pending_values.h"
#include "app/accounts/registration_rules.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/supabase_service.h"
#include "platform/media/device_camera_capture.h"
#include "platform/media/file_dialogs.h"
#include "platform/media/media_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QLabel* heading(const QString& text) {
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setWeight(QFont::Bold);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

// A button of the wizard in one of the theme's roles; its icon is drawn in the colour its
// role puts text in, again after each theme change.
QPushButton* button(const QString& name, const QString& text, const QString& icon = {},
                    const char* role = ThemeData::Role::filledButton) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumHeight(40);
    ThemeData::setRole(b, role);
    if (!icon.isEmpty()) {
        // Compares the text, not the pointers, since a role is a plain C string. The callback
        // captures its values by copy because it runs again long after this function has returned.
        const bool filled = qstrcmp(role, ThemeData::Role::filledButton) == 0;
        AppTheme::onThemeChange(b, [b, icon, filled] {
            const ThemeData& t = ThemeData::of(b);
            b->setIcon(Icons::icon(icon, filled ? t.colors.onPrimary : t.colors.primaryText, 20));
        });
    }
    return b;
}

QDate today() {
    return QDate::currentDate();
}

} // namespace

// Serves the gallery only; photos from the camera go through CameraCapture in _pickImageFrom. An
// empty path from the dialog means nothing was chosen and becomes nullopt.
std::optional<QString> RegisterWizardPage::defaultImagePicker(ImageSource source) {
    if (source == ImageSource::Camera)
        return std::nullopt;
    const QString path = media::FileDialogs::openFileName(
        nullptr, u"المعرض"_s, {}, u"الصور (*.png *.jpg *.jpeg *.webp *.bmp)"_s);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

RegisterWizardPage::RegisterWizardPage(AccountsApi& accounts, QWidget* parent)
    : RegisterWizardPage(accounts, Options{}, parent) {}

// Builds all the steps at once, so values typed in one step stay in their widgets while another is
// shown. Every part that _buildStep writes to must exist before the call at the end.
RegisterWizardPage::RegisterWizardPage(AccountsApi& accounts, Options options, QWidget* parent)
    : QWidget(parent)
    , m_accounts(accounts)
    , m_options(std::move(options)) {
    setObjectName(u"register_wizard_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 8, 8, 4);
    auto* back = new QPushButton;
    back->setObjectName(u"wizard_back"_s);
    back->setAccessibleName(u"رجوع"_s);
    ThemeData::setRole(back, ThemeData::Role::iconButton);
    AppTheme::onThemeChange(back, [back] {
        back->setIcon(Icons::icon(u"arrow_forward"_s, ThemeData::of(back).colors.icon, 22));
    });
    connect(back, &QPushButton::clicked, this, &RegisterWizardPage::_goToLogin);
    headerRow->addWidget(back);
    m_stepHeader = new QLabel;
    m_stepHeader->setObjectName(u"wizard_step_header"_s);
    headerRow->addWidget(m_stepHeader);
    m_progress = new QProgressBar;
    m_progress->setObjectName(u"wizard_progress"_s);
    m_progress->setRange(0, 6);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    headerRow->addWidget(m_progress, 1);
    outer->addWidget(header);

    auto* frame = new AuthPageFrame;
    outer->addWidget(frame, 1);
    QVBoxLayout* col = frame->column();
    auto* icon = new QLabel;
    icon->setPixmap(AuthBrandHeader::appIcon(64));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    m_title = new QLabel;
    m_title->setObjectName(u"wizard_title"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont tf = m_title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.4);
    tf.setWeight(QFont::Bold);
    m_title->setFont(tf);
    col->addWidget(m_title);
    auto* line = new QLabel(u"أنشئ حسابك الجديد في هالفيو"_s);
    line->setAlignment(Qt::AlignCenter);
    col->addWidget(line);
    m_stepLabel = new QLabel;
    m_stepLabel->setObjectName(u"wizard_step_label"_s);
    col->addWidget(m_stepLabel);

    m_steps = new QStackedWidget;
    // The order of these pages is the numbering used elsewhere: 0 name, 1 user name, 2 e-mail and
    // password, 3 photo, 4 birth date and gender. _titleForStep, the branches of _nextStep and the
    // jump back after a refused sign-up rely on it, so a page put in between shifts them all.
    m_steps->addWidget(_buildNameStep());
    m_steps->addWidget(_buildUsernameStep());
    m_steps->addWidget(_buildCredentialsStep());
    m_steps->addWidget(_buildPhotoStep());
    m_steps->addWidget(_buildBirthStep());
    col->addWidget(m_steps);
    col->addStretch(1);

    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 12);
    m_next = button(u"wizard_next"_s, u"التالي"_s);
    m_next->setMinimumHeight(44);
    // The returned task is dropped here: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_next, &QPushButton::clicked, this, [this] { _nextStep(); });
    barRow->addWidget(m_next);
    // Added below the frame, not inside its column, so the button keeps its place under the step's
    // content.
    outer->addWidget(bar);

    _buildStep();
}

QWidget* RegisterWizardPage::_buildNameStep() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    m_firstNameController =
        new AuthFormField(u"wizard_first_name"_s, {u"الاسم الأول"_s, {}, {}, false, 4096});
    m_secondNameController =
        new AuthFormField(u"wizard_second_name"_s, {u"الاسم الثاني"_s, {}, {}, false, 4096});
    l->addWidget(m_firstNameController);
    l->addWidget(m_secondNameController);
    auto* phone = button(u"wizard_phone"_s, u"التسجيل / الدخول برقم الهاتف"_s, u"phone"_s,
                         ThemeData::Role::outlinedButton);
    connect(phone, &QPushButton::clicked, this, &RegisterWizardPage::_showPhoneLogin);
    l->addWidget(phone);
    l->addStretch(1); // steps share the height of the tallest one
    return w;
}

QWidget* RegisterWizardPage::_buildUsernameStep() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    m_usernameController = new AuthFormField(
        u"wizard_username"_s, {u"اسم المستخدم"_s, {}, u"alternate_email"_s, false, 4096});
    l->addWidget(m_usernameController);
    m_checking = new QLabel(u"…"_s);
    m_checking->setObjectName(u"wizard_username_checking"_s);
    m_checking->hide();
    l->addWidget(m_checking);
    m_suggestionsBox = new QWidget;
    auto* sl = new QVBoxLayout(m_suggestionsBox);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(new QLabel(u"اسم المستخدم مستخدم بالفعل، جرب اقتراحات:"_s));
    // The buttons are made once, without text; _nextStep fills them when a name is taken. The
    // count of three has to match the loop there.
    for (int i = 0; i < 3; ++i) {
        auto* b =
            button(u"wizard_suggestion_%1"_s.arg(i), QString(), {}, ThemeData::Role::textButton);
        // Taking a suggestion only fills the field. The next press of the button runs the whole
        // user name check again, so a suggestion that is taken as well is still caught.
        connect(b, &QPushButton::clicked, this, [this, b] {
            m_usernameController->edit()->setText(b->text());
            m_usernameTaken = false;
            m_suggestionsBox->hide();
        });
        m_suggestionButtons << b;
        sl->addWidget(b);
    }
    m_suggestionsBox->hide();
    l->addWidget(m_suggestionsBox);
    l->addStretch(1); // steps share the height of the tallest one
    return w;
}

QWidget* RegisterWizardPage::_buildCredentialsStep() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    m_emailController =
        new AuthFormField(u"wizard_email"_s, {u"البريد الإلكتروني"_s, {}, u"mail"_s, false, 4096});
    m_passwordController =
        new AuthFormField(u"wizard_password"_s, {u"كلمة المرور"_s, {}, {}, true, 4096, true});
    m_confirmPasswordController = new AuthFormField(
        u"wizard_confirm_password"_s, {u"تأكيد كلمة المرور"_s, {}, {}, true, 4096, true});
    l->addWidget(m_emailController);
    l->addWidget(m_passwordController);
    m_strengthBar = new QProgressBar;
    m_strengthBar->setObjectName(u"wizard_strength"_s);
    m_strengthBar->setRange(0, 100);
    m_strengthBar->setTextVisible(false);
    m_strengthBar->setMaximumHeight(6);
    l->addWidget(m_strengthBar);
    m_strengthLabel = new QLabel;
    m_strengthLabel->setObjectName(u"wizard_strength_label"_s);
    l->addWidget(m_strengthLabel);
    l->addWidget(m_confirmPasswordController);
    connect(m_emailController->edit(), &QLineEdit::textEdited, this,
            [this] { m_emailController->setError(std::nullopt); });
    connect(m_confirmPasswordController->edit(), &QLineEdit::textEdited, this,
            [this] { m_confirmPasswordController->setError(std::nullopt); });
    // textChanged also fires when the program sets the text, unlike the textEdited used for the
    // other two fields. m_passwordStrength therefore follows the field however its text got there,
    // which matters because _nextStep judges the password by that stored value.
    connect(m_passwordController->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
        m_passwordController->setError(std::nullopt);
        _updatePasswordStrength(t);
    });
    // The bar's colour comes from the theme: set again after a theme change.
    AppTheme::onThemeChange(m_strengthBar,
                            [this] { _updatePasswordStrength(m_passwordController->text()); });
    l->addStretch(1); // steps share the height of the tallest one
    return w;
}

QWidget* RegisterWizardPage::_buildPhotoStep() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(heading(u"اختر صورة الملف الشخصي"_s));
    auto* text = new QLabel(
        u"يمكنك اختيار صورة من المعرض أو التقاط صورة بالكاميرا. ستظهر الصورة في صفحتك الشخصية بعد إنشاء الحساب."_s);
    text->setWordWrap(true);
    l->addWidget(text);
    m_photoPreview = new QLabel;
    m_photoPreview->setObjectName(u"wizard_photo_preview"_s);
    m_photoPreview->setFixedSize(120, 120);
    m_photoPreview->setAlignment(Qt::AlignCenter);
    // The placeholder is drawn only while no photo is picked; otherwise a theme change would paint
    // it over the user's photo.
    AppTheme::onThemeChange(m_photoPreview, [this] {
        if (!m_pickedImageBytes)
            m_photoPreview->setPixmap(
                Icons::pixmap(u"person"_s, AppTheme::getTextSecondaryColor(this), 96));
    });
    l->addWidget(m_photoPreview, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    auto* camera = button(u"wizard_camera"_s, u"التقاط"_s, u"photo_camera"_s);
    auto* gallery = button(u"wizard_gallery"_s, u"المعرض"_s, u"photo_library"_s);
    connect(camera, &QPushButton::clicked, this,
            [this] { spawn(_pickImageFrom(ImageSource::Camera), u"camera photo"_s); });
    connect(gallery, &QPushButton::clicked, this,
            [this] { spawn(_pickImageFrom(ImageSource::Gallery), u"gallery photo"_s); });
    row->addWidget(camera);
    row->addWidget(gallery);
    l->addLayout(row);
    m_photoName = new QLabel;
    m_photoName->setObjectName(u"wizard_photo_name"_s);
    m_photoName->hide();
    l->addWidget(m_photoName);
    m_uploadBox = new QWidget;
    auto* ul = new QVBoxLayout(m_uploadBox);
    auto* ubar = new QProgressBar;
    // A range of 0 to 0 makes the bar show plain activity without a percentage.
    ubar->setRange(0, 0);
    ubar->setMaximumHeight(6);
    ul->addWidget(ubar);
    ul->addWidget(new QLabel(u"جارٍ رفع الصورة..."_s));
    m_uploadBox->hide();
    l->addWidget(m_uploadBox);
    l->addStretch(1); // steps share the height of the tallest one
    return w;
}

QWidget* RegisterWizardPage::_buildBirthStep() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(heading(u"تاريخ الميلاد"_s));
    auto* row = new QHBoxLayout;
    m_day = new QComboBox;
    m_day->setObjectName(u"wizard_day"_s);
    m_month = new QComboBox;
    m_month->setObjectName(u"wizard_month"_s);
    m_year = new QComboBox;
    m_year->setObjectName(u"wizard_year"_s);
    row->addWidget(m_day);
    row->addWidget(m_month);
    row->addWidget(m_year);
    l->addLayout(row);
    for (QComboBox* c : {m_day, m_month, m_year}) {
        // activated is sent for a choice by the user, not for setCurrentIndex, so refilling the
        // lists does not come back here. The chosen part is stored first, because _chooseBirthPart
        // builds the date from the stored parts.
        connect(c, &QComboBox::activated, this, [this, c] {
            if (c == m_day)
                _selectedDay = m_day->currentData().toInt();
            else if (c == m_month)
                _selectedMonth = m_month->currentData().toInt();
            else
                _selectedYear = m_year->currentData().toInt();
            _chooseBirthPart();
        });
    }
    auto* calendar = button(u"wizard_calendar"_s, u"فتح التقويم"_s, u"calendar_today"_s,
                            ThemeData::Role::outlinedButton);
    connect(calendar, &QPushButton::clicked, this, &RegisterWizardPage::_openCalendar);
    l->addWidget(calendar);
    l->addWidget(heading(u"النوع"_s));
    auto* genderRow = new QHBoxLayout;
    m_male = new QRadioButton(u"ذكر"_s);
    m_male->setObjectName(u"wizard_gender_male"_s);
    m_female = new QRadioButton(u"أنثى"_s);
    m_female->setObjectName(u"wizard_gender_female"_s);
    auto* group = new QButtonGroup(w);
    group->addButton(m_male);
    group->addButton(m_female);
    // A change of choice toggles both buttons, one off and one on. Only the one switched on writes
    // m_gender, so the order of the two signals does not matter.
    connect(m_male, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_gender = u"male"_s;
    });
    connect(m_female, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_gender = u"female"_s;
    });
    genderRow->addWidget(m_male);
    genderRow->addWidget(m_female);
    genderRow->addStretch(1);
    l->addLayout(genderRow);
    auto* note = new QLabel(u"هذه المعلومات ستظهر في ملفك الشخصي."_s);
    note->setWordWrap(true);
    l->addWidget(note);
    // Shows a starting date without storing it: m_birthDate is set by a choice in the lists or in
    // the calendar. The three lists must exist by now.
    _fillBirthLists();
    l->addStretch(1); // steps share the height of the tallest one
    return w;
}

// The default branch covers steps 4 and 5, which share one page.
QString RegisterWizardPage::_titleForStep(int step) const {
    switch (step) {
    case 0:
        return u"ما اسمك؟"_s;
    case 1:
        return u"اكتب أو اختر معرفك الفريد"_s;
    case 2:
        return u"أدخل بريدك الإلكتروني وكلمة المرور"_s;
    case 3:
        return u"التقط أو ارفع صورتك الشخصية"_s;
    default:
        return u"أدخل تاريخ ميلادك وحدد جنسك"_s;
    }
}

// Redraws everything that depends on m_currentStep, so a method that changes the step has to call
// this afterwards.
void RegisterWizardPage::_buildStep() {
    // The wizard has six steps: the header and the step's own label count the same.
    m_stepHeader->setText(u"خطوة "_s + QString::number(m_currentStep + 1) + u" من 6"_s);
    m_progress->setValue(m_currentStep + 1);
    m_title->setText(_titleForStep(m_currentStep));
    m_stepLabel->setText(u"الخطوة "_s + QString::number(m_currentStep + 1) + u" من 6"_s);
    // The stack has five pages for six steps, so the last page stays for step 5. There the header
    // counts 6 of 6 and the progress bar is full, while the index is held at 4.
    m_steps->setCurrentIndex(std::min(m_currentStep, 4));
    if (m_currentStep >= 4)
        _fillBirthLists();
    // The flag is passed back unchanged: the call is made for the button's label, which differs at
    // step 5.
    _setLoading(m_isLoading);
}

void RegisterWizardPage::_setLoading(bool loading) {
    m_isLoading = loading;
    m_next->setText(loading ? u"…"_s : (m_currentStep == 5 ? u"اختيار المتابعين"_s : u"التالي"_s));
    // The button needs both flags clear, here and in _setUploading, so the end of one activity
    // does not enable it while the other still runs.
    m_next->setEnabled(!m_isLoading && !m_isUploadingImage);
}

// _completeRegistration ends the loading state before it starts the upload, and this call then
// disables the button again.
void RegisterWizardPage::_setUploading(bool uploading) {
    m_isUploadingImage = uploading;
    m_uploadBox->setVisible(uploading);
    m_next->setEnabled(!m_isLoading && !m_isUploadingImage);
}

// Checks the current step and moves on if it passes. A failed check returns early and leaves the
// step as it is, with the error at its field.
QCoro::Task<> RegisterWizardPage::_nextStep() {
    // The page can be closed while the user name is being looked up; the pointer then turns null.
    QPointer self{this};
    // All fields are cleared, not just those of this step, because a refused sign-up may have left
    // an error on an earlier step.
    for (AuthFormField* f : {m_firstNameController, m_secondNameController, m_usernameController,
                             m_emailController, m_passwordController, m_confirmPasswordController})
        f->setError(std::nullopt);

    if (m_currentStep == 0) {
        const auto first = RegistrationRules::nameError(m_firstNameController->text(), false);
        const auto second = RegistrationRules::nameError(m_secondNameController->text(), true);
        // Both errors are set before the return, so the user sees every problem of the step in one
        // go. Step 2 does the same with its three fields.
        m_firstNameController->setError(first);
        m_secondNameController->setError(second);
        if (first || second)
            co_return;
    } else if (m_currentStep == 1) {
        const QString username = m_usernameController->text().trimmed();
        // The local rules come first, so a malformed name costs no query and shows no suggestions.
        if (const auto problem = RegistrationRules::usernameError(username)) {
            m_usernameController->setError(problem);
            co_return;
        }
        m_isCheckingUsername = true;
        m_checking->show();
        // Two quick presses start two queries. The first answer moves the page from step 1 to 2;
        // the second finds step 2 in the check below and stops, or it would carry the page past
        // the e-mail and password without checking them.
        const bool available = co_await m_accounts.isUsernameAvailable(username);
        if (!self)
            co_return;
        m_isCheckingUsername = false;
        m_checking->hide();
        m_usernameTaken = !available;
        if (!available) {
            // The loop below reads entries 0 to 2, so the rules must supply at least three
            // suggestions.
            m_usernameSuggestions = RegistrationRules::usernameSuggestions(username);
            for (int i = 0; i < 3; ++i)
                m_suggestionButtons[i]->setText(m_usernameSuggestions[i]);
            m_suggestionsBox->show();
            m_usernameController->setError(u"اسم المستخدم مستخدم بالفعل"_s);
            co_return;
        }
        m_suggestionsBox->hide();
        // The user may have moved on meanwhile (the button stays enabled during the query).
        if (m_currentStep != 1)
            co_return;
    } else if (m_currentStep == 2) {
        const auto email = RegistrationRules::emailError(m_emailController->text());
        const auto password =
            RegistrationRules::passwordError(m_passwordStrength, m_passwordController->text());
        const auto confirm = RegistrationRules::confirmPasswordError(
            m_passwordController->text(), m_confirmPasswordController->text());
        m_emailController->setError(email);
        m_passwordController->setError(password);
        m_confirmPasswordController->setError(confirm);
        if (email || password || confirm)
            co_return;
    }

    // Steps 3 and 4 have no branch above: the photo, birth date and gender may stay unset. From
    // step 4 the page goes to 5, and the next press opens the follow suggestions.
    if (m_currentStep < 5) {
        ++m_currentStep;
        _buildStep();
    } else {
        _showFollowSuggestionsPage();
    }
}

void RegisterWizardPage::_prevStep() {
    if (m_currentStep > 0) {
        --m_currentStep;
        _buildStep();
    }
}

// Goes back one step and leaves for the sign-in page only from the first. The arrow in the header
// is connected to _goToLogin instead and leaves from whichever step is shown.
void RegisterWizardPage::_handleBackNavigation() {
    if (m_currentStep == 0)
        _goToLogin();
    else
        _prevStep();
}

void RegisterWizardPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // The event is not passed to the base class, so the key does not travel on to a parent
        // that might go back a second time.
        _handleBackNavigation();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RegisterWizardPage::_goToLogin() {
    goToRoute(this, Route::Login);
}

void RegisterWizardPage::_showPhoneLogin() {
    showSnackBar(this, u"التسجيل / الدخول برقم الهاتف سيكون متاحًا قريبًا"_s, {.durationMs = 4000});
}

// Gets a photo from the gallery or the camera and hands its path to _usePickedImage. When nothing
// is chosen or something fails, the earlier photo stays.
QCoro::Task<> RegisterWizardPage::_pickImageFrom(ImageSource source) {
    QPointer self{this};
    if (source == ImageSource::Gallery) {
        // Failures of the picker or of reading the file keep the previous choice, silently.
        const auto path = m_options.imagePicker ? m_options.imagePicker(source) : std::nullopt;
        // A modal picker can run its own event loop, in which this page may be closed, so the
        // pointer is tested even though nothing is awaited here.
        if (path && self)
            _usePickedImage(*path);
        co_return;
    }
    // The camera: a machine without one says so instead of doing nothing.
    media::CameraCapture* camera = m_options.camera;
    // Declared outside the block so that the device lives in the coroutine's frame until takePhoto
    // has finished; the raw pointer alone would not keep it alive. A camera given in the options
    // is only borrowed.
    std::unique_ptr<media::DeviceCameraCapture> device;
    if (!camera) {
        device = std::make_unique<media::DeviceCameraCapture>();
        camera = device.get();
    }
    if (!camera->hasCamera()) {
        showSnackBar(this, media::MediaError::noCameraMessage(), {.durationMs = 4000});
        co_return;
    }
    std::optional<QString> path;
    QString failure;
    // A MediaError brings a message for the user, other exceptions are only logged. The message is
    // kept in a variable because the snack bar needs the page, which must first be tested after
    // the wait.
    try {
        path = co_await camera->takePhoto(window());
    } catch (const media::MediaError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "camera photo failed:" << e.what();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showSnackBar(this, failure, {.durationMs = 4000});
    else if (path)
        _usePickedImage(*path);
}

// Reads, shrinks and re-encodes the picked file. The members and the preview change only after the
// encoding has worked, so a file that cannot be read returns false and leaves the earlier choice
// whole.
bool RegisterWizardPage::_usePickedImage(const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the file to the pixels. Without it, a photo taken upright
    // could be saved lying on its side.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return false;
    // Fits the image into 1024 by 1024 and keeps its shape: 4000 by 3000 becomes 1024 by 768.
    // Smaller images are not enlarged.
    if (image.width() > 1024 || image.height() > 1024)
        image = image.scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Always JPEG, whatever the source was, which is what the upload's file name and content type
    // declare.
    if (!image.save(&buffer, "JPEG", 80))
        return false;
    m_pickedImageBytes = bytes;
    m_pickedImageName = QFileInfo(path).fileName();
    // Expanding fills the square and lets the longer side stick out: 1024 by 768 becomes 160 by
    // 120, and the centred label of 120 by 120 cuts 20 pixels off each side.
    m_photoPreview->setPixmap(QPixmap::fromImage(
        image.scaled(120, 120, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
    m_photoName->setText(u"تم اختيار: "_s + m_pickedImageName);
    m_photoName->show();
    return true;
}

void RegisterWizardPage::_updatePasswordStrength(const QString& text) {
    m_passwordStrength = RegistrationRules::passwordStrength(text);
    // The strength is taken as a share from 0 to 1, and the added 0.5 rounds instead of cutting
    // off. A strength of 0.666 gives 67 on the bar and, being between 0.4 and 0.7, the warning
    // colour.
    m_strengthBar->setValue(int(m_passwordStrength * 100 + 0.5));
    const ThemeData& theme = ThemeData::of(this);
    const QColor color = m_passwordStrength < 0.4   ? theme.colors.errorText
                         : m_passwordStrength < 0.7 ? theme.colors.warning
                                                    : theme.colors.success;
    m_strengthBar->setStyleSheet(u"QProgressBar::chunk { background: %1; }"_s.arg(color.name()));
    m_strengthLabel->setText(RegistrationRules::strengthLabel(m_passwordStrength));
}

// The year the lists show, chosen or not: without a choice it lies 20 years back, so 2010 when the
// current year is 2030.
int RegisterWizardPage::_shownYear() const {
    return _selectedYear.value_or(today().year() - 20);
}

int RegisterWizardPage::_shownMonth() const {
    return _selectedMonth.value_or(today().month());
}

// Rebuilds the three lists from the chosen parts, with defaults for those not chosen yet. It is
// safe to repeat, since each list is cleared before it is filled.
void RegisterWizardPage::_fillBirthLists() {
    // Completes the parts from the date while no year is chosen. If the user first picks day 15 in
    // June 2030, _chooseBirthPart makes 2010-06-15, and this block then stores the year 2010 and
    // the month 6 as chosen too.
    if (m_birthDate && !_selectedYear) {
        _selectedDay = m_birthDate->day();
        _selectedMonth = m_birthDate->month();
        _selectedYear = m_birthDate->year();
    }
    const int y = today().year();
    const int year = _shownYear();
    const int month = _shownMonth();
    const int days = RegistrationRules::daysInMonth(year, month);
    // Keeps the shown day within the month: 31 becomes 30 in April. The stored choice is not
    // changed here; _chooseBirthPart does that.
    const int day = std::min(_selectedDay.value_or(1), days);

    // Clearing and filling change the current index several times; the blockers keep these passing
    // states from being signalled.
    const QSignalBlocker b1(m_day), b2(m_month), b3(m_year);
    m_year->clear();
    // Newest year first: in 2030 the list runs from 2020 down to 1930.
    for (int v = y - 10; v >= y - 100; --v)
        m_year->addItem(QString::number(v), v);
    // A calendar date older than the list still shows its year.
    if (year < y - 100 || year > y - 10)
        m_year->addItem(QString::number(year), year);
    m_month->clear();
    for (int v = 1; v <= 12; ++v)
        m_month->addItem(QString::number(v), v);
    m_day->clear();
    for (int v = 1; v <= days; ++v)
        m_day->addItem(QString::number(v), v);
    // Looked up by value, not by position, because the years run backwards and an older one may
    // have been appended. With 1905 chosen in 2030, it is found at the very end.
    m_year->setCurrentIndex(m_year->findData(year));
    m_month->setCurrentIndex(m_month->findData(month));
    m_day->setCurrentIndex(m_day->findData(day));
}

// Makes a whole date as soon as one part is chosen, the others coming from what the lists show.
void RegisterWizardPage::_chooseBirthPart() {
    // The day is limited before the date is built, since QDate has no 31 February. With 31 January
    // 2001 chosen, switching to February stores day 28 and gives 2001-02-28; switching back to
    // January leaves it at 28.
    const int days = RegistrationRules::daysInMonth(_shownYear(), _shownMonth());
    if (_selectedDay.value_or(1) > days)
        _selectedDay = days;
    m_birthDate = QDate(_shownYear(), _shownMonth(), _selectedDay.value_or(1));
    _fillBirthLists();
}

void RegisterWizardPage::_openCalendar() {
    const int y = today().year();
    // The last day the calendar offers is 1 January ten years back, so 2020-01-01 in 2030. A later
    // day of that year chosen in the lists opens the calendar on this limit, but the stored date
    // changes only on a confirmed choice.
    const QDate latest(y - 10, 1, 1);
    // Without a birth date the calendar opens 20 years back. Counting days from the first of the
    // month gives a valid date even where that month has no such day; it then runs into the next
    // one.
    QDate initial =
        m_birthDate.value_or(QDate(y - 20, today().month(), 1).addDays(today().day() - 1));
    if (initial > latest)
        initial = latest;
    auto* content = new QWidget;
    content->setLayoutDirection(Qt::RightToLeft);
    auto* l = new QVBoxLayout(content);
    l->addWidget(new QLabel(u"اختر تاريخ الميلاد"_s));
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(u"wizard_calendar_widget"_s);
    // Arabic month and day names, and the week of the Arabic locale: the header and the
    // day cells must start on the same day or the highlight lands cells away from the date.
    const QLocale arabic(QLocale::Arabic);
    calendar->setLocale(arabic);
    calendar->setFirstDayOfWeek(arabic.firstDayOfWeek());
    calendar->setMinimumDate(QDate(1900, 1, 1));
    calendar->setMaximumDate(latest);
    calendar->setSelectedDate(initial);
    l->addWidget(calendar);
    auto* row = new QHBoxLayout;
    auto* ok = button(u"wizard_calendar_ok"_s, u"موافق"_s);
    auto* cancel = button(u"wizard_calendar_cancel"_s, u"إلغاء"_s, {}, ThemeData::Role::textButton);
    row->addWidget(ok);
    row->addWidget(cancel);
    l->addLayout(row);
    connect(ok, &QPushButton::clicked, content,
            [content, calendar] { closeDialog(content, calendar->selectedDate()); });
    connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content); });
    // Cancelling passes no date, so the conversion test fails and the earlier choice stays.
    showDialog(this, content).then(this, [this](const QVariant& result) {
        if (!result.canConvert<QDate>() || !result.toDate().isValid())
            return;
        m_birthDate = result.toDate();
        // All three parts are overwritten, because _fillBirthLists takes them from the date only
        // while no year is chosen and would otherwise go on showing the old choice.
        _selectedDay = m_birthDate->day();
        _selectedMonth = m_birthDate->month();
        _selectedYear = m_birthDate->year();
        _fillBirthLists();
    });
}

void RegisterWizardPage::_showFollowSuggestionsPage() {
    if (!m_options.showFollowSuggestions) {
        // No suggestions screen in this build: the registration completes without marked users.
        spawn(_completeRegistration(), u"registration"_s);
        return;
    }
    // The callbacks are called later from the suggestions screen, when the wizard may be gone;
    // each then does nothing. The first brings the marked users, the second completes the
    // registration without any.
    QPointer self{this};
    m_options.showFollowSuggestions(
        this,
        [self](QStringList ids) {
            if (self)
                spawn(self->_completeRegistration(std::move(ids)), u"registration"_s);
        },
        [self] {
            if (self)
                spawn(self->_completeRegistration(), u"registration"_s);
        });
}

QCoro::Task<> RegisterWizardPage::_completeRegistration(QStringList followedUserIds) {
    // One completion at a time: a second tap while one runs does nothing.
    if (m_completing)
        co_return;
    // Set back only when the sign-up fails, so the user can correct the data and try again. Once
    // the account exists it stays set, and no second sign-up can start from this page.
    m_completing = true;
    QPointer self{this};
    _setLoading(true);
    // The values are read before the first wait, so what is signed up and what is later written to
    // the profile are the same, even if a field is edited meanwhile.
    const QString name =
        m_firstNameController->text().trimmed() + u" "_s + m_secondNameController->text().trimmed();
    const QString email = m_emailController->text().trimmed();
    const QString password = m_passwordController->text();
    const QString username = m_usernameController->text().trimmed();
    // Held as a local reference because the second profile write below runs before the page is
    // tested again and so must not go through its members.
    AccountsApi& accounts = m_accounts;

    AccountsApi::AuthResult response;
    std::exception_ptr failure;
    try {
        response = co_await accounts.signUp(email, name, password, username);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _setLoading(false);

    // The message is worked out for every kind of failure, but only a backend error has a code.
    // Others leave it empty, and refusedField then decides on the empty code.
    if (failure) {
        m_completing = false;
        const QString message = AuthErrorText::forUser(failure);
        QString code;
        try {
            std::rethrow_exception(failure);
        } catch (const supabase::BackendError& e) {
            code = e.code;
        } catch (...) {
        }
        // A refusal of the user name leads back to step 1 and one of the e-mail to step 2, with
        // the message at the field. Anything else shows a snack bar and leaves the step alone.
        const RegistrationRules::Field field = RegistrationRules::refusedField(code);
        const bool aboutEmail = field == RegistrationRules::Field::Email;
        const bool aboutUsername = field == RegistrationRules::Field::Username;
        if (!aboutEmail && !aboutUsername) {
            showSnackBar(this, message);
            co_return;
        }
        // Show the step that holds the field in question.
        m_currentStep = aboutUsername ? 1 : 2;
        _buildStep();
        if (aboutEmail)
            m_emailController->setError(message);
        if (aboutUsername)
            m_usernameController->setError(message);
        co_return;
    }

    // A sign-up without a session cannot write the profile yet. Birth date and gender are kept
    // with the address, and the sign-in page calls applyOnSignIn with an address after a later
    // sign-in.
    if (!response.hasSession) {
        RegistrationPendingValues::keep(email, m_birthDate, m_gender);
        // The timer belongs to the page and does not fire once the page is gone.
        QTimer::singleShot(verificationDelayMs, this, [this] {
            Navigator& nav = Navigator::of(this);
            // A test that is false for every page removes them all, so going back from the
            // verification page does not lead into the finished wizard. The navigator is fetched
            // beforehand, while this page is still in place.
            nav.popUntil([](QWidget*) { return false; });
            nav.push(new EmailVerificationPage);
        });
        co_return;
    }

    const QString userId = response.userId();
    if (!userId.isEmpty()) {
        // Birth date and gender are passed on as they are: if the user left one out, the field
        // stays unset and its column is not touched.
        ProfileUpdate update;
        update.name = name;
        update.username = username;
        update.birthDate = m_birthDate;
        update.gender = m_gender;
        if (m_pickedImageBytes) {
            _setUploading(true);
            try {
                // The upload ends with the page.
                auto bucket = accounts.client().storage().from(u"media"_s).owner(this);
                // The path depends only on the user id, so each user has one picture there, and
                // upsert lets a new upload replace it.
                const QString path = u"avatars/"_s + userId + u".jpg"_s;
                supabase::FileOptions options;
                options.contentType = u"image/jpeg"_s;
                options.upsert = true;
                co_await bucket.upload(path, *m_pickedImageBytes, options);
                // The path stays the same for a new picture, so the time in milliseconds makes the
                // address differ and a cached older picture is not shown. It is set only after the
                // upload has succeeded; a failed one leaves the column untouched.
                update.avatarUrl = bucket.getPublicUrl(path) + u"?v="_s +
                                   QString::number(QDateTime::currentMSecsSinceEpoch());
            } catch (const std::exception& e) {
                // The account exists: the other values still go to the profile.
                qCWarning(lcAccounts) << "profile photo not uploaded:" << e.what();
            }
            if (!self)
                co_return;
        }
        // C++ does not allow co_await inside a catch block, so the first attempt leaves its result
        // in this flag and the second one follows after the block.
        bool written = false;
        try {
            co_await accounts.updateProfile(update);
            written = true;
        } catch (const std::exception& e) {
            qCWarning(lcAccounts) << "profile not completed, retrying without the user name:"
                                  << e.what();
        }
        if (!written) {
            // A user name taken meanwhile must not cost the name, birth date and gender.
            update.username.reset();
            try {
                co_await accounts.updateProfile(update);
            } catch (const std::exception& e) {
                qCWarning(lcAccounts) << "profile not completed:" << e.what();
            }
        }
        if (!self)
            co_return;
    }
    // Runs after a successful and a failed upload alike, and also when there was no photo, so the
    // upload box is never left showing.
    _setUploading(false);
    if (m_options.sendFollowRequest) {
        // One request after the other. A failed one is only logged, so the rest are still sent.
        for (const QString& id : followedUserIds) {
            if (id.startsWith(u"dummy_user_"_s)) // placeholder suggestions
                continue;
            try {
                co_await m_options.sendFollowRequest(id);
            } catch (const std::exception& e) {
                qCDebug(lcAccounts) << "follow request not sent:" << e.what();
            }
            if (!self)
                co_return;
            // The pause follows failed requests too: ten users add at least a second before the
            // home page opens.
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
            if (!self)
                co_return;
        }
    }
    // The account is already signed in here, so failing to save it for the account switcher must
    // not keep the user from the home page.
    try {
        co_await accounts.saveCurrentUserAsLinkedAccount();
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    goToRoute(this, Route::Home);
}

} // namespace halvio
