/*
 * Lists the user's own listings page by page, with buttons to edit, hide or show, and delete each
 * one. _loadMyProperties() reads the first page and replaces the list, while loadMore() appends
 * the next page when the view nears its end or a retry is asked for. Both share m_offset, m_more
 * and the m_loads ticket, which lets a reload make an older answer worthless. Actions that change
 * a listing do not edit the rows: they end in a reload from the first page.
 */
#include "app/real_estate/my_properties_page.h"

#include "app/real_estate/create_property_wizard.h"
#include "app/real_estate/edit_property_page.h"
#include "app/real_estate/list_empty_state.h"
#include "app/real_estate/property_card.h"
#include "app/real_estate/property_details_page.h"
#include "app/real_estate/property_list_view.h"
#include "app/real_estate/real_estate_service.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

MyPropertiesPage::MyPropertiesPage(RealEstateContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context)) {
    setObjectName(u"myPropertiesPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_view = new PropertyListView(
        emptyState(), [this](const RealEstateProperty& p) { return entry(p); }, this);
    column->addWidget(m_view);
    // Reaching the end and pressing retry share one path: a failed page leaves m_offset and m_more
    // unchanged, so the retry asks for the same rows again.
    connect(m_view, &PropertyListView::nearEnd, this, &MyPropertiesPage::loadMore);
    connect(m_view, &PropertyListView::retryRequested, this, &MyPropertiesPage::loadMore);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this,
            [this] { spawn(_loadMyProperties(), u"own listings"_s); });
    spawn(_loadMyProperties(), u"own listings"_s);
}

const QList<RealEstateProperty>& MyPropertiesPage::listings() const {
    return m_view->listings();
}

bool MyPropertiesPage::isBusy() const {
    return m_view->isBusy();
}

QWidget* MyPropertiesPage::emptyState() {
    return listEmptyState(u"home"_s, u"لا توجد عقارات"_s, u"لم تقم بنشر أي عقارات بعد"_s, u"add"_s,
                          u"أضف عقار جديد"_s, u"myPropertiesEmpty"_s, this,
                          [this] { spawn(_addProperty(), u"add listing"_s); });
}

// Builds the row for one listing: the card, then a strip with status, views and buttons. The
// handlers capture the listing by value, so they act on its state as it was when the row was
// built; the reload after an action replaces the rows with current ones.
QWidget* MyPropertiesPage::entry(const RealEstateProperty& listing) {
    auto* box = new QFrame;
    box->setObjectName(u"myPropertyEntry"_s);
    box->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 0, 16, 0);
    auto* card = new PropertyCard(listing, false, box);
    connect(card, &PropertyCard::tapped, this,
            [this, listing] { spawn(_openPropertyDetails(listing), u"listing details"_s); });
    column->addWidget(card);
    auto* strip = new QWidget(box);
    auto* row = new QHBoxLayout(strip);
    auto* status = new QLabel(listing.isActive ? u"👁 نشط"_s : u"🚫 مخفي"_s, strip);
    status->setObjectName(u"myPropertyStatus"_s);
    QPalette sp = status->palette();
    sp.setColor(QPalette::WindowText,
                listing.isActive ? QColor(0x2E, 0x7D, 0x32) : QColor(0xC6, 0x28, 0x28));
    status->setPalette(sp);
    row->addWidget(status);
    auto* views = new QLabel(QString::number(listing.viewsCount) + u" مشاهدة"_s, strip);
    views->setObjectName(u"myPropertyViews"_s);
    row->addWidget(views);
    row->addStretch();
    // Captures by reference, which is fine only because it is called within this function and not
    // stored. Each call appends to the row, so the order of the calls is the order of the buttons.
    auto button = [&](const QString& icon, const QString& tip, const QString& name) {
        auto* b = new QToolButton(strip);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setIcon(Icons::icon(icon));
        row->addWidget(b);
        return b;
    };
    connect(button(u"edit"_s, u"تعديل"_s, u"myPropertyEdit"_s), &QToolButton::clicked, this,
            [this, listing] { spawn(_editProperty(listing), u"edit listing"_s); });
    // Icon and tip name what the click will do, not the present state: an active listing offers to
    // hide it.
    connect(button(listing.isActive ? u"visibility_off"_s : u"visibility"_s,
                   listing.isActive ? u"إخفاء"_s : u"إظهار"_s, u"myPropertyVisibility"_s),
            &QToolButton::clicked, this, [this, listing] {
                spawn(_togglePropertyVisibility(listing), u"listing visibility"_s);
            });
    connect(button(u"delete"_s, u"حذف"_s, u"myPropertyDelete"_s), &QToolButton::clicked, this,
            [this, listing] { spawn(_deleteProperty(listing), u"delete listing"_s); });
    column->addWidget(strip);
    return box;
}

// Replaces the list with the first page. The error text is kept in a local so that success and
// failure pass the same check for a destroyed page or an outdated ticket.
QCoro::Task<> MyPropertiesPage::_loadMyProperties() {
    QPointer self{this};
    // A newer load wins; a page still being read belongs to the list it replaces.
    const Generation::Ticket ticket = m_loads.next();
    m_view->setBusy(true);
    if (m_context.playRefreshSound)
        m_context.playRefreshSound();
    RealEstateService* service = m_context.service;
    PropertyPage page;
    QString error;
    try {
        page = co_await service->getUserPropertiesPage(0, RealEstateService::kOwnPageSize);
    } catch (const std::exception&) {
        error = real_estate_ui::errorMessage();
    }
    // An outdated load leaves without clearing the busy state, because the newer load that
    // replaced it is still responsible for that.
    if (!self || !ticket.isCurrent())
        co_return;
    if (!error.isEmpty()) {
        // The list shown before stays.
        m_view->setBusy(false);
        real_estate_ui::info(this, u"خطأ في تحميل العقارات: "_s + error);
        Q_EMIT loaded();
        co_return;
    }
    // Set only after success, so a failed reload leaves the paging position matching the list
    // still on screen.
    m_offset = RealEstateService::kOwnPageSize;
    m_more = page.more;
    m_view->setListings(page.listings);
    m_view->setBusy(false);
    Q_EMIT loaded();
}

void MyPropertiesPage::loadMore() {
    // Paging waits while a reload is running, because its offset would belong to the list about to
    // be replaced. The m_pages check keeps repeated nearEnd signals from asking for the same page
    // twice.
    if (!m_more || m_pages.isRunning() || m_view->isBusy())
        return;
    spawn(m_pages.run([this] { return _loadMoreProperties(); }), u"own listings page"_s);
}

QCoro::Task<> MyPropertiesPage::_loadMoreProperties() {
    QPointer self{this};
    // Takes the current ticket without starting a new one: a page must not invalidate a reload,
    // but a reload invalidates the page.
    const Generation::Ticket ticket = m_loads.current();
    m_view->setFooter(PropertyListView::Footer::Loading);
    RealEstateService* service = m_context.service;
    const int offset = m_offset;
    PropertyPage page;
    QString error;
    try {
        page = co_await service->getUserPropertiesPage(offset, RealEstateService::kOwnPageSize);
    } catch (const std::exception&) {
        error = real_estate_ui::errorMessage();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    if (!error.isEmpty()) {
        m_view->setFooter(PropertyListView::Footer::Failed, u"خطأ في تحميل العقارات: "_s + error);
        Q_EMIT moreLoaded();
        co_return;
    }
    // Advances by the page size asked for, not by the rows added. With a page size of 20, say, the
    // offsets run 0, 20, 40, even if some rows of a page were dropped as repeats.
    m_offset = offset + RealEstateService::kOwnPageSize;
    m_more = page.more;
    // A listing added or removed meanwhile shifts the rows: one already shown is not repeated.
    QSet<QString> shown;
    for (const RealEstateProperty& p : m_view->listings())
        shown.insert(p.id);
    QList<RealEstateProperty> fresh;
    for (const RealEstateProperty& p : std::as_const(page.listings))
        if (!shown.contains(p.id))
            fresh.append(p);
    m_view->setFooter(PropertyListView::Footer::None);
    m_view->appendListings(fresh);
    Q_EMIT moreLoaded();
}

// Suspends until the details page closes, then reloads whatever the result, since the listing may
// have changed meanwhile.
QCoro::Task<> MyPropertiesPage::_openPropertyDetails(RealEstateProperty listing) {
    QPointer self{this};
    const PageResult shown = Navigator::of(this).push(new PropertyDetailsPage(m_context, listing));
    co_await shown;
    if (self)
        co_await _loadMyProperties();
}

// Reloads after the edit page closes, whether or not something was saved; the result is not looked
// at.
QCoro::Task<> MyPropertiesPage::_editProperty(RealEstateProperty listing) {
    QPointer self{this};
    const PageResult shown = Navigator::of(this).push(new EditPropertyPage(m_context, listing));
    co_await shown;
    if (self)
        co_await _loadMyProperties();
}

QCoro::Task<> MyPropertiesPage::_addProperty() {
    QPointer self{this};
    const PageResult shown = Navigator::of(this).push(
        new CreatePropertyWizard(m_context, CreatePropertyWizard::Placement::Screen));
    const QVariant published = co_await shown;
    // Reloads only if the wizard closed with a true result. An empty QVariant converts to false,
    // so leaving without a result keeps the list as it is.
    if (self && published.toBool())
        co_await _loadMyProperties();
}

// Asks for the opposite of the state the row was built with. `listing` keeps that old state, so
// the message is chosen from it: an active listing gives next = false and the text for hidden.
QCoro::Task<> MyPropertiesPage::_togglePropertyVisibility(RealEstateProperty listing) {
    QPointer self{this};
    RealEstateService* service = m_context.service;
    const bool next = !listing.isActive;
    const QString id = listing.id;
    try {
        co_await service->updatePropertyActiveStatus(id, next);
        if (!self)
            co_return;
        real_estate_ui::success(this,
                                listing.isActive ? u"تم إخفاء العقار"_s : u"تم إظهار العقار"_s);
    } catch (const std::exception&) {
        if (self)
            real_estate_ui::failure(this, u"تعذر تحديث حالة العقار، حاول مرة أخرى"_s);
        // After a failure the rows still match what was last loaded, so there is no reload.
        co_return;
    }
    co_await _loadMyProperties();
}

// Asks for confirmation, deletes, then reloads. `listing` is a copy in the coroutine's frame, so
// it stays valid while the dialog is open and after its row is gone.
QCoro::Task<> MyPropertiesPage::_deleteProperty(RealEstateProperty listing) {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"حذف العقار"_s;
    options.message =
        u"هل أنت متأكد من حذف \""_s + listing.title + u"\"؟\n\nلا يمكن التراجع عن هذا الإجراء."_s;
    options.confirmText = u"حذف"_s;
    options.objectName = u"myPropertyDeleteDialog"_s;
    options.confirmObjectName = u"myPropertyDeleteConfirm"_s;
    const bool yes = co_await confirm(this, options);
    // The page can disappear while the dialog is open, so this check comes before m_context is
    // read.
    if (!self || !yes)
        co_return;
    RealEstateService* service = m_context.service;
    const QString id = listing.id;
    try {
        co_await service->deleteProperty(id);
        if (!self)
            co_return;
        real_estate_ui::success(this, u"تم حذف العقار بنجاح"_s);
    } catch (const std::exception&) {
        const QString error = real_estate_ui::errorMessage();
        if (self)
            real_estate_ui::failure(this, u"خطأ في حذف العقار: "_s + error);
        co_return;
    }
    co_await _loadMyProperties();
}

} // namespace halvio
