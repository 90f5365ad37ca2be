/*
 * Builds a scrolling page for one listing and runs what a visitor or the owner can do from it. The
 * constructor settles who is looking before it calls the section builders, because they leave out
 * or swap controls on that answer and later handlers reuse it. Clicks go either to plain methods,
 * which mostly open a link, or to coroutines started with spawn(), which wait on a service and
 * then touch the page only while a QPointer says it still exists. The page works on its own copy
 * of the listing, so the view count changes here without a reload.
 */
#include "app/real_estate/property_details_page.h"

#include "app/badges/interactive_verified_badge.h"
#include "app/core/session_services.h"
#include "app/notifications/outcome_message.h"
#include "app/post_card/body/location_map_preview.h"
#include "app/real_estate/property_card.h"
#include "app/real_estate/property_chat_page.h"
#include "app/real_estate/property_chat_service.h"
#include "app/real_estate/property_rules.h"
#include "app/real_estate/property_settings_page.h"
#include "app/real_estate/real_estate_service.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QGridLayout>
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

QFrame* box(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

// The icon is drawn once into a pixmap in the given colour, so the label does not follow a later
// theme change.
QLabel* iconLabel(const QString& icon, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(icon, colour, size));
    return label;
}

// Chips of a list, four to a row.
void addChips(QVBoxLayout* column, const QStringList& items, const QColor& colour,
              const QString& icon, QWidget* parent) {
    // Stays null until the first item, so an empty list adds no row and the closing stretch is
    // skipped.
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < items.size(); ++i) {
        // Indexes 0, 3 and 6 open a new row, so seven items give rows of three, three and one. The
        // stretch ends the previous row first, which keeps its chips at their natural width.
        if (i % 3 == 0) {
            if (row)
                row->addStretch();
            row = new QHBoxLayout;
            column->addLayout(row);
        }
        auto* chip = new QLabel(items[i], parent);
        chip->setObjectName(u"propertyChip"_s);
        chip->setContentsMargins(8, 4, 8, 4);
        QPalette p = chip->palette();
        // An alpha of 30 out of 255 leaves about 12% of the text colour as the chip's tint.
        p.setColor(QPalette::Window, QColor(colour.red(), colour.green(), colour.blue(), 30));
        p.setColor(QPalette::WindowText, colour);
        chip->setPalette(p);
        // A plain label does not paint its Window colour by itself; without this the tint would
        // not show.
        chip->setAutoFillBackground(true);
        row->addWidget(iconLabel(icon, colour, 16, parent));
        row->addWidget(chip);
    }
    if (row)
        row->addStretch();
}

// The parameters are taken by value because the coroutine outlives the call that started it:
// references could dangle at the first co_await. The QPointer turns null if the opening widget is
// destroyed during the read.
QCoro::Task<> openDetails(QPointer<QWidget> from, std::shared_ptr<const RealEstateContext> context,
                          QString propertyId) {
    std::optional<RealEstateProperty> listing;
    try {
        listing = co_await context->service->getProperty(propertyId);
    } catch (const std::exception&) {
        // A failed read ends up the same as a listing that was not found, so both reach the one
        // message below.
        listing.reset();
    }
    // The widget may have gone while the read was running; there is then nowhere to show a page or
    // a message.
    if (!from)
        co_return;
    if (!listing) {
        showOutcome(from, u"العقار غير متاح"_s);
        co_return;
    }
    // The page gets a copy of the context, which still holds plain pointers to the services.
    // Handing the shared pointer to keepAliveWith() ties their owner to the page's lifetime.
    auto* page = new PropertyDetailsPage(*context, *listing);
    Navigator::of(from).push(keepAliveWith(page, context));
}

} // namespace

// The caller gets no result back: success and failure are both shown by the coroutine itself.
void PropertyDetailsPage::openById(QWidget* from, std::shared_ptr<const RealEstateContext> context,
                                   const QString& propertyId) {
    spawn(openDetails(from, std::move(context), propertyId), u"listing from search"_s);
}

// The order matters here. Ownership is settled before any builder runs, both hearts and the views
// label are made by the builders, and only then are the heart state and the view count applied to
// them.
PropertyDetailsPage::PropertyDetailsPage(RealEstateContext context, RealEstateProperty listing,
                                         QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , _property(std::move(listing)) {
    setObjectName(u"propertyDetailsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    _isFavorite = _property.isFavorite;
    const QString me = m_context.chats ? m_context.chats->currentUserId() : QString();
    // The empty check keeps a signed-out user from matching a listing whose userId is also empty.
    // With no chat service the id is empty too, so the page treats the user as a visitor.
    _isOwner = !me.isEmpty() && me == _property.userId;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(real_estate_ui::appBar(this, _property.title, u"propertyDetailsBack"_s));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"propertyDetailsScroll"_s);
    // Lets the content take the viewport's width, which the word-wrapped address and description
    // need in order to wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(_buildImageSliver());
    auto* sections = new QVBoxLayout;
    sections->setContentsMargins(16, 16, 16, 16);
    sections->setSpacing(24);
    sections->addWidget(_buildTitleAndPrice());
    sections->addWidget(_buildLocation());
    sections->addWidget(_buildPropertyDetails());
    sections->addWidget(_buildDescription());
    // An empty list drops the whole section, so no heading stands without chips; the amenities
    // below follow the same rule.
    if (!_property.features.isEmpty())
        sections->addWidget(_buildFeatures(u"الميزات"_s, _property.features,
                                           QColor(0x2E, 0x7D, 0x32), u"check_circle"_s,
                                           u"propertyFeatures"_s));
    if (!_property.amenities.isEmpty())
        sections->addWidget(_buildFeatures(u"الخدمات القريبة"_s, _property.amenities,
                                           QColor(0xEF, 0x6C, 0x00), u"location_on"_s,
                                           u"propertyAmenities"_s));
    sections->addWidget(_buildOwnerInfo());
    sections->addWidget(_buildContactButtons());
    body->addLayout(sections);
    body->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // Added to the outer column and not to the scrolled content, so the bar stays in view while
    // the sections move.
    column->addWidget(_buildBottomActions());
    showFavorite();
    // Comes last because the coroutine writes to m_views, which _buildOwnerInfo() creates. It runs
    // once for each page built.
    spawn(_incrementViews(), u"listing view"_s);
}

// Puts the actions row above either a placeholder or a pager of photos, all within a fixed height
// of 300. It fills m_topHeart and m_dots, which other methods read later.
QWidget* PropertyDetailsPage::_buildImageSliver() {
    const ThemeData& theme = ThemeData::of(this);
    auto* header = new QWidget(this);
    header->setObjectName(u"propertyDetailsPhotos"_s);
    header->setFixedHeight(300);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    // The actions row over the photos.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(8, 8, 8, 0);
    actions->addStretch();
    // For the owner m_topHeart stays null, and showFavorite() has to allow for that.
    if (!_isOwner) {
        m_topHeart = new QToolButton(header);
        m_topHeart->setObjectName(u"propertyDetailsFavorite"_s);
        m_topHeart->setAutoRaise(true);
        connect(m_topHeart, &QToolButton::clicked, this,
                [this] { spawn(_toggleFavorite(), u"listing favourite"_s); });
        actions->addWidget(m_topHeart);
    }
    auto* share = new QToolButton(header);
    share->setObjectName(u"propertyDetailsShare"_s);
    share->setToolTip(u"مشاركة"_s);
    share->setAutoRaise(true);
    share->setIcon(Icons::icon(u"share"_s, theme.colors.icon));
    connect(share, &QToolButton::clicked, this, &PropertyDetailsPage::_shareProperty);
    actions->addWidget(share);
    auto* more = new QToolButton(header);
    more->setObjectName(u"propertyDetailsMenu"_s);
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setIcon(Icons::icon(u"more_vert"_s, theme.colors.icon));
    auto* menu = new QMenu(more);
    // The menu holds a single entry: settings for the owner, report for everyone else. The choice
    // is made once, since ownership does not change during the page's life.
    if (_isOwner) {
        QAction* settings = menu->addAction(Icons::icon(u"settings"_s), u"إعدادات العقار"_s);
        settings->setObjectName(u"settings"_s);
        connect(settings, &QAction::triggered, this,
                [this] { spawn(_openPropertySettings(), u"listing settings"_s); });
    } else {
        QAction* report =
            menu->addAction(Icons::icon(u"report"_s, theme.colors.error), u"إبلاغ عن العقار"_s);
        report->setObjectName(u"report"_s);
        connect(report, &QAction::triggered, this,
                [this] { spawn(_showReportDialog(), u"listing report"_s); });
    }
    more->setMenu(menu);
    actions->addWidget(more);
    column->addLayout(actions);

    // The early return leaves m_dots empty and creates no pager; the actions row is already in
    // place by then.
    if (_property.images.isEmpty()) {
        auto* empty = new QWidget(header);
        empty->setObjectName(u"propertyDetailsNoPhotos"_s);
        auto* l = new QVBoxLayout(empty);
        auto* icon = iconLabel(u"home"_s, Qt::gray, 72, empty);
        icon->setAlignment(Qt::AlignCenter);
        l->addWidget(icon);
        auto* text = new QLabel(u"لا توجد صور"_s, empty);
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text);
        column->addWidget(empty, 1);
        return header;
    }
    auto* pages = new LazyList(LazyList::Mode::Pages, header);
    pages->setObjectName(u"propertyDetailsSlider"_s);
    // The callbacks below capture this copy by value, so they do not depend on the page's
    // _property. QList shares its data, so the copies are cheap.
    const QList<PropertyImage> images = _property.images;
    // The first callback gives the number of photos and the second builds the widget for one
    // index. value(i) gives a default image with an empty address for an index out of range, where
    // operator[] would be invalid.
    pages->setDelegate([images] { return int(images.size()); },
                       [images](int i) -> QWidget* {
                           auto* image = new NetworkImage(QUrl(images.value(i).imageUrl));
                           image->setObjectName(u"propertyDetailsPhoto"_s);
                           image->setFit(NetworkImage::Fit::Cover);
                           return image;
                       });
    column->addWidget(pages, 1);
    // A single photo gets no dots, and _currentImageIndex then keeps its initial 0.
    if (images.size() >= 2) {
        auto* dots = new QHBoxLayout;
        dots->addStretch();
        for (int i = 0; i < images.size(); ++i) {
            auto* dot = new QLabel(u"●"_s, header);
            dot->setObjectName(u"propertyDetailsDot"_s);
            dots->addWidget(dot);
            m_dots.append(dot);
        }
        dots->addStretch();
        column->addLayout(dots);
        // Repaints every dot on each change instead of tracking the previous one. With three
        // photos and current = 1, dot 1 turns solid white and dots 0 and 2 get white at alpha 128,
        // about half transparent.
        auto paintDots = [this](int current) {
            _currentImageIndex = current;
            for (int i = 0; i < m_dots.size(); ++i) {
                QPalette p = m_dots[i]->palette();
                p.setColor(QPalette::WindowText,
                           i == current ? QColor(Qt::white) : QColor(255, 255, 255, 128));
                m_dots[i]->setPalette(p);
                m_dots[i]->setProperty("current", i == current);
            }
        };
        // Marks the first dot by hand, so the starting state does not depend on the pager sending
        // a change signal.
        paintDots(0);
        connect(pages, &LazyList::currentPageChanged, this, paintDots);
    }
    return header;
}

QWidget* PropertyDetailsPage::_buildTitleAndPrice() {
    auto* w = new QWidget(this);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    auto* start = new QVBoxLayout;
    auto* title = real_estate_ui::heading(_property.title, w, 22);
    title->setObjectName(u"propertyDetailsTitle"_s);
    start->addWidget(title);
    auto* badges = new QHBoxLayout;
    auto* purpose =
        new QLabel(entryOf(_property.purpose).icon + u' ' + entryOf(_property.purpose).arabic, w);
    purpose->setObjectName(u"propertyDetailsPurpose"_s);
    QPalette pp = purpose->palette();
    pp.setColor(QPalette::WindowText, PropertyCard::purposeColor(_property.purpose));
    purpose->setPalette(pp);
    badges->addWidget(purpose);
    auto* type = new QLabel(
        entryOf(_property.propertyType).icon + u' ' + entryOf(_property.propertyType).arabic, w);
    type->setObjectName(u"propertyDetailsType"_s);
    badges->addWidget(type);
    badges->addStretch();
    start->addLayout(badges);
    // The stretch of 1 gives spare width to the title side, and the price column keeps the width
    // it needs.
    row->addLayout(start, 1);
    auto* end = new QVBoxLayout;
    auto* price = real_estate_ui::heading(real_estate_ui::shownPrice(_property), w, 20);
    price->setObjectName(u"propertyDetailsPrice"_s);
    QPalette p = price->palette();
    p.setColor(QPalette::WindowText, ThemeData::of(this).colors.success);
    price->setPalette(p);
    end->addWidget(price);
    if (_property.area) {
        auto* area = new QLabel(_property.getFormattedArea(), w);
        area->setObjectName(u"propertyDetailsArea"_s);
        end->addWidget(area);
    }
    row->addLayout(end);
    return w;
}

QWidget* PropertyDetailsPage::_buildLocation() {
    QFrame* frame = box(this, u"propertyDetailsLocation"_s);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(iconLabel(u"location_on"_s, ThemeData::of(this).colors.error, 24, frame));
    auto* texts = new QVBoxLayout;
    texts->addWidget(real_estate_ui::heading(u"الموقع"_s, frame, 14));
    auto* address = new QLabel(_property.getFullAddress(), frame);
    address->setObjectName(u"propertyDetailsAddress"_s);
    address->setWordWrap(true);
    texts->addWidget(address);
    row->addLayout(texts, 1);
    // The test asks whether both coordinates are present, not whether they differ from zero, so a
    // listing on the equator still gets its map button.
    if (_property.latitude && _property.longitude) {
        auto* map = new QToolButton(frame);
        map->setObjectName(u"propertyDetailsMap"_s);
        map->setToolTip(u"عرض على الخريطة"_s);
        map->setIcon(Icons::icon(u"map"_s, ThemeData::of(this).colors.primary));
        connect(map, &QToolButton::clicked, this, &PropertyDetailsPage::_openMap);
        row->addWidget(map);
    }
    return frame;
}

QWidget* PropertyDetailsPage::_buildDetailItem(const QString& icon, const QString& text,
                                               QWidget* parent) {
    auto* item = new QWidget(parent);
    item->setObjectName(u"propertyDetailItem"_s);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(iconLabel(icon, ThemeData::of(this).colors.primary, 20, item));
    auto* label = new QLabel(text, item);
    label->setObjectName(u"propertyDetailText"_s);
    row->addWidget(label);
    row->addStretch();
    return item;
}

// Shows only facts worth a line: counts of zero are left out, and floors appear from two upwards.
// A listing with 3 bedrooms, 0 bathrooms, 1 floor and 2 parking spaces shows the bedrooms in the
// row and the parking below it.
QWidget* PropertyDetailsPage::_buildPropertyDetails() {
    QFrame* frame = box(this, u"propertyDetailsFacts"_s);
    auto* column = new QVBoxLayout(frame);
    column->addWidget(real_estate_ui::heading(u"تفاصيل العقار"_s, frame));
    auto* row = new QHBoxLayout;
    if (_property.bedrooms > 0)
        row->addWidget(
            _buildDetailItem(u"bed"_s, QString::number(_property.bedrooms) + u" غرف نوم"_s, frame));
    if (_property.bathrooms > 0)
        row->addWidget(_buildDetailItem(u"bathtub"_s,
                                        QString::number(_property.bathrooms) + u" حمام"_s, frame));
    if (_property.floors > 1)
        row->addWidget(
            _buildDetailItem(u"layers"_s, QString::number(_property.floors) + u" طوابق"_s, frame));
    row->addStretch();
    column->addLayout(row);
    if (_property.parkingSpaces > 0)
        column->addWidget(
            _buildDetailItem(u"local_parking"_s,
                             QString::number(_property.parkingSpaces) + u" موقف سيارة"_s, frame));
    return frame;
}

QWidget* PropertyDetailsPage::_buildDescription() {
    auto* w = new QWidget(this);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(real_estate_ui::heading(u"الوصف"_s, w));
    auto* text = new QLabel(_property.description, w);
    text->setObjectName(u"propertyDetailsDescription"_s);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    return w;
}

// Shared by the features and the nearby amenities, which differ only in title, colour, icon and
// object name. The caller checks that the list is not empty.
QWidget* PropertyDetailsPage::_buildFeatures(const QString& title, const QStringList& items,
                                             const QColor& colour, const QString& icon,
                                             const QString& objectName) {
    auto* w = new QWidget(this);
    w->setObjectName(objectName);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(real_estate_ui::heading(title, w));
    addChips(column, items, colour, icon, w);
    return w;
}

QWidget* PropertyDetailsPage::_buildOwnerInfo() {
    QFrame* frame = box(this, u"propertyDetailsOwner"_s);
    auto* row = new QHBoxLayout(frame);
    auto* avatar = new NetworkImage(frame);
    avatar->setCircle(true);
    avatar->setFixedSize(48, 48);
    // Without a usable address the avatar is given no URL but still takes its 48 by 48 place, so
    // the row keeps its shape.
    if (_property.ownerAvatar && !_property.ownerAvatar->isEmpty())
        avatar->setUrl(QUrl(*_property.ownerAvatar));
    row->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    // The generic label replaces only a missing name; a name that is present but empty is shown as
    // it is. The badge below gets an empty string for a missing name, not this label.
    auto* name = real_estate_ui::heading(_property.ownerName.value_or(u"مالك العقار"_s), frame);
    name->setObjectName(u"propertyDetailsOwnerName"_s);
    nameRow->addWidget(name);
    if (_property.isVerified)
        nameRow->addWidget(new InteractiveVerifiedBadge(20, _property.ownerName.value_or(QString()),
                                                        _property.userId, frame));
    nameRow->addStretch();
    texts->addLayout(nameRow);
    texts->addWidget(new QLabel(u"مالك العقار"_s, frame));
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(u"visibility"_s, Qt::gray, 18, frame));
    // Kept in a member because _incrementViews() rewrites the number once the view has been
    // counted.
    m_views = new QLabel(QString::number(_property.viewsCount), frame);
    m_views->setObjectName(u"propertyDetailsViews"_s);
    row->addWidget(m_views);
    return frame;
}

// Each button appears only if the listing offers that way of contact, so the row can hold from
// none to three. Phone numbers are copied into the click handlers and checked when clicked, not
// when the button is built.
QWidget* PropertyDetailsPage::_buildContactButtons() {
    auto* w = new QWidget(this);
    w->setObjectName(u"propertyDetailsContact"_s);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(real_estate_ui::heading(u"التواصل"_s, w));
    auto* row = new QHBoxLayout;
    if (_property.contactPhone) {
        auto* call = new QPushButton(Icons::icon(u"phone"_s), u"اتصال"_s, w);
        call->setObjectName(u"propertyDetailsCall"_s);
        const QString number = *_property.contactPhone;
        connect(call, &QPushButton::clicked, this, [this, number] { _makePhoneCall(number); });
        row->addWidget(call, 1);
    }
    if (_property.contactWhatsapp) {
        auto* chat = new QPushButton(Icons::icon(u"chat"_s), u"واتساب"_s, w);
        chat->setObjectName(u"propertyDetailsWhatsapp"_s);
        const QString number = *_property.contactWhatsapp;
        connect(chat, &QPushButton::clicked, this, [this, number] { _openWhatsApp(number); });
        row->addWidget(chat, 1);
    }
    if (_property.allowAppMessages) {
        auto* message = new QPushButton(Icons::icon(u"message"_s), u"رسالة"_s, w);
        message->setObjectName(u"propertyDetailsMessage"_s);
        connect(message, &QPushButton::clicked, this,
                [this] { spawn(_sendAppMessage(), u"property chat"_s); });
        row->addWidget(message, 1);
    }
    column->addLayout(row);
    return w;
}

// Unlike the heart over the photos, this one is made for the owner as well. The contact button
// leaves the choice of channel to _primaryContact().
QWidget* PropertyDetailsPage::_buildBottomActions() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"propertyDetailsBottomBar"_s);
    auto* row = new QHBoxLayout(bar);
    m_bottomHeart = new QToolButton(bar);
    m_bottomHeart->setObjectName(u"propertyDetailsBottomFavorite"_s);
    m_bottomHeart->setAutoRaise(true);
    connect(m_bottomHeart, &QToolButton::clicked, this,
            [this] { spawn(_toggleFavorite(), u"listing favourite"_s); });
    row->addWidget(m_bottomHeart);
    auto* contact = new QPushButton(Icons::icon(u"phone"_s), u"تواصل الآن"_s, bar);
    contact->setObjectName(u"propertyDetailsContactNow"_s);
    connect(contact, &QPushButton::clicked, this, &PropertyDetailsPage::_primaryContact);
    row->addWidget(contact, 1);
    return bar;
}

// Brings both hearts in line with _isFavorite, so it must be called after each change of that
// flag. The null check covers the owner's page, which has only the bottom heart.
void PropertyDetailsPage::showFavorite() {
    const QColor red = ThemeData::of(this).colors.error;
    const QIcon icon =
        _isFavorite ? Icons::icon(u"favorite"_s, red) : Icons::icon(u"favorite_border"_s, Qt::gray);
    for (QToolButton* heart : {m_topHeart, m_bottomHeart}) {
        if (!heart)
            continue;
        heart->setIcon(icon);
        heart->setProperty("filled", _isFavorite);
        heart->setToolTip(_isFavorite ? u"إزالة من المفضلة"_s : u"أضف للمفضلة"_s);
    }
}

// The owner's own visits are not counted. The shown number goes up only after the service call
// returns, by adding one to the local copy: a listing loaded with 41 views shows 42, even if
// others opened it meanwhile.
QCoro::Task<> PropertyDetailsPage::_incrementViews() {
    if (_isOwner)
        co_return;
    QPointer self{this};
    RealEstateService* service = m_context.service;
    const QString id = _property.id;
    co_await service->incrementViewsCount(id);
    if (!self)
        co_return;
    _property.viewsCount += 1;
    m_views->setText(QString::number(_property.viewsCount));
    Q_EMIT viewsCounted();
}

// The heart is not switched ahead of the answer, so a failed call leaves it as it was and needs no
// rollback. The service pointer and the id are read into locals before the wait.
QCoro::Task<> PropertyDetailsPage::_toggleFavorite() {
    QPointer self{this};
    RealEstateService* service = m_context.service;
    const QString id = _property.id;
    try {
        const bool stored = co_await service->toggleFavorite(id);
        if (!self)
            co_return;
        // The stored state, whatever the heart showed.
        _isFavorite = stored;
        showFavorite();
        real_estate_ui::success(this, stored ? u"تم إضافة العقار للمفضلة"_s
                                             : u"تم إزالة العقار من المفضلة"_s);
    } catch (const std::exception&) {
        // The text is taken inside the handler, while the exception is still current. The page is
        // checked before it is used as the parent of the message.
        const QString text = real_estate_ui::errorMessage();
        if (self)
            real_estate_ui::failure(this, u"خطأ في تحديث المفضلة: "_s + text);
    }
}

// shareText is an optional callback supplied by the context; calling it while unset would fail, so
// the user is told that sharing is unavailable.
void PropertyDetailsPage::_shareProperty() {
    if (!m_context.shareText) {
        real_estate_ui::info(this, u"المشاركة غير متاحة على هذا الجهاز"_s);
        return;
    }
    m_context.shareText(property_rules::detailsShareText(_property), _property.title);
}

// Two waits can each outlast the page, the dialog and then the report call, so the pointer is
// checked after both. Nothing is sent unless the user confirms.
QCoro::Task<> PropertyDetailsPage::_showReportDialog() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"إبلاغ عن العقار"_s;
    options.message = u"هل تريد الإبلاغ عن هذا العقار؟"_s;
    options.confirmText = u"إبلاغ"_s;
    options.objectName = u"propertyReportDialog"_s;
    options.confirmObjectName = u"propertyReportConfirm"_s;
    const bool yes = co_await confirm(this, options);
    if (!self || !yes)
        co_return;
    RealEstateService* service = m_context.service;
    const QString id = _property.id;
    try {
        co_await service->reportProperty(id);
        if (self)
            real_estate_ui::success(this, u"تم إرسال البلاغ بنجاح"_s);
    } catch (const std::exception&) {
        const QString text = real_estate_ui::errorMessage();
        if (self)
            real_estate_ui::failure(this, u"خطأ في إرسال البلاغ: "_s + text);
    }
}

QCoro::Task<> PropertyDetailsPage::_openPropertySettings() {
    QPointer self{this};
    const PageResult shown =
        Navigator::of(this).push(new PropertySettingsPage(m_context, _property));
    // Suspends until the settings page delivers its result, which may be long after the click.
    const QVariant result = co_await shown;
    if (!self)
        co_return;
    // An empty QVariant converts to false, so leaving the settings without a result keeps this
    // page open.
    if (result.toBool()) {
        Navigator& navigator = Navigator::of(this);
        // pop() acts on the navigator's current page, so this check keeps another page from being
        // closed in its place.
        if (navigator.currentPage() == this)
            navigator.pop();
    }
}

// Repeats the button's condition because the method is public and dereferences both coordinates.
void PropertyDetailsPage::_openMap() {
    if (!_property.latitude || !_property.longitude)
        return;
    real_estate_ui::openLink(m_context, this,
                             LocationMapPreview::externalMapUrl(
                                 *_property.latitude, *_property.longitude, m_context.mapHost));
}

// Tries the phone first, then WhatsApp, then the in-app chat, and uses only the first one the
// listing offers. A phone number that fails its check ends with that message and does not move on
// to WhatsApp. With none of the three, the click does nothing.
void PropertyDetailsPage::_primaryContact() {
    if (_property.contactPhone)
        _makePhoneCall(*_property.contactPhone);
    else if (_property.contactWhatsapp)
        _openWhatsApp(*_property.contactWhatsapp);
    else if (_property.allowAppMessages)
        spawn(_sendAppMessage(), u"property chat"_s);
}

void PropertyDetailsPage::_makePhoneCall(const QString& number) {
    // Only digits and a leading "+" reach the address.
    if (!property_rules::isPhoneNumber(number)) {
        real_estate_ui::info(this, u"رقم الهاتف غير صالح"_s);
        return;
    }
    real_estate_ui::openLink(m_context, this, QUrl(u"tel:"_s + number));
}

// The number is checked before the base address, so a bad number is reported even where WhatsApp
// links are not configured. Both must pass before a URL is built.
void PropertyDetailsPage::_openWhatsApp(const QString& number) {
    if (!property_rules::isPhoneNumber(number)) {
        real_estate_ui::info(this, u"رقم الواتساب غير صالح"_s);
        return;
    }
    if (m_context.whatsappBase.isEmpty()) {
        real_estate_ui::info(this, u"التواصل عبر واتساب غير متاح"_s);
        return;
    }
    real_estate_ui::openLink(m_context, this,
                             QUrl(property_rules::whatsappUrl(m_context.whatsappBase, number)));
}

// The owner is turned away before any request, since the chat would have the same person on both
// sides. For others the chat is found or created first, because the chat page needs its id.
QCoro::Task<> PropertyDetailsPage::_sendAppMessage() {
    if (_isOwner) {
        real_estate_ui::info(this, u"لا يمكنك مراسلة نفسك"_s);
        co_return;
    }
    QPointer self{this};
    PropertyChatService* chats = m_context.chats;
    const QString id = _property.id;
    const QString seller = _property.userId;
    try {
        const QString chatId = co_await chats->createOrGetPropertyChat(id, seller);
        if (!self)
            co_return;
        // Reads _property only after the page check above, as these members are gone once the page
        // is destroyed. A missing avatar is passed as an empty string.
        Navigator::of(this).push(new PropertyChatPage(
            m_context, chatId, _property.title, _property.ownerName.value_or(u"مالك العقار"_s),
            _property.ownerAvatar.value_or(QString())));
    } catch (const std::exception&) {
        const QString text = real_estate_ui::errorMessage();
        if (self)
            real_estate_ui::failure(this, u"فشل في فتح المحادثة: "_s + text);
    }
}

} // namespace halvio
