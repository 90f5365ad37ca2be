/*
 * Builds one listing's card as a grid, list or large layout and runs the actions offered on it.
 * The constructor picks the layout builder, which assembles the image, text and seller parts, and
 * then queues the view count for the next turn of the event loop. Two children are remembered for
 * later: the heart, so it can be disabled, and the views label, so it can be raised. Edits,
 * deletions, favourites and taps are handed to the owner through optional callbacks. Work that
 * waits holds a guarded pointer, because the card may be destroyed before the answer comes.
 */
#include "app/marketplace/marketplace_product_card.h"

#include "app/core/app_theme.h"
#include "app/marketplace/edit_product_page.h"
#include "app/marketplace/marketplace_logging.h"
#include "app/marketplace/marketplace_service.h"
#include "app/marketplace/product_actions.h"
#include "app/media/cached_image.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// maxLines of 0 wraps without limit, 1 turns wrapping off, and more than 1 wraps within a height
// cap. Plain text keeps markup typed into a listing from being rendered.
QLabel* textLabel(const QString& text, QWidget* parent, qreal scale = 1, bool bold = false,
                  int maxLines = 0) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(bold);
    label->setFont(f);
    label->setWordWrap(maxLines != 1);
    label->setTextFormat(Qt::PlainText);
    // Text past the cap is cut off without an ellipsis. With a line spacing of 16, two lines give
    // a maximum of 34 pixels.
    if (maxLines > 0)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    return label;
}

QColor conditionColor(ProductCondition c) {
    switch (c) {
    case ProductCondition::newCondition:
        return QColor(0x4C, 0xAF, 0x50);
    case ProductCondition::used:
        return QColor(0xFF, 0x98, 0x00);
    case ProductCondition::refurbished:
        return QColor(0x21, 0x96, 0xF3);
    }
    // Reached only by a value outside the three cases above, which then gets the same orange as
    // used.
    return QColor(0xFF, 0x98, 0x00);
}

// A small rounded label tinted with its colour.
QLabel* chip(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QColor tint = color;
    // The background is the text colour at 12 percent opacity, so one colour argument sets both.
    tint.setAlphaF(0.12);
    label->setStyleSheet(u"color: %1; background: %2; border-radius: 8px; padding: 2px 8px"_s.arg(
        AppTheme::css(color), AppTheme::css(tint)));
    return label;
}

} // namespace

// Only "grid" and "large" are recognised as layouts; any other string gives the list card. The
// layout is fixed here, so showing another one takes a new card.
MarketplaceProductCard::MarketplaceProductCard(MarketplaceContext context,
                                               MarketplaceProduct product, QString layout,
                                               Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_product(std::move(product))
    , m_layout(std::move(layout))
    , m_callbacks(std::move(callbacks)) {
    // The id makes the name distinct per listing, so a single card can be found among its
    // siblings.
    setObjectName(u"marketplaceProductCard_"_s + m_product.id);
    setCursor(Qt::PointingHandCursor);
    auto* frame = new QFrame(this);
    frame->setObjectName(u"marketplaceCardFrame"_s);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 8);
    if (m_layout == u"grid"_s)
        inner->addWidget(_buildGridCard());
    else
        inner->addWidget(_buildListCard(m_layout == u"large"_s));
    // One view per card, after it is first shown.
    QTimer::singleShot(0, this, [this] { spawn(_incrementViews(), u"card view"_s); });
}

// False when nobody is signed in. The service is asked on each call, so the answer follows a
// sign-in or sign-out during the card's life. Ids that differ only in letter case count as equal.
bool MarketplaceProductCard::isOwner() const {
    const std::optional<QString> me = m_context.service->currentUserId();
    return me && m_product.userId.compare(*me, Qt::CaseInsensitive) == 0;
}

QCoro::Task<> MarketplaceProductCard::_incrementViews() {
    // Taken before the wait, since the card can be destroyed during it; no member may be touched
    // afterwards until self has been checked.
    QPointer self{this};
    const QString id = m_product.id;
    MarketplaceService* service = m_context.service;
    co_await service->incrementProductViews(id);
    if (!self)
        co_return;
    // Raises the count locally instead of reading the listing again, so 41 shows as 42. The grid
    // card has no views label, hence the test before the text is set.
    m_product = m_product.copyWith(std::nullopt, std::nullopt, m_product.viewsCount + 1);
    if (m_views)
        m_views->setText(QString::number(m_product.viewsCount));
}

// The caller's height is applied to the placeholder and the pager alike, so cards with and without
// pictures line up.
QWidget* MarketplaceProductCard::_buildImageSection(int height) {
    if (m_product.images.isEmpty()) {
        auto* empty = new QLabel(this);
        empty->setObjectName(u"marketplaceCardNoImage"_s);
        empty->setFixedHeight(height);
        empty->setAlignment(Qt::AlignCenter);
        // Without this a label does not paint its palette's window colour, and the grey set below
        // would not show.
        empty->setAutoFillBackground(true);
        QPalette pal = empty->palette();
        pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        empty->setPalette(pal);
        empty->setPixmap(Icons::pixmap(u"image"_s, QColor(0x9E, 0x9E, 0x9E), 48));
        return empty;
    }
    auto* pager = new LazyList(LazyList::Mode::Pages, this);
    pager->setObjectName(u"marketplaceCardImages"_s);
    pager->setFixedHeight(height);
    // Both lambdas hold their own copy of the list, so the count and the indexed access agree even
    // after m_product is replaced by the view count.
    const QStringList images = m_product.images;
    pager->setDelegate([images] { return int(images.size()); },
                       [images, height](int i) -> QWidget* {
                           return new CachedImage(QUrl(images[i]), CachedImage::Fit::Cover, -1,
                                                  height);
                       });
    return pager;
}

// Draws the heart from the state at build time. A click only calls the callback and does not flip
// the icon, so a new state shows once the card is built again. m_heart keeps the latest button, so
// a layout should call this once.
QToolButton* MarketplaceProductCard::favoriteButton(int size) {
    m_heart = new QToolButton(this);
    m_heart->setObjectName(u"marketplaceCardFavorite"_s);
    m_heart->setAutoRaise(true);
    const bool on = m_product.isFavorite();
    m_heart->setIcon(Icons::icon(on ? u"favorite"_s : u"favorite_border"_s,
                                 on ? QColor(0xE5, 0x39, 0x35) : QColor(0x9E, 0x9E, 0x9E), size));
    m_heart->setToolTip(on ? u"إزالة من المفضلة"_s : u"إضافة إلى المفضلة"_s);
    connect(m_heart, &QToolButton::clicked, this, [this] {
        if (m_layout != u"grid"_s && m_layout != u"large"_s)
            qCDebug(lcMarketplace) << "favourite tapped:" << m_product.id
                                   << "was favourite:" << m_product.isFavorite();
        if (m_callbacks.onFavorite)
            m_callbacks.onFavorite();
    });
    return m_heart;
}

// A disabled button emits no clicks, so a second toggle cannot start from this card while the
// first is under way.
void MarketplaceProductCard::setFavoriteBusy(bool busy) {
    if (m_heart)
        m_heart->setEnabled(!busy);
}

QLabel* MarketplaceProductCard::priceLabel(qreal scale) {
    auto* price = textLabel(m_product.formattedPrice(), this, scale, true, 1);
    price->setObjectName(u"marketplaceCardPrice"_s);
    // Follows formattedPrice, where isFree also comes first: green for free, blue for everything
    // else, including a price to be agreed.
    const QColor ink = m_product.isFree ? QColor(0x2E, 0x7D, 0x32) : QColor(0x15, 0x65, 0xC0);
    price->setStyleSheet(u"color: %1"_s.arg(AppTheme::css(ink)));
    return price;
}

// The compact form has no seller line, menu, details or contact buttons, so m_views is not set
// here.
QWidget* MarketplaceProductCard::_buildGridCard() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_buildImageSection(150));
    auto* text = new QVBoxLayout;
    text->setContentsMargins(8, 4, 8, 0);
    auto* title = textLabel(m_product.title, box, 1, false, 2);
    title->setObjectName(u"marketplaceCardTitle"_s);
    text->addWidget(title);
    text->addWidget(priceLabel(1));
    auto* bottom = new QHBoxLayout;
    auto* place = textLabel(m_product.city, box, 0.9, false, 1);
    // The pin label is fetched back as item 0 of the row, so it has to be added first. Another
    // widget or a spacer put before it would make the cast below act on the wrong item.
    bottom->addWidget(new QLabel(box));
    static_cast<QLabel*>(bottom->itemAt(0)->widget())
        ->setPixmap(Icons::pixmap(u"location_on"_s, QColor(0x9E, 0x9E, 0x9E), 14));
    bottom->addWidget(place, 1);
    bottom->addWidget(favoriteButton(18));
    text->addLayout(bottom);
    column->addLayout(text);
    return box;
}

QWidget* MarketplaceProductCard::chipsRow() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The category name is joined data and may be none, in which case the row starts with the
    // condition chip.
    if (m_product.categoryName)
        row->addWidget(chip(*m_product.categoryName, QColor(0x19, 0x76, 0xD2), box));
    row->addWidget(
        chip(ProductEnums::label(m_product.condition), conditionColor(m_product.condition), box));
    // The stretch takes the spare width, which pushes the pin and the city to the far end of the
    // row.
    row->addStretch(1);
    auto* pin = new QLabel(box);
    pin->setPixmap(Icons::pixmap(u"location_on"_s, QColor(0x9E, 0x9E, 0x9E), 16));
    row->addWidget(pin);
    row->addWidget(textLabel(m_product.city, box, 0.9, false, 1));
    return box;
}

QWidget* MarketplaceProductCard::sellerLine(bool large) {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const int side = large ? 40 : 32;
    // An empty address is treated like none, so the person icon stands in for both, at the same
    // size as a real picture.
    if (m_product.userAvatar && !m_product.userAvatar->isEmpty()) {
        auto* avatar =
            new CachedImage(QUrl(*m_product.userAvatar), CachedImage::Fit::Cover, side, side, box);
        row->addWidget(avatar);
    } else {
        auto* avatar = new QLabel(box);
        avatar->setPixmap(Icons::pixmap(u"person"_s, QColor(0x9E, 0x9E, 0x9E), side));
        row->addWidget(avatar);
    }
    auto* names = new QVBoxLayout;
    auto* name = textLabel(m_product.userName.value_or(u"مستخدم"_s), box, large ? 1.1 : 1, true, 1);
    name->setObjectName(u"marketplaceCardSeller"_s);
    names->addWidget(name);
    // Shown to one decimal, so 4.67 reads as 4.7; without a rating the name stands alone.
    if (m_product.sellerRating)
        names->addWidget(
            textLabel(u"★ "_s + QString::number(*m_product.sellerRating, 'f', 1), box, 0.9));
    row->addLayout(names, 1);
    auto* eye = new QLabel(box);
    eye->setPixmap(Icons::pixmap(u"visibility"_s, QColor(0x9E, 0x9E, 0x9E), 16));
    row->addWidget(eye);
    // Kept in a member so the view count can be raised after the service answers. The favourites
    // label below is local and keeps the number it was built with.
    m_views = textLabel(QString::number(m_product.viewsCount), box, 0.9, false, 1);
    m_views->setObjectName(u"marketplaceCardViews"_s);
    row->addWidget(m_views);
    auto* heart = new QLabel(box);
    heart->setPixmap(Icons::pixmap(u"favorite"_s, QColor(0x9E, 0x9E, 0x9E), 16));
    row->addWidget(heart);
    auto* favorites = textLabel(QString::number(m_product.favoritesCount), box, 0.9, false, 1);
    favorites->setObjectName(u"marketplaceCardFavorites"_s);
    row->addWidget(favorites);
    return box;
}

// Collects the optional facts as texts first and returns null when there are none, so the caller
// must test the result before adding it to a layout.
QWidget* MarketplaceProductCard::_buildAdditionalInfo() {
    QStringList chips;
    const MarketplaceProduct& p = m_product;
    if (p.brand && !p.brand->isEmpty())
        chips << u"العلامة التجارية: "_s + *p.brand;
    // A quantity of 1 is also the default for rows that give none, so it is not worth a chip.
    if (p.quantity > 1)
        chips << u"الكمية: "_s + QString::number(p.quantity);
    if (p.sellerType && !p.sellerType->isEmpty())
        chips << u"نوع البائع: "_s + *p.sellerType;
    if (p.deliveryMethod && !p.deliveryMethod->isEmpty())
        chips << u"التوصيل: "_s + *p.deliveryMethod;
    if (p.deliveryCost && *p.deliveryCost > 0)
        chips << u"تكلفة التوصيل: "_s + QString::number(*p.deliveryCost, 'f', 1) + u' ' +
                     p.currency;
    if (p.paymentMethods && !p.paymentMethods->isEmpty())
        chips << u"الدفع: "_s + p.paymentMethods->join(u", "_s);
    if (chips.isEmpty())
        return nullptr;
    auto* box = new QWidget(this);
    box->setObjectName(u"marketplaceCardDetails"_s);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Fills two columns row by row: the fifth chip, i = 4, goes to row 2, column 0.
    for (int i = 0; i < chips.size(); ++i)
        grid->addWidget(chip(chips[i], AppTheme::getTextSecondaryColor(this), box), i / 2, i % 2);
    return box;
}

// Calls and WhatsApp need both the seller's switch and a number, while chat needs only its switch.
// With none of them the box is returned empty, not null.
QWidget* MarketplaceProductCard::_buildContactButtons() {
    auto* box = new QWidget(this);
    box->setObjectName(u"marketplaceCardContacts"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const MarketplaceProduct& p = m_product;
    if (p.phoneEnabled && p.phoneNumber) {
        auto* call = new QPushButton(Icons::icon(u"call"_s), u"اتصال"_s, box);
        call->setObjectName(u"marketplaceCardCall"_s);
        // The handlers capture the card and not the local reference p, so they use the product as
        // it is at the click.
        connect(call, &QPushButton::clicked, this,
                [this] { ProductActions::call(this, m_context, m_product); });
        row->addWidget(call, 1);
    }
    if (p.whatsappEnabled && p.whatsappNumber) {
        auto* wa = new QPushButton(Icons::icon(u"chat"_s), u"واتساب"_s, box);
        wa->setObjectName(u"marketplaceCardWhatsApp"_s);
        connect(wa, &QPushButton::clicked, this,
                [this] { ProductActions::whatsApp(this, m_context, m_product); });
        row->addWidget(wa, 1);
    }
    if (p.chatEnabled) {
        auto* chat = new QPushButton(Icons::icon(u"message"_s), u"دردشة"_s, box);
        chat->setObjectName(u"marketplaceCardChat"_s);
        connect(chat, &QPushButton::clicked, this, &MarketplaceProductCard::_openChatSafe);
        row->addWidget(chat, 1);
    }
    return box;
}

// Serves two layouts. Large enlarges the text and allows a third line of description, but leaves
// out the menu, the extra details and the contact buttons.
QWidget* MarketplaceProductCard::_buildListCard(bool large) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_buildImageSection(200));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    const qreal scale = large ? 1.2 : 1.0;
    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* title = textLabel(m_product.title, box, scale * 1.05, true, 2);
    title->setObjectName(u"marketplaceCardTitle"_s);
    texts->addWidget(title);
    texts->addWidget(priceLabel(scale));
    head->addLayout(texts, 1);
    head->addWidget(favoriteButton(22), 0, Qt::AlignTop);
    if (!large) {
        auto* menu = new QToolButton(box);
        menu->setObjectName(u"marketplaceCardMenu"_s);
        menu->setIcon(Icons::icon(u"more_vert"_s, AppTheme::getIconColor(this)));
        menu->setAutoRaise(true);
        // The menu is built anew on each click, so its entries match whoever is signed in at that
        // moment.
        connect(menu, &QToolButton::clicked, this, [this, menu] {
            QMenu* popup = PopupMenu::make(this);
            popup->setObjectName(u"marketplaceCardMenuPopup"_s);
            for (const auto& [value, label] : _buildMenuItems()) {
                QAction* action = popup->addAction(label);
                action->setObjectName(u"marketplaceMenu_"_s + value);
                // The key travels as the action's data, so the handler does not depend on the
                // translated label.
                action->setData(value);
            }
            // Connected on the new popup rather than on a lasting object, so repeated openings do
            // not add up to several calls for one choice.
            connect(popup, &QMenu::triggered, this,
                    [this](QAction* chosen) { _handleMenuAction(chosen->data().toString()); });
            PopupMenu::showBelow(popup, menu);
        });
        head->addWidget(menu, 0, Qt::AlignTop);
    }
    body->addLayout(head);
    auto* description = textLabel(m_product.description, box, scale * 0.95, false, large ? 3 : 2);
    body->addWidget(description);
    body->addWidget(chipsRow());
    body->addWidget(sellerLine(large));
    if (!large) {
        if (QWidget* details = _buildAdditionalInfo())
            body->addWidget(details);
        body->addWidget(_buildContactButtons());
    }
    column->addLayout(body);
    return box;
}

// The first of each pair is the key that _handleMenuAction compares, so a new entry needs a branch
// there too; the second is the visible text.
QList<QPair<QString, QString>> MarketplaceProductCard::_buildMenuItems() const {
    if (isOwner())
        return {{u"edit"_s, u"تعديل المنتج"_s},
                {u"delete"_s, u"حذف المنتج"_s},
                {u"share"_s, u"مشاركة المنتج"_s}};
    return {{u"share"_s, u"مشاركة المنتج"_s}, {u"report"_s, u"الإبلاغ عن المنتج"_s}};
}

// Ownership is tested again for delete and edit, because the signed-in user can change while the
// menu is open. A key that matches no branch does nothing.
void MarketplaceProductCard::_handleMenuAction(const QString& value) {
    if (value == u"delete"_s && isOwner())
        spawn(_deleteProduct(), u"delete listing"_s);
    else if (value == u"edit"_s && isOwner())
        spawn(_openEdit(), u"edit listing"_s);
    else if (value == u"share"_s)
        ProductActions::share(this, m_context, m_product);
    else if (value == u"report"_s)
        spawn(ProductActions::report(this, m_context, m_product.id), u"report listing"_s);
}

void MarketplaceProductCard::_openChatSafe() {
    // Taps made while a chat is still being opened are dropped, not queued, so a double tap starts
    // one run.
    if (m_chat.isRunning())
        return;
    // What the chat needs is copied beforehand, so the lambda reads no member of the card. The
    // guarded pointer becomes null if the card goes away.
    QPointer<QWidget> self{this};
    MarketplaceContext context = m_context;
    MarketplaceProduct product = m_product;
    spawn(m_chat.run([self, context, product] {
        return ProductActions::openChat(self, context, product, u"فشل فتح المحادثة: "_s);
    }),
          u"listing chat"_s);
}

QCoro::Task<> MarketplaceProductCard::_openEdit() {
    QPointer self{this};
    QWidget* page = new EditProductPage(m_context, m_product);
    // The hook may return a different widget from the one it was given, so its result is what gets
    // pushed.
    if (m_context.keepAlive)
        page = m_context.keepAlive(page);
    const PageResult closed = Navigator::of(this).push(page);
    const QVariant saved = co_await closed;
    // self is tested first, since the card may be gone by the time the page closes and m_callbacks
    // would go with it. A page closed without a result gives an invalid QVariant, which reads as
    // false, so no refresh follows.
    if (self && saved.toBool() && m_callbacks.onRefresh)
        m_callbacks.onRefresh();
}

QCoro::Task<> MarketplaceProductCard::_deleteProduct() {
    // The id, the context and the guarded pointer are local copies, so the delete can run to its
    // end without the card. Only the refresh afterwards needs it alive.
    QPointer<QWidget> self{this};
    const QString id = m_product.id;
    MarketplaceContext context = m_context;
    const bool gone = co_await ProductActions::confirmAndDelete(self, context, id);
    if (gone && self && m_callbacks.onRefresh)
        m_callbacks.onRefresh();
}

void MarketplaceProductCard::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Dragging off the card before letting go cancels the tap, as with a button. The callback
    // comes last, so nothing here touches the card if the callback removes it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_callbacks.onTap)
        m_callbacks.onTap();
}

} // namespace halvio
