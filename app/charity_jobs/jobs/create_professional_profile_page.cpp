/*
 * Builds and runs a five-step profile form on top of a single draft. The constructor fills the
 * draft, builds every step once and then starts loading the categories; a spinner covers the form
 * until that load ends, whether it succeeds or fails. User input is written into the draft as it
 * happens, so moving between steps only switches pages and loses nothing. Saving checks the draft,
 * sends its values to the service and closes the page, or returns to the step that failed. Both
 * coroutines guard themselves against the page being destroyed while they wait.
 */
#include "app/charity_jobs/jobs/create_professional_profile_page.h"

#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "app/charity_jobs/jobs/professional_service.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

namespace {

// Zero-based index of the final step. It must match the five pages added to m_steps and the five
// labels in _buildStepIndicator, because the Next button turns into the save button at this index.
constexpr int kLastStep = 4;

// Makes the titled frame that the sections fill. The sections fetch the layout back with a
// qobject_cast to QVBoxLayout, so another kind of layout here would give them a null pointer.
QFrame* stepCard(QWidget* parent, const QString& heading) {
    auto* card = new QFrame(parent);
    JobsWidgets::makeCard(card);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(8);
    v->addWidget(JobsWidgets::bold(heading, card, 1.15));
    return card;
}

// Makes an error line that starts hidden and takes no room in the layout; showChecks later sets
// its text and shows it only when that text is not empty.
QLabel* fieldMessage(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    JobsWidgets::tint(label, ThemeData::of(parent).colors.errorText);
    label->hide();
    return label;
}

} // namespace

// The order of construction matters: the draft is filled first, then the widgets are built from
// it, then showStep touches them, and only then does the category load begin. The service
// reference itself is not stored; the page keeps what ownedBy returns.
CreateProfessionalProfilePage::CreateProfessionalProfilePage(
    ProfessionalService& service, std::optional<ProfessionalProfile> profile, QWidget* parent)
    : QWidget(parent)
    , m_service(service.ownedBy(this))
    , m_profile(std::move(profile)) {
    setObjectName(u"createProfessionalProfilePage"_s);
    setAttribute(Qt::WA_StyledBackground);
    // Must come before any section is built, because the builders copy their starting text, ticks
    // and slider value out of m_draft. A later assignment would leave the widgets showing the old
    // values.
    _initializeFields();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 8, 8);
    barRow->addWidget(
        JobsWidgets::bold(m_profile ? u"تعديل الملف المهني"_s : u"إنشاء ملف مهني"_s, bar, 1.2));
    barRow->addStretch();
    m_barSave = new QToolButton(bar);
    m_barSave->setObjectName(u"jobsEditorBarSave"_s);
    m_barSave->setText(u"حفظ"_s);
    QFont bf = m_barSave->font();
    bf.setBold(true);
    m_barSave->setFont(bf);
    m_barSave->setAutoRaise(true);
    connect(m_barSave, &QToolButton::clicked, this, &CreateProfessionalProfilePage::saveFromBar);
    barRow->addWidget(m_barSave);
    v->addWidget(bar);

    // Page 0 is the spinner and page 1 the form; _loadCategories switches between them by these
    // indexes, so the order of the two addWidget calls counts.
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    auto* lv = new QVBoxLayout(loading);
    lv->addWidget(new LoadingSpinner(), 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    auto* form = new QWidget(m_body);
    auto* fv = new QVBoxLayout(form);
    fv->setContentsMargins(12, 0, 12, 12);
    fv->addWidget(_buildStepIndicator());
    m_steps = new QStackedWidget(form);
    // Sections are built without a parent; setWidget hands them to the scroll area, which then
    // deletes them. The order of the calls below fixes the step numbers that _nextStep and save
    // rely on: 0 is the basics, 1 holds the category.
    const auto scrolled = [this](QWidget* content) {
        auto* scroll = new QScrollArea(m_steps);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        return scroll;
    };
    m_steps->addWidget(scrolled(_buildBasicInfoSection()));
    m_steps->addWidget(scrolled(_buildProfessionalInfoSection()));
    m_steps->addWidget(scrolled(_buildSalarySection()));
    m_steps->addWidget(scrolled(_buildLinksSection()));
    auto* settings = new QWidget;
    auto* sv = new QVBoxLayout(settings);
    sv->addWidget(_buildPreferencesSection());
    sv->addWidget(_buildContactSettingsSection());
    sv->addStretch();
    m_steps->addWidget(scrolled(settings));
    fv->addWidget(m_steps, 1);

    auto* buttons = new QHBoxLayout;
    m_back = new QPushButton(u"رجوع"_s, form);
    m_back->setObjectName(u"jobsEditorBack"_s);
    m_next = new QPushButton(form);
    m_next->setObjectName(u"jobsEditorNext"_s);
    m_next->setDefault(true);
    connect(m_back, &QPushButton::clicked, this, &CreateProfessionalProfilePage::_prevStep);
    // The same button moves on or saves, decided at click time from m_step. At steps 0 to 3 it
    // goes through the checks of _nextStep; at step 4 it starts the save.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_step < kLastStep)
            _nextStep();
        else
            spawn(_saveProfile(), u"profile save"_s);
    });
    buttons->addWidget(m_back);
    buttons->addWidget(m_next, 1);
    fv->addLayout(buttons);
    m_body->addWidget(form);
    v->addWidget(m_body, 1);

    // Needs the circles, the step pages, both lower buttons and the bar button to exist already,
    // since it updates them all.
    showStep(0);
    spawn(_loadCategories(), u"editor categories"_s);
}

CreateProfessionalProfilePage::~CreateProfessionalProfilePage() = default;

// Without a profile the draft keeps its own defaults, and the same form then creates a new
// profile.
void CreateProfessionalProfilePage::_initializeFields() {
    if (m_profile)
        m_draft = ProfileDraft::fromProfile(*m_profile);
}

// Fetches the categories and then uncovers the form. A failure is reported in a snack bar and the
// form still opens, with whatever m_categories holds, which is nothing after a failed first load.
QCoro::Task<> CreateProfessionalProfilePage::_loadCategories() {
    QPointer<CreateProfessionalProfilePage> self{this};
    m_body->setCurrentIndex(0);
    try {
        QList<JobCategory> categories = co_await m_service->getJobCategories();
        // The page may have been closed during the wait. The coroutine would then hold a dangling
        // this, so the pointer is tested before any member is touched, here and in the handler
        // below.
        if (!self)
            co_return;
        m_categories = std::move(categories);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        error(ErrorUtils::userFriendlyMessage(e, u"خطأ في تحميل فئات الوظائف"_s));
    }
    // Reached after success and failure alike. Until it is cleared, saveFromBar does nothing.
    m_loadingCategories = false;
    fillCategories();
    m_body->setCurrentIndex(1);
}

void CreateProfessionalProfilePage::fillCategories() {
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged.
    // Unblocked, that would overwrite the draft's category with the first one in the list.
    const QSignalBlocker block(m_category);
    m_category->clear();
    for (const JobCategory& c : std::as_const(m_categories))
        m_category->addItem(c.nameAr, c.id);
    // A category the list does not hold stays chosen, under its stored name when known.
    if (m_draft.categoryId && m_category->findData(*m_draft.categoryId) < 0)
        m_category->addItem(m_profile && m_profile->categoryName ? *m_profile->categoryName
                                                                 : u"فئة أخرى"_s,
                            *m_draft.categoryId);
    // With no category chosen the index is -1, so the box shows no selection and the category
    // check can still fail. Otherwise findData succeeds, as a missing id was appended just above.
    m_category->setCurrentIndex(m_draft.categoryId ? m_category->findData(*m_draft.categoryId)
                                                   : -1);
}

QWidget* CreateProfessionalProfilePage::_buildStepIndicator() {
    auto* row = new QWidget(this);
    row->setObjectName(u"jobsStepIndicator"_s);
    auto* h = new QHBoxLayout(row);
    const QStringList labels{u"أساسي"_s, u"مهني"_s, u"الراتب"_s, u"روابط"_s, u"إعدادات"_s};
    for (int i = 0; i < labels.size(); ++i) {
        auto* cell = new QVBoxLayout;
        auto* circle = new QLabel(QString::number(i + 1), row);
        circle->setAlignment(Qt::AlignCenter);
        circle->setFixedSize(32, 32);
        // Lets the label paint its palette's Window colour; without it the highlight that showStep
        // sets on the current circle would not be seen.
        circle->setAutoFillBackground(true);
        auto* label = new QLabel(labels.at(i), row);
        label->setAlignment(Qt::AlignCenter);
        cell->addWidget(circle, 0, Qt::AlignCenter);
        cell->addWidget(label);
        h->addLayout(cell, 1);
        m_stepCircles.append(circle);
        m_stepLabels.append(label);
    }
    return row;
}

// Creates a line edit that starts with the value of into and writes every change back to it. The
// connection keeps a reference, so into must outlive it; callers pass strings inside m_draft,
// never temporaries.
QLineEdit* CreateProfessionalProfilePage::field(QWidget* parent, const QString& name,
                                                const QString& label, const QString& icon,
                                                QString& into) {
    auto* edit = new QLineEdit(into, parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    edit->addAction(Icons::icon(icon, palette().color(QPalette::PlaceholderText), 18),
                    QLineEdit::LeadingPosition);
    connect(edit, &QLineEdit::textChanged, this, [&into](const QString& t) { into = t; });
    return edit;
}

QWidget* CreateProfessionalProfilePage::_buildBasicInfoSection() {
    QFrame* card = stepCard(nullptr, u"المعلومات الأساسية"_s);
    auto* v = qobject_cast<QVBoxLayout*>(card->layout());
    v->addWidget(
        field(card, u"jobsFullName"_s, u"الاسم الكامل *"_s, u"person"_s, m_draft.fullName));
    m_nameMessage = fieldMessage(card, u"jobsFullNameMessage"_s);
    v->addWidget(m_nameMessage);
    v->addWidget(
        field(card, u"jobsJobTitle"_s, u"المسمى الوظيفي *"_s, u"work"_s, m_draft.jobTitle));
    m_titleMessage = fieldMessage(card, u"jobsJobTitleMessage"_s);
    v->addWidget(m_titleMessage);
    auto* bio = new QPlainTextEdit(m_draft.bio, card);
    bio->setObjectName(u"jobsBio"_s);
    bio->setPlaceholderText(u"اكتب نبذة مختصرة عن نفسك ومهاراتك..."_s);
    bio->setAccessibleName(u"نبذة شخصية"_s);
    // Room for three lines of text plus 16 pixels: with a line spacing of 20 the box is 76 high.
    bio->setFixedHeight(QFontMetrics(bio->font()).lineSpacing() * 3 + 16);
    // This signal carries no text, unlike the one of QLineEdit, so field() can't serve here and
    // the handler reads the whole text back.
    connect(bio, &QPlainTextEdit::textChanged, this,
            [this, bio] { m_draft.bio = bio->toPlainText(); });
    v->addWidget(new QLabel(u"نبذة شخصية"_s, card));
    v->addWidget(bio);
    auto* pair = new QHBoxLayout;
    QLineEdit* phone = field(card, u"jobsPhone"_s, u"رقم الهاتف"_s, u"phone"_s, m_draft.phone);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QLineEdit* mail =
        field(card, u"jobsEmail"_s, u"البريد الإلكتروني"_s, u"email"_s, m_draft.email);
    mail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    pair->addWidget(phone);
    pair->addWidget(mail);
    v->addLayout(pair);
    v->addWidget(field(card, u"jobsCity"_s, u"المدينة"_s, u"location_city"_s, m_draft.city));
    v->addStretch();
    return card;
}

// Makes a row of independent toggle buttons tied to a string list. As in field(), into is held by
// reference and must live as long as the connections. A stored value that is not among the choices
// gets no chip and stays in the list untouched.
QWidget* CreateProfessionalProfilePage::chips(QWidget* parent, const QString& name,
                                              const QStringList& choices, QStringList& into) {
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    for (const QString& choice : choices) {
        auto* chip = new QPushButton(choice, row);
        // The name ends in the position of the choice, so the first chip of jobsJobTypes is
        // jobsJobTypes_0.
        chip->setObjectName(name + u'_' + QString::number(choices.indexOf(choice)));
        chip->setCheckable(true);
        // Set before the connection is made, so showing the stored selection does not reorder the
        // list.
        chip->setChecked(into.contains(choice));
        // The list keeps the order of selection, not of display: from [A, B], switching A off and
        // on again gives [B, A]. Removing first also prevents duplicates.
        connect(chip, &QPushButton::toggled, this, [&into, choice](bool on) {
            // A selected chip goes to the end of the list; a deselected one leaves it.
            into.removeAll(choice);
            if (on)
                into.append(choice);
        });
        h->addWidget(chip);
    }
    h->addStretch();
    return row;
}

QWidget* CreateProfessionalProfilePage::_buildProfessionalInfoSection() {
    QFrame* card = stepCard(nullptr, u"المعلومات المهنية"_s);
    auto* v = qobject_cast<QVBoxLayout*>(card->layout());
    v->addWidget(new QLabel(u"فئة الوظيفة *"_s, card));
    m_category = new QComboBox(card);
    m_category->setObjectName(u"jobsEditorCategory"_s);
    m_category->setAccessibleName(u"فئة الوظيفة *"_s);
    // Ignores -1, which means no selection, so the draft keeps its category. Once a save has
    // brought up the messages, a new choice re-runs all the checks and its error disappears at
    // once.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_draft.categoryId = m_category->itemData(index).toString();
        if (m_checksShown)
            showChecks();
    });
    v->addWidget(m_category);
    m_categoryMessage = fieldMessage(card, u"jobsCategoryMessage"_s);
    v->addWidget(m_categoryMessage);

    v->addWidget(new QLabel(u"المستوى التعليمي"_s, card));
    m_education = new QComboBox(card);
    m_education->setObjectName(u"jobsEditorEducation"_s);
    m_education->addItems(ProfileDraft::educationLevels());
    // A stored level outside the list stays as it is.
    if (!ProfileDraft::educationLevels().contains(m_draft.educationLevel))
        m_education->addItem(m_draft.educationLevel);
    // A box that is not editable ignores text it does not hold, hence the extra item above. The
    // signal is connected only afterwards, so this first selection does not write to the draft.
    m_education->setCurrentText(m_draft.educationLevel);
    connect(m_education, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { m_draft.educationLevel = t; });
    v->addWidget(m_education);

    m_yearsLabel = new QLabel(card);
    m_years = new QSlider(Qt::Horizontal, card);
    m_years->setObjectName(u"jobsEditorYears"_s);
    m_years->setAccessibleName(u"سنوات الخبرة"_s);
    // The upper end grows to fit the stored value: 42 years gives a range of 0 to 42, while a
    // fixed 30 would make setValue clamp it to 30.
    m_years->setRange(0, std::max(30, m_draft.experienceYears));
    m_years->setValue(m_draft.experienceYears);
    // Reads the number from the draft, not from the slider, so the handler below must update the
    // draft before it calls this.
    const auto showYears = [this] {
        m_yearsLabel->setText(u"سنوات الخبرة: <b>"_s + QString::number(m_draft.experienceYears) +
                              u"</b>"_s);
        m_years->setToolTip(QString::number(m_draft.experienceYears) + u" سنة"_s);
    };
    connect(m_years, &QSlider::valueChanged, this, [this, showYears](int value) {
        m_draft.experienceYears = value;
        showYears();
    });
    showYears();
    v->addWidget(m_yearsLabel);
    v->addWidget(m_years);

    v->addWidget(JobsWidgets::bold(u"نوع العمل المطلوب"_s, card));
    v->addWidget(chips(card, u"jobsJobTypes"_s, ProfileDraft::jobTypeChoices(), m_draft.jobTypes));
    v->addWidget(JobsWidgets::bold(u"ترتيب العمل"_s, card));
    v->addWidget(chips(card, u"jobsArrangements"_s, ProfileDraft::workArrangementChoices(),
                       m_draft.workArrangements));
    v->addStretch();
    return card;
}

// Makes a text-and-checkbox row bound to a flag. The flag is held by reference, so it must be a
// member of m_draft or something that lives as long. An empty subtitle adds no second line.
QWidget* CreateProfessionalProfilePage::toggle(QWidget* parent, const QString& name,
                                               const QString& title, const QString& subtitle,
                                               bool& into) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(title, row));
    if (!subtitle.isEmpty())
        texts->addWidget(JobsWidgets::grey(subtitle, row, 0.9));
    h->addLayout(texts, 1);
    auto* box = new QCheckBox(row);
    box->setObjectName(name);
    box->setAccessibleName(title);
    box->setChecked(into);
    connect(box, &QCheckBox::toggled, this, [&into](bool on) { into = on; });
    h->addWidget(box);
    return row;
}

QWidget* CreateProfessionalProfilePage::_buildSalarySection() {
    QFrame* card = stepCard(nullptr, u"الراتب المتوقع"_s);
    auto* v = qobject_cast<QVBoxLayout*>(card->layout());
    auto* pair = new QHBoxLayout;
    QLineEdit* min =
        field(card, u"jobsSalaryMin"_s, u"الحد الأدنى (درهم)"_s, u"payments"_s, m_draft.salaryMin);
    QLineEdit* max =
        field(card, u"jobsSalaryMax"_s, u"الحد الأقصى (درهم)"_s, u"payments"_s, m_draft.salaryMax);
    // The hints guide an input method such as an on-screen keyboard; the amounts stay plain
    // strings in the draft.
    min->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    max->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    pair->addWidget(min);
    pair->addWidget(max);
    v->addLayout(pair);
    v->addWidget(toggle(card, u"jobsNegotiable"_s, u"الراتب قابل للتفاوض"_s,
                        u"يمكن مناقشة الراتب مع صاحب العمل"_s, m_draft.salaryNegotiable));
    v->addStretch();
    return card;
}

QWidget* CreateProfessionalProfilePage::_buildLinksSection() {
    QFrame* card = stepCard(nullptr, u"الروابط والملفات"_s);
    auto* v = qobject_cast<QVBoxLayout*>(card->layout());
    v->addWidget(field(card, u"jobsPortfolio"_s, u"رابط المعرض (Portfolio)"_s, u"folder"_s,
                       m_draft.portfolioUrl));
    v->addWidget(
        field(card, u"jobsLinkedin"_s, u"رابط LinkedIn"_s, u"link"_s, m_draft.linkedinUrl));
    v->addWidget(field(card, u"jobsGithub"_s, u"رابط GitHub"_s, u"code"_s, m_draft.githubUrl));
    v->addWidget(
        field(card, u"jobsWebsite"_s, u"الموقع الشخصي"_s, u"language"_s, m_draft.websiteUrl));
    v->addStretch();
    return card;
}

QWidget* CreateProfessionalProfilePage::_buildPreferencesSection() {
    QFrame* card = stepCard(nullptr, u"إعدادات الملف"_s);
    auto* v = qobject_cast<QVBoxLayout*>(card->layout());
    v->addWidget(toggle(card, u"jobsAvailable"_s, u"متاح للعمل"_s,
                        u"إظهار أنك تبحث عن فرص عمل حالياً"_s, m_draft.isAvailable));
    v->addWidget(toggle(card, u"jobsPublic"_s, u"ملف عام"_s, u"السماح لأصحاب العمل برؤية ملفك"_s,
                        m_draft.isPublic));
    return card;
}

QWidget* CreateProfessionalProfilePage::_buildContactSettingsSection() {
    QFrame* card = stepCard(nullptr, u"إعدادات التواصل"_s);
    auto* v = qobject_cast<QVBoxLayout*>(card->layout());
    v->addWidget(toggle(card, u"jobsAllowPhone"_s, u"السماح بالتواصل عبر الهاتف"_s, QString(),
                        m_draft.allowPhoneContact));
    v->addWidget(toggle(card, u"jobsAllowEmail"_s, u"السماح بالتواصل عبر البريد الإلكتروني"_s,
                        QString(), m_draft.allowEmailContact));
    v->addWidget(toggle(card, u"jobsAllowChat"_s, u"السماح بالتواصل عبر الدردشة"_s, QString(),
                        m_draft.allowChatContact));
    return card;
}

// Switches the page and repaints the indicator without checking anything; callers keep step
// between 0 and kLastStep. Every circle is recoloured each time, so the one left behind loses its
// highlight.
void CreateProfessionalProfilePage::showStep(int step) {
    m_step = step;
    m_steps->setCurrentIndex(step);
    const ThemeData& theme = ThemeData::of(this);
    for (int i = 0; i < m_stepCircles.size(); ++i) {
        const bool current = i == step;
        QPalette p = m_stepCircles.at(i)->palette();
        p.setColor(QPalette::Window,
                   current ? QColor(QRgb(0x2196F3)) : theme.colors.surfaceContainerHighest);
        p.setColor(QPalette::WindowText, current ? QColor(Qt::white) : theme.colors.hint);
        m_stepCircles.at(i)->setPalette(p);
        JobsWidgets::tint(m_stepLabels.at(i),
                          current ? theme.colors.textPrimary : theme.colors.hint);
    }
    refreshButtons();
}

void CreateProfessionalProfilePage::refreshButtons() {
    m_back->setVisible(m_step > 0);
    m_next->setText(isSaving() ? u"…"_s : (m_step < kLastStep ? u"التالي"_s : u"نشر"_s));
    // Only the last step's button is locked during a save. On earlier steps it also reads "…" but
    // still moves between pages, because there it does not start a save.
    m_next->setEnabled(!(isSaving() && m_step == kLastStep));
    m_barSave->setEnabled(!isSaving());
    m_barSave->setText(isSaving() ? u"…"_s : u"حفظ"_s);
}

// Copies the three draft checks into the messages under their fields. An empty text means the
// check passed and hides its label, so calling this again also clears errors that have been put
// right.
void CreateProfessionalProfilePage::showChecks() {
    m_checksShown = true;
    const auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    show(m_nameMessage, m_draft.nameMessage());
    show(m_titleMessage, m_draft.titleMessage());
    show(m_categoryMessage, m_draft.categoryMessage());
}

void CreateProfessionalProfilePage::error(const QString& text) {
    SnackBarOptions options;
    options.background = QColor(QRgb(0xF44336));
    options.textColor = Qt::white;
    showSnackBar(this, text, options);
}

// Steps 0 and 1 must pass their own check before the form moves on, and a failure is told in a
// snack bar only. The other steps have no check.
void CreateProfessionalProfilePage::_nextStep() {
    if (m_step == 0 && !m_draft.basicsError().isEmpty()) {
        error(m_draft.basicsError());
        return;
    }
    if (m_step == 1 && !m_draft.categoryError().isEmpty()) {
        error(m_draft.categoryError());
        return;
    }
    if (m_step + 1 <= kLastStep)
        showStep(m_step + 1);
}

void CreateProfessionalProfilePage::_prevStep() {
    if (m_step - 1 >= 0)
        showStep(m_step - 1);
}

// Skips the checks of _nextStep, which is harmless to the data since save() runs them all and goes
// back to the failing step. The jump to the last step means the lower button shows the running
// save too.
void CreateProfessionalProfilePage::saveFromBar() {
    if (m_loadingCategories || isSaving())
        return;
    if (m_step < kLastStep)
        showStep(kLastStep);
    spawn(_saveProfile(), u"profile save"_s);
}

// Runs save() through m_save, so the button and the bar share one guard. The lambda is a named
// local and therefore stays alive in this coroutine's frame until the wait is over.
QCoro::Task<> CreateProfessionalProfilePage::_saveProfile() {
    QPointer<CreateProfessionalProfilePage> self{this};
    const auto start = [this] { return save(); };
    QCoro::Task<> running = m_save.run(start);
    co_await std::move(running);
    // The last refresh inside save() happened while the run was still on and left the buttons
    // busy; this one gives them back after a failure. After a successful save the page may be
    // gone, hence the test.
    if (self)
        refreshButtons();
}

// Does the actual work of one save and is meant to be called only through _saveProfile, whose
// m_save supplies the busy state that refreshButtons reads.
QCoro::Task<> CreateProfessionalProfilePage::save() {
    QPointer<CreateProfessionalProfilePage> self{this};
    // Every step's checks run; a failed one is shown under its field and its step comes up.
    showChecks();
    if (!m_draft.basicsError().isEmpty() || !m_draft.categoryError().isEmpty()) {
        // Basics win when both checks fail: a missing name and category lead to step 0, a missing
        // category alone to step 1. Nothing has been sent at this point.
        showStep(m_draft.basicsError().isEmpty() ? 1 : 0);
        co_return;
    }
    // Puts the buttons into their busy look before the request goes out, now that the checks have
    // passed.
    refreshButtons();
    try {
        const QJsonObject values = m_draft.toValues();
        co_await m_service->createOrUpdateProfile(values);
        if (!self)
            co_return;
        const QString done =
            m_profile ? u"تم تحديث الملف المهني بنجاح"_s : u"تم إنشاء الملف المهني بنجاح"_s;
        // The window and the message are fetched before the pop, which may destroy this page. The
        // snack bar is shown on the window so that it outlives the page, and no member is used
        // after the pop.
        QWidget* window = this->window();
        SnackBarOptions options;
        options.background = QColor(QRgb(0x4CAF50));
        options.textColor = Qt::white;
        Navigator::of(this).pop(true);
        showSnackBar(window, done, options);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcJobs).noquote() << "CreateProfessionalProfilePage._saveProfile error:"
                                  << ErrorUtils::errorText(e);
        error(ErrorUtils::userFriendlyMessage(e, u"خطأ في حفظ الملف المهني"_s));
    }
}

} // namespace halvio::jobs
