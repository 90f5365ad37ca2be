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

namespace {

QLabel* errorLabel(QWidget* parent, const QString& field) {
    QLabel* label = MarriageWidgets::text({}, parent, 12);
    label->setObjectName(u"marriageError_"_s + field);
    label->setStyleSheet(u"QLabel { color: %1; }"_s.arg(MarriageWidgets::red().name()));
    label->hide();
    return label;
}

} // namespace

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
    m_name =
        line(u"name"_s, u"الاسم أو الاسم المستعار *"_s, u"مثال: أحمد أو أم محمد"_s, form, column);
    auto* pair = new QHBoxLayout;
    auto* genderBox = new QVBoxLayout;
    genderBox->addWidget(MarriageWidgets::text(u"الجنس *"_s, form));
    m_gender = new QComboBox(form);
    m_gender->setObjectName(u"marriageField_gender"_s);
    m_gender->addItem(u"ذكر"_s, int(Gender::male));
    m_gender->addItem(u"أنثى"_s, int(Gender::female));
    genderBox->addWidget(m_gender);
    pair->addLayout(genderBox, 1);
    auto* ageBox = new QVBoxLayout;
    m_age = line(u"age"_s, u"العمر *"_s, u"25"_s, form, ageBox);
    pair->addLayout(ageBox, 1);
    column->addLayout(pair);
    auto* place = new QHBoxLayout;
    auto* cityBox = new QVBoxLayout;
    m_city = line(u"city"_s, u"المدينة *"_s, u"الرياض"_s, form, cityBox);
    place->addLayout(cityBox, 1);
    auto* countryBox = new QVBoxLayout;
    m_country = line(u"country"_s, u"الدولة *"_s, u"السعودية"_s, form, countryBox);
    place->addLayout(countryBox, 1);
    column->addLayout(place);
    m_profession = line(u"profession"_s, u"المهنة أو مجال العمل *"_s,
                        u"مثال: مهندس، طبيب، ربة منزل"_s, form, column);

    heading(u"الحالة والهدف"_s);
    auto* choices = new QHBoxLayout;
    auto* statusBox = new QVBoxLayout;
    statusBox->addWidget(MarriageWidgets::text(u"الحالة الاجتماعية *"_s, form));
    m_status = new QComboBox(form);
    m_status->setObjectName(u"marriageField_marital_status"_s);
    for (MaritalStatus s : {MaritalStatus::single, MaritalStatus::divorced, MaritalStatus::widowed})
        m_status->addItem({}, int(s));
    statusBox->addWidget(m_status);
    choices->addLayout(statusBox, 1);
    auto* goalBox = new QVBoxLayout;
    goalBox->addWidget(MarriageWidgets::text(u"الهدف *"_s, form));
    m_goal = new QComboBox(form);
    m_goal->setObjectName(u"marriageField_goal"_s);
    for (MarriageGoal g :
         {MarriageGoal::marriage, MarriageGoal::engagement, MarriageGoal::seriousRelationship})
        m_goal->addItem(marriageGoalText(g), int(g));
    goalBox->addWidget(m_goal);
    choices->addLayout(goalBox, 1);
    column->addLayout(choices);
    connect(m_gender, &QComboBox::currentIndexChanged, this,
            &CreateMarriageProfilePage::relabelStatuses);

    heading(u"الوصف الشخصي"_s);
    column->addWidget(MarriageWidgets::text(u"وصف قصير عن النفس *"_s, form));
    m_description = new QPlainTextEdit(form);
    m_description->setObjectName(u"marriageField_description"_s);
    m_description->setPlaceholderText(u"اكتب وصفاً مختصراً عن شخصيتك وما تبحث عنه..."_s);
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 4 + 16);
    column->addWidget(m_description);
    m_counter = MarriageWidgets::text(u"0/250"_s, form, 12);
    m_counter->setObjectName(u"marriageDescriptionCounter"_s);
    column->addWidget(m_counter);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        QString t = m_description->toPlainText();
        if (t.size() > MarriageRules::kDescriptionMax) {
            t.truncate(MarriageRules::kDescriptionMax);
            m_description->setPlainText(t);
            m_description->moveCursor(QTextCursor::End);
        }
        m_counter->setText(QString::number(t.size()) + u"/250"_s);
    });
    m_errors.insert(u"description"_s, errorLabel(form, u"description"_s));
    column->addWidget(m_errors.value(u"description"_s));
    column->addWidget(MarriageWidgets::text(u"مواصفات الطرف الآخر المرغوب *"_s, form));
    m_partner = new QPlainTextEdit(form);
    m_partner->setObjectName(u"marriageField_desired_partner_specs"_s);
    m_partner->setPlaceholderText(u"اكتب المواصفات التي تبحث عنها في شريك الحياة..."_s);
    m_partner->setFixedHeight(m_partner->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(m_partner);
    m_errors.insert(u"desired_partner_specs"_s, errorLabel(form, u"desired_partner_specs"_s));
    column->addWidget(m_errors.value(u"desired_partner_specs"_s));

    heading(u"معلومات التواصل"_s);
    column->addWidget(
        MarriageWidgets::text(u"ستظهر هذه المعلومات فقط بعد قبول طلب التواصل"_s, form));
    auto* contacts = new QHBoxLayout;
    auto* emailBox = new QVBoxLayout;
    m_email = line(u"email"_s, u"البريد الإلكتروني"_s, u"example@mail.com"_s, form, emailBox);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    contacts->addLayout(emailBox, 1);
    auto* whatsappBox = new QVBoxLayout;
    m_whatsapp = line(u"whatsapp"_s, u"واتساب"_s, u"+966500000000"_s, form, whatsappBox);
    m_whatsapp->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    contacts->addLayout(whatsappBox, 1);
    column->addLayout(contacts);

    heading(u"إعدادات الخصوصية"_s);
    m_hideName = new QCheckBox(u"إخفاء الاسم حتى الموافقة"_s, form);
    m_hideName->setObjectName(u"marriageField_hide_name"_s);
    m_hideName->setChecked(true);
    column->addWidget(m_hideName);
    column->addWidget(MarriageWidgets::text(u"سيظهر \"ذكر من المدينة\" بدلاً من الاسم"_s, form, 12));
    m_hidePhoto = new QCheckBox(u"إخفاء الصورة حتى الموافقة"_s, form);
    m_hidePhoto->setObjectName(u"marriageField_hide_image"_s);
    m_hidePhoto->setChecked(true);
    column->addWidget(m_hidePhoto);
    column->addWidget(MarriageWidgets::text(u"ستظهر أيقونة افتراضية بدلاً من الصورة"_s, form, 12));

    column->addWidget(MarriageWidgets::box(
        MarriageWidgets::orange(), u"info"_s,
        u"معلومات مهمة\n• يمكنك إرسال 3 طلبات تواصل يومياً فقط\n• معلومات التواصل تظهر فقط بعد "
        u"الموافقة\n• يمكنك تعديل ملفك في أي وقت\n• الهدف هو التعارف الشرعي المحترم"_s,
        form));
    column->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    relabelStatuses();
    if (m_profile)
        _loadProfileData();
}

CreateMarriageProfilePage::~CreateMarriageProfilePage() = default;

QLineEdit* CreateMarriageProfilePage::line(const QString& field, const QString& label,
                                           const QString& hint, QWidget* parent,
                                           QVBoxLayout* into) {
    into->addWidget(MarriageWidgets::text(label, parent));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(u"marriageField_"_s + field);
    edit->setPlaceholderText(hint);
    into->addWidget(edit);
    QLabel* error = errorLabel(parent, field);
    m_errors.insert(field, error);
    into->addWidget(error);
    return edit;
}

QString CreateMarriageProfilePage::_getMaritalStatusText(MaritalStatus status) const {
    MarriageProfile probe;
    probe.gender = Gender(m_gender->currentData().toInt());
    probe.marital_status = status;
    return probe.maritalStatusText();
}

void CreateMarriageProfilePage::relabelStatuses() {
    for (int i = 0; i < m_status->count(); ++i)
        m_status->setItemText(i,
                              _getMaritalStatusText(MaritalStatus(m_status->itemData(i).toInt())));
}

void CreateMarriageProfilePage::_loadProfileData() {
    const MarriageProfile& p = *m_profile;
    m_name->setText(p.name);
    m_gender->setCurrentIndex(m_gender->findData(int(p.gender)));
    m_age->setText(QString::number(p.age));
    m_city->setText(p.city);
    m_country->setText(p.country);
    m_profession->setText(p.profession);
    m_status->setCurrentIndex(m_status->findData(int(p.marital_status)));
    m_goal->setCurrentIndex(m_goal->findData(int(p.goal)));
    m_description->setPlainText(p.description);
    m_partner->setPlainText(p.desired_partner_specs);
    m_email->setText(p.contact_methods.value(u"email"_s));
    m_whatsapp->setText(p.contact_methods.value(u"whatsapp"_s));
    m_hideName->setChecked(p.hide_name_until_approval);
    m_hidePhoto->setChecked(p.hide_image_until_approval);
}

QString CreateMarriageProfilePage::errorOf(const QString& field) const {
    const QLabel* label = m_errors.value(field);
    return label && !label->isHidden() ? label->text() : QString();
}

bool CreateMarriageProfilePage::validate() {
    const QList<std::pair<QString, std::optional<QString>>> checks{
        {u"name"_s, MarriageRules::nameError(m_name->text())},
        {u"age"_s, MarriageRules::ageError(m_age->text())},
        {u"city"_s, MarriageRules::requiredError(m_city->text(), u"يرجى إدخال المدينة"_s)},
        {u"country"_s, MarriageRules::requiredError(m_country->text(), u"يرجى إدخال الدولة"_s)},
        {u"profession"_s,
         MarriageRules::requiredError(m_profession->text(), u"يرجى إدخال المهنة"_s)},
        {u"description"_s, MarriageRules::descriptionError(m_description->toPlainText())},
        {u"desired_partner_specs"_s,
         MarriageRules::requiredError(m_partner->toPlainText(),
                                      u"يرجى إدخال مواصفات الطرف الآخر"_s)},
    };
    bool ok = true;
    for (const auto& [field, error] : checks) {
        QLabel* label = m_errors.value(field);
        label->setText(error.value_or(QString()));
        label->setVisible(error.has_value());
        ok = ok && !error;
    }
    return ok;
}

MarriageProfile CreateMarriageProfilePage::_buildProfile() const {
    MarriageProfile p = m_profile.value_or(MarriageProfile());
    if (!m_profile) {
        p.created_at = QDateTime::currentDateTimeUtc();
        p.profile_image_url.reset();
    }
    p.user_id = m_service->currentUserId().value_or(QString());
    p.name = m_name->text().trimmed();
    p.gender = Gender(m_gender->currentData().toInt());
    p.age = MarriageRules::parseWholeNumber(m_age->text()).value_or(0);
    p.city = m_city->text().trimmed();
    p.country = m_country->text().trimmed();
    p.profession = m_profession->text().trimmed();
    p.marital_status = MaritalStatus(m_status->currentData().toInt());
    p.description = m_description->toPlainText().trimmed();
    p.goal = MarriageGoal(m_goal->currentData().toInt());
    p.desired_partner_specs = m_partner->toPlainText().trimmed();
    p.hide_name_until_approval = m_hideName->isChecked();
    p.hide_image_until_approval = m_hidePhoto->isChecked();
    p.contact_methods.clear();
    if (const QString e = m_email->text().trimmed(); !e.isEmpty())
        p.contact_methods.insert(u"email"_s, e);
    if (const QString w = m_whatsapp->text().trimmed(); !w.isEmpty())
        p.contact_methods.insert(u"whatsapp"_s, w);
    return p;
}

void CreateMarriageProfilePage::_saveProfile() {
    if (m_saving.isRunning() || !validate())
        return;
    m_save->setEnabled(false);
    m_save->setText(u"…"_s);
    spawn(saveAndRestore(), u"marriage profile save"_s);
}

QCoro::Task<> CreateMarriageProfilePage::saveAndRestore() {
    QPointer self{this};
    auto start = [this] { return save(); };
    QCoro::Task<> flight = m_saving.run(start);
    co_await std::move(flight);
    if (!self)
        co_return;
    m_save->setEnabled(true);
    m_save->setText(u"حفظ"_s);
}

QCoro::Task<> CreateMarriageProfilePage::save() {
    QPointer self{this};
    const MarriageProfile profile = _buildProfile();
    const bool editing = m_profile.has_value();
    MarriageService* service = m_service.get();
    try {
        if (editing) {
            const QString id = m_profile->id;
            co_await service->updateProfile(id, profile);
        } else {
            co_await service->createProfile(profile);
        }
        if (!self)
            co_return;
        QWidget* window = this->window();
        Q_EMIT saved();
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop(true);
        MarriageWidgets::success(window,
                                 editing ? u"تم تحديث الملف بنجاح"_s : u"تم إنشاء الملف بنجاح"_s);
    } catch (const std::exception& e) {
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

} // namespace halvio
