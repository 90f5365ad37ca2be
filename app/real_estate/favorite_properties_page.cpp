/*
 * Shows the user's favourite listings as cards and reloads the whole list when it changes. The
 * constructor starts the first load, and the refresh shortcut starts the same load again. A tap on
 * a card's heart goes to the service and, if that succeeds, is followed by a reload, so the list
 * shown comes from the service and is not edited locally. The listings and the busy state are held
 * by the list view, which the accessors simply ask.
 */
#include "app/real_estate/favorite_properties_page.h"

#include "app/real_estate/list_empty_state.h"
#include "app/real_estate/property_card.h"
#include "app/real_estate/property_details_page.h"
#include "app/real_estate/property_list_view.h"
#include "app/real_estate/real_estate_service.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

FavoritePropertiesPage::FavoritePropertiesPage(RealEstateContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context)) {
    setObjectName(u"favoritePropertiesPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The view calls the second argument to make the widget for a listing. Each card's handlers
    // hold their own copy of the listing or its id, so they do not refer to the view's data, which
    // a reload replaces.
    m_view = new PropertyListView(
        emptyState(),
        [this](const RealEstateProperty& listing) -> QWidget* {
            auto* card = new PropertyCard(listing, true);
            connect(card, &PropertyCard::tapped, this,
                    [this, listing] { _openPropertyDetails(listing); });
            const QString id = listing.id;
            connect(card, &PropertyCard::favoriteTapped, this,
                    [this, id] { spawn(_toggleFavorite(id), u"remove favourite"_s); });
            return card;
        },
        this);
    column->addWidget(m_view);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this,
            [this] { spawn(_loadFavoriteProperties(), u"favourite listings"_s); });
    spawn(_loadFavoriteProperties(), u"favourite listings"_s);
}

const QList<RealEstateProperty>& FavoritePropertiesPage::listings() const {
    return m_view->listings();
}

bool FavoritePropertiesPage::isBusy() const {
    return m_view->isBusy();
}

QWidget* FavoritePropertiesPage::emptyState() {
    return listEmptyState(u"favorite_border"_s, u"لا توجد عقارات مفضلة"_s,
                          u"لم تقم بإضافة أي عقارات للمفضلة بعد"_s, u"search"_s, u"تصفح العقارات"_s,
                          u"favoritePropertiesEmpty"_s, this, [this] { Q_EMIT browseRequested(); });
}

QCoro::Task<> FavoritePropertiesPage::_loadFavoriteProperties() {
    // The user may leave while the request runs; the check after the await keeps a destroyed page
    // from being touched.
    QPointer self{this};
    m_view->setBusy(true);
    if (m_context.playRefreshSound)
        m_context.playRefreshSound();
    RealEstateService* service = m_context.service;
    const QList<RealEstateProperty> list = co_await service->getFavoriteProperties();
    if (!self)
        co_return;
    m_view->setListings(list);
    m_view->setBusy(false);
    Q_EMIT loaded();
}

// The id is taken by value because the coroutine outlives the call that started it, and the reload
// at the end may remove the card it came from.
QCoro::Task<> FavoritePropertiesPage::_toggleFavorite(QString id) {
    QPointer self{this};
    RealEstateService* service = m_context.service;
    try {
        co_await service->toggleFavorite(id);
        if (!self)
            co_return;
    } catch (const std::exception&) {
        const QString error = real_estate_ui::errorMessage();
        if (self)
            real_estate_ui::info(this, u"خطأ في تحديث المفضلة: "_s + error);
        // A failed change leaves the list as it is, without a reload.
        co_return;
    }
    co_await _loadFavoriteProperties();
}

// Does not wait for the details page, so closing it does not reload this list.
void FavoritePropertiesPage::_openPropertyDetails(const RealEstateProperty& listing) {
    Navigator::of(this).push(new PropertyDetailsPage(m_context, listing));
}

} // namespace halvio
