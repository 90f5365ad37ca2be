/*
 * Builds the form that creates or edits a marriage profile and sends it to the service. Inputs,
 * error labels and the counter are registered in m_fields under string keys, and loading, checking
 * and collecting all go through those keys, so a key must be spelled the same everywhere. A save
 * runs from _saveProfile() through validate() and saveAndRestore() to save(), which collects the
 * form with _buildProfile(). The last two are coroutines that may outlive the page, so they check
 * a QPointer after waiting before they touch members.
 */
#include "app/marriage/create_marriage_profile_page.h"

#include "app/core/error_utils.h"
#include "app/marriage/marriage_failure.h"
#include "app/marriage/marriage_rules.h"
#include "app/marriage/marriage_service.h"
#include "app/marriage/marriage_widgets.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Whether a profile is passed decides the mode for the page's whole life: with one, the title says
// edit, the fields are prefilled and save() updates; without one, save() creates. The widgets must
// all be registered before the two calls at the end, which look them up by key.
CreateMarriageProfilePage::CreateMarriageProfilePage(const MarriageService& service,
                                                     std::optional<MarriageProfile> profile,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_service(service.ownedBy(this))
    , m_profile(std::move(profile)) {
    setObjectName(u"createMarriageProfilePage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = MarriageWidgets::topBar(this, m_profile ? u"تعديل الملف"_s : u"إنشاء ملف زواج"_s,
                                           u"marriageEditorBar"_s);
    m_save = MarriageWidgets::filledButton(u"حفظ"_s, u"save"_s, MarriageWidgets::pink(), bar);
    m_save->setObjectName(u"marriageEditorSave"_s);
    connect(m_save, &QPushButton::clicked, this, &CreateMarriageProfilePage::_saveProfile);
    bar->layout()->addWidget(m_save);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 12, 16, 24);
    column->addWidget(MarriageWidgets::box(MarriageWidgets::pink(), u"favorite"_s,
                                           u"viz edirez\nأنشئ ملفك الشخصي للتعارف الشرعي المحترم"_s,
                                           form));

    const auto heading = [&](const QString& text) {
        column->addWidget(MarriageWidgets::text(text, form, 16, true));
    };
    heading(u"المعلومات الأساسية"_s);
    line(u"name"_s, u"الاسم أو الاسم المستعار *"_s, u"مثال: أحمد أو أم محمد"_s, form, column);
    auto* pair = new QHBoxLayout;
    auto* genderBox = new QVBoxLayout;
    genderBox->addWidget(MarriageWidgets::text(u"الجنس *"_s, form));
    QComboBox* gender = m_fields.add(u"gender"_s, new QComboBox(form));
    gender->setObjectName(u"marriageField_gender"_s);
    // The enum value travels as item data, so _buildProfile() and _loadProfileData() depend on
    // neither the order nor the wording of the items.
    gender->addItem(u"ذكر"_s, int(Gender::male));
    gender->addItem(u"أنثى"_s, int(Gender::female));
    genderBox->addWidget(gender);
    pair->addLayout(genderBox, 1);
    auto* ageBox = new QVBoxLayout;
    line(u"age"_s, u"العمر *"_s, u"25"_s, form, ageBox);
    pair->addLayout(ageBox, 1);
    column->addLayout(pair);
    auto* place = new QHBoxLayout;
    auto* cityBox = new QVBoxLayout;
    line(u"city"_s, u"المدينة *"_s, u"الرياض"_s, form, cityBox);
    place->addLayout(cityBox, 1);
    auto* countryBox = new QVBoxLayout;
    line(u"country"_s, u"الدولة *"_s, u"السعودية"_s, form, countryBox);
    place->addLayout(countryBox, 1);
    column->addLayout(place);
    line(u"profession"_s, u"المهنة أو مجال العمل *"_s, u"مثال: مهندس، طبيب، ربة منزل"_s, form,
         column);

    heading(u"الحالة والهدف"_s);
    auto* choices = new QHBoxLayout;
    auto* statusBox = new QVBoxLayout;
    statusBox->addWidget(MarriageWidgets::text(u"الحالة الاجتماعية *"_s, form));
    QComboBox* status = m_fields.add(u"marital_status"_s, new QComboBox(form));
    status->setObjectName(u"marriageField_marital_status"_s);
    // The items start without text because the wording depends on the chosen gender;
    // relabelStatuses() fills it in once both boxes exist.
    for (MaritalStatus s : {MaritalStatus::single, MaritalStatus::divorced, MaritalStatus::widowed})
        status->addItem({}, int(s));
    statusBox->addWidget(status);
    choices->addLayout(statusBox, 1);
    auto* goalBox = new QVBoxLayout;
    goalBox->addWidget(MarriageWidgets::text(u"الهدف *"_s, form));
    QComboBox* goal = m_fields.add(u"goal"_s, new QComboBox(form));
    goal->setObjectName(u"marriageField_goal"_s);
    for (MarriageGoal g :
         {MarriageGoal::marriage, MarriageGoal::engagement, MarriageGoal::seriousRelationship})
        goal->addItem(marriageGoalText(g), int(g));
    goalBox->addWidget(goal);
    choices->addLayout(goalBox, 1);
    column->addLayout(choices);
    // Connected only now because the first addItem() on an empty combo box already changes its
    // index. An earlier connection would run relabelStatuses() before the status box is
    // registered.
    connect(gender, &QComboBox::currentIndexChanged, this,
            &CreateMarriageProfilePage::relabelStatuses);

    heading(u"الوصف الشخصي"_s);
    column->addWidget(MarriageWidgets::text(u"وصف قصير عن النفس *"_s, form));
    column->addWidget(
        textBox(u"description"_s, u"اكتب وصفاً مختصراً عن شخصيتك وما تبحث عنه..."_s, 4, form));
    QLabel* counter = MarriageWidgets::text({}, form, 12);
    counter->setObjectName(u"marriageDescriptionCounter"_s);
    // The counter is tied to the description's key and shows up between the text box and its error
    // label, which is why textBox() leaves the placing to its caller.
    column->addWidget(
        m_fields.addCounter(u"description"_s, counter, MarriageRules::kDescriptionMax));
    column->addWidget(errorLabel(form, u"description"_s));
    column->addWidget(MarriageWidgets::text(u"مواصفات الطرف الآخر المرغوب *"_s, form));
    column->addWidget(textBox(u"desired_partner_specs"_s,
                              u"اكتب المواصفات التي تبحث عنها في شريك الحياة..."_s, 3, form));
    column->addWidget(errorLabel(form, u"desired_partner_specs"_s));

    heading(u"معلومات التواصل"_s);
    column->addWidget(
        MarriageWidgets::text(u"ستظهر هذه المعلومات فقط بعد قبول طلب التواصل"_s, form));
    auto* contacts = new QHBoxLayout;
    auto* emailBox = new QVBoxLayout;
    // The contact fields are optional: validate() has no check for them, and _buildProfile()
    // leaves out a blank one. The hint only steers input methods such as on-screen keyboards and
    // does not check what is typed.
    line(u"email"_s, u"البريد الإلكتروني"_s, u"example@mail.com"_s, form, emailBox)
        ->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    contacts->addLayout(emailBox, 1);
    auto* whatsappBox = new QVBoxLayout;
    line(u"whatsapp"_s, u"واتساب"_s, u"+966500000000"_s, form, whatsappBox)
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    contacts->addLayout(whatsappBox, 1);
    column->addLayout(contacts);

    heading(u"إعدادات الخصوصية"_s);
    column->addWidget(checkBox(u"hide_name"_s, u"إخفاء الاسم حتى الموافقة"_s, form));
    column->addWidget(MarriageWidgets::text(u"سيظهر \"ذكر من المدينة\" بدلاً من الاسم"_s, form, 12));
    column->addWidget(checkBox(u"hide_image"_s, u"إخفاء الصورة حتى الموافقة"_s, form));
    column->addWidget(MarriageWidgets::text(u"ستظهر أيقونة افتراضية بدلاً من الصورة"_s, form, 12));

    column->addWidget(MarriageWidgets::box(
        MarriageWidgets::orange(), u"info"_s,
        u"معلومات مهمة\n• يمكنك إرسال 3 طلبات تواصل يومياً فقط\n• معلومات التواصل تظهر فقط بعد "
        u"الموافقة\n• يمكنك تعديل ملفك في أي وقت\n• الهدف هو التعارف الشرعي المحترم"_s,
        form));
    column->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    // The gender box got its first choice before the signal was connected, so the status texts
    // need this one explicit fill. It also covers a loaded profile whose gender is that first
    // choice, where select() changes no index and no signal follows.
    relabelStatuses();
    if (m_profile)
        _loadProfileData();
}

CreateMarriageProfilePage::~CreateMarriageProfilePage() = default;

// Adds a caption, a registered line edit and its error label to a column, and returns the edit so
// that the caller can tune it. The widgets get their parent explicitly because the column may not
// belong to the form yet: ageBox, for one, is filled before it is added to its row.
QLineEdit* CreateMarriageProfilePage::line(const QString& field, const QString& label,
                                           const QString& hint, QWidget* parent,
                                           QVBoxLayout* into) {
    into->addWidget(MarriageWidgets::text(label, parent));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(u"marriageField_"_s + field);
    edit->setPlaceholderText(hint);
    into->addWidget(m_fields.add(field, edit));
    into->addWidget(errorLabel(parent, field));
    return edit;
}

// Creates and registers the box but does not place it. The height follows the font: 4 lines at a
// spacing of 20 pixels give 4 * 20 + 16 = 96.
QPlainTextEdit* CreateMarriageProfilePage::textBox(const QString& field, const QString& hint,
                                                   int lines, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(u"marriageField_"_s + field);
    box->setPlaceholderText(hint);
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 16);
    return m_fields.add(field, box);
}

QCheckBox* CreateMarriageProfilePage::checkBox(const QString& field, const QString& label,
                                               QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(u"marriageField_"_s + field);
    // Both privacy options start switched on, so a new profile hides name and image unless the
    // user opts out. When editing, _loadProfileData() replaces this with the stored choice.
    box->setChecked(true);
    return m_fields.add(field, box);
}

// Registers an empty label as the message place of a field; validate() supplies its text through
// m_fields, so a field checked there needs such a label under the same key.
QLabel* CreateMarriageProfilePage::errorLabel(QWidget* parent, const QString& field) {
    QLabel* label = MarriageWidgets::text({}, parent, 12);
    label->setObjectName(u"marriageError_"_s + field);
    label->setStyleSheet(u"QLabel { color: %1; }"_s.arg(MarriageWidgets::red().name()));
    return m_fields.addMessage(field, label);
}

// Borrows the wording from MarriageProfile by filling a throwaway one with the two values that
// matter here. The gender comes from the form and not from m_profile, so the texts follow a change
// the user has not saved yet.
QString CreateMarriageProfilePage::_getMaritalStatusText(MaritalStatus status) const {
    MarriageProfile probe;
    probe.gender = Gender(m_fields.data(u"gender"_s).toInt());
    probe.marital_status = status;
    return probe.maritalStatusText();
}

// Only the visible texts change. The item data and the current index stay, so a status already
// chosen survives a switch of gender.
void CreateMarriageProfilePage::relabelStatuses() {
    QComboBox* status = m_fields.choice(u"marital_status"_s);
    for (int i = 0; i < status->count(); ++i)
        status->setItemText(i, _getMaritalStatusText(MaritalStatus(status->itemData(i).toInt())));
}

// Must run only when m_profile holds a value, since it is dereferenced unchecked. Selecting a
// gender other than the current one fires the combo box's signal and relabels the statuses on the
// way, so they need no separate refresh here.
void CreateMarriageProfilePage::_loadProfileData() {
    const MarriageProfile& p = *m_profile;
    m_fields.setText(u"name"_s, p.name);
    m_fields.select(u"gender"_s, int(p.gender));
    m_fields.setText(u"age"_s, QString::number(p.age));
    m_fields.setText(u"city"_s, p.city);
    m_fields.setText(u"country"_s, p.country);
    m_fields.setText(u"profession"_s, p.profession);
    m_fields.select(u"marital_status"_s, int(p.marital_status));
    m_fields.select(u"goal"_s, int(p.goal));
    m_fields.setText(u"description"_s, p.description);
    m_fields.setText(u"desired_partner_specs"_s, p.desired_partner_specs);
    m_fields.setText(u"email"_s, p.contact_methods.value(u"email"_s));
    m_fields.setText(u"whatsapp"_s, p.contact_methods.value(u"whatsapp"_s));
    m_fields.setChecked(u"hide_name"_s, p.hide_name_until_approval);
    m_fields.setChecked(u"hide_image"_s, p.hide_image_until_approval);
}

QString CreateMarriageProfilePage::errorOf(const QString& field) const {
    return m_fields.messageOf(field);
}

// Evaluates all checks before showing anything, so the user sees every problem at once and not
// just the first. The rules get the raw text and decide themselves how to treat blanks. Gender,
// marital status and goal have no entry because their combo boxes start with a valid choice.
bool CreateMarriageProfilePage::validate() {
    const auto raw = [this](const QString& field) { return m_fields.raw(field); };
    const QList<std::pair<QString, std::optional<QString>>> checks{
        {u"name"_s, MarriageRules::nameError(raw(u"name"_s))},
        {u"age"_s, MarriageRules::ageError(raw(u"age"_s))},
        {u"city"_s, MarriageRules::requiredError(raw(u"city"_s), u"يرجى إدخال المدينة"_s)},
        {u"country"_s, MarriageRules::requiredError(raw(u"country"_s), u"يرجى إدخال الدولة"_s)},
        {u"profession"_s,
         MarriageRules::requiredError(raw(u"profession"_s), u"يرجى إدخال المهنة"_s)},
        {u"description"_s, MarriageRules::descriptionError(raw(u"description"_s))},
        {u"desired_partner_specs"_s,
         MarriageRules::requiredError(raw(u"desired_partner_specs"_s),
                                      u"يرجى إدخال مواصفات الطرف الآخر"_s)},
    };
    QList<std::pair<QString, QString>> messages;
    // Fields that pass are listed too, with an empty message, so that show() receives the state of
    // each checked field and not only the failures.
    for (const auto& [field, error] : checks)
        messages.append({field, error.value_or(QString())});
    return m_fields.show(messages);
}

MarriageProfile CreateMarriageProfilePage::_buildProfile() const {
    // Starting from the loaded profile keeps what the form does not offer, such as the id, the
    // creation time and the image address. A new profile starts from defaults and gets the current
    // UTC time instead.
    MarriageProfile p = m_profile.value_or(MarriageProfile());
    if (!m_profile) {
        p.created_at = QDateTime::currentDateTimeUtc();
        p.profile_image_url.reset();
    }
    // The owner is read from the service at each save, also when editing; it is an empty string if
    // the service has no current user.
    p.user_id = m_service->currentUserId().value_or(QString());
    p.name = m_fields.trimmed(u"name"_s);
    p.gender = Gender(m_fields.data(u"gender"_s).toInt());
    // The 0 stands in for an age that cannot be read. _saveProfile() runs validate(), with its age
    // check, before this method is reached.
    p.age = MarriageRules::parseWholeNumber(m_fields.raw(u"age"_s)).value_or(0);
    p.city = m_fields.trimmed(u"city"_s);
    p.country = m_fields.trimmed(u"country"_s);
    p.profession = m_fields.trimmed(u"profession"_s);
    p.marital_status = MaritalStatus(m_fields.data(u"marital_status"_s).toInt());
    p.description = m_fields.trimmed(u"description"_s);
    p.goal = MarriageGoal(m_fields.data(u"goal"_s).toInt());
    p.desired_partner_specs = m_fields.trimmed(u"desired_partner_specs"_s);
    p.hide_name_until_approval = m_fields.isChecked(u"hide_name"_s);
    p.hide_image_until_approval = m_fields.isChecked(u"hide_image"_s);
    // Clearing first means that emptying a field while editing drops its entry, where otherwise
    // the old address or number would survive. Blank fields are never stored as empty entries.
    p.contact_methods.clear();
    if (const QString e = m_fields.trimmed(u"email"_s); !e.isEmpty())
        p.contact_methods.insert(u"email"_s, e);
    if (const QString w = m_fields.trimmed(u"whatsapp"_s); !w.isEmpty())
        p.contact_methods.insert(u"whatsapp"_s, w);
    return p;
}

void CreateMarriageProfilePage::_saveProfile() {
    // The running test comes first, so a second click during a save neither starts another one nor
    // runs the checks again.
    if (m_saving.isRunning() || !validate())
        return;
    m_save->setEnabled(false);
    m_save->setText(u"…"_s);
    spawn(saveAndRestore(), u"marriage profile save"_s);
}

QCoro::Task<> CreateMarriageProfilePage::saveAndRestore() {
    // Popping the page in save(), or closing it while the request runs, can destroy it before this
    // coroutine resumes. The pointer then reads null, and the button must not be touched.
    QPointer self{this};
    auto start = [this] { return save(); };
    QCoro::Task<> flight = m_saving.run(start);
    co_await std::move(flight);
    if (!self)
        co_return;
    // Reached after a failed save as well, because save() catches std::exception itself; the user
    // can then correct the form and try again.
    m_save->setEnabled(true);
    m_save->setText(u"حفظ"_s);
}

QCoro::Task<> CreateMarriageProfilePage::save() {
    QPointer self{this};
    // The profile, the mode and the service pointer are copied into the coroutine's frame before
    // the first wait. Edits made during the request do not change what is sent, and the success
    // message can still tell the modes apart after the page has gone.
    const MarriageProfile profile = _buildProfile();
    const bool editing = m_profile.has_value();
    MarriageService* service = m_service.get();
    try {
        if (editing) {
            // A local copy, because a reference into m_profile would dangle if the page were
            // destroyed during the request.
            const QString id = m_profile->id;
            co_await service->updateProfile(id, profile);
        } else {
            co_await service->createProfile(profile);
        }
        if (!self)
            co_return;
        // Taken before the pop, since the page may be gone or detached afterwards while the
        // message still needs a widget to appear on. saved() is likewise emitted first, while the
        // page is still in place.
        QWidget* window = this->window();
        Q_EMIT saved();
        // A page shown without a navigator, or one that has nothing to pop, skips this step and
        // still reports success. The value true tells whoever opened the page that something was
        // saved.
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop(true);
        MarriageWidgets::success(window,
                                 editing ? u"تم تحديث الملف بنجاح"_s : u"تم إنشاء الملف بنجاح"_s);
    } catch (const std::exception& e) {
        // If the page has gone, the error is dropped, as there is nothing left to show it on.
        // Otherwise the page stays open with the input intact.
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

} // namespace halvio
