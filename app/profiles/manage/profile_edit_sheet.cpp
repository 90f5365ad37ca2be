/*
 * Edits a copy of the profile values in a scrolling form and writes it back on save. Interests,
 * languages and the birth date change m_values as the user acts, while texts, choices and the
 * checkbox stay in their editors until values() lays them over a copy of m_values. m_fields finds
 * those editors by name, and the textFields() table ties text editors to members of
 * ProfileEditValues. save() checks the bio, sends the profile first and the birth date setting
 * second, then notifies the hook and closes the sheet.
 */
#include "app/profiles/manage/profile_edit_sheet.h"

#include "app/core/error_utils.h"
#include "app/profiles/manage/profile_manage_api.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/page_result.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Each of these serves both as the editor's object name and as its key in m_fields, so
// constructor, reader and add handlers must share the constant.
const QString kShowBirthDate = u"editShowBirthDate"_s;
const QString kGender = u"editGender"_s;
const QString kMarital = u"editMaritalStatus"_s;
const QString kInterest = u"editInterestInput"_s;
const QString kLanguage = u"editLanguageName"_s;
const QString kLevel = u"editLanguageLevel"_s;

QLabel* editHeading(const QString& text, QWidget* parent) {
    auto* heading = new QLabel(text, parent);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setContentsMargins(0, 12, 0, 4);
    return heading;
}

QLineEdit* editLine(const QString& objectName, const QString& placeholder, const QString& text,
                    QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
}

// One social link: the network's mark in its colour, then the address.
QWidget* socialInput(QLineEdit* field, const QString& label, const QString& icon,
                     const QColor& colour, QWidget* parent) {
    // The field arrives already created with another parent; adding it to this row's layout moves
    // it under the row.
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel(row);
    mark->setPixmap(Icons::pixmap(icon, colour, 20));
    mark->setToolTip(label);
    line->addWidget(mark);
    field->setPlaceholderText(label);
    line->addWidget(field, 1);
    return row;
}

// Entry 0 is blank and stands for no choice. findData() returns -1 for a stored value that is not
// listed, and max() turns that into 0, so an unknown value shows as blank instead of selecting a
// wrong entry.
void fillChoice(QComboBox* box, const QList<std::pair<QString, QString>>& choices,
                const std::optional<QString>& stored) {
    box->addItem(QString(), QString());
    for (const auto& [label, value] : choices)
        box->addItem(label, value);
    box->setCurrentIndex(stored ? std::max(0, box->findData(*stored)) : 0);
}

// A text the sheet edits as it is, by its editor's object name.
struct TextField {
    QString objectName;
    // A pointer to member lets one loop read any text when its editor is made and write it back in
    // values(), without a branch per field.
    QString ProfileEditValues::*value;
};

// The social links in the sheet's order: the network's name and mark.
struct SocialField {
    TextField field;
    QString label;
    QString icon;
    QColor colour;
};

const QList<SocialField>& socialFields() {
    static const QList<SocialField> fields{
        {{u"editFacebook"_s, &ProfileEditValues::facebookUrl},
         u"Facebook"_s,
         u"facebook"_s,
         QColor(0x0D47A1)},
        {{u"editTwitter"_s, &ProfileEditValues::twitterUrl},
         u"Twitter/X"_s,
         u"alternate_email"_s,
         Qt::black},
        {{u"editLinkedin"_s, &ProfileEditValues::linkedinUrl},
         u"LinkedIn"_s,
         u"work"_s,
         QColor(0x1976D2)},
        {{u"editInstagram"_s, &ProfileEditValues::instagramUrl},
         u"Instagram"_s,
         u"photo_camera"_s,
         QColor(0x7B1FA2)},
        {{u"editTiktok"_s, &ProfileEditValues::tiktokUrl}, u"TikTok"_s, u"music_note"_s, Qt::black},
        {{u"editPinterest"_s, &ProfileEditValues::pinterestUrl},
         u"Pinterest"_s,
         u"push_pin"_s,
         QColor(0xB71C1C)},
    };
    return fields;
}

// Drives both directions: textLine() looks up the starting text here and values() reads every
// entry back. A new entry therefore also needs an editor registered in m_fields under the same
// name, as the constructor does for each one listed.
const QList<TextField>& textFields() {
    static const QList<TextField> fields = [] {
        QList<TextField> all{{u"editBio"_s, &ProfileEditValues::bio},
                             {u"editCategory"_s, &ProfileEditValues::profileCategory},
                             {u"editWebsite"_s, &ProfileEditValues::website},
                             {u"editCountry"_s, &ProfileEditValues::country},
                             {u"editCity"_s, &ProfileEditValues::city},
                             {u"editEducation"_s, &ProfileEditValues::education},
                             {u"editWork"_s, &ProfileEditValues::work}};
        // The social links are appended from their own table, so a network added there is loaded
        // and saved without a change here.
        for (const SocialField& social : socialFields())
            all << social.field;
        return all;
    }();
    return fields;
}

// The calendar dialog of the birth date.
QCoro::Task<std::optional<QDate>> calendarDialog(QWidget* over, QDate first) {
    // Waits for the dialog and returns the chosen day, or nothing when it was closed without one.
    auto* content = new QWidget;
    content->setObjectName(u"birthDatePicker"_s);
    auto* column = new QVBoxLayout(content);
    auto* calendar = new QCalendarWidget(content);
    // The range is set before the selection, which has to lie inside it; a birth date cannot be in
    // the future.
    calendar->setMinimumDate(QDate(1900, 1, 1));
    calendar->setMaximumDate(QDate::currentDate());
    calendar->setSelectedDate(first);
    column->addWidget(calendar);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(u"تم"_s, content);
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, content,
                     [content, calendar] { closeDialog(content, calendar->selectedDate()); });
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content); });
    const PageResult result = showDialog(over, content);
    const QVariant answer = co_await result;
    // Cancel closes without a value. The second test is needed because convertibility concerns the
    // variant's type and does not prove that it holds a real date.
    if (!answer.canConvert<QDate>() || !answer.toDate().isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}

} // namespace

// m_values has to be filled before the body runs, since textLine() takes each editor's starting
// text from it.
ProfileEditSheet::ProfileEditSheet(QWidget* screen, ProfileEditValues values, Hooks hooks,
                                   QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_hooks(std::move(hooks))
    , m_values(std::move(values)) {
    setObjectName(u"profileEditSheet"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 0, 16, 12);
    auto* title = editHeading(u"تعديل الملف الشخصي"_s, this);
    title->setAlignment(Qt::AlignCenter);
    root->addWidget(title);

    auto* scroll = new QScrollArea(this);
    // Makes the form follow the width of the viewport instead of keeping its own.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    const ProfileEditValues& v = m_values;
    form->addWidget(editHeading(u"المعلومات الأساسية"_s, body));
    form->addWidget(new QLabel(u"السيرة الذاتية"_s, body));
    QPlainTextEdit* bio = m_fields.add(u"editBio"_s, new QPlainTextEdit(v.bio, body));
    bio->setObjectName(u"editBio"_s);
    bio->setAccessibleName(u"السيرة الذاتية"_s);
    bio->setPlaceholderText(u"نبذة مختصرة عنك"_s);
    // Room for about three lines of text plus 16 pixels; a longer bio scrolls inside the editor.
    bio->setMaximumHeight(bio->fontMetrics().lineSpacing() * 3 + 16);
    // Typing stops at the limit; a longer bio stored elsewhere still opens whole.
    connect(bio, &QPlainTextEdit::textChanged, this, [bio, last = v.bio.size()]() mutable {
        // `last` is the length after the previous edit. Suppose the limit were 100 and the stored
        // bio 120 long: typing one more character gives 121, which is cut back to 120. Deleting
        // down to 110 is allowed and lowers `last`, so the text can then shrink further but not
        // grow past 110. At or below 100, typing is free up to the limit.
        const QString text = bio->toPlainText();
        if (text.size() > ProfileManageRules::maxBioLength && text.size() > last) {
            // setPlainText() would otherwise emit textChanged and re-enter this handler.
            const QSignalBlocker block(bio);
            bio->setPlainText(
                text.left(std::max<qsizetype>(last, ProfileManageRules::maxBioLength)));
            // Replacing the text sends the cursor to the start, so it is put back at the end.
            bio->moveCursor(QTextCursor::End);
        }
        last = bio->toPlainText().size();
    });
    form->addWidget(bio);
    auto* bioHint = new QLabel(u"نبذة مختصرة عنك"_s, body);
    bioHint->setEnabled(false);
    form->addWidget(bioHint);
    QLineEdit* category = textLine(u"editCategory"_s, u"التصنيف المهني / اللقب"_s, body);
    category->setToolTip(u"مثال: مصمم جرافيك، مدون، طالب..."_s);
    form->addWidget(category);
    form->addWidget(textLine(u"editWebsite"_s, u"الموقع الإلكتروني"_s, body));

    form->addWidget(editHeading(u"التفاصيل الشخصية"_s, body));
    m_birthDate = new QPushButton(ProfileManageRules::birthDateLabel(v.birthDate), body);
    m_birthDate->setObjectName(u"editBirthDate"_s);
    // The handler is a coroutine, so spawn() runs it from this ordinary slot.
    connect(m_birthDate, &QPushButton::clicked, this,
            [this] { spawn(pickBirthDate(), u"birth date"_s); });
    form->addWidget(m_birthDate);
    QCheckBox* showBirthDate =
        m_fields.add(kShowBirthDate, new QCheckBox(u"إظهار تاريخ الميلاد في الملف الشخصي"_s, body));
    showBirthDate->setObjectName(kShowBirthDate);
    showBirthDate->setChecked(v.showBirthDate);
    form->addWidget(showBirthDate);
    auto* showHint =
        new QLabel(u"عند إيقاف هذا الخيار لن يظهر تاريخ الميلاد في تبويب \"حول\"."_s, body);
    showHint->setEnabled(false);
    showHint->setWordWrap(true);
    form->addWidget(showHint);
    QComboBox* gender = m_fields.add(kGender, new QComboBox(body));
    gender->setObjectName(kGender);
    gender->setPlaceholderText(u"الجنس"_s);
    // The labels are only for display; the second string of each pair is what is compared with the
    // stored value and saved.
    fillChoice(gender, {{u"ذكر"_s, u"male"_s}, {u"أنثى"_s, u"female"_s}}, v.gender);
    form->addWidget(new QLabel(u"الجنس"_s, body));
    form->addWidget(gender);
    QComboBox* marital = m_fields.add(kMarital, new QComboBox(body));
    marital->setObjectName(kMarital);
    fillChoice(marital,
               {{u"أعزب"_s, u"single"_s}, {u"متزوج"_s, u"married"_s}, {u"مطلق"_s, u"divorced"_s}},
               v.maritalStatus);
    form->addWidget(new QLabel(u"الحالة الاجتماعية"_s, body));
    form->addWidget(marital);
    auto* places = new QHBoxLayout;
    QLineEdit* country = textLine(u"editCountry"_s, u"البلد"_s, body);
    places->addWidget(country);
    places->addWidget(textLine(u"editCity"_s, u"المدينة"_s, body));
    form->addLayout(places);
    QLineEdit* education = textLine(u"editEducation"_s, u"الدراسة"_s, body);
    form->addWidget(education);
    form->addWidget(textLine(u"editWork"_s, u"العمل"_s, body));

    form->addWidget(editHeading(u"الاهتمامات"_s, body));
    m_interestChips = new QWidget(body);
    // The layout installs itself on the widget; showInterests() casts it back to QGridLayout, so
    // the type here must match.
    new QGridLayout(m_interestChips);
    form->addWidget(m_interestChips);
    auto* interestRow = new QHBoxLayout;
    QLineEdit* interestInput =
        m_fields.add(kInterest, editLine(kInterest, u"أضف اهتماماً..."_s, {}, body));
    auto* addInterest = new QToolButton(body);
    addInterest->setObjectName(u"editInterestAdd"_s);
    addInterest->setIcon(Icons::icon(u"add"_s));
    addInterest->setAccessibleName(u"إضافة اهتمام"_s);
    connect(interestInput, &QLineEdit::returnPressed, this, &ProfileEditSheet::addInterest);
    connect(addInterest, &QToolButton::clicked, this, &ProfileEditSheet::addInterest);
    interestRow->addWidget(interestInput, 1);
    interestRow->addWidget(addInterest);
    form->addLayout(interestRow);

    form->addWidget(editHeading(u"اللغات"_s, body));
    auto* cards = new QWidget(body);
    m_languageCards = new QVBoxLayout(cards);
    m_languageCards->setContentsMargins(0, 0, 0, 0);
    form->addWidget(cards);
    auto* group = new QFrame(body);
    group->setFrameShape(QFrame::StyledPanel);
    auto* groupLines = new QVBoxLayout(group);
    QLineEdit* languageName =
        m_fields.add(kLanguage, editLine(kLanguage, u"اللغة (طبيعة، إنجليزية...)"_s, {}, group));
    QComboBox* languageLevel = m_fields.add(kLevel, new QComboBox(group));
    languageLevel->setObjectName(kLevel);
    // The prompt entry carries an empty string as its data, which is how addLanguage() recognises
    // that no level was chosen.
    languageLevel->addItem(u"المستوى"_s, QString());
    for (const QString& level : ProfileManageRules::languageLevels())
        languageLevel->addItem(level, level);
    auto* addLanguage = new QPushButton(u"إضافة لغة"_s, group);
    addLanguage->setObjectName(u"editLanguageAdd"_s);
    connect(addLanguage, &QPushButton::clicked, this, &ProfileEditSheet::addLanguage);
    groupLines->addWidget(languageName);
    groupLines->addWidget(languageLevel);
    groupLines->addWidget(addLanguage);
    form->addWidget(group);

    form->addWidget(editHeading(u"روابط التواصل الاجتماعي"_s, body));
    // All six lines first, then their rows: the order they were always made in.
    for (const SocialField& social : socialFields())
        textLine(social.field.objectName, {}, body);
    // Fetches the editors made just above by name; socialInput() also gives them their
    // placeholder, left empty until now.
    for (const SocialField& social : socialFields())
        form->addWidget(socialInput(m_fields.line(social.field.objectName), social.label,
                                    social.icon, social.colour, body));
    form->addStretch(1);

    // A child of the sheet and not of the scrolled body, so it stays in view while the form
    // scrolls.
    m_save = new QPushButton(u"حفظ التغييرات"_s, this);
    m_save->setObjectName(u"editSave"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { spawn(save(), u"profile edit"_s); });
    root->addWidget(m_save);
    // The first fill of both lists; it needs the containers created above.
    showInterests();
    showLanguages();
}

// The row and hooks are taken by value, so they stay valid however long this coroutine is
// suspended. The task finishes when the sheet closes, and no result is passed on: callers learn of
// a save through hooks.saved.
QCoro::Task<> ProfileEditSheet::open(QWidget* screen, QJsonObject row, bool showBirthDate,
                                     Hooks hooks) {
    auto* sheet = new ProfileEditSheet(screen, ProfileEditValues::fromRow(row, showBirthDate),
                                       std::move(hooks));
    BottomSheetOptions options;
    options.heightFraction = 0.9;
    options.minDragFraction = 0.4;
    options.maxDragFraction = 0.95;
    options.maxHeightFraction = 0.95;
    const PageResult result = showBottomSheet(screen, sheet, options);
    co_await result;
}

// The api hook is required, unlike pickDate and saved, which are tested before use.
ProfileManageApi& ProfileEditSheet::api() const {
    Q_ASSERT(m_hooks.api);
    return *m_hooks.api;
}

// Creates a line editor, fills it with the value that textFields() links to its name, and
// registers it in m_fields. A name missing from the table simply opens empty.
QLineEdit* ProfileEditSheet::textLine(const QString& objectName, const QString& placeholder,
                                      QWidget* parent) {
    QString stored;
    for (const TextField& field : textFields())
        if (field.objectName == objectName)
            stored = m_values.*field.value;
    return m_fields.add(objectName, editLine(objectName, placeholder, stored, parent));
}

// Starts from m_values so that the interests, languages and birth date come along, then overlays
// what the editors hold. m_values itself is not changed, so a failed save leaves the sheet's state
// as it was.
ProfileEditValues ProfileEditSheet::values() const {
    ProfileEditValues v = m_values;
    for (const TextField& field : textFields())
        v.*field.value = m_fields.raw(field.objectName);
    v.showBirthDate = m_fields.isChecked(kShowBirthDate);
    // An untouched stored value outside the list is written back as it was.
    const QString gender = m_fields.data(kGender).toString();
    if (!gender.isEmpty())
        v.gender = gender;
    const QString marital = m_fields.data(kMarital).toString();
    if (!marital.isEmpty())
        v.maritalStatus = marital;
    return v;
}

// Blank input is ignored without a message. Repeated interests are accepted, and the change stays
// local until save().
void ProfileEditSheet::addInterest() {
    const QString text = m_fields.trimmed(kInterest);
    if (text.isEmpty())
        return;
    m_values.interests << text;
    m_fields.setText(kInterest, QString());
    showInterests();
}

void ProfileEditSheet::addLanguage() {
    const QString name = m_fields.trimmed(kLanguage);
    // Uses the entry's data and not its visible text, because the prompt entry has text but no
    // level.
    const QString level = m_fields.data(kLevel).toString();
    if (name.isEmpty() || level.isEmpty()) {
        showSnackBar(this, u"يرجى إدخال اسم اللغة والمستوى"_s);
        return;
    }
    m_values.languages << ProfileLanguage{name, level};
    m_fields.setText(kLanguage, QString());
    // Back to the prompt entry, so the next language needs its own choice of level.
    m_fields.choice(kLevel)->setCurrentIndex(0);
    showLanguages();
}

// Rebuilds every chip from m_values.interests, so each change to the list must be followed by a
// call here.
void ProfileEditSheet::showInterests() {
    auto* grid = static_cast<QGridLayout*>(m_interestChips->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        // Deletion is deferred because this can run inside the click handler of the very chip
        // being removed. The layout item does not own its widget, so the two are released
        // separately.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    constexpr int perRow = 3;
    for (int i = 0; i < m_values.interests.size(); ++i) {
        const QString interest = m_values.interests[i];
        auto* chip = new QToolButton(m_interestChips);
        chip->setObjectName(u"interestChip"_s);
        chip->setAccessibleName(interest);
        chip->setText(interest + u"  ×"_s);
        chip->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Captures the text and not a position. With duplicates, removeOne() drops the first equal
        // entry, and since the copies are identical the right number of chips remains.
        connect(chip, &QToolButton::clicked, this, [this, interest] {
            m_values.interests.removeOne(interest);
            showInterests();
        });
        // Fills rows of three: the fifth interest has i = 4 and lands in row 1, column 1, counting
        // from zero.
        grid->addWidget(chip, i / perRow, i % perRow);
    }
}

// Rebuilds all the cards, which also renews the position each delete button holds.
void ProfileEditSheet::showLanguages() {
    while (QLayoutItem* item = m_languageCards->takeAt(0)) {
        // Deferred for the same reason as with the chips: the clicked button sits inside a card
        // being removed.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (int i = 0; i < m_values.languages.size(); ++i) {
        const ProfileLanguage& language = m_values.languages[i];
        // Made without a parent; adding it to the layout at the end of the loop gives it one.
        auto* card = new QFrame;
        card->setObjectName(u"languageCard"_s);
        card->setAccessibleName(language.name);
        card->setFrameShape(QFrame::StyledPanel);
        auto* line = new QHBoxLayout(card);
        auto* text = new QVBoxLayout;
        auto* name = new QLabel(language.name, card);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        // A stored language may lack a level even though addLanguage() demands one, so a
        // substitute text is shown.
        auto* level = new QLabel(language.level.isEmpty() ? u"غير محدد"_s : language.level, card);
        level->setObjectName(u"languageLevel"_s);
        text->addWidget(name);
        text->addWidget(level);
        line->addLayout(text, 1);
        auto* remove = new QToolButton(card);
        remove->setObjectName(u"languageDelete"_s);
        remove->setIcon(Icons::icon(u"delete"_s, ThemeData::of(this).colors.error));
        remove->setAccessibleName(u"حذف "_s + language.name);
        // Deletes by position, so one of two equal languages can be removed on its own. Removing
        // index 1 of three moves the last entry from 2 to 1, and the rebuild binds its new card to
        // 1. The bounds test covers a click from a card whose position no longer exists.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (i < m_values.languages.size())
                m_values.languages.removeAt(i);
            showLanguages();
        });
        line->addWidget(remove);
        m_languageCards->addWidget(card);
    }
}

// The sheet may be closed while the picker is open, so `self` is tested before any member is
// touched. No choice leaves the old date in place.
QCoro::Task<> ProfileEditSheet::pickBirthDate() {
    QPointer self{this};
    const QDate first =
        ProfileManageRules::birthDatePickerStart(m_values.birthDate, QDate::currentDate());
    std::optional<QDate> picked;
    // The hook replaces the built-in calendar when it is set.
    if (m_hooks.pickDate)
        picked = co_await m_hooks.pickDate(this, first);
    else
        picked = co_await calendarDialog(this, first);
    if (!self || !picked)
        co_return;
    // Stored in m_values, not in an editor, so values() picks it up from its starting copy.
    m_values.birthDate = *picked;
    m_birthDate->setText(ProfileManageRules::birthDateLabel(m_values.birthDate));
}

QCoro::Task<> ProfileEditSheet::save() {
    // Ignores a second start while a save is under way.
    if (m_saving)
        co_return;
    QPointer self{this};
    // A snapshot: edits made while the requests run are not part of this save, and the saved hook
    // reports the same values that were sent.
    const ProfileEditValues v = values();
    if (const auto error = ProfileManageRules::bioError(v.bio)) {
        SnackBarOptions red;
        red.background = ThemeData::of(this).colors.error;
        red.textColor = ThemeData::of(this).colors.onError;
        showSnackBar(this, *error, red);
        co_return;
    }
    // Set only after the bio check, so a refused bio leaves the button usable.
    m_saving = true;
    m_save->setEnabled(false);
    // Taken before the first wait, so the second request does not go through the sheet, which may
    // be gone by then.
    ProfileManageApi& manage = api();
    const ProfileUpdate update = v.toUpdate();
    std::optional<QString> failure;
    try {
        co_await manage.updateProfile(update);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    // The setting is sent only once the profile was accepted. Its own failure does not alter
    // `failure`, so the save still counts as successful.
    if (!failure) {
        const QJsonObject settings{{u"show_birth_date"_s, v.showBirthDate}};
        try {
            co_await manage.updateSettings(settings);
        } catch (const std::exception&) {
            // The settings keep a local copy when the backend refuses them.
        }
    }
    // Both requests run to their end even if the sheet has closed; only the steps that touch it
    // are skipped.
    if (!self)
        co_return;
    // Restored on both outcomes, so after a failure the user can try again with the entries
    // intact.
    m_saving = false;
    m_save->setEnabled(true);
    if (failure) {
        if (m_screen)
            showSnackBar(this, u"فشل التحديث: "_s + *failure);
        co_return;
    }
    if (!m_screen)
        co_return;
    // Runs before the sheet closes, and receives the checkbox state that was sent.
    if (m_hooks.saved)
        m_hooks.saved(v.showBirthDate);
    // Shown over the screen and not the sheet, which closes on the next line.
    showSnackBar(m_screen, u"تم تحديث الملف الشخصي بنجاح"_s);
    closeSheet(this);
}

} // namespace halvio
