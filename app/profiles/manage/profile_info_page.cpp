/*
 * Builds a right-to-left page of cards for name, user name and e-mail, and runs loading, saving
 * and the e-mail change as coroutines. The constructor starts the first load; a successful save
 * and the return from the e-mail change load again, so the fields are refilled from the stored
 * row. show_ switches between the skeletons and the form according to m_loading. Each coroutine
 * holds a QPointer to the page and checks it after waiting, since the page can be destroyed in the
 * meantime.
 */
#include "app/profiles/manage/profile_info_page.h"

#include "app/core/error_utils.h"
#include "app/core/screen_opener.h"
#include "app/profiles/manage/person_row_skeleton.h"
#include "app/profiles/manage/profile_manage_api.h"
#include "app/profiles/manage/profile_manage_rules.h"
#include "app/social_graph/screen_title.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A titled card holding one value.
QFrame* infoCard(const QString& title, QWidget* value, QWidget* trailing, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    auto* heading = new QLabel(title, card);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    // The value takes the spare width through its stretch of 1, and the trailing widget keeps its
    // own size. Adding this line to the column reparents both to the card, which then owns them.
    auto* line = new QHBoxLayout;
    line->addWidget(value, 1);
    if (trailing)
        line->addWidget(trailing);
    column->addLayout(line);
    return card;
}

QLineEdit* borderlessField(const QString& objectName, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    // Screen readers still have a name for the field once typed text hides the placeholder.
    field->setAccessibleName(hint);
    field->setFrame(false);
    return field;
}

} // namespace

ProfileInfoPage::ProfileInfoPage(ProfileManageApi& api, QWidget* parent)
    : ProfileInfoPage(api, Options{}, parent) {}

ProfileInfoPage::ProfileInfoPage(ProfileManageApi& api, Options options, QWidget* parent)
    : QWidget(parent)
    , m_api(api)
    , m_options(std::move(options)) {
    setObjectName(u"profileInfoPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* root = new QVBoxLayout(this);
    root->addWidget(makeScreenTitle(u"معلومات الملف الشخصي"_s, this));
    auto* skeletons = new QWidget(this);
    m_skeletons = new QVBoxLayout(skeletons);
    for (int i = 0; i < 6; ++i)
        m_skeletons->addWidget(new PersonRowSkeleton(skeletons));
    root->addWidget(skeletons);

    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(12, 0, 12, 0);
    form->setSpacing(12);
    m_name = borderlessField(u"infoName"_s, u"الاسم"_s, m_form);
    m_username = borderlessField(u"infoUsername"_s, u"اسم المستخدم"_s, m_form);
    // Children inherit the page's right-to-left direction, so the user name has to be turned back
    // explicitly.
    m_username->setLayoutDirection(Qt::LeftToRight);
    form->addWidget(infoCard(u"الاسم"_s, m_name, nullptr, m_form));
    form->addWidget(infoCard(u"اسم المستخدم"_s, m_username, nullptr, m_form));
    m_email = new QLabel(m_form);
    m_email->setObjectName(u"infoEmail"_s);
    m_editEmail = new QPushButton(u"تعديل"_s, m_form);
    m_editEmail->setObjectName(u"infoEditEmail"_s);
    QPalette red = m_editEmail->palette();
    red.setColor(QPalette::ButtonText, ThemeData::of(this).colors.error);
    m_editEmail->setPalette(red);
    m_editEmail->setFlat(true);
    connect(m_editEmail, &QPushButton::clicked, this,
            [this] { spawn(_changeEmail(), u"change e-mail"_s); });
    form->addWidget(infoCard(u"البريد الإلكتروني"_s, m_email, m_editEmail, m_form));
    m_save = new QPushButton(u"حفظ التغييرات"_s, m_form);
    m_save->setObjectName(u"infoSave"_s);
    connect(m_save, &QPushButton::clicked, this,
            [this] { spawn(_saveNameUsername(), u"name and username"_s); });
    form->addWidget(m_save);
    root->addWidget(m_form);
    root->addStretch(1);
    // show_ touches the skeletons, the form and the e-mail widgets, so it and the load must come
    // after all of them exist. _load already runs up to its first wait inside this constructor.
    show_();
    spawn(_load(), u"profile info"_s);
}

ProfileManageApi& ProfileInfoPage::api() const {
    return m_api;
}

void ProfileInfoPage::show_() {
    // The layout's parent widget is the holder of the skeleton rows, so one call shows or hides
    // them all.
    m_skeletons->parentWidget()->setVisible(m_loading);
    m_form->setVisible(!m_loading);
    // The address comes from the session on each call, not from m_profile, so a changed one
    // appears at the next show_.
    const QString email = api().currentUserEmail();
    m_email->setText(email.isEmpty() ? u"لم يتم تعيين بريد إلكتروني"_s : email);
    m_editEmail->setEnabled(true);
}

QCoro::Task<> ProfileInfoPage::_load() {
    QPointer self{this};
    m_loading = true;
    show_();
    // Signed out, the form stays as it was.
    const auto me = api().currentUserId();
    if (!me) {
        m_loading = false;
        show_();
        co_return;
    }
    try {
        const QString id = *me;
        auto profile = co_await api().fetchProfile(id);
        if (self) {
            // A user without a row gets a default profile, so profile() holds a value after any
            // successful fetch and both fields are overwritten.
            m_profile = profile ? profile : UserProfile{};
            m_name->setText(m_profile->name);
            m_username->setText(m_profile->username);
        }
    } catch (const std::exception&) {
        // The form stays as it was; nothing to say.
    }
    if (!self)
        co_return;
    m_loading = false;
    show_();
}

QCoro::Task<> ProfileInfoPage::_saveNameUsername() {
    // The disabled button stops clicks; this flag also stops direct calls to this public method
    // while a save is running.
    if (m_saving)
        co_return;
    QPointer self{this};
    const QString name = m_name->text().trimmed();
    const QString username = m_username->text().trimmed();
    std::optional<QString> refusal = ProfileManageRules::nameError(name);
    // A user name is checked only when it changes: one taken before the rules still saves.
    const QString stored = m_profile ? m_profile->username : QString();
    if (!refusal && username != stored)
        refusal = ProfileManageRules::usernameError(username);
    if (refusal) {
        showSnackBar(this, u"فشل الحفظ: "_s + *refusal);
        co_return;
    }
    // Refusals return before this point, so they have neither the flag nor the button to restore.
    m_saving = true;
    m_save->setEnabled(false);
    ProfileUpdate update;
    update.name = name;
    // A profile that never had a user name keeps none rather than an empty one.
    if (!username.isEmpty() || !stored.isEmpty())
        update.username = username;
    std::optional<QString> failure;
    try {
        co_await api().updateProfile(update);
    } catch (const std::exception& e) {
        // The text is copied out because the exception ends with the handler, and the snack bar
        // has to wait until self has been checked.
        failure = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    // Restored after success and failure alike; if the flag stayed set, every later save would
    // return at once.
    m_saving = false;
    m_save->setEnabled(true);
    if (failure) {
        showSnackBar(this, u"فشل الحفظ: "_s + *failure);
        co_return;
    }
    showSnackBar(this, u"تم حفظ المعلومات"_s);
    co_await _load();
}

QCoro::Task<> ProfileInfoPage::_changeEmail() {
    QPointer self{this};
    // A hook given in the options takes precedence over the registered opener.
    if (m_options.changeEmail) {
        co_await m_options.changeEmail(this);
    } else {
        QCoro::Task<> change = ScreenOpener::of(this).changeEmail(this);
        co_await std::move(change);
    }
    if (!self)
        co_return;
    // The change reports no result, so the page reloads whether or not the address is a new one.
    co_await _load();
}

} // namespace halvio
