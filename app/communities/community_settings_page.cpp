/*
 * Lets a community's details, pictures, settings and members be changed from four tabs, all drawn
 * from one held copy, _comm. The tabs must be built before fillFromCommunity runs, because it
 * writes into the widgets and layouts they create. Saving the basic info, changing the status and
 * uploading a picture share one path: mark the page busy, await the API, emit changed, read the
 * community again and refill the tabs. Setting controls edit only m_settings, which goes out when
 * its own save button is pressed. The actions are coroutines that can outlive the page, so they
 * hold a QPointer to it and test that after a wait before touching members again.
 */
#include "app/communities/community_settings_page.h"

#include "app/communities/communities_api.h"
#include "app/communities/community_image_rules.h"
#include "app/communities/community_roles_manager_page.h"
#include "app/communities/community_services.h"
#include "app/communities/community_ui.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/media/cached_image.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/media/media_picker.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace halvio {

namespace {

// Returns the scroll area to put in the tab widget and hands back, through `column`, the layout to
// fill. New widgets need the inner content widget as parent, not the area; callers get it with
// column->parentWidget().
QWidget* settingsTab(QWidget* parent, QVBoxLayout** column) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the width of the area; without it the content would keep its own
    // size and not stretch with the page.
    area->setWidgetResizable(true);
    auto* content = new QWidget(area);
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(16, 16, 16, 24);
    c->setSpacing(12);
    area->setWidget(content);
    *column = c;
    return area;
}

// Empties a layout but keeps the layout itself, so the show methods can fill the same one again.
// Widgets inside nested layouts belong to the parent widget and not to the layout, so the
// recursion is needed to remove them too.
void clearSettingsLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deletion waits for the event loop, because a redraw can be started from a button that is
        // itself being removed.
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* inner = item->layout())
            clearSettingsLayout(inner);
        // Frees the item in all three cases: the wrapper of a widget, a nested layout already
        // emptied, or a plain stretch.
        delete item;
    }
}

// A red bar that stays until dismissed, with a retry.
void settingsFailure(QWidget* context, const QString& text, std::function<void()> retry) {
    SnackBarOptions o;
    o.background = QColor(0xC6, 0x28, 0x28);
    o.textColor = Qt::white;
    // One day stands in for no time limit. The product is 86,400,000, which fits in an int.
    o.durationMs = 24 * 3600 * 1000;
    o.actionLabel = u"إعادة المحاولة"_s;
    o.action = std::move(retry);
    showSnackBar(context, text, o);
}

// Adds the box and its explaining line to `into` and returns only the box; the line is fixed text
// and is not needed again. The 24 pixel margin sets the line in under the box's title.
QCheckBox* settingsSwitch(const QString& title, const QString& line, const QString& name,
                          QVBoxLayout* into, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(name);
    into->addWidget(box);
    auto* sub = CommunityUi::muted(line, parent);
    sub->setContentsMargins(24, 0, 0, 6);
    into->addWidget(sub);
    return box;
}

// These names serve twice: as the key of a field in m_fields and as the object name of its widget.
const QString kName = u"communityNameField"_s;
const QString kDescription = u"communityDescriptionField"_s;
const QString kCategory = u"communityCategoryField"_s;
// settingsChoice names its drop-down by adding "Choice" to the name it gets, so this must stay
// "communityJoinType" + "Choice" for key and object name to agree. The same holds for the post
// permission below.
const QString kJoinType = u"communityJoinTypeChoice"_s;
const QString kPostPermission = u"communityPostPermissionChoice"_s;

// A switch of the settings tab and the setting it holds.
struct SettingSwitch {
    QString objectName;
    QString title;
    QString line;
    // A pointer to the bool member of Settings, which lets one loop or one handler read and write
    // whichever setting the switch stands for.
    bool CommunitiesApi::Settings::*value;
};

using S = CommunitiesApi::Settings;
const SettingSwitch kPrivate{u"communityPrivateSwitch"_s, u"مجتمع خاص"_s,
                             u"يتطلب موافقة للانضمام"_s, &S::isPrivate};
const SettingSwitch kMemberPosts{u"communityMemberPostsSwitch"_s, u"السماح للأعضاء بالنشر"_s,
                                 u"يمكن للأعضاء إنشاء منشورات جديدة"_s, &S::allowMemberPosts};
const SettingSwitch kApproval{u"communityApprovalSwitch"_s, u"تتطلب موافقة على المنشورات"_s,
                              u"يجب موافقة المدير على المنشورات قبل نشرها"_s, &S::requireApproval};
const SettingSwitch kComments{u"communityCommentsSwitch"_s, u"السماح بالتعليقات"_s,
                              u"يمكن للأعضاء التعليق على المنشورات"_s, &S::allowComments};
const SettingSwitch kInvites{u"communityInvitesSwitch"_s, u"السماح بالدعوات"_s,
                             u"يمكن للأعضاء دعوة أشخاص آخرين"_s, &S::allowInvites};
// showSettings walks this list to set the boxes. A switch added to the tab but not here would not
// show the community's stored value.
const QList<const SettingSwitch*> kSwitches{&kPrivate, &kMemberPosts, &kApproval, &kComments,
                                            &kInvites};

// One choice of a settings drop-down: the stored value, the item's text and the line under the
// drop-down that tells what it means.
struct SettingOption {
    QString value;
    QString label;
    QString meaning;
};

// The order here is the order in the drop-down. `value` is what m_settings holds and what is
// saved, so it is compared exactly, while label and meaning are display text that can be reworded
// freely.
const QList<SettingOption> kJoinTypes{
    {u"open"_s, u"مفتوح"_s, u"مفتوح للجميع"_s},
    {u"approval"_s, u"بموافقة"_s, u"يتطلب موافقة"_s},
    {u"invite_only"_s, u"بدعوة فقط"_s, u"بدعوة فقط"_s},
};
const QList<SettingOption> kPostPermissions{
    {u"all"_s, u"الجميع"_s, u"الجميع"_s},
    {u"members"_s, u"الأعضاء فقط"_s, u"الأعضاء فقط"_s},
    {u"admins"_s, u"المدراء فقط"_s, u"المدراء فقط"_s},
};

// Compares the stored values exactly and case-sensitively. "approval" among the join types gives
// its meaning, while an empty or unknown value gives the fallback text for "not specified".
QString meaningOf(const QList<SettingOption>& options, const QString& value) {
    for (const SettingOption& option : options)
        if (option.value == value)
            return option.meaning;
    return u"غير محدد"_s;
}

// The switch of `sw` under `into`, kept by `fields`; toggling it sets its value in `settings`.
void addSwitch(const SettingSwitch& sw, FormFields& fields, CommunitiesApi::Settings& settings,
               QVBoxLayout* into, QWidget* parent) {
    QCheckBox* box =
        fields.add(sw.objectName, settingsSwitch(sw.title, sw.line, sw.objectName, into, parent));
    // The struct is captured by reference and must outlive the box; the page passes its own
    // m_settings. The member pointer is copied, so the handler doesn't depend on `sw`.
    QObject::connect(box, &QCheckBox::toggled, parent,
                     [&settings, value = sw.value](bool on) { settings.*value = on; });
}

// A titled choice of `items`, under the line that tells what the chosen one means;
// `name` + "Text" and `name` + "Choice" name the two.
QComboBox* settingsChoice(const QString& title, const QString& name,
                          const QList<SettingOption>& items, QLabel** meaning, QVBoxLayout* into,
                          QWidget* parent) {
    // The meaning line starts empty and is handed back through `meaning`, because it has to be
    // rewritten whenever the choice changes. showSettings gives it its first text.
    into->addWidget(new QLabel(title, parent));
    *meaning = CommunityUi::muted(QString(), parent);
    (*meaning)->setObjectName(name + u"Text"_s);
    into->addWidget(*meaning);
    auto* choice = new QComboBox(parent);
    choice->setObjectName(name + u"Choice"_s);
    // The stored value travels as item data, and the handlers of the choice read it back from
    // there, so the shown label is not parsed.
    for (const SettingOption& item : items)
        choice->addItem(item.label, item.value);
    into->addWidget(choice);
    return choice;
}

// Day, month and year without leading zeros, whatever the locale: 5 March 2024 gives "5/3/2024".
// The date is read in the time zone `at` carries, so a caller who wants local dates converts
// first.
QString settingsDate(const QDateTime& at) {
    return QString::number(at.date().day()) + u'/' + QString::number(at.date().month()) + u'/' +
           QString::number(at.date().year());
}

} // namespace

CommunitySettingsPage::CommunitySettingsPage(const Community& community,
                                             CommunityServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , _comm(community) {
    setObjectName(u"communitySettingsPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = CommunityUi::heading(u"إعدادات المجتمع"_s, this);
    title->setContentsMargins(16, 12, 16, 4);
    column->addWidget(title);
    _tabController = new QTabWidget(this);
    _tabController->setObjectName(u"communitySettingsTabs"_s);
    _tabController->addTab(buildInfoTab(), u"المعلومات"_s);
    _tabController->addTab(buildImagesTab(), u"الصور"_s);
    _tabController->addTab(buildSettingsTab(), u"الإعدادات"_s);
    _tabController->addTab(buildManagementTab(), u"الإدارة"_s);
    column->addWidget(_tabController, 1);
    // Needs all four tabs: it sets the fields, boxes and choices and fills the picture and
    // management layouts, which are still empty here.
    fillFromCommunity();
    // Runs on its own after the page is built, so the member rows stay blank until the list has
    // been fetched.
    spawn(_loadMembers(), u"settings members"_s);
}

CommunitySettingsPage::~CommunitySettingsPage() = default;

// ---- Texts ----

QString CommunitySettingsPage::joinTypeText(const QString& joinType) {
    return meaningOf(kJoinTypes, joinType);
}

QString CommunitySettingsPage::postPermissionText(const QString& permission) {
    return meaningOf(kPostPermissions, permission);
}

// Disabled is tested first, so a community that is both disabled and archived reads as disabled.
QString CommunitySettingsPage::statusText(const Community& c) {
    if (c.isDisabled)
        return u"معطل"_s;
    if (c.isArchived)
        return u"مؤرشف"_s;
    return u"نشط"_s;
}

// Turns a raw error into a line for the user by looking for known phrases inside it. The tests run
// in order and the first hit wins: a text with both "403" and "network" gives the permission line,
// not the connection one.
QString CommunitySettingsPage::saveFailureText(const QString& error) {
    // Lower case makes the English phrases match in any case, as with "HTTP 403 Forbidden". The
    // words listed below must therefore be written in lower case.
    const QString e = error.toLower();
    const auto has = [&e](std::initializer_list<const char16_t*> words) {
        for (const char16_t* w : words)
            if (e.contains(QString::fromUtf16(w)))
                return true;
        return false;
    };
    if (has({u"اسم المجتمع مطلوب"}))
        return u"اسم المجتمع مطلوب"_s;
    if (has({u"المستخدم غير مسجل"}))
        return u"يجب تسجيل الدخول أولاً"_s;
    if (has({u"المجتمع غير موجود"}))
        return u"المجتمع غير موجود"_s;
    if (has({u"فقط مالك المجتمع"}))
        return u"ليس لديك صلاحية لتعديل هذا المجتمع"_s;
    if (has({u"فشل في تحديث"}))
        return u"فشل في حفظ التغييرات - تحقق من الاتصال"_s;
    if (has({u"unauthorized", u"403", u"forbidden"}))
        return u"ليس لديك صلاحية لتعديل هذا المجتمع"_s;
    if (has({u"not found", u"404"}))
        return u"المجتمع غير موجود"_s;
    if (has({u"network", u"connection"}))
        return u"مشكلة في الاتصال - تحقق من الإنترنت"_s;
    // Nothing matched, so the error is shown as it came, from `error` and not from the lower-cased
    // copy.
    return u"خطأ في الحفظ: "_s + error;
}

// Decides whether a member row gets the "new" badge. A value that is not a string, or not a
// readable ISO date, counts as not recent.
bool CommunitySettingsPage::joinedRecently(const QJsonValue& joinedAt, const QDateTime& now) {
    if (!joinedAt.isString())
        return false;
    const QDateTime at = QDateTime::fromString(joinedAt.toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        return false;
    // Whole days, with the fraction cut off. Joined 3 days and 23 hours ago is 342,000 seconds,
    // which gives 3 and still counts; a full 4 days does not. A time less than one day ahead of
    // `now` also gives 0 and counts, so a small clock difference does no harm.
    const qint64 days = at.secsTo(now) / 86400;
    return days >= 0 && days <= 3;
}

// ---- Tabs ----

QWidget* CommunitySettingsPage::buildInfoTab() {
    QVBoxLayout* c = nullptr;
    QWidget* tab = settingsTab(this, &c);
    // The scrolled content widget. The fields are made its children so they scroll with the tab.
    QWidget* parent = c->parentWidget();
    c->addWidget(new QLabel(u"اسم المجتمع"_s, parent));
    QLineEdit* name = m_fields.add(kName, new QLineEdit(parent));
    name->setObjectName(kName);
    name->setMaxLength(400);
    c->addWidget(name);
    QLabel* nameError = m_fields.addMessage(kName, new QLabel(u"مطلوب"_s, parent));
    nameError->setStyleSheet(CommunityUi::textSheet(AppTheme::getErrorColor(this)));
    c->addWidget(nameError);
    c->addWidget(new QLabel(u"الوصف"_s, parent));
    QPlainTextEdit* description = m_fields.add(kDescription, new QPlainTextEdit(parent));
    description->setObjectName(kDescription);
    // Three lines of text in the current font, plus 16 pixels for frame and margins.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 3 + 16);
    c->addWidget(description);
    c->addWidget(new QLabel(u"الفئة"_s, parent));
    QLineEdit* category = m_fields.add(kCategory, new QLineEdit(parent));
    category->setObjectName(kCategory);
    category->setMaxLength(200);
    c->addWidget(category);
    m_saveInfo = new QPushButton(u"حفظ المعلومات الأساسية"_s, parent);
    m_saveInfo->setObjectName(u"communitySaveInfo"_s);
    m_saveInfo->setMinimumHeight(40);
    connect(m_saveInfo, &QPushButton::clicked, this,
            [this] { spawn(_saveBasicInfo(), u"community info"_s); });
    c->addWidget(m_saveInfo);
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    c->addWidget(line);
    auto* head = new QHBoxLayout;
    head->addWidget(CommunityUi::heading(u"الأعضاء"_s, parent, 1.0), 1);
    auto* reload = new QToolButton(parent);
    reload->setObjectName(u"communitySettingsReloadMembers"_s);
    reload->setIcon(Icons::icon(u"refresh"_s, AppTheme::getIconColor(parent), 20));
    connect(reload, &QToolButton::clicked, this,
            [this] { spawn(_loadMembers(), u"settings members"_s); });
    head->addWidget(reload);
    c->addLayout(head);
    // The rows have a layout of their own so that showMembers can clear and rebuild them without
    // touching the form fields above.
    m_memberRows = new QVBoxLayout;
    m_memberRows->setSpacing(8);
    c->addLayout(m_memberRows);
    c->addStretch(1);
    return tab;
}

// Only keeps the empty column; showImages fills it, and can fill it again after each re-read of
// the community.
QWidget* CommunitySettingsPage::buildImagesTab() {
    QVBoxLayout* c = nullptr;
    QWidget* tab = settingsTab(this, &c);
    m_images = c;
    return tab;
}

QWidget* CommunitySettingsPage::buildSettingsTab() {
    QVBoxLayout* c = nullptr;
    QWidget* tab = settingsTab(this, &c);
    QWidget* parent = c->parentWidget();
    // Set by each section call to the column of the new card, so it must be used for that card's
    // rows before the next section is made.
    QVBoxLayout* body = nullptr;

    c->addWidget(CommunityUi::heading(u"إعدادات الخصوصية"_s, parent, 1.0));
    c->addWidget(CommunityUi::section(parent, &body));
    addSwitch(kPrivate, m_fields, m_settings, body, parent);
    QComboBox* joinChoice =
        m_fields.add(kJoinType, settingsChoice(u"نوع الانضمام"_s, u"communityJoinType"_s,
                                               kJoinTypes, &m_joinText, body, parent));
    // `activated` fires on the user's choice only, not when showSettings selects an item from
    // code. The handler therefore has to update the stored value and the meaning line, and
    // showSettings does its own text.
    connect(joinChoice, &QComboBox::activated, this, [this, joinChoice](int index) {
        m_settings.joinType = joinChoice->itemData(index).toString();
        m_joinText->setText(joinTypeText(m_settings.joinType));
    });

    c->addWidget(CommunityUi::heading(u"إعدادات المحتوى"_s, parent, 1.0));
    c->addWidget(CommunityUi::section(parent, &body));
    for (const SettingSwitch* content : {&kMemberPosts, &kApproval, &kComments})
        addSwitch(*content, m_fields, m_settings, body, parent);
    QComboBox* postChoice = m_fields.add(
        kPostPermission, settingsChoice(u"صلاحيات النشر"_s, u"communityPostPermission"_s,
                                        kPostPermissions, &m_postText, body, parent));
    connect(postChoice, &QComboBox::activated, this, [this, postChoice](int index) {
        m_settings.postPermission = postChoice->itemData(index).toString();
        m_postText->setText(postPermissionText(m_settings.postPermission));
    });

    c->addWidget(CommunityUi::heading(u"إعدادات التفاعل"_s, parent, 1.0));
    c->addWidget(CommunityUi::section(parent, &body));
    addSwitch(kInvites, m_fields, m_settings, body, parent);

    auto* roles = new QPushButton(parent);
    roles->setObjectName(u"communityOpenRoles"_s);
    roles->setFlat(true);
    roles->setMinimumHeight(64);
    auto* rolesColumn = new QVBoxLayout(roles);
    auto* rolesTitle = CommunityUi::heading(u"إدارة الدعوات والأدوار"_s, roles, 1.0);
    // The labels lie on top of the button, so they must let the mouse through or a click on the
    // text would not reach it.
    rolesTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    rolesColumn->addWidget(rolesTitle);
    auto* rolesLine =
        CommunityUi::muted(u"عيّن المدراء والمحررين والمؤلفين مع صلاحيات مخصّصة للمجتمع."_s, roles);
    rolesLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    rolesColumn->addWidget(rolesLine);
    connect(roles, &QPushButton::clicked, this,
            [this] { spawn(_openRolesManager(), u"community roles"_s); });
    c->addWidget(roles);

    // Until this is pressed, changes to the switches and choices live only in m_settings.
    m_saveSettings = new QPushButton(u"حفظ الإعدادات"_s, parent);
    m_saveSettings->setObjectName(u"communitySaveSettings"_s);
    m_saveSettings->setMinimumHeight(40);
    connect(m_saveSettings, &QPushButton::clicked, this,
            [this] { spawn(_saveSettings(), u"community settings save"_s); });
    c->addWidget(m_saveSettings);
    c->addStretch(1);
    return tab;
}

// Keeps the empty column for showManagement, whose texts depend on the community's current state
// and are rebuilt with it.
QWidget* CommunitySettingsPage::buildManagementTab() {
    QVBoxLayout* c = nullptr;
    QWidget* tab = settingsTab(this, &c);
    m_management = c;
    return tab;
}

// ---- Filling ----

void CommunitySettingsPage::fillFromCommunity() {
    // Copies _comm into the form and m_settings and redraws the tabs made from it. It runs at
    // construction and after each successful re-read, and it replaces whatever was typed or chosen
    // but not saved. An absent description or category becomes empty text.
    m_fields.setText(kName, _comm.name);
    m_fields.setText(kDescription, _comm.description.value_or(QString()));
    m_fields.setText(kCategory, _comm.category.value_or(QString()));
    m_settings.isPrivate = _comm.isPrivate;
    m_settings.joinType = _comm.joinType;
    m_settings.allowMemberPosts = _comm.allowMemberPosts;
    m_settings.requireApproval = _comm.requireApproval;
    m_settings.allowComments = _comm.allowComments;
    m_settings.postPermission = _comm.postPermission;
    m_settings.allowInvites = _comm.allowInvites;
    showSettings();
    showImages();
    showManagement();
}

void CommunitySettingsPage::showSettings() {
    // Brings the boxes and drop-downs in line with m_settings, the reverse of what their handlers
    // do.
    for (const SettingSwitch* sw : kSwitches) {
        QCheckBox* box = m_fields.check(sw->objectName);
        // setChecked would emit toggled and run the handler from addSwitch as if the user had
        // clicked.
        const QSignalBlocker block(box);
        box->setChecked(m_settings.*sw->value);
    }
    // Selecting from code does not run the `activated` handler, so the meaning line is set by hand
    // right after.
    m_fields.select(kJoinType, m_settings.joinType);
    m_joinText->setText(joinTypeText(m_settings.joinType));
    m_fields.select(kPostPermission, m_settings.postPermission);
    m_postText->setText(postPermissionText(m_settings.postPermission));
}

void CommunitySettingsPage::showImages() {
    // Drops the old pictures and buttons first; the headings and the closing stretch are added
    // anew each time, since clearing takes them too.
    clearSettingsLayout(m_images);
    QWidget* parent = m_images->parentWidget();
    // A fresh query each time, so a redrawn tab fetches the picture again.
    const QString stamp = u"?t="_s + QString::number(QDateTime::currentMSecsSinceEpoch());
    m_images->addWidget(CommunityUi::heading(u"الصورة الشخصية"_s, parent, 1.0));
    auto* avatarBox = new QWidget(parent);
    avatarBox->setFixedSize(120, 120);
    auto* avatarGrid = new QGridLayout(avatarBox);
    avatarGrid->setContentsMargins(0, 0, 0, 0);
    const QString avatar = _comm.avatarUrl.value_or(QString());
    // An address of blanks only is treated like none and gets the icon.
    if (!avatar.trimmed().isEmpty()) {
        auto* picture = AvatarHelper::buildAvatar(avatar + stamp, 60, std::nullopt, avatarBox);
        picture->setObjectName(u"communitySettingsAvatar"_s);
        avatarGrid->addWidget(picture, 0, 0);
    } else {
        auto* icon = new QLabel(avatarBox);
        icon->setObjectName(u"communitySettingsNoAvatar"_s);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(u"groups"_s, QColor(0x9E, 0x9E, 0x9E), 60));
        avatarGrid->addWidget(icon, 0, 0);
    }
    // Shares grid cell 0,0 with the picture and is created after it, so it is drawn on top, in a
    // lower corner.
    auto* camera = new QToolButton(avatarBox);
    camera->setObjectName(u"communityAvatarCamera"_s);
    camera->setIcon(Icons::icon(u"photo_camera"_s, AppTheme::getIconColor(parent), 18));
    connect(camera, &QToolButton::clicked, this,
            [this] { spawn(_pickAndUploadImage(u"avatar"_s), u"community avatar"_s); });
    avatarGrid->addWidget(camera, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    m_images->addWidget(avatarBox, 0, Qt::AlignHCenter);

    m_images->addWidget(CommunityUi::heading(u"صورة الغلاف"_s, parent, 1.0));
    auto* coverBox = new QFrame(parent);
    coverBox->setObjectName(u"communitySettingsCover"_s);
    coverBox->setFixedHeight(200);
    // The selector names this one frame, so the background and rounded corners don't spread to the
    // labels and buttons inside it.
    coverBox->setStyleSheet(
        u"QFrame#communitySettingsCover { border-radius: 8px; background: %1; }"_s.arg(
            AppTheme::css(AppTheme::getSurfaceColor(parent))));
    auto* coverGrid = new QGridLayout(coverBox);
    coverGrid->setContentsMargins(0, 0, 0, 0);
    const QString cover = _comm.coverUrl.value_or(QString());
    // Shared by the camera button on an existing cover and the upload button of the empty state,
    // so both start the same pick and upload.
    const auto upload = [this] { spawn(_pickAndUploadImage(u"cover"_s), u"community cover"_s); };
    if (!cover.trimmed().isEmpty()) {
        coverGrid->addWidget(
            new CachedImage(QUrl(cover + stamp), CachedImage::Fit::Cover, -1, 200, coverBox), 0, 0);
        auto* coverCamera = new QToolButton(coverBox);
        coverCamera->setObjectName(u"communityCoverCamera"_s);
        coverCamera->setIcon(Icons::icon(u"photo_camera"_s, AppTheme::getIconColor(parent), 18));
        connect(coverCamera, &QToolButton::clicked, this, upload);
        coverGrid->addWidget(coverCamera, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    } else {
        auto* empty = new QVBoxLayout;
        empty->setAlignment(Qt::AlignCenter);
        auto* icon = new QLabel(coverBox);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(u"image"_s, QColor(0x9E, 0x9E, 0x9E), 60));
        empty->addWidget(icon);
        auto* none = CommunityUi::muted(u"لا توجد صورة غلاف"_s, coverBox);
        none->setAlignment(Qt::AlignCenter);
        empty->addWidget(none);
        auto* add = new QPushButton(Icons::icon(u"upload"_s, AppTheme::getIconColor(parent), 18),
                                    u"رفع صورة"_s, coverBox);
        add->setObjectName(u"communityCoverUpload"_s);
        connect(add, &QPushButton::clicked, this, upload);
        empty->addWidget(add, 0, Qt::AlignCenter);
        coverGrid->addLayout(empty, 0, 0);
    }
    m_images->addWidget(coverBox);
    m_images->addStretch(1);
}

// Rebuilds the tab so that the archive and disable rows offer the opposite of the community's
// present state, and the facts below match _comm.
void CommunitySettingsPage::showManagement() {
    clearSettingsLayout(m_management);
    QWidget* parent = m_management->parentWidget();
    m_management->addWidget(CommunityUi::heading(u"إدارة المجتمع"_s, parent));
    QVBoxLayout* body = nullptr;
    m_management->addWidget(CommunityUi::section(parent, &body));
    // Builds one clickable row: icon, title, explaining line and the action to run. It takes the
    // target column as a parameter because the delete row goes into the danger zone and the others
    // into the first card.
    const auto row = [this, parent](QVBoxLayout* into, const QString& icon, const QColor& colour,
                                    const QString& title, const QString& line, const QString& name,
                                    std::function<void()> run) {
        auto* b = new QPushButton(parent);
        b->setObjectName(name);
        b->setFlat(true);
        b->setMinimumHeight(58);
        auto* r = new QHBoxLayout(b);
        auto* picture = new QLabel(b);
        picture->setPixmap(Icons::pixmap(icon, colour, 24));
        r->addWidget(picture);
        auto* texts = new QVBoxLayout;
        auto* t = new QLabel(title, b);
        t->setObjectName(name + u"Title"_s);
        // The delete row is recognised by its object name and gets the error colour, so renaming
        // it means changing both places.
        t->setStyleSheet(CommunityUi::textSheet(name == u"communityDeleteRow"
                                                    ? AppTheme::getErrorColor(parent)
                                                    : AppTheme::getTextPrimaryColor(parent),
                                                true));
        texts->addWidget(t);
        texts->addWidget(CommunityUi::muted(line, b));
        r->addLayout(texts, 1);
        // Must come after the labels have been added, since it walks the ones present; they then
        // pass clicks on to the button.
        for (QLabel* l : b->findChildren<QLabel*>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(b, &QPushButton::clicked, this, std::move(run));
        into->addWidget(b);
    };
    const QColor orange(0xEF, 0x6C, 0x00), blue(0x1E, 0x88, 0xE5), red(0xC6, 0x28, 0x28);
    // Icon, title and line all turn on the same flag, matching changeStatus, which asks for the
    // opposite of it. An archived community gets the unarchive icon and wording.
    row(body, _comm.isArchived ? u"unarchive"_s : u"archive"_s, orange,
        _comm.isArchived ? u"إلغاء أرشفة المجتمع"_s : u"أرشفة المجتمع"_s,
        _comm.isArchived ? u"المجتمع مؤرشف حالياً - اضغط لإلغاء الأرشفة"_s
                         : u"إخفاء المجتمع من القائمة العامة"_s,
        u"communityArchiveRow"_s, [this] { spawn(_archiveCommunity(), u"community archive"_s); });
    row(body, _comm.isDisabled ? u"play_arrow"_s : u"pause"_s, blue,
        _comm.isDisabled ? u"تفعيل المجتمع"_s : u"تعطيل المجتمع"_s,
        _comm.isDisabled ? u"المجتمع معطل حالياً - اضغط للتفعيل"_s
                         : u"منع جميع الأنشطة في المجتمع"_s,
        u"communityDisableRow"_s, [this] { spawn(_disableCommunity(), u"community disable"_s); });
    auto* danger = new QLabel(u"المنطقة الخطرة"_s, parent);
    danger->setStyleSheet(CommunityUi::textSheet(AppTheme::getErrorColor(parent), true));
    m_management->addWidget(danger);
    auto* zone = new QFrame(parent);
    zone->setObjectName(u"communityDangerZone"_s);
    // Both colours come from the theme's error colour, at 8 percent for the fill and 40 percent
    // for the border.
    QColor faint = AppTheme::getErrorColor(parent);
    faint.setAlphaF(0.08f);
    QColor edge = AppTheme::getErrorColor(parent);
    edge.setAlphaF(0.4f);
    zone->setStyleSheet(u"QFrame#communityDangerZone { background: %1; border: 1px solid %2;"
                        " border-radius: 12px; }"_s.arg(AppTheme::css(faint), AppTheme::css(edge)));
    auto* zoneColumn = new QVBoxLayout(zone);
    row(zoneColumn, u"delete_forever"_s, red, u"حذف المجتمع نهائياً"_s,
        u"تحذير: لا يمكن التراجع عن هذا الإجراء"_s, u"communityDeleteRow"_s,
        [this] { spawn(_deleteCommunity(), u"community delete"_s); });
    m_management->addWidget(zone);
    m_management->addWidget(CommunityUi::section(parent, &body, u"معلومات المجتمع"_s));
    auto* facts = CommunityUi::muted(u"تاريخ الإنشاء: "_s + settingsDate(_comm.createdAt) +
                                         u"\nعدد الأعضاء: "_s + QString::number(_comm.memberCount) +
                                         u"\nالحالة: "_s + statusText(_comm),
                                     parent);
    facts->setObjectName(u"communityFacts"_s);
    body->addWidget(facts);
    m_management->addStretch(1);
}

// Redraws the rows from m_members, so that list must be set first. Each row shows the avatar,
// name, role and join date, with either a role chip or a remove button at its end.
void CommunitySettingsPage::showMembers() {
    clearSettingsLayout(m_memberRows);
    QWidget* parent = m_memberRows->parentWidget();
    if (m_members.isEmpty()) {
        QVBoxLayout* body = nullptr;
        m_memberRows->addWidget(CommunityUi::section(parent, &body));
        body->addWidget(new QLabel(u"لا يوجد أعضاء"_s, parent));
        return;
    }
    // Taken once, so that all rows are measured against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonObject& m : std::as_const(m_members)) {
        QVBoxLayout* body = nullptr;
        QFrame* card = CommunityUi::section(parent, &body);
        card->setObjectName(u"communitySettingsMember"_s);
        auto* line = new QHBoxLayout;
        const QString avatar = m.value(u"avatar_url"_s).toString();
        line->addWidget(AvatarHelper::buildAvatar(avatar, 20, std::nullopt, card));
        auto* texts = new QVBoxLayout;
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(new QLabel(m.value(u"name"_s).toString(), card));
        if (joinedRecently(m.value(u"joined_at"_s), now)) {
            auto* badge = new QLabel(u"جديد"_s, card);
            badge->setObjectName(u"communitySettingsMemberNew"_s);
            badge->setStyleSheet(
                CommunityUi::chipSheet(QColor(0xE5, 0x39, 0x35), QColor(Qt::white), 6, u"0 5px"_s));
            nameRow->addWidget(badge);
        }
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        // Ownership goes before the role: an owner whose role is "admin" is still labelled and
        // coloured as the owner.
        const bool owner = m.value(u"is_owner"_s).toBool();
        const bool admin = m.value(u"role"_s).toString() == u"admin";
        texts->addWidget(
            CommunityUi::muted(owner ? u"مالك المجتمع"_s : (admin ? u"مدير"_s : u"عضو"_s), card));
        // A join time that can't be read leaves the date line out. A readable one is turned to
        // local time first, so the day shown is the reader's.
        const QDateTime joined =
            QDateTime::fromString(m.value(u"joined_at"_s).toString(), Qt::ISODateWithMs);
        if (joined.isValid())
            texts->addWidget(
                CommunityUi::muted(u"انضم: "_s + settingsDate(joined.toLocalTime()), card));
        line->addLayout(texts, 1);
        // Only a row that is neither owner nor admin gets a remove button; the others show their
        // chip in the same place.
        if (owner || admin) {
            auto* chip = new QLabel(owner ? u"مالك"_s : u"مدير"_s, card);
            chip->setStyleSheet(
                owner
                    ? CommunityUi::chipSheet(QColor(0xFF, 0xC1, 0x07), QColor(0x21, 0x21, 0x21), 8)
                    : CommunityUi::chipSheet(QColor(0x1E, 0x88, 0xE5), QColor(Qt::white), 8));
            line->addWidget(chip);
        } else {
            auto* remove = new QToolButton(card);
            remove->setObjectName(u"communitySettingsRemoveMember"_s);
            remove->setToolTip(u"إزالة العضو"_s);
            remove->setIcon(Icons::icon(u"person_remove"_s, QColor(0xC6, 0x28, 0x28), 20));
            // Copied into the handler, so the click doesn't rely on the row data, which the next
            // load replaces.
            const QString id = m.value(u"id"_s).toString();
            connect(remove, &QToolButton::clicked, this,
                    [this, id] { spawn(_removeMember(id), u"remove member"_s); });
            line->addWidget(remove);
        }
        body->addLayout(line);
        m_memberRows->addWidget(card);
    }
}

// Sets the flag that the two save methods test before starting, and greys out both save buttons
// together. Other actions set it as well, so a save can't be started while one of them is running.
void CommunitySettingsPage::setBusy(bool busy) {
    m_busy = busy;
    m_saveInfo->setEnabled(!busy);
    m_saveInfo->setText(busy ? u"…"_s : u"حفظ المعلومات الأساسية"_s);
    m_saveSettings->setEnabled(!busy);
    m_saveSettings->setText(busy ? u"…"_s : u"حفظ الإعدادات"_s);
}

// ---- Actions ----

QCoro::Task<> CommunitySettingsPage::_refreshCommunityData() {
    // Reads the community again and refills the page. A failed read is reported here in orange and
    // not thrown, so a caller goes on to its own success message: its change was already accepted
    // by then.
    QPointer self{this};
    try {
        // The page can be closed during this half second, so `self` is tested before _comm is
        // read.
        co_await QCoro::sleepFor(500ms);
        if (!self)
            co_return;
        // A local copy stays valid through the wait even if the page is deleted or _comm is
        // replaced. The other actions copy the id for the same reason.
        const QString id = _comm.id;
        const std::optional<Community> fresh = co_await m_services.api->getCommunity(id);
        if (!self)
            co_return;
        // No community came back, though nothing was thrown; _comm and the shown values stay as
        // they were.
        if (!fresh) {
            CommunityUi::orange(this, u"خطأ في تحديث البيانات: "_s +
                                          u"فشل في الحصول على بيانات المجتمع المحدثة"_s);
            co_return;
        }
        // Must come before the refill, which reads from _comm and not from `fresh`.
        _comm = *fresh;
        fillFromCommunity();
    } catch (const std::exception& e) {
        if (self)
            CommunityUi::orange(this, u"خطأ في تحديث البيانات: "_s + ErrorUtils::errorText(e));
    }
}

// Fetches the whole member list and redraws it. When the fetch fails, the rows already shown stay
// and a snack bar tells why. If two loads overlap, the one that ends last decides what is shown.
QCoro::Task<> CommunitySettingsPage::_loadMembers() {
    QPointer self{this};
    try {
        const QString id = _comm.id;
        const QList<QJsonObject> rows = co_await m_services.api->fetchCommunityMembers(id);
        if (!self)
            co_return;
        m_members = rows;
        showMembers();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"فشل جلب الأعضاء: "_s + ErrorUtils::errorText(e));
    }
}

// Saves name, description and category. Input is checked in two steps: an empty name only shows
// the note under the field, while a name of blanks gets as far as the trimmed check and ends in
// the red bar.
QCoro::Task<> CommunitySettingsPage::_saveBasicInfo() {
    QPointer self{this};
    // The form's check: the field must not be empty (blanks pass; the save refuses them).
    const bool missing = m_fields.raw(kName).isEmpty();
    // Runs before the busy test, so the note under the field follows the current text even when
    // the save itself is turned away.
    m_fields.message(kName)->setVisible(missing);
    if (missing || m_busy)
        co_return;
    setBusy(true);
    // Uses the page directly, so it may only be called while the page is known to exist: before
    // the first wait or after a test of `self`. The retry gets its own QPointer because the bar
    // can stay up long after the page has closed.
    const auto fail = [this](const QString& why) {
        QPointer retry{this};
        settingsFailure(this, u"❌ "_s + saveFailureText(why), [retry] {
            if (retry)
                spawn(retry->_saveBasicInfo(), u"community info"_s);
        });
    };
    // For a name of three blanks, the raw text is not empty but this is, so the save stops here.
    // saveFailureText knows the phrase passed to `fail` and returns it unchanged.
    const QString name = m_fields.trimmed(kName);
    if (name.isEmpty()) {
        fail(u"اسم المجتمع مطلوب"_s);
        setBusy(false);
        co_return;
    }
    try {
        CommunitiesApi::InfoChange change;
        change.name = name;
        const QString description = m_fields.trimmed(kDescription);
        const QString category = m_fields.trimmed(kCategory);
        if (!description.isEmpty())
            change.description = description;
        if (!category.isEmpty())
            change.category = category;
        const QString id = _comm.id;
        co_await m_services.api->updateCommunityInfo(id, change);
        if (!self)
            co_return;
        // Sent as soon as the update is accepted, so listeners hear of it even if the re-read
        // below fails.
        Q_EMIT changed();
        co_await _refreshCommunityData();
        if (!self)
            co_return;
        CommunityUi::green(this, u"✅ تم حفظ المعلومات الأساسية بنجاح"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        fail(ErrorUtils::errorText(e));
    }
    // Reached after success and after a failure alike, so the buttons come back in both cases. The
    // returns above for a closed page have no buttons left to restore.
    if (self)
        setBusy(false);
}

// Sends the whole of m_settings, not only what was changed. A second press while the page is busy
// does nothing.
QCoro::Task<> CommunitySettingsPage::_saveSettings() {
    QPointer self{this};
    if (m_busy)
        co_return;
    setBusy(true);
    try {
        // A copy, so a switch toggled while the call is running doesn't alter what is being sent.
        const CommunitiesApi::Settings s = m_settings;
        const QString id = _comm.id;
        co_await m_services.api->updateCommunitySettings(id, s);
        if (!self)
            co_return;
        Q_EMIT changed();
        // The controls already show the values that were sent, so nothing is read back; _comm
        // keeps its earlier values until the next _refreshCommunityData.
        showSnackBar(this, u"تم حفظ الإعدادات"_s);
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"خطأ في الحفظ: "_s + ErrorUtils::errorText(e));
    }
    if (self)
        setBusy(false);
}

// Opens the roles page with the current _comm and waits for it before reading anything again.
QCoro::Task<> CommunitySettingsPage::_openRolesManager() {
    QPointer self{this};
    co_await Navigator::of(this).push(
        new CommunityRolesManagerPage(_comm, m_services.api, m_services.invites));
    if (!self)
        co_return;
    // Both reads are needed: the community fills the tabs, while the member rows depend on each
    // person's role, which decides between a chip and a remove button.
    co_await _refreshCommunityData();
    if (!self)
        co_return;
    co_await _loadMembers();
}

// The id is taken by value because the coroutine goes on after the confirm dialog, when the row
// that started it may have been redrawn.
QCoro::Task<> CommunitySettingsPage::_removeMember(QString userId) {
    QPointer self{this};
    ConfirmOptions ask;
    ask.title = u"إزالة العضو"_s;
    ask.message = u"هل تريد إزالة هذا العضو من المجتمع؟"_s;
    ask.confirmText = u"إزالة"_s;
    ask.objectName = u"communityRemoveMemberConfirm"_s;
    ask.confirmObjectName = u"communityRemoveMemberYes"_s;
    const bool yes = co_await confirm(this, ask);
    if (!self || !yes)
        co_return;
    try {
        const QString id = _comm.id;
        co_await m_services.api->removeCommunityMember(id, userId);
        if (!self)
            co_return;
        CommunityUi::green(this, u"تمت إزالة العضو"_s);
        // The list is fetched again rather than edited in place, so the rows show what the server
        // now holds. _loadMembers reports its own failure, so a failed reload isn't announced as a
        // failed removal.
        co_await _loadMembers();
    } catch (const std::exception& e) {
        if (self)
            CommunityUi::red(this, u"فشل إزالة العضو: "_s + ErrorUtils::errorText(e));
    }
}

// Not a coroutine itself: it returns the task of changeStatus, so awaiting or spawning this runs
// that one. _archiveCommunity does the same.
QCoro::Task<> CommunitySettingsPage::_disableCommunity() {
    return changeStatus(false);
}

QCoro::Task<> CommunitySettingsPage::_archiveCommunity() {
    return changeStatus(true);
}

// One flow for both states, with `archive` choosing the flag, the wording and the API call. For a
// community that is archived now, `on` is false: the dialog asks about unarchiving and
// archiveCommunity(id, false) is sent. `on` is fixed before the dialog opens, so the question, the
// call and the final message agree even if _comm is replaced meanwhile.
QCoro::Task<> CommunitySettingsPage::changeStatus(bool archive) {
    QPointer self{this};
    // Turning the state on or off: the opposite of what the community is now.
    const bool on = archive ? !_comm.isArchived : !_comm.isDisabled;
    ConfirmOptions ask;
    if (archive) {
        ask.title = on ? u"أرشفة المجتمع"_s : u"إلغاء أرشفة المجتمع"_s;
        ask.message = on ? u"هل تريد أرشفة هذا المجتمع؟ سيصبح غير مرئي للأعضاء الجدد."_s
                         : u"هل تريد إلغاء أرشفة هذا المجتمع؟ سيصبح مرئياً للجميع مرة أخرى."_s;
        ask.confirmText = on ? u"أرشفة"_s : u"إلغاء الأرشفة"_s;
        ask.objectName = u"communityArchiveConfirm"_s;
        ask.confirmObjectName = u"communityArchiveYes"_s;
    } else {
        ask.title = on ? u"تعطيل المجتمع"_s : u"تفعيل المجتمع"_s;
        ask.message = on ? u"هل تريد تعطيل هذا المجتمع؟ سيتم منع جميع الأنشطة فيه."_s
                         : u"هل تريد تفعيل هذا المجتمع؟ سيتمكن الأعضاء من النشر والتفاعل مرة "
                           "أخرى."_s;
        ask.confirmText = on ? u"تعطيل"_s : u"تفعيل"_s;
        ask.objectName = u"communityDisableConfirm"_s;
        ask.confirmObjectName = u"communityDisableYes"_s;
    }
    const bool yes = co_await confirm(this, ask);
    if (!self || !yes)
        co_return;
    // Set only after the user has agreed, so cancelling the dialog leaves the save buttons as they
    // were.
    setBusy(true);
    try {
        const QString id = _comm.id;
        if (archive)
            co_await m_services.api->archiveCommunity(id, on);
        else
            co_await m_services.api->disableCommunity(id, on);
        if (!self)
            co_return;
        Q_EMIT changed();
        // On success this redraws the management tab, which turns the row just used into its
        // opposite.
        co_await _refreshCommunityData();
        if (!self)
            co_return;
        if (archive)
            CommunityUi::green(this, on ? u"تم أرشفة المجتمع بنجاح"_s
                                        : u"تم إلغاء أرشفة المجتمع بنجاح"_s);
        else
            CommunityUi::green(this,
                               on ? u"تم تعطيل المجتمع بنجاح"_s : u"تم تفعيل المجتمع بنجاح"_s);
    } catch (const std::exception& e) {
        if (self)
            CommunityUi::red(this, (archive ? u"خطأ في تحديث حالة الأرشفة: "_s
                                            : u"خطأ في تحديث حالة التعطيل: "_s) +
                                       ErrorUtils::errorText(e));
    }
    if (self)
        setBusy(false);
}

// Deletes the community after a confirmation and then leaves the page. On failure the page stays
// open and the buttons are freed again.
QCoro::Task<> CommunitySettingsPage::_deleteCommunity() {
    QPointer self{this};
    ConfirmOptions ask;
    ask.title = u"حذف المجتمع"_s;
    ask.message = u"تحذير: هذا الإجراء لا يمكن التراجع عنه. سيتم حذف المجتمع وجميع منشوراته "
                  "وتعليقاته نهائياً."_s;
    ask.confirmText = u"حذف نهائياً"_s;
    ask.objectName = u"communityDeleteConfirm"_s;
    ask.confirmObjectName = u"communityDeleteYes"_s;
    const bool yes = co_await confirm(this, ask);
    if (!self || !yes)
        co_return;
    setBusy(true);
    try {
        const QString id = _comm.id;
        co_await m_services.api->deleteCommunity(id);
        if (!self)
            co_return;
        // The window is fetched before going back, because the page may be gone afterwards and the
        // success message still needs a widget to appear on.
        QWidget* context = window();
        // Watched by a QPointer because it is used again after each step back; the loop ends if it
        // goes away, and 64 steps bound it if going back doesn't shorten the stack.
        QPointer<Navigator> navigator = &Navigator::of(this);
        // The user lands on the first screen.
        for (int guard = 0; navigator && navigator->canGoBack() && guard < 64; ++guard)
            navigator->goBack();
        CommunityUi::green(context, u"تم حذف المجتمع نهائياً بنجاح"_s);
        // Leaves without clearing the busy state, since the page has been navigated away from and
        // may no longer exist.
        co_return;
    } catch (const std::exception& e) {
        if (self)
            CommunityUi::red(this, u"خطأ في حذف المجتمع: "_s + ErrorUtils::errorText(e), 5000);
    }
    if (self)
        setBusy(false);
}

// `kind` is "avatar" or "cover" and passes unchanged through picking, checking and uploading. A
// cancelled pick ends here, before the page is marked busy.
QCoro::Task<> CommunitySettingsPage::_pickAndUploadImage(QString kind) {
    QPointer self{this};
    // Owns the fallback picker when the services supply none. It lives in the coroutine's frame,
    // so it lasts through the wait for the file dialog; `picker` itself owns nothing.
    std::unique_ptr<media::DesktopMediaPicker> own;
    media::MediaPicker* picker = m_services.picker;
    if (!picker) {
        own = std::make_unique<media::DesktopMediaPicker>();
        picker = own.get();
    }
    const std::optional<QString> path =
        co_await picker->pickFile(this, media::MediaPicker::Kind::Image);
    if (!self || !path)
        co_return;
    co_await uploadPicked(kind, *path);
}

// Checks the picked file, uploads it and redraws the pictures. It is separate from the picking, so
// it can start from a path already known.
QCoro::Task<> CommunitySettingsPage::uploadPicked(QString kind, QString path) {
    QPointer self{this};
    setBusy(true);
    // The retry opens the picker again instead of resending the same file, so a picture that was
    // refused can be swapped for another. Like the one in _saveBasicInfo, it watches the page in
    // case the bar outlives it.
    const auto fail = [this, kind](const QString& text) {
        QPointer retry{this};
        settingsFailure(this, u"❌ "_s + text, [retry, kind] {
            if (retry)
                spawn(retry->_pickAndUploadImage(kind), u"community picture"_s);
        });
    };
    try {
        // Gives either a refusal text or the prepared picture. This happens before the first wait,
        // so the refusal can be shown without testing `self`, and nothing is uploaded in that
        // case.
        const auto prepared = CommunityImageRules::prepare(path, kind);
        if (const QString* refusal = std::get_if<QString>(&prepared)) {
            fail(*refusal);
            setBusy(false);
            co_return;
        }
        const auto& picture = std::get<CommunityImageRules::Prepared>(prepared);
        const QString id = _comm.id;
        const QByteArray bytes = picture.bytes;
        const QString address = co_await m_services.api->uploadCommunityImage(id, bytes, kind);
        if (!self)
            co_return;
        // The call ended without an error but gave no address, which is treated as a failed
        // upload: no change is announced and the old picture stays.
        if (address.isEmpty()) {
            fail(u"فشل في رفع الصورة - لم يتم إرجاع رابط"_s);
            setBusy(false);
            co_return;
        }
        Q_EMIT changed();
        co_await _refreshCommunityData();
        if (!self)
            co_return;
        // The re-read above redraws the pictures only when it succeeds. Doing it here as well
        // gives them a new time stamp in either case, so a picture replaced under the same address
        // is fetched again.
        showImages();
        CommunityUi::green(this, u"✅ تم رفع "_s +
                                     (kind == u"avatar" ? u"الصورة الشخصية"_s : u"صورة الغلاف"_s) +
                                     u" بنجاح"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The refusals are plain Arabic already; anything else gets the upload's prefix.
        const bool worded = dynamic_cast<const UserFacingError*>(&e) != nullptr;
        fail(worded ? ErrorUtils::errorText(e)
                    : u"خطأ في رفع الصورة: "_s + ErrorUtils::errorText(e));
    }
    // Ends the busy state after success and after a caught error; the two early failures above
    // clear it themselves because they return before this point.
    if (self)
        setBusy(false);
}

} // namespace halvio
