/*
 * Builds a right-to-left form for writing a new note or editing an existing one, and sends the
 * result to the notes service. The constructor creates the fields, fills them and only then
 * connects the handlers that react to changes. Title and body are read from the fields when
 * needed, while type, category, status, tags and flags are held in members. Both kinds of save
 * pass through the service's writes() queue: auto-save covers just the body of an existing note,
 * the save button everything. The page may be destroyed while a save waits, so the coroutines
 * check a QPointer before touching it again.
 */
#include "app/notes/create_note_page.h"

#include "app/core/app_theme.h"
#include "app/core/button_spinner.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/notes/notes_service.h"
#include "app/notes/notes_ui.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One key ties together a field, its value and its error label in m_fields, so each field needs a
// key of its own.
const QString kTitle = u"title"_s;
const QString kBody = u"body"_s;
const QString kType = u"type"_s;
const QString kCategory = u"category"_s;
const QString kStatus = u"status"_s;
const QString kTag = u"tag"_s;

// Returns the container rather than the field, so hiding it hides the label too; the status row
// depends on this.
QWidget* labelled(QWidget* parent, const QString& label, QWidget* field) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(NotesUi::text(box, label, 13, true));
    col->addWidget(field);
    return box;
}

} // namespace

CreateNotePage::CreateNotePage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    // The page keeps a plain pointer to the service and uses it even in its destructor, so the
    // service must outlive the page.
    Q_ASSERT(m_options.service);
    const bool editing = m_options.note.has_value();
    setObjectName(u"create_note_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    // Together with the restart in _scheduleAutoSave() this waits for a pause: the timer fires
    // once, kAutoSaveMs after the last change.
    m_autoSaveTimer.setSingleShot(true);
    m_autoSaveTimer.setInterval(kAutoSaveMs);
    connect(&m_autoSaveTimer, &QTimer::timeout, this,
            [this] { spawn(_performAutoSave(), u"notes auto-save"_s); });

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* bar =
        NotesUi::topBar(this, editing ? u"تعديل المذكرة"_s : u"مذكرة جديدة"_s, u"note_editor"_s);
    m_barSpinner = new LoadingSpinner(18, QColor(0x67, 0x3A, 0xB7), 2, this);
    m_barSpinner->setObjectName(u"note_editor_autosaving"_s);
    m_barSpinner->hide();
    bar->addWidget(m_barSpinner);
    m_pinButton = NotesUi::barButton(this, u"push_pin"_s, u"تثبيت"_s, u"note_editor_pin"_s);
    // Flips the local flag only. The service learns of it from the save button, since auto-save
    // sends nothing but the body.
    connect(m_pinButton, &QToolButton::clicked, this, [this] {
        m_pinned = !m_pinned;
        refreshFlags();
    });
    m_publicButton = NotesUi::barButton(this, u"lock"_s, u"جعل عام"_s, u"note_editor_public"_s);
    connect(m_publicButton, &QToolButton::clicked, this, [this] {
        m_public = !m_public;
        refreshFlags();
    });
    bar->addWidget(m_pinButton);
    bar->addWidget(m_publicButton);
    col->addLayout(bar);

    auto* form = new QVBoxLayout;
    form->setContentsMargins(16, 4, 16, 16);
    form->setSpacing(10);
    QLineEdit* title = m_fields.add(kTitle, new QLineEdit(this));
    title->setObjectName(u"note_editor_title"_s);
    title->setPlaceholderText(u"عنوان المذكرة..."_s);
    {
        QFont f = title->font();
        f.setPixelSize(22);
        f.setBold(true);
        title->setFont(f);
    }
    form->addWidget(title);
    form->addWidget(fieldError(kTitle, u"note_editor_title_error"_s));

    auto* kinds = new QHBoxLayout;
    QComboBox* typeBox = m_fields.add(kType, new QComboBox(this));
    typeBox->setObjectName(u"note_editor_type"_s);
    // The enum value travels as item data and the handlers read it back from there, so the order
    // of the entries has no meaning of its own.
    for (NoteType t : NoteKinds::types())
        typeBox->addItem(Icons::icon(NoteKinds::look(t).icon, NoteKinds::look(t).colour),
                         NoteKinds::look(t).label, int(t));
    QComboBox* categoryBox = m_fields.add(kCategory, new QComboBox(this));
    categoryBox->setObjectName(u"note_editor_category"_s);
    for (NoteCategory c : NoteKinds::categories())
        categoryBox->addItem(Icons::icon(NoteKinds::look(c).icon, NoteKinds::look(c).colour),
                             NoteKinds::look(c).label, int(c));
    kinds->addWidget(labelled(this, u"النوع"_s, typeBox), 1);
    kinds->addWidget(labelled(this, u"الفئة"_s, categoryBox), 1);
    form->addLayout(kinds);

    QComboBox* statusBox = m_fields.add(kStatus, new QComboBox(this));
    statusBox->setObjectName(u"note_editor_status"_s);
    for (TaskStatus s : NoteKinds::statuses())
        statusBox->addItem(Icons::icon(NoteKinds::look(s).icon, NoteKinds::look(s).colour),
                           NoteKinds::look(s).label, int(s));
    // Kept as a member because setType() shows the row for tasks and hides it for the other types.
    m_statusRow = labelled(this, u"حالة المهمة"_s, statusBox);
    form->addWidget(m_statusRow);

    QPlainTextEdit* body = m_fields.add(kBody, new QPlainTextEdit(this));
    body->setObjectName(u"note_editor_body"_s);
    body->setPlaceholderText(u"اكتب محتوى مذكرتك هنا..."_s);
    form->addWidget(body, 1);
    form->addWidget(fieldError(kBody, u"note_editor_body_error"_s));

    auto* countsRow = new QHBoxLayout;
    m_counts = NotesUi::text(this, QString(), 12);
    m_counts->setObjectName(u"note_editor_counts"_s);
    countsRow->addWidget(m_counts);
    countsRow->addStretch(1);
    m_autoSaveLine = new QWidget(this);
    {
        auto* l = new QHBoxLayout(m_autoSaveLine);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new LoadingSpinner(14, QColor(0x67, 0x3A, 0xB7), 2, m_autoSaveLine));
        l->addWidget(NotesUi::text(m_autoSaveLine, u"حفظ تلقائي..."_s, 12));
    }
    m_autoSaveLine->hide();
    countsRow->addWidget(m_autoSaveLine);
    form->addLayout(countsRow);

    auto* tagRow = new QHBoxLayout;
    QLineEdit* tagField = m_fields.add(kTag, new QLineEdit(this));
    tagField->setObjectName(u"note_editor_tag"_s);
    tagField->setPlaceholderText(u"أضف وسم..."_s);
    connect(tagField, &QLineEdit::returnPressed, this, &CreateNotePage::_addTag);
    QToolButton* addTag = NotesUi::barButton(this, u"add"_s, u"إضافة"_s, u"note_editor_tag_add"_s);
    connect(addTag, &QToolButton::clicked, this, &CreateNotePage::_addTag);
    tagRow->addWidget(tagField, 1);
    tagRow->addWidget(addTag);
    form->addLayout(tagRow);
    m_tagBox = new QWidget(this);
    m_tagChips = new QHBoxLayout(m_tagBox);
    m_tagChips->setContentsMargins(0, 0, 0, 0);
    form->addWidget(m_tagBox);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"note_editor_cancel"_s);
    // Pops without a result, unlike a successful save. Body text of an existing note may still be
    // stored: if an auto-save is pending when the page is destroyed, the destructor sends it.
    connect(cancel, &QPushButton::clicked, this, [this] { Navigator::of(this).pop(); });
    m_saveButton = new QPushButton(editing ? u"حفظ التغييرات"_s : u"إنشاء المذكرة"_s, this);
    m_saveButton->setObjectName(u"note_editor_save"_s);
    m_saveButton->setStyleSheet(
        u"QPushButton{background:%1;color:%2;border:none;"
        "border-radius:8px;padding:10px;font-weight:bold;}"
        "QPushButton:disabled{background:%3;}"_s.arg(AppTheme::css(NotesUi::kPurple),
                                                     AppTheme::css(QColor(Qt::white)),
                                                     AppTheme::css(QColor(0x9E, 0x9E, 0x9E))));
    connect(m_saveButton, &QPushButton::clicked, this,
            [this] { spawn(_saveNote(), u"notes save"_s); });
    m_saveSpinner = new ButtonSpinner(m_saveButton, Qt::white, 18);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(m_saveButton, 2);
    form->addLayout(buttons);
    col->addLayout(form, 1);

    if (editing) {
        const Note& n = *m_options.note;
        m_fields.setText(kTitle, n.title);
        m_fields.setText(kBody, n.content);
        m_type = n.type;
        m_category = n.category;
        m_taskStatus = n.taskStatus;
        m_tags = n.tags;
        m_pinned = n.isPinned;
        m_public = n.isPublic;
    }
    // Runs for new notes as well, so the boxes start out showing the members' defaults.
    m_fields.select(kType, int(m_type));
    m_fields.select(kCategory, int(m_category));
    if (m_taskStatus)
        m_fields.select(kStatus, int(*m_taskStatus));
    m_statusRow->setVisible(m_type == NoteType::Task);
    // Called by hand because textChanged is not connected yet when the body is filled.
    _updateCounts();
    rebuildTags();
    // The icons are made with a colour of the current theme, so they have to be made again when it
    // changes.
    AppTheme::onThemeChange(this, [this] { refreshFlags(); });

    // Attached after filling: the note's own text schedules nothing.
    connect(typeBox, &QComboBox::activated, this,
            [this, typeBox](int index) { setType(NoteType(typeBox->itemData(index).toInt())); });
    // Qt sends activated for a choice by the user, not for a selection made in code, so the
    // select() calls in setType() do not come back here.
    connect(categoryBox, &QComboBox::activated, this, [this, categoryBox](int index) {
        m_category = NoteCategory(categoryBox->itemData(index).toInt());
    });
    connect(statusBox, &QComboBox::activated, this, [this, statusBox](int index) {
        m_taskStatus = TaskStatus(statusBox->itemData(index).toInt());
    });
    connect(body, &QPlainTextEdit::textChanged, this, &CreateNotePage::_updateCounts);
    // The body alone is watched, which matches what autoSave() stores; changes to the title, tags
    // or kinds wait for the save button.
    connect(body, &QPlainTextEdit::textChanged, this, &CreateNotePage::_scheduleAutoSave);
    title->setFocus();
}

CreateNotePage::~CreateNotePage() {
    // A running timer means the latest typing has not been sent yet. After the save button the
    // timer is stopped, so closing the page does not send the body a second time. A new note has
    // no id to save under, and an empty title blocks this just as it blocks a normal auto-save.
    if (!m_autoSaveTimer.isActive() || !m_options.note || m_fields.trimmed(kTitle).isEmpty())
        return;
    // The last seconds of typing go to the service's queue, which outlives the editor.
    NotesService* service = m_options.service;
    const QString id = m_options.note->id;
    // Id and body are copied into the lambda because it can run after the page and its fields are
    // gone.
    const QString body = m_fields.raw(kBody);
    auto flush = [service, id, body] { return service->autoSave(id, body); };
    spawn(service->writes().run(std::move(flush)), u"notes auto-save"_s);
}

void CreateNotePage::setType(NoteType type) {
    m_type = type;
    // The first switch to a task starts it as pending. The status is not cleared when the type
    // changes again, so returning to a task brings back the one chosen before.
    if (type == NoteType::Task && !m_taskStatus) {
        m_taskStatus = TaskStatus::Pending;
        m_fields.select(kStatus, int(TaskStatus::Pending));
    }
    // Changes nothing when the type box itself made the call, but keeps the box in step for other
    // callers.
    m_fields.select(kType, int(type));
    m_statusRow->setVisible(type == NoteType::Task);
}

void CreateNotePage::_updateCounts() {
    const QString body = m_fields.raw(kBody);
    // Characters are counted on the untrimmed body, while a body of blanks alone shows 0 words
    // without asking liveWordCount().
    m_characters = NotesService::characterCount(body);
    m_words = body.trimmed().isEmpty() ? 0 : NotesService::liveWordCount(body);
    m_counts->setText(u"%1 كلمة • %2 حرف"_s.arg(m_words).arg(m_characters));
}

void CreateNotePage::_scheduleAutoSave() {
    if (!m_options.note)
        return;
    // Starting a running timer begins its interval again, so steady typing keeps pushing the save
    // back.
    m_autoSaveTimer.start();
}

QCoro::Task<> CreateNotePage::_performAutoSave() {
    // Taken before the first wait, while the page certainly exists; it turns null when the page is
    // destroyed.
    QPointer self{this};
    if (!m_options.note || m_fields.trimmed(kTitle).isEmpty())
        co_return;
    m_autoSaving = true;
    m_barSpinner->show();
    m_autoSaveLine->show();
    NotesService* service = m_options.service;
    // Everything the queued lambda needs is copied here, so it does not depend on the page while
    // it waits its turn.
    const QString id = m_options.note->id;
    const QString body = m_fields.raw(kBody);
    auto save = [service, id, body] { return service->autoSave(id, body); };
    try {
        co_await service->writes().run(std::move(save));
    } catch (const std::exception&) {
        // Auto-save failures are not reported; the save button still stores everything.
    }
    // Reached after a failure too, since the catch block falls through, so the indicators do not
    // stay visible after an error.
    if (!self)
        co_return;
    m_autoSaving = false;
    m_barSpinner->hide();
    m_autoSaveLine->hide();
}

QCoro::Task<> CreateNotePage::_saveNote() {
    QPointer self{this};
    // Refuses a second save while one is under way, even if the call does not come from the
    // disabled button.
    if (m_saving)
        co_return;
    const QString title = m_fields.trimmed(kTitle);
    // Trimmed, unlike the raw body that auto-save sends, so the final save drops blank space
    // around the text.
    const QString body = m_fields.trimmed(kBody);
    // Both messages go in together, an empty one for a valid field, so the user sees both problems
    // at once and a corrected field loses its message.
    if (!m_fields.show({{kTitle, title.isEmpty() ? u"يرجى إدخال عنوان المذكرة"_s : QString()},
                        {kBody, body.isEmpty() ? u"يرجى إدخال محتوى المذكرة"_s : QString()}}))
        co_return;
    // Set after validation, so a refused form leaves the button usable, and before the first wait,
    // so a second click finds m_saving set.
    setSaving(true);
    // The save carries the body: a pending auto-save has nothing left to add.
    m_autoSaveTimer.stop();
    // A snapshot of the form: edits made while the save is running are not part of it.
    NotesService::NoteFields fields;
    fields.title = title;
    fields.content = body;
    fields.type = m_type;
    fields.category = m_category;
    fields.taskStatus = m_taskStatus;
    fields.tags = m_tags;
    fields.isPinned = m_pinned;
    fields.isPublic = m_public;
    const bool editing = m_options.note.has_value();
    NotesService* service = m_options.service;
    try {
        Note stored;
        if (editing) {
            // The form has no inputs for these dates, so they are carried over from the note;
            // otherwise the update would be given none.
            fields.reminderDate = m_options.note->reminderDate;
            fields.dueDate = m_options.note->dueDate;
            const QString id = m_options.note->id;
            auto update = [service, id, fields] { return service->updateNote(id, fields); };
            stored = co_await service->writes().run(std::move(update));
        } else {
            auto create = [service, fields] { return service->createNote(fields); };
            stored = co_await service->writes().run(std::move(create));
        }
        // The note is stored by now even if the page is gone; only the message and the pop are
        // left out.
        if (!self)
            co_return;
        setSaving(false);
        NotesUi::success(this,
                         editing ? u"تم حفظ التغييرات بنجاح!"_s : u"تم إنشاء المذكرة بنجاح!"_s);
        // Hands the note as the service returned it to whoever opened the page.
        Navigator::of(this).pop(QVariant::fromValue(stored));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // After a failure the page stays open with its fields untouched and the button enabled, so
        // the user can try again.
        setSaving(false);
        NotesUi::failure(this, ErrorUtils::userFriendlyMessage(e, u"خطأ في الحفظ"_s));
    }
}

// Changes flag, button and spinner together, so the guard in _saveNote() and what the user sees
// stay in agreement.
void CreateNotePage::setSaving(bool saving) {
    m_saving = saving;
    m_saveButton->setEnabled(!saving);
    m_saveSpinner->setRunning(saving);
}

void CreateNotePage::_addTag() {
    const QString tag = m_fields.trimmed(kTag);
    // Tags are compared exactly, so two that differ in letter case both count. A refused duplicate
    // stays in the field for correction.
    if (tag.isEmpty() || m_tags.contains(tag))
        return;
    m_tags.append(tag);
    m_fields.setText(kTag, QString());
    rebuildTags();
}

void CreateNotePage::_removeTag(const QString& tag) {
    m_tags.removeAll(tag);
    rebuildTags();
}

void CreateNotePage::rebuildTags() {
    while (QLayoutItem* item = m_tagChips->takeAt(0)) {
        // deleteLater() matters because this can run inside a chip's own click: the chip, and the
        // captured tag that _removeTag() still refers to, must live until the handler returns.
        if (QWidget* w = item->widget())
            w->deleteLater();
        // takeAt() hands over the layout item, so it is deleted here; the trailing stretch has no
        // widget and is removed by this line alone.
        delete item;
    }
    for (const QString& tag : m_tags) {
        auto* chip = new QPushButton(Icons::icon(u"close"_s), NotesUi::tagText(tag), m_tagBox);
        chip->setObjectName(u"note_editor_tag_chip"_s);
        chip->setToolTip(u"إزالة"_s);
        connect(chip, &QPushButton::clicked, this, [this, tag] { _removeTag(tag); });
        m_tagChips->addWidget(chip);
    }
    // The loop above also removed the old stretch, so it is added again after the chips to keep
    // them packed at the start.
    m_tagChips->addStretch(1);
    m_tagBox->setVisible(!m_tags.isEmpty());
}

// The tooltip names what a click will do, while the icon shows the present state: a public note
// has the public icon and a tooltip offering to make it private.
void CreateNotePage::refreshFlags() {
    m_pinButton->setToolTip(m_pinned ? u"إلغاء التثبيت"_s : u"تثبيت"_s);
    m_pinButton->setIcon(
        Icons::icon(u"push_pin"_s, m_pinned ? NotesUi::kAmber : AppTheme::getIconColor(this)));
    m_publicButton->setToolTip(m_public ? u"جعل خاص"_s : u"جعل عام"_s);
    m_publicButton->setIcon(
        Icons::icon(m_public ? u"public"_s : u"lock"_s, AppTheme::getIconColor(this)));
}

// The label starts out empty and is registered under the field's key, which is how show() in
// _saveNote() finds it.
QLabel* CreateNotePage::fieldError(const QString& key, const QString& name) {
    auto* l = NotesUi::text(this, QString(), 12);
    l->setObjectName(name);
    l->setStyleSheet(u"color:"_s + AppTheme::css(QColor(0xD3, 0x2F, 0x2F)));
    return m_fields.addMessage(key, l);
}

} // namespace halvio
