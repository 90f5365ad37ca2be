/*
 * Shows one marriage profile in full and offers the actions that fit the viewer: edit, settings
 * and delete for the owner, contact request and report for others. The constructor builds the
 * fixed frame, and rebuild() fills the scrolling body from the stored profile. For another user's
 * profile the page first appears in its unapproved state, then asks the service about an accepted
 * request and, if there is one, reads the profile again and redraws. The actions run as spawned
 * coroutines that hold a QPointer to the page, because it can be closed while they wait. Changes
 * made by the owner close the page with true, which tells the opener that its data is out of date.
 */
#include "app/marriage/marriage_profile_details_page.h"

#include "app/badges/verified_badge.h"
#include "app/core/error_utils.h"
#include "app/core/screen_opener.h"
#include "app/marriage/create_marriage_profile_page.h"
#include "app/marriage/marriage_service.h"
#include "app/marriage/marriage_settings_page.h"
#include "app/marriage/marriage_widgets.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Returns the framed box and hands its layout back through into, so the caller can append rows
// under the title. The rows' parent is then into->parentWidget(), which is this frame.
QWidget* section(const QString& title, QWidget* parent, QVBoxLayout** into) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->addWidget(MarriageWidgets::text(title, frame, 16, true));
    *into = column;
    return frame;
}

QWidget* infoRow(const QString& icon, const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* mark = new QLabel(row);
    mark->setPixmap(Icons::pixmap(icon, MarriageWidgets::pink(), 18));
    line->addWidget(mark);
    QLabel* text = MarriageWidgets::userText(label + u": "_s + value, row);
    // The object name comes from the icon, so two rows with the same icon share a name, for
    // instance two contact methods that both fall back to contact_page.
    text->setObjectName(u"marriageInfo_"_s + icon);
    line->addWidget(text, 1);
    return row;
}

QToolButton* barButton(QWidget* bar, const QString& icon, const QString& tip,
                       const QString& objectName) {
    auto* button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setIcon(Icons::icon(icon, ThemeData::of(bar).colors.icon));
    // The bar must already have a layout; the button is appended at its end, so the order of calls
    // is the order on screen.
    bar->layout()->addWidget(button);
    return button;
}

// The id is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the caller returns. The service is a plain pointer that is used again after the fetch, so
// it must outlive it. The starting widget may vanish meanwhile, and then nothing is opened.
QCoro::Task<> openProfile(QPointer<QWidget> from, MarriageService* service, QString profileId) {
    const std::optional<MarriageProfile> profile = co_await service->getProfile(profileId);
    if (!from)
        co_return;
    if (!profile) {
        ScreenOpener::showNotAvailable(from, u"الملف غير متاح"_s);
        co_return;
    }
    // Ownership is settled here by comparing accounts, and the page keeps the answer for its
    // lifetime.
    const bool own = service->currentUserId() == profile->user_id;
    Navigator::of(from).push(new MarriageProfileDetailsPage(*profile, own, *service));
}

} // namespace

void MarriageProfileDetailsPage::openById(QWidget* from, MarriageService& service,
                                          const QString& profileId) {
    spawn(openProfile(from, &service, profileId), u"marriage search hit"_s);
}

// Ownership decides which buttons and menu entries exist at all, so it cannot change later. The
// title and the body layout have to be in place before rebuild() runs, and the approval check
// starts last so that it finds a finished page to redraw.
MarriageProfileDetailsPage::MarriageProfileDetailsPage(MarriageProfile profile, bool isOwnProfile,
                                                       const MarriageService& service,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_profile(std::move(profile))
    , m_isOwnProfile(isOwnProfile)
    , m_service(service.ownedBy(this)) {
    setObjectName(u"marriageProfileDetailsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = MarriageWidgets::topBar(this, {}, u"marriageDetailsBar"_s);
    // The label is found by the bar's object name plus "Title", so the two strings must change
    // together. Without a match the pointer is null and rebuild() skips the title.
    m_title = bar->findChild<QLabel*>(u"marriageDetailsBarTitle"_s);
    if (m_isOwnProfile) {
        connect(barButton(bar, u"edit"_s, u"تعديل"_s, u"marriageDetailsEdit"_s),
                &QToolButton::clicked, this,
                [this] { spawn(_editProfile(), u"marriage editor"_s); });
        connect(barButton(bar, u"settings"_s, u"الإعدادات"_s, u"marriageDetailsSettings"_s),
                &QToolButton::clicked, this,
                [this] { spawn(_openSettings(), u"marriage settings"_s); });
    }
    QToolButton* more = barButton(bar, u"more_vert"_s, {}, u"marriageDetailsMenu"_s);
    more->setPopupMode(QToolButton::InstantPopup);
    // The tool button does not take ownership in setMenu(), so the menu is made its child to be
    // deleted with it.
    auto* menu = new QMenu(more);
    if (m_isOwnProfile) {
        QAction* remove =
            menu->addAction(Icons::icon(u"delete"_s, MarriageWidgets::red()), u"حذف الملف"_s);
        remove->setObjectName(u"marriageDetailsDelete"_s);
        connect(remove, &QAction::triggered, this,
                [this] { spawn(_deleteProfile(), u"marriage delete"_s); });
    } else {
        QAction* report =
            menu->addAction(Icons::icon(u"flag"_s, MarriageWidgets::red()), u"إبلاغ"_s);
        report->setObjectName(u"marriageDetailsReport"_s);
        connect(report, &QAction::triggered, this,
                [this] { spawn(_reportProfile(), u"marriage report"_s); });
    }
    more->setMenu(menu);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(16, 12, 16, 24);
    scroll->setWidget(m_body);
    outer->addWidget(scroll, 1);

    // This row is added to the outer layout, below the scroll area, so the button stays visible
    // while the profile scrolls. m_contact is created in this branch alone, and the code that
    // enables or disables it is reached from this button's click.
    if (!m_isOwnProfile) {
        auto* actions = new QHBoxLayout;
        actions->setContentsMargins(16, 8, 16, 12);
        actions->addStretch(1);
        m_contact = MarriageWidgets::filledButton(
            u"طلب تواصل"_s, u"message"_s, MarriageWidgets::accentOf(m_profile.gender), this);
        m_contact->setObjectName(u"marriageDetailsContact"_s);
        connect(m_contact, &QPushButton::clicked, this,
                &MarriageProfileDetailsPage::_sendContactRequest);
        actions->addWidget(m_contact);
        outer->addLayout(actions);
    }
    rebuild();
    if (!m_isOwnProfile)
        spawn(_checkApprovalStatus(), u"marriage approval"_s);
}

MarriageProfileDetailsPage::~MarriageProfileDetailsPage() = default;

// Empties the body and builds it anew from m_profile, first in the constructor and again once an
// approval is known. Any widget pointer taken from the body before a call must not be used after
// it. The reveal state is read once at the top, so name, photo and contacts agree within one pass.
void MarriageProfileDetailsPage::rebuild() {
    MarriageWidgets::clearLayout(m_column);
    const bool revealed = isRevealed();
    const QString shown = m_profile.getDisplayName(revealed);
    if (auto* title = qobject_cast<QLabel*>(m_title))
        title->setText(shown);

    auto* header = new QWidget(m_body);
    auto* headerColumn = new QVBoxLayout(header);
    QWidget* face = MarriageWidgets::avatar(
        m_profile.showsPhoto(revealed) ? m_profile.profile_image_url : std::nullopt,
        m_profile.gender, 120, header);
    face->setObjectName(m_profile.showsPhoto(revealed) ? u"marriageDetailsPhoto"_s
                                                       : u"marriageDetailsFigure"_s);
    headerColumn->addWidget(face, 0, Qt::AlignHCenter);
    QLabel* name = MarriageWidgets::userText(shown, header, 20, true);
    name->setObjectName(u"marriageDetailsName"_s);
    name->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(name);
    QLabel* age = MarriageWidgets::text(QString::number(m_profile.age) + u" سنة"_s, header);
    age->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(age);
    m_column->addWidget(header);

    // One pointer serves all the sections in turn. Each section() call overwrites it, so a
    // section's rows must be added before the next section is created.
    QVBoxLayout* into = nullptr;
    m_column->addWidget(section(u"المعلومات الأساسية"_s, m_body, &into));
    QWidget* basics = into->parentWidget();
    into->addWidget(infoRow(u"person"_s, u"الجنس"_s, genderText(m_profile.gender), basics));
    into->addWidget(infoRow(u"location_on"_s, u"المكان"_s,
                            m_profile.city + u", "_s + m_profile.country, basics));
    into->addWidget(infoRow(u"work"_s, u"المهنة"_s, m_profile.profession, basics));
    into->addWidget(
        infoRow(u"favorite"_s, u"الحالة الاجتماعية"_s, m_profile.maritalStatusText(), basics));
    into->addWidget(infoRow(u"flag"_s, u"الهدف"_s, marriageGoalText(m_profile.goal), basics));
    m_column->addWidget(section(u"الوصف الشخصي"_s, m_body, &into));
    into->addWidget(MarriageWidgets::userText(m_profile.description, into->parentWidget()));
    m_column->addWidget(section(u"مواصفات الطرف الآخر المرغوب"_s, m_body, &into));
    into->addWidget(
        MarriageWidgets::userText(m_profile.desired_partner_specs, into->parentWidget()));

    // Contacts need both the reveal and some content, so an approved viewer of a profile without
    // contact methods sees no empty box.
    if (revealed && !m_profile.contact_methods.isEmpty()) {
        auto* contacts = new QFrame(m_body);
        contacts->setObjectName(u"marriageDetailsContacts"_s);
        contacts->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(contacts);
        auto* head = new QHBoxLayout;
        head->addWidget(new VerifiedBadge(18, MarriageWidgets::green(), contacts));
        head->addWidget(MarriageWidgets::text(u"معلومات التواصل"_s, contacts, 16, true), 1);
        column->addLayout(head);
        // QMap iterates in key order, so the rows keep a stable order between rebuilds. The key
        // doubles as the label: "email" gets its own icon, "whatsapp" the phone, and any other key
        // contact_page.
        for (auto it = m_profile.contact_methods.begin(); it != m_profile.contact_methods.end();
             ++it) {
            const QString icon = it.key() == u"email"_s      ? u"email"_s
                                 : it.key() == u"whatsapp"_s ? u"phone"_s
                                                             : u"contact_page"_s;
            column->addWidget(infoRow(icon, it.key(), it.value(), contacts));
        }
        m_column->addWidget(contacts);
    }
    // The stretch takes up the spare height, so a short profile stays at the top instead of
    // spreading over the page.
    m_column->addStretch(1);
}

// Finds out whether a request between the two users was accepted and, if so, reveals the profile.
// approvalChecked() is emitted after a negative answer and after the redraw of a positive one,
// provided the page still exists.
QCoro::Task<> MarriageProfileDetailsPage::_checkApprovalStatus() {
    QPointer self{this};
    MarriageService* service = m_service.get();
    QString other = m_profile.user_id;
    const QString id = m_profile.id;
    // The account behind another's profile comes back only once a request between the two was
    // accepted: a profile read without it is read again.
    if (other.isEmpty()) {
        const std::optional<MarriageProfile> again = co_await service->getProfile(id);
        if (!self)
            co_return;
        if (again)
            other = again->user_id;
    }
    // An account id that is still empty after the second read means no approval, so the service is
    // not asked: user_id "" twice leaves approved false.
    bool approved = false;
    if (!other.isEmpty())
        approved = co_await service->hasAcceptedRequest(other);
    // Both ways out share this branch, so the page is tested again before the signal is emitted on
    // it.
    if (!self || !approved) {
        if (self)
            Q_EMIT approvalChecked();
        co_return;
    }
    // The profile was read before the approval was known: read it again for the revealed
    // fields, which the backend gives only now.
    const std::optional<MarriageProfile> fresh = co_await service->getProfile(id);
    if (!self)
        co_return;
    // If the second read finds nothing, the earlier profile stays, and the page is still marked as
    // approved and redrawn with what it holds.
    if (fresh)
        m_profile = *fresh;
    m_approved = true;
    rebuild();
    Q_EMIT approvalChecked();
}

// Runs in the click itself, so the button is already disabled when the coroutine starts; the
// running check also turns away a call that comes by another route during a send.
void MarriageProfileDetailsPage::_sendContactRequest() {
    if (m_sending.isRunning())
        return;
    m_contact->setEnabled(false);
    spawn(sendAndRestore(), u"marriage contact request"_s);
}

// Wraps one send and enables the button again afterwards. send() turns a std::exception into a
// message on the page, so a failed request also gets here and can be tried again. The named locals
// stay in the coroutine's frame until the send has ended.
QCoro::Task<> MarriageProfileDetailsPage::sendAndRestore() {
    QPointer self{this};
    auto start = [this] { return send(); };
    QCoro::Task<> flight = m_sending.run(start);
    co_await std::move(flight);
    if (self)
        m_contact->setEnabled(true);
}

QCoro::Task<> MarriageProfileDetailsPage::send() {
    QPointer self{this};
    MarriageService* service = m_service.get();
    const QString receiver = m_profile.id;
    try {
        // This page asks for no note, so the request goes out without one, unlike the one sent
        // from the card.
        co_await service->sendContactRequest(receiver, std::nullopt);
        if (self)
            MarriageWidgets::success(this, u"تم إرسال طلب التواصل بنجاح"_s);
    } catch (const std::exception& e) {
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

QCoro::Task<> MarriageProfileDetailsPage::_reportProfile() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"إبلاغ عن الملف"_s;
    // The dialog names the reason that is stored: it offers no choice of its own.
    options.message = u"سبب الإبلاغ: "_s + MarriageService::reportReason();
    options.confirmText = u"إبلاغ"_s;
    options.objectName = u"marriageReportDialog"_s;
    options.confirmObjectName = u"marriageReportConfirm"_s;
    const bool yes = co_await confirm(this, options);
    // The page can close while the question is open, so it is tested before the answer is used.
    if (!self || !yes)
        co_return;
    MarriageService* service = m_service.get();
    const QString id = m_profile.id;
    try {
        co_await service->reportProfile(id);
        if (self)
            MarriageWidgets::success(this, u"تم الإبلاغ بنجاح"_s);
    } catch (const std::exception& e) {
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

// Leaves the page and hands result to whoever awaits the push. When there is no navigator, or the
// navigator cannot pop, the call does nothing and the page stays.
void MarriageProfileDetailsPage::closeWith(bool result) {
    if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
        navigator->pop(result);
}

QCoro::Task<> MarriageProfileDetailsPage::_deleteProfile() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"حذف الملف"_s;
    options.message = u"هل أنت متأكد من حذف ملفك الشخصي؟ لا يمكن التراجع عن هذا الإجراء."_s;
    options.confirmText = u"حذف"_s;
    options.objectName = u"marriageDeleteDialog"_s;
    options.confirmObjectName = u"marriageDeleteConfirm"_s;
    const bool yes = co_await confirm(this, options);
    if (!self || !yes)
        co_return;
    MarriageService* service = m_service.get();
    const QString id = m_profile.id;
    try {
        co_await service->deleteProfile(id);
        if (!self)
            co_return;
        // The window is fetched before the page is popped, because the page may be gone
        // afterwards. The success message is therefore shown on the window, which remains.
        QWidget* window = this->window();
        closeWith(true);
        MarriageWidgets::success(window, u"تم حذف الملف بنجاح"_s);
    } catch (const std::exception& e) {
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

QCoro::Task<> MarriageProfileDetailsPage::_editProfile() {
    QPointer self{this};
    // The editor receives the profile as this page holds it, so after an approval or reload it
    // would be the fresh copy, not the one first passed in.
    auto* editor = new CreateMarriageProfilePage(*m_service, m_profile);
    const PageResult closed = Navigator::of(this).push(editor);
    // The editor's result is not looked at: once it closes, this page closes too with true, since
    // its own copy may now be older than the stored profile.
    co_await closed;
    if (self)
        closeWith(true);
}

QCoro::Task<> MarriageProfileDetailsPage::_openSettings() {
    QPointer self{this};
    auto* settings = new MarriageSettingsPage(m_profile, *m_service);
    const PageResult closed = Navigator::of(this).push(settings);
    const QVariant result = co_await closed;
    // Unlike the editor, the settings page has to report true to close this one; leaving it
    // without a result returns to the details.
    if (self && result.toBool())
        closeWith(true);
}

} // namespace halvio
