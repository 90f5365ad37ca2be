/*
 * Builds the settings form of one group and sends the owner's changes to the backend through
 * GroupService. The constructor copies the group into widgets once, and refresh() then derives
 * enabled states and texts from the flags for owner, disabled, archived, saving, busy and link
 * creation, so code that changes a flag calls refresh() afterwards unless the page is closing.
 * Saving, activation and archiving run as coroutines that close the page with a result map on
 * success, and on failure show the error and unlock the form. Creating an invite link leaves the
 * page open. Each coroutine checks a QPointer to the page after it resumes, because the page can
 * be destroyed during the wait.
 */
#include "app/groups/group_settings_page.h"

#include "app/core/error_utils.h"
#include "app/groups/group_rules.h"
#include "app/groups/group_service.h"
#include "platform/media/media_picker.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
QLabel* section(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Adds one radio button per choice to the column and returns their group, which is exclusive by
// default. Each button carries its stored value as a property, so chosen() can read it back
// without a table from ids to values. Object names join the two parts: name "send" and value
// "admins" give "send_admins". A value that matches no choice leaves the group unchecked, so the
// callers map unknown values to one of the choices first.
QButtonGroup* radios(QVBoxLayout* column, QWidget* parent, const QString& name,
                     const QList<QPair<QString, QString>>& choices, const QString& chosen) {
    auto* group = new QButtonGroup(parent);
    int id = 0;
    for (const auto& [value, label] : choices) {
        auto* r = new QRadioButton(label, parent);
        r->setObjectName(name + u"_"_s + value);
        r->setProperty("value", value);
        r->setChecked(value == chosen);
        group->addButton(r, id++);
        column->addWidget(r);
    }
    return group;
}

// The stored value of the checked button, or an empty string when none is checked. _save() sends
// this value as it is.
QString chosen(QButtonGroup* group) {
    return group->checkedButton() ? group->checkedButton()->property("value").toString()
                                  : QString();
}
} // namespace

// Builds the widgets from top to bottom and creates the save button near the end. refresh() does
// nothing until that button exists, so the final call sets every state in one go. The link,
// request, status, activation and archive widgets are created for the owner only, and their
// pointers must be null for everyone else.
GroupSettingsPage::GroupSettingsPage(ChatGroup group, Options options, QWidget* parent)
    : QWidget(parent)
    , m_group(std::move(group))
    , m_options(std::move(options)) {
    setObjectName(u"groupSettingsPage"_s);
    const auto me = m_options.service->currentUserId();
    // Without a signed-in user nobody counts as the owner and the form is read-only. The service
    // must not be null here.
    _isOwner = me && *me == m_group.ownerId;
    _isDisabled = m_group.isDisabled;
    _isArchived = m_group.isArchived;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(u"إعدادات المجموعة"_s, inner);
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    title->setFont(tf);
    column->addWidget(title);

    m_picture = new QLabel(inner);
    m_picture->setObjectName(u"settingsPicture"_s);
    m_picture->setFixedSize(96, 96);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setPixmap(Icons::icon(u"group"_s, ThemeData::of(inner).colors.icon, 40).pixmap(40));
    column->addWidget(m_picture, 0, Qt::AlignHCenter);
    m_changePicture = new QPushButton(Icons::icon(u"photo"_s), u"تغيير الصورة"_s, inner);
    m_changePicture->setObjectName(u"settingsChangePicture"_s);
    ThemeData::setRole(m_changePicture, ThemeData::Role::textButton);
    connect(m_changePicture, &QPushButton::clicked, this,
            [this] { spawn(_pickImage(), u"group picture"_s); });
    column->addWidget(m_changePicture, 0, Qt::AlignHCenter);

    column->addWidget(section(u"البيانات الأساسية"_s, inner));
    _nameController = new QLineEdit(m_group.name, inner);
    _nameController->setObjectName(u"settingsName"_s);
    _nameController->setPlaceholderText(u"اسم المجموعة"_s);
    column->addWidget(_nameController);
    _descriptionController = new QPlainTextEdit(m_group.description, inner);
    _descriptionController->setObjectName(u"settingsDescription"_s);
    _descriptionController->setPlaceholderText(u"وصف المجموعة"_s);
    // Limits the field to about three lines of text plus 16 pixels for its frame and margins: a
    // line spacing of 20 gives 3 * 20 + 16 = 76.
    _descriptionController->setMaximumHeight(
        _descriptionController->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(_descriptionController);

    column->addWidget(section(u"الخصوصية"_s, inner));
    // Anything other than "public" is shown as private, so an unknown value never appears as the
    // more open choice and one button is checked in any case. The two permission groups below fall
    // back in the same way, to "all" for sending and to "admins" for inviting.
    m_privacy =
        radios(column, inner, u"privacy"_s, {{u"public"_s, u"عامة"_s}, {u"private"_s, u"خاصة"_s}},
               m_group.privacy == u"public"_s ? u"public"_s : u"private"_s);
    column->addWidget(section(u"الصلاحيات"_s, inner));
    m_send = radios(
        column, inner, u"send"_s,
        {{u"all"_s, u"من يقدر يرسل: الجميع"_s}, {u"admins"_s, u"من يقدر يرسل: المشرفون فقط"_s}},
        m_group.messagePermission == u"admins"_s ? u"admins"_s : u"all"_s);
    m_invite = radios(column, inner, u"invite"_s,
                      {{u"admins"_s, u"من يقدر يضيف أعضاء: المشرفون فقط"_s},
                       {u"members"_s, u"من يقدر يضيف أعضاء: جميع الأعضاء"_s}},
                      m_group.invitePermission == u"members"_s ? u"members"_s : u"admins"_s);
    column->addWidget(section(u"إعدادات الظهور والدعوات"_s, inner));
    m_showInSearch = new QCheckBox(u"ظهور المجموعة في البحث"_s, inner);
    m_showInSearch->setObjectName(u"settingsShowInSearch"_s);
    m_showInSearch->setChecked(m_group.showInSearch);
    column->addWidget(m_showInSearch);
    m_external = new QCheckBox(u"السماح بمشاركة رابط الدعوة خارج التطبيق"_s, inner);
    m_external->setObjectName(u"settingsExternalLinks"_s);
    m_external->setChecked(m_group.allowExternalInviteLinks);
    // The external link button depends on this box, so a toggle has to recompute the states at
    // once, before anything is saved. Connecting after setChecked() keeps the initial value from
    // triggering it.
    connect(m_external, &QCheckBox::toggled, this, [this] { refresh(); });
    column->addWidget(m_external);

    if (_isOwner) {
        auto* links = new QHBoxLayout;
        m_internalLink = new QPushButton(Icons::icon(u"link"_s), u"رابط دعوة داخلي"_s, inner);
        m_internalLink->setObjectName(u"settingsInternalLink"_s);
        m_externalLink = new QPushButton(Icons::icon(u"public"_s), u"رابط دعوة خارجي"_s, inner);
        m_externalLink->setObjectName(u"settingsExternalLink"_s);
        for (QPushButton* b : {m_internalLink, m_externalLink})
            ThemeData::setRole(b, ThemeData::Role::outlinedButton);
        connect(m_internalLink, &QPushButton::clicked, this,
                [this] { spawn(_createInviteLink(false), u"invite link"_s); });
        connect(m_externalLink, &QPushButton::clicked, this,
                [this] { spawn(_createInviteLink(true), u"invite link"_s); });
        links->addWidget(m_internalLink);
        links->addWidget(m_externalLink);
        column->addLayout(links);
        m_requests = new QPushButton(Icons::icon(u"checklist"_s), u"إدارة طلبات الانضمام"_s, inner);
        m_requests->setObjectName(u"settingsRequests"_s);
        ThemeData::setRole(m_requests, ThemeData::Role::outlinedButton);
        connect(m_requests, &QPushButton::clicked, this, [this] {
            // The callback is optional; without it the button does nothing.
            if (m_options.openJoinRequests)
                m_options.openJoinRequests(this, m_group.id);
        });
        column->addWidget(m_requests);
    }

    column->addWidget(section(u"أسئلة الانضمام"_s, inner));
    m_questions = new QVBoxLayout;
    // The question layout joins the column before any row is added, so that it already belongs to
    // the inner widget and can give the rows their parent.
    column->addLayout(m_questions);
    // as_const keeps the loop from detaching the shared list, which would copy it for nothing.
    for (const QString& q : std::as_const(m_group.joinQuestions))
        addQuestion(q);
    // A group without questions still gets one blank row to type in. It is not saved as long as it
    // stays blank.
    if (m_group.joinQuestions.isEmpty())
        addQuestion();
    m_addQuestion = new QPushButton(Icons::icon(u"add"_s), u"إضافة سؤال"_s, inner);
    m_addQuestion->setObjectName(u"settingsAddQuestion"_s);
    ThemeData::setRole(m_addQuestion, ThemeData::Role::textButton);
    connect(m_addQuestion, &QPushButton::clicked, this, [this] { addQuestion(); });
    column->addWidget(m_addQuestion, 0, Qt::AlignRight);

    if (_isOwner) {
        column->addWidget(section(u"إدارة المجموعة"_s, inner));
        auto* state = new QHBoxLayout;
        m_status = new QLabel(inner);
        m_status->setObjectName(u"settingsStatus"_s);
        state->addWidget(m_status, 1);
        m_activation = new QPushButton(inner);
        m_activation->setObjectName(u"settingsActivation"_s);
        connect(m_activation, &QPushButton::clicked, this,
                [this] { spawn(_toggleActivation(), u"group state"_s); });
        state->addWidget(m_activation);
        column->addLayout(state);
        m_archive = new QPushButton(Icons::icon(u"archive"_s), u"أرشفة المجموعة"_s, inner);
        m_archive->setObjectName(u"settingsArchive"_s);
        ThemeData::setRole(m_archive, ThemeData::Role::outlinedButton);
        connect(m_archive, &QPushButton::clicked, this,
                [this] { spawn(_archiveGroup(), u"archive group"_s); });
        column->addWidget(m_archive);
    } else {
        auto* note = new QLabel(u"فقط مالك المجموعة يمكنه تعديل هذه الإعدادات."_s, inner);
        note->setObjectName(u"settingsReadOnlyNote"_s);
        ThemeData::setRole(note, ThemeData::Role::secondaryText);
        column->addWidget(note);
    }
    m_saveButton = new QPushButton(u"حفظ"_s, inner);
    m_saveButton->setObjectName(u"settingsSave"_s);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { spawn(_save(), u"save group"_s); });
    column->addWidget(m_saveButton);
    column->addStretch(1);
    // The inner widget has its complete layout by now. QScrollArea needs the layout to be set
    // before the widget is handed over, or the content may not show.
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    refresh();
}

// Appends a row with a text field and a remove button. The field goes into _questionControllers,
// whose order is the order of numbering and saving. The limit on questions is not checked here but
// through the add button in refresh(), so stored questions beyond the limit are still all shown.
void GroupSettingsPage::addQuestion(const QString& text) {
    // While the constructor runs there is no save button yet and the row starts without a parent;
    // adding it to the layout below gives it one.
    auto* row = new QWidget(m_saveButton ? m_saveButton->parentWidget() : nullptr);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(text, row);
    field->setObjectName(u"settingsQuestion"_s);
    l->addWidget(field, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(u"settingsRemoveQuestion"_s);
    remove->setAutoRaise(true);
    remove->setIcon(Icons::icon(u"delete"_s, ThemeData::of(this).colors.icon));
    connect(remove, &QToolButton::clicked, this, [this, row, field] {
        // The field leaves the list before its row goes, so that refresh() and _collectQuestions()
        // don't meet a dying widget. The row is deleted later because the clicked button is its
        // child and is still emitting its signal. refresh() then renumbers the remaining rows.
        _questionControllers.removeAll(field);
        row->deleteLater();
        refresh();
    });
    l->addWidget(remove);
    _questionControllers.append(field);
    m_questions->addWidget(row);
    refresh();
}

// The trimmed questions in row order, without the blank ones: rows " Age? ", "" and "City" give
// "Age?" and "City". Duplicates are kept.
QStringList GroupSettingsPage::_collectQuestions() const {
    QStringList out;
    for (QLineEdit* f : _questionControllers)
        if (!f->text().trimmed().isEmpty())
            out.append(f->text().trimmed());
    return out;
}

// Sets every enabled state and changing text from the current flags and rows. It only reads the
// flags, so it can be called at any time and as often as needed.
void GroupSettingsPage::refresh() {
    // The constructor gets here through addQuestion() while later widgets are still missing.
    if (!m_saveButton)
        return;
    // The list type is spelled out because the pointers have different classes and a plain braced
    // list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{_nameController, _descriptionController,
                                                      m_showInSearch, m_external, m_changePicture})
        w->setEnabled(_isOwner);
    for (QButtonGroup* g : {m_privacy, m_send, m_invite})
        for (QAbstractButton* b : g->buttons())
            b->setEnabled(_isOwner);
    for (int i = 0; i < _questionControllers.size(); ++i) {
        QLineEdit* f = _questionControllers.at(i);
        f->setEnabled(_isOwner);
        // Numbers follow the current position, so after question 1 of 3 is removed the others show
        // 1 and 2.
        f->setPlaceholderText(u"سؤال "_s + QString::number(i + 1));
        // The field's parent is its row, so the search by name finds the remove button of this row
        // only. The last remaining row cannot be removed.
        if (auto* remove = f->parentWidget()->findChild<QToolButton*>(u"settingsRemoveQuestion"_s))
            remove->setEnabled(_isOwner && _questionControllers.size() > 1);
    }
    if (m_addQuestion)
        m_addQuestion->setEnabled(_isOwner &&
                                  _questionControllers.size() < group_rules::kMaxQuestions);
    // The three owner buttons are created together, so one null check stands for all of them. The
    // external link also needs its box to be checked, saved or not.
    if (m_internalLink) {
        m_internalLink->setEnabled(!_creatingLink);
        m_externalLink->setEnabled(!_creatingLink && m_external->isChecked());
        m_requests->setEnabled(!_busy);
    }
    if (m_status) {
        // Archived comes first because an archived group may be disabled too, and archiving is the
        // state that locks the buttons below.
        m_status->setText(_isArchived   ? u"المجموعة مؤرشفة"_s
                          : _isDisabled ? u"المجموعة متوقفة"_s
                                        : u"المجموعة مفعّلة"_s);
        m_activation->setText(_isDisabled ? u"تفعيل"_s : u"إيقاف"_s);
        m_activation->setEnabled(!_busy && !_isArchived);
        m_archive->setEnabled(!_busy && !_isArchived);
    }
    m_saveButton->setEnabled(_isOwner && !_saving && !_busy && !_isArchived);
    m_saveButton->setText(_saving ? u"…"_s : u"حفظ"_s);
}

// Leaves the page and hands the result to whoever opened it. The "action" entry tells the cases
// apart: "updated" comes with "group", "archived" with "groupId". The callers return right
// afterwards and touch no member again.
void GroupSettingsPage::close(const QVariantMap& result) {
    Navigator::of(this).pop(result);
}

// Lets the owner pick a picture and keeps it in memory with a preview. Nothing is uploaded until
// _save() sends it, and leaving the page without saving drops it.
QCoro::Task<> GroupSettingsPage::_pickImage() {
    if (!_isOwner || !m_options.picker)
        co_return;
    QPointer self{this};
    const std::optional<QString> path =
        co_await m_options.picker->pickFile(this, media::MediaPicker::Kind::Image);
    if (!self || !path)
        co_return;
    QImage image(*path);
    // A file that cannot be decoded changes nothing: an earlier pick and its preview stay.
    if (image.isNull())
        co_return;
    // The picture is encoded again whatever its format was, because GroupUpdate expects a JPEG.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    _newAvatarBytes = jpeg;
    // Scaling by expanding fills the square without distortion: a 400 x 200 picture becomes 192 x
    // 96, and the centred 96 pixel label shows its middle part.
    m_picture->setPixmap(QPixmap::fromImage(image.scaled(96, 96, Qt::KeepAspectRatioByExpanding)));
}

// Collects the form into one update, sends it and closes the page with the group the backend
// returns. On failure the entered values stay, so the owner can try again.
QCoro::Task<> GroupSettingsPage::_save() {
    // While one runs the button is disabled.
    if (!_isOwner)
        co_return;
    QPointer self{this};
    _saving = true;
    refresh();
    try {
        GroupService::GroupUpdate u;
        const QString name = _nameController->text().trimmed();
        // A blank name is left unset, which keeps the current one. A blank description is sent as
        // such and clears the old text.
        if (!name.isEmpty())
            u.name = name;
        u.description = _descriptionController->toPlainText().trimmed();
        u.privacy = chosen(m_privacy);
        u.messagePermission = chosen(m_send);
        u.invitePermission = chosen(m_invite);
        u.showInSearch = m_showInSearch->isChecked();
        u.allowExternalInviteLinks = m_external->isChecked();
        u.joinQuestions = _collectQuestions();
        // Holds no value unless a picture was picked, and the stored picture is then left alone.
        u.newAvatar = _newAvatarBytes;
        const QString id = m_group.id;
        const ChatGroup updated = co_await m_options.service->updateGroup(id, u);
        // The request belongs to the service and not to the page, so the save can complete after
        // the page is gone; only the closing is skipped then.
        if (!self)
            co_return;
        _saving = false;
        close({{u"action"_s, u"updated"_s}, {u"group"_s, QVariant::fromValue(updated)}});
        co_return;
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"فشل حفظ الإعدادات: "_s + ErrorUtils::errorText(e));
    }
    // Success has returned above, so only a failure gets here and unlocks the form.
    if (!self)
        co_return;
    _saving = false;
    refresh();
}

// Turns the group off or on after a confirmation. An archived group is refused here as well as
// through the disabled button.
QCoro::Task<> GroupSettingsPage::_toggleActivation() {
    if (!_isOwner || _isArchived)
        co_return;
    QPointer self{this};
    // True means the group is to be disabled. An active group (_isDisabled false) gives true: the
    // dialog asks about stopping it and setGroupDisabled() receives true.
    const bool wanted = !_isDisabled;
    ConfirmOptions ask;
    ask.title = wanted ? u"إيقاف تنشيط المجموعة"_s : u"إعادة تنشيط المجموعة"_s;
    ask.message = wanted ? u"لن يستطيع الأعضاء إرسال رسائل حتى تعيد التفعيل."_s
                         : u"ستعود المجموعة للعمل بشكل طبيعي."_s;
    ask.confirmText = wanted ? u"إيقاف"_s : u"تفعيل"_s;
    ask.objectName = u"confirmActivation"_s;
    ask.confirmObjectName = u"confirmActivationYes"_s;
    const bool yes = co_await confirm(this, ask);
    if (!self || !yes)
        co_return;
    // Set only after a yes, so a cancelled dialog leaves no flag to reset. While it is set,
    // saving, archiving and the join requests are disabled too.
    _busy = true;
    refresh();
    try {
        const QString id = m_group.id;
        const ChatGroup updated = co_await m_options.service->setGroupDisabled(id, wanted);
        if (!self)
            co_return;
        // Takes the state from the backend's answer rather than from the one asked for.
        _isDisabled = updated.isDisabled;
        _busy = false;
        close({{u"action"_s, u"updated"_s}, {u"group"_s, QVariant::fromValue(updated)}});
        co_return;
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"فشل تحديث حالة المجموعة: "_s + ErrorUtils::errorText(e));
    }
    if (!self)
        co_return;
    _busy = false;
    refresh();
}

// Archives the group after a confirmation and closes the page. The call's answer is not used, so
// the result carries the id alone and the opener has to drop or reload the group by it.
QCoro::Task<> GroupSettingsPage::_archiveGroup() {
    if (!_isOwner || _isArchived)
        co_return;
    QPointer self{this};
    ConfirmOptions ask;
    ask.title = u"أرشفة المجموعة"_s;
    ask.message =
        u"سيتم إيقاف المجموعة وأرشفتها بدل الحذف النهائي. يمكنك الرجوع إليها لاحقًا من الإدارة."_s;
    ask.confirmText = u"أرشفة"_s;
    ask.objectName = u"confirmArchive"_s;
    ask.confirmObjectName = u"confirmArchiveYes"_s;
    const bool yes = co_await confirm(this, ask);
    if (!self || !yes)
        co_return;
    _busy = true;
    refresh();
    try {
        const QString id = m_group.id;
        co_await m_options.service->archiveGroup(id);
        if (!self)
            co_return;
        _busy = false;
        close({{u"action"_s, u"archived"_s}, {u"groupId"_s, id}});
        co_return;
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"تعذرت الأرشفة: "_s + ErrorUtils::errorText(e));
    }
    if (!self)
        co_return;
    _busy = false;
    refresh();
}

// Creates a link for use inside or outside the app, copies it and returns it. The result is empty
// for anyone but the owner, when the backend call fails and when the page is gone before the
// answer. The page stays open, so several links can be made one after another.
QCoro::Task<QString> GroupSettingsPage::_createInviteLink(bool external) {
    if (!_isOwner)
        co_return QString();
    QPointer self{this};
    // Disables both link buttons, so a second click cannot request another token while this one is
    // pending.
    _creatingLink = true;
    refresh();
    QString link;
    try {
        const QString id = m_group.id;
        const QString token = co_await m_options.service->createInviteLink(id, external);
        if (!self)
            co_return QString();
        // The backend returns only a token; the link is put together here from the token, the kind
        // and the web base from the options.
        link = group_rules::inviteLink(token, external, m_options.webBase);
        if (m_options.copyText)
            m_options.copyText(link);
        showSnackBar(this,
                     external ? u"تم إنشاء رابط خارجي ونسخه"_s : u"تم إنشاء رابط داخلي ونسخه"_s);
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"تعذر إنشاء رابط الدعوة: "_s + ErrorUtils::errorText(e));
    }
    // Success and failure both pass here, unlike in the methods above, because the page remains in
    // use after a link was made.
    if (self) {
        _creatingLink = false;
        refresh();
    }
    co_return link;
}

} // namespace halvio
