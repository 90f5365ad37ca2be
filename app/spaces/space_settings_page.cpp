/*
 * Shows a space's settings as a column of cards and saves the changes made there. The page works
 * on its own copy, m_space: the user name, website and privacy flows await a pushed page or a
 * backend call, update the copy, and refreshLines() then writes it to the labels and the privacy
 * box. The coroutines hold a QPointer to the page and test it before touching the page again,
 * because it may be closed during a wait.
 */
#include "app/spaces/space_settings_page.h"

#include "app/core/app_theme.h"
#include "app/spaces/edit_space_username_page.h"
#include "app/spaces/manage_websites_page.h"
#include "app/spaces/space_roles_manager_page.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/confirm.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Builds the cards with empty labels. The refreshLines() at the end fills them, so it has to run
// after the three labels and the privacy box exist. The services are kept by reference and must
// outlive the page.
SpaceSettingsPage::SpaceSettingsPage(const Space& space, SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_services(services)
    , m_api(services.api->ownedBy(this)) {
    setObjectName(u"spaceSettingsPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"إعدادات المساحة"_s));
    QWidget* body = nullptr;
    QVBoxLayout* column = SpaceUi::scrolledColumn(this, root, &body);

    QVBoxLayout* card = nullptr;
    column->addWidget(SpaceUi::card(body, &card, u"معلومات المساحة"_s));
    card->addWidget(SpaceUi::label(space.name, body, true));
    card->addWidget(SpaceUi::label(SpaceEnums::label(space.category), body, false, true));

    // The layout is a parameter because the card variable is pointed at a new card by each
    // SpaceUi::card() call.
    const auto action = [this, body](QVBoxLayout* into, const QString& text, const QString& name,
                                     std::function<void()> run) {
        auto* b = SpaceUi::button(text, QString(), name, false, body);
        connect(b, &QPushButton::clicked, this, std::move(run));
        into->addWidget(b, 0, Qt::AlignLeft);
    };
    column->addWidget(SpaceUi::card(body, &card, u"اسم المستخدم"_s));
    m_username = SpaceUi::label(QString(), body);
    m_username->setObjectName(u"settingsUsername"_s);
    card->addWidget(m_username);
    card->addWidget(SpaceUi::label(u"يمكن للأشخاص العثور على مساحتك باستخدام اسم المستخدم"_s, body,
                                   false, true));
    action(card, u"تعديل"_s, u"settingsEditUsername"_s,
           [this] { spawn(_editUsername(), u"space username"_s); });

    column->addWidget(SpaceUi::card(body, &card, u"المواقع الإلكترونية"_s));
    m_websites = SpaceUi::label(QString(), body);
    m_websites->setObjectName(u"settingsWebsites"_s);
    card->addWidget(m_websites);
    card->addWidget(
        SpaceUi::label(u"إدارة المواقع الإلكترونية الخاصة بالمساحة"_s, body, false, true));
    action(card, u"إدارة"_s, u"settingsManageWebsites"_s,
           [this] { spawn(_manageWebsites(), u"space websites"_s); });

    column->addWidget(SpaceUi::card(body, &card, u"إعدادات الخصوصية"_s));
    card->addWidget(SpaceUi::label(u"خصوصية المساحة:"_s, body));
    // The order of the items must follow the numeric values of SpacePrivacy, since refreshLines()
    // selects by int(privacy). The item data is the text handed to the API.
    m_privacy = new QComboBox(body);
    m_privacy->setObjectName(u"settingsPrivacy"_s);
    // All three values: a followers-only space is offered as what it is.
    m_privacy->addItem(u"عامة"_s, u"public"_s);
    m_privacy->addItem(u"خاصة"_s, u"private"_s);
    m_privacy->addItem(u"للمتابعين فقط"_s, u"followers"_s);
    card->addWidget(m_privacy);
    m_privacyLine = SpaceUi::label(QString(), body, false, true);
    card->addWidget(m_privacyLine);
    // activated is emitted only when the user picks an entry, so the setCurrentIndex() in
    // refreshLines() does not start another save.
    connect(m_privacy, &QComboBox::activated, this, [this](int index) {
        spawn(_updateSpacePrivacy(m_privacy->itemData(index).toString()), u"space privacy"_s);
    });

    column->addWidget(SpaceUi::card(body, &card, u"الأدوار والصلاحيات"_s));
    card->addWidget(SpaceUi::label(u"إدارة المشرفين والمحررين ودعوتهم"_s, body, false, true));
    // The roles page's result is ignored; the space is read again whatever it returns.
    action(card, u"إدارة الأدوار"_s, u"settingsRoles"_s, [this] {
        QPointer self{this};
        Navigator::of(this)
            .push(new SpaceRolesManagerPage(m_space, m_services))
            .then(this, [self](const QVariant&) {
                if (self)
                    spawn(self->_refreshSpaceDetails(), u"space details"_s);
            });
    });

    column->addWidget(SpaceUi::card(body, &card, u"منطقة الخطر"_s));
    card->addWidget(SpaceUi::label(
        u"حذف المساحة يحذف منشوراتها ومتابعيها وأدوارها ودعواتها نهائيًا"_s, body, false, true));
    auto* remove = SpaceUi::button(u"حذف المساحة"_s, u"delete"_s, u"settingsDelete"_s, false, body);
    // %1 stands twice in the style, so one arg() call colours both the text and the border.
    remove->setStyleSheet(
        u"QPushButton{color:%1;border:1px solid %1;border-radius:8px;padding:7px 14px;}"_s.arg(
            AppTheme::css(AppTheme::getErrorColor(remove))));
    connect(remove, &QPushButton::clicked, this,
            [this] { spawn(_deleteSpace(), u"delete space"_s); });
    card->addWidget(remove, 0, Qt::AlignLeft);
    column->addStretch(1);
    refreshLines();
}

SpaceSettingsPage::~SpaceSettingsPage() = default;

// Brings the widgets in line with m_space and m_loading, so it has to follow a change to either. A
// missing and an empty user name read the same.
void SpaceSettingsPage::refreshLines() {
    m_username->setText(m_space.username && !m_space.username->isEmpty()
                            ? TextDirection::isolate(u"@"_s + *m_space.username)
                            : u"لم يتم تعيين اسم مستخدم"_s);
    m_websites->setText(m_space.websites.isEmpty()
                            ? u"لا توجد مواقع إلكترونية"_s
                            : QString::number(m_space.websites.size()) + u" موقع إلكتروني"_s);
    m_privacy->setCurrentIndex(int(m_space.privacy));
    m_privacy->setEnabled(!m_loading);
    m_privacyLine->setText(m_space.privacy == SpacePrivacy::public_
                               ? u"المساحة عامة - يمكن لأي شخص الانضمام"_s
                           : m_space.privacy == SpacePrivacy::private_
                               ? u"المساحة خاصة - يحتاج المستخدمون لطلب الانضمام"_s
                               : u"المساحة للمتابعين فقط - المنشورات تظهر لمتابعيها"_s);
}

// Callers go through m_change here rather than calling updatePrivacyOnce() directly.
QCoro::Task<> SpaceSettingsPage::_updateSpacePrivacy(QString value) {
    return m_change.run([this, value] { return updatePrivacyOnce(value); });
}

// During the save the box is disabled and set back to the stored value. After a failure it stays
// there: on a public space where private was picked, it shows index 0 again, as m_space was never
// changed.
QCoro::Task<> SpaceSettingsPage::updatePrivacyOnce(QString value) {
    QPointer self{this};
    m_loading = true;
    refreshLines();
    const QString id = m_space.id;
    const bool ok = co_await m_api->updateSpacePrivacy(id, value);
    if (!self)
        co_return;
    // Clearing the flag does not enable the box yet; on success that happens in the refreshLines()
    // that ends the re-read.
    m_loading = false;
    if (ok) {
        SpaceUi::success(this, u"تم تحديث خصوصية المساحة"_s);
        co_await _refreshSpaceDetails();
        co_return;
    }
    SpaceUi::failure(this, u"فشل في تحديث خصوصية المساحة"_s);
    refreshLines();
}

// A failed read keeps the old copy. The lines are redrawn either way, which also releases the
// privacy box after a save.
QCoro::Task<> SpaceSettingsPage::_refreshSpaceDetails() {
    QPointer self{this};
    const QString id = m_space.id;
    const std::optional<Space> loaded = co_await m_api->getSpaceDetails(id);
    if (!self)
        co_return;
    if (loaded)
        m_space = *loaded;
    refreshLines();
}

QCoro::Task<> SpaceSettingsPage::_deleteSpace() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"حذف المساحة"_s;
    options.message = u"هل أنت متأكد من حذف هذه المساحة؟ ستُحذف منشوراتها ومتابعوها وأدوارها "
                      u"ودعواتها، ولا يمكن التراجع عن هذا الإجراء."_s;
    options.confirmText = u"حذف"_s;
    options.objectName = u"deleteSpaceConfirm"_s;
    options.confirmObjectName = u"deleteSpaceConfirmButton"_s;
    const bool sure = co_await confirm(this, options);
    // The page may have gone while the dialog was open, so it is tested first; a refusal leaves
    // everything unchanged.
    if (!self || !sure)
        co_return;
    m_loading = true;
    refreshLines();
    const QString id = m_space.id;
    const bool gone = co_await m_api->deleteSpace(id);
    if (!self)
        co_return;
    m_loading = false;
    if (!gone) {
        SpaceUi::failure(this, u"فشل في حذف المساحة"_s);
        refreshLines();
        co_return;
    }
    // The message is given the window because this page is about to be popped.
    QWidget* context = window();
    SpaceUi::success(context, u"تم حذف المساحة بنجاح"_s);
    // The space's own pages go with it.
    Navigator::of(this).popUntil([](QWidget* page) {
        // True for a page that is neither the settings nor the details page: with a list, details
        // and settings stacked, it holds for the list alone. It goes by object names, so the name
        // set in the constructor must stay in step.
        return page->objectName() != u"spaceSettingsPage" &&
               page->objectName() != u"spaceDetailsPage";
    });
}

// An invalid QVariant stands for a page closed without a saved value and changes nothing here. A
// valid one is merged in, which spares another read of the space.
QCoro::Task<> SpaceSettingsPage::_editUsername() {
    QPointer self{this};
    const PageResult shown =
        Navigator::of(this).push(new EditSpaceUsernamePage(m_space, m_services));
    const QVariant saved = co_await shown;
    if (!self || !saved.isValid())
        co_return;
    // The saved piece goes into this page's own copy.
    m_space = EditSpaceUsernamePage::withSaved(m_space, saved);
    refreshLines();
}

// Takes the same course as _editUsername(): m_space is replaced only if this page still exists and
// a valid result came back.
QCoro::Task<> SpaceSettingsPage::_manageWebsites() {
    QPointer self{this};
    const PageResult shown = Navigator::of(this).push(new ManageWebsitesPage(m_space, m_services));
    const QVariant saved = co_await shown;
    if (!self || !saved.isValid())
        co_return;
    m_space = ManageWebsitesPage::withSaved(m_space, saved);
    refreshLines();
}

} // namespace halvio
