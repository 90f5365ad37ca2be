/*
 * Shows one listing and runs the actions offered on it. The bar at the top is built once, while
 * the scrolling body is thrown away and built again from `m_product`, `m_loading` and
 * `m_detailsExpanded` by `rebuild`, which has to follow a change to them. Loading, favourite, edit
 * and delete are coroutines that guard the page with a QPointer, because it can be closed while
 * they wait. A generation ticket lets the newest load win, and single-flight guards keep a second
 * tap from starting another chat or favourite change.
 */
#include "app/marketplace/product_details_page.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/marketplace/edit_product_page.h"
#include "app/marketplace/marketplace_logging.h"
#include "app/marketplace/marketplace_rules.h"
#include "app/marketplace/marketplace_service.h"
#include "app/marketplace/product_actions.h"
#include "app/media/cached_image.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/while_shown.h"
#include "platform/ui/back_handler.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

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

// Plain text is forced because titles and seller names pass through here, and QLabel would
// otherwise treat text that looks like markup as rich text. The scale multiplies the default size:
// 10 pt at 1.4 gives 14 pt.
QLabel* bold(const QString& text, QWidget* parent, qreal scale = 1) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

// Callers cast `layout()` back to QVBoxLayout with static_cast, so the layout made here has to
// stay of that type.
QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    new QVBoxLayout(frame);
    return frame;
}

} // namespace

// Id "42" gives "product_42_cache". `_loadProduct` uses the one key for both writing and reading
// the stored copy.
QString ProductDetailsPage::cacheKey(const QString& productId) {
    return u"product_"_s + productId + u"_cache"_s;
}

ProductDetailsPage::ProductDetailsPage(MarketplaceContext context, QString productId,
                                       QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_productId(std::move(productId)) {
    setObjectName(u"productDetailsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    auto* back = new QToolButton(this);
    back->setObjectName(u"productDetailsBack"_s);
    // The page runs right to left, so the arrow that leads back points to the right.
    back->setIcon(Icons::icon(u"arrow_forward"_s, AppTheme::getIconColor(this)));
    back->setAutoRaise(true);
    bar->addWidget(back);
    m_title = bold(u"تفاصيل المنتج"_s, this, 1.1);
    m_title->setObjectName(u"productDetailsTitle"_s);
    m_title->setWordWrap(false);
    bar->addWidget(m_title, 1);
    m_heart = new QToolButton(this);
    m_heart->setObjectName(u"productDetailsFavorite"_s);
    m_heart->setAutoRaise(true);
    bar->addWidget(m_heart);
    m_menu = new QToolButton(this);
    m_menu->setObjectName(u"productDetailsMenu"_s);
    m_menu->setIcon(Icons::icon(u"more_vert"_s, AppTheme::getIconColor(this)));
    m_menu->setAutoRaise(true);
    bar->addWidget(m_menu);
    column->addLayout(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    m_bodyLayout = new QVBoxLayout(m_body);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    connect(back, &QToolButton::clicked, this, [this] { Navigator::of(this).pop(); });
    connect(m_heart, &QToolButton::clicked, this, [this] {
        if (!m_favorite.isRunning())
            spawn(m_favorite.run([this] { return _toggleFavorite(); }), u"details favourite"_s);
    });
    // The entries are put together at each click, so they follow the present user and product. The
    // value travels in the action's data, apart from the translated label, and dismissing the
    // popup returns null, which does nothing.
    connect(m_menu, &QToolButton::clicked, this, [this] {
        QMenu popup(this);
        for (const auto& [value, label] : _buildMenuItems()) {
            QAction* action = popup.addAction(label);
            action->setObjectName(u"productDetailsMenu_"_s + value);
            action->setData(value);
        }
        if (QAction* chosen = popup.exec(m_menu->mapToGlobal(QPoint(0, m_menu->height()))))
            _handleMenuAction(chosen->data().toString());
    });
    // Comes after the bar and body exist, since `rebuild` dereferences the title, heart, menu and
    // body layout.
    rebuild();
    spawn(_loadProduct(), u"product details"_s);
}

// False without a loaded product or a signed-in user, so the menu then falls back to the entries
// for other people. Letter case in the ids is ignored, as in `openChat`.
bool ProductDetailsPage::isOwner() const {
    const std::optional<QString> me = m_context.service->currentUserId();
    return m_product && me && m_product->userId.compare(*me, Qt::CaseInsensitive) == 0;
}

// Reads the listing, falls back to the stored copy when no answer came, then publishes the result
// to the page. It runs on construction and again after a saved edit.
QCoro::Task<> ProductDetailsPage::_loadProduct() {
    QPointer self{this};
    // Taken before the first wait, so a load started later makes this ticket stale.
    const Generation::Ticket ticket = m_loads.next();
    m_loading = true;
    rebuild();
    MarketplaceService* service = m_context.service;
    const QString id = m_productId;
    const QString key = cacheKey(id);
    // The copy of the last 24 hours only when offline or the read failed; a listing the backend
    // says is gone is gone.
    // The retries call it after waits of their own, maybe after the page is gone.
    using Answer = std::optional<std::optional<MarketplaceProduct>>;
    // The inner lambda copies the service pointer and the id instead of capturing the page, so the
    // read itself touches no member.
    std::function<QCoro::Task<Answer>()> call =
        whileShown<Answer>(this, [service, id]() -> QCoro::Task<Answer> {
            std::optional<MarketplaceProduct> one = co_await service->getProductById(id);
            // The read's own optional becomes the inner level: a listing that does not exist still
            // fills the outer one and counts as an answer.
            co_return std::optional(one);
        });
    // Two levels tell two outcomes apart. An empty outer optional means no answer was had, and the
    // stored copy is tried; a filled outer with an empty inner means the backend answered that
    // there is no such listing.
    const std::optional<std::optional<MarketplaceProduct>> answer =
        co_await OfflineService::instance().safeApiCall(
            call, std::optional<std::optional<MarketplaceProduct>>(), 1);
    // The page is tested before a member is touched. A stale load leaves without clearing
    // `m_loading`, because the newer load is responsible for that.
    if (!self || !ticket.isCurrent())
        co_return;
    std::optional<MarketplaceProduct> product;
    // A definite answer also updates the store: a listing replaces the old copy, and a missing one
    // writes nullopt, so that a later offline visit does not bring back what the backend no longer
    // has.
    if (answer) {
        product = *answer;
        if (product)
            OfflineCacheService::saveJson(key, QJsonValue(product->toMap()));
        else
            OfflineCacheService::saveJson(key, std::nullopt);
    } else if (const std::optional<QJsonValue> cached = OfflineCacheService::loadJson(key);
               cached && cached->isObject()) {
        product = MarketplaceProduct::fromMap(cached->toObject());
    }
    // Both members are set before `rebuild`, which picks what to show from the pair.
    m_product = product;
    m_loading = false;
    rebuild();
    if (!m_product)
        showSnackBar(this, u"لم يتم العثور على المنتج"_s, {.durationMs = ProductActions::kSnackMs});
    // Emitted when nothing was found as well; a load that was overtaken returns earlier and does
    // not emit it.
    Q_EMIT loaded();
}

// Chooses between three states in this order: loading, nothing found, listing. Loading comes
// first, so a reload shows the spinner even while the previous product is still held.
void ProductDetailsPage::rebuild() {
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        // The widget may be the very button whose click led here, as with the details toggle, so
        // it is deleted later, once its handler has returned. The layout item is separate:
        // `takeAt` hands over its ownership, and deleting it does not delete the widget. The
        // stretch at the end has an item but no widget.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These two belong to the bar and survive the rebuild, so they are hidden while there is no
    // listing for them to act on.
    m_heart->setVisible(m_product && !m_loading);
    m_menu->setVisible(m_product && !m_loading);
    if (m_loading) {
        m_title->setText(u"تفاصيل المنتج"_s);
        m_bodyLayout->addWidget(new LoadingSpinner(32), 1, Qt::AlignCenter);
        return;
    }
    if (!m_product) {
        m_title->setText(u"تفاصيل المنتج"_s);
        auto* none = new QLabel(u"لم يتم العثور على المنتج"_s, m_body);
        none->setObjectName(u"productDetailsNotFound"_s);
        none->setAlignment(Qt::AlignCenter);
        m_bodyLayout->addWidget(none, 1);
        return;
    }
    m_title->setText(m_product->title);
    const bool on = m_product->isFavorite();
    m_heart->setIcon(Icons::icon(on ? u"favorite"_s : u"favorite_border"_s,
                                 on ? QColor(0xE5, 0x39, 0x35) : AppTheme::getIconColor(this)));
    m_heart->setEnabled(!m_favorite.isRunning());
    m_bodyLayout->addWidget(_buildImageSection());
    m_bodyLayout->addWidget(_buildTitleAndPrice());
    m_bodyLayout->addWidget(_buildDescription());
    m_bodyLayout->addWidget(_buildBasicInfo());
    m_bodyLayout->addWidget(_buildShowDetailsButton(), 0, Qt::AlignHCenter);
    // The flag is a member and outlives the widgets, so an opened section is still open after a
    // reload.
    if (m_detailsExpanded)
        m_bodyLayout->addWidget(_buildAdditionalDetails());
    m_bodyLayout->addWidget(_buildSellerInfo());
    m_bodyLayout->addWidget(_buildContactButtons());
    m_bodyLayout->addStretch(1);
    // Computes the new geometry now instead of leaving it to the layout event that Qt would post.
    m_bodyLayout->activate();
}

// Gives either a grey placeholder or a pager. Both are 300 high, so the content below starts at
// the same place with or without pictures.
QWidget* ProductDetailsPage::_buildImageSection() {
    const QStringList images = m_product->images;
    if (images.isEmpty()) {
        auto* empty = new QLabel(m_body);
        empty->setObjectName(u"productDetailsNoImage"_s);
        empty->setFixedHeight(300);
        empty->setAlignment(Qt::AlignCenter);
        // Without this the label would not paint the palette's window colour set below.
        empty->setAutoFillBackground(true);
        QPalette pal = empty->palette();
        pal.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
        empty->setPalette(pal);
        empty->setPixmap(Icons::pixmap(u"image"_s, QColor(0x9E, 0x9E, 0x9E), 64));
        return empty;
    }
    auto* pager = new LazyList(LazyList::Mode::Pages, m_body);
    pager->setObjectName(u"productDetailsImages"_s);
    pager->setFixedHeight(300);
    // The lambdas keep their own copy of the list, because the pager may ask for a page after
    // `m_product` has been replaced. QStringList shares its data, so the copies are cheap.
    pager->setDelegate([images] { return int(images.size()); },
                       [images](int i) -> QWidget* {
                           return new CachedImage(QUrl(images[i]), CachedImage::Fit::Cover, -1,
                                                  300);
                       });
    return pager;
}

QWidget* ProductDetailsPage::_buildTitleAndPrice() {
    auto* box = new QWidget(m_body);
    auto* column = new QVBoxLayout(box);
    column->addWidget(bold(m_product->title, box, 1.4));
    auto* row = new QHBoxLayout;
    auto* price = bold(m_product->formattedPrice(), box, 1.6);
    price->setObjectName(u"productDetailsPrice"_s);
    // Green marks a free listing, orange one with a price.
    const QColor ink = m_product->isFree ? QColor(0x2E, 0x7D, 0x32) : QColor(0xEF, 0x6C, 0x00);
    price->setStyleSheet(u"color: %1"_s.arg(AppTheme::css(ink)));
    row->addWidget(price, 1);
    if (m_product->isNegotiable) {
        auto* badge = new QLabel(u"قابل للتفاوض"_s, box);
        badge->setObjectName(u"productDetailsNegotiable"_s);
        badge->setStyleSheet(
            u"color: %1; background: %2; border-radius: 8px; padding: 2px 8px"_s.arg(
                AppTheme::css(QColor(Qt::white)), AppTheme::css(QColor(0x19, 0x76, 0xD2))));
        row->addWidget(badge);
    }
    column->addLayout(row);
    return box;
}

QWidget* ProductDetailsPage::_buildDescription() {
    auto* box = new QWidget(m_body);
    auto* column = new QVBoxLayout(box);
    column->addWidget(bold(u"الوصف"_s, box, 1.1));
    auto* text = new QLabel(m_product->description, box);
    // The description is shown as typed; tags in it are not interpreted.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    return box;
}

// Makes one label and value line for both fact cards. The value is plain text, as much of it comes
// from the listing.
QWidget* ProductDetailsPage::_buildInfoRow(const QString& label, const QString& value) {
    auto* row = new QWidget(m_body);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* name = new QLabel(label + u':', row);
    // Rows have separate layouts, so a fixed label width is what lines the values up beneath one
    // another.
    name->setFixedWidth(120);
    QPalette pal = name->palette();
    // The secondary colour is set on the palette of the label alone, which leaves the value in the
    // normal text colour.
    pal.setColor(QPalette::WindowText, AppTheme::getTextSecondaryColor(this));
    name->setPalette(pal);
    auto* text = new QLabel(value, row);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

QWidget* ProductDetailsPage::_buildBasicInfo() {
    QFrame* box = card(m_body);
    box->setObjectName(u"productDetailsBasic"_s);
    auto* column = static_cast<QVBoxLayout*>(box->layout());
    column->addWidget(bold(u"معلومات أساسية"_s, box, 1.1));
    const MarketplaceProduct& p = *m_product;
    // An unset category shows the "not specified" text, so the row keeps its place in the card.
    column->addWidget(_buildInfoRow(u"الفئة"_s, p.categoryName.value_or(u"غير محدد"_s)));
    column->addWidget(_buildInfoRow(u"المدينة"_s, p.city + u", "_s + p.country));
    column->addWidget(_buildInfoRow(u"الحالة"_s, ProductEnums::label(p.condition)));
    column->addWidget(_buildInfoRow(u"عدد المشاهدات"_s, QString::number(p.viewsCount)));
    column->addWidget(
        _buildInfoRow(u"تاريخ النشر"_s, MarketplaceRules::publishedDate(p.createdAt)));
    return box;
}

QWidget* ProductDetailsPage::_buildShowDetailsButton() {
    auto* button = new QPushButton(m_body);
    button->setObjectName(u"productDetailsToggle"_s);
    button->setFlat(true);
    button->setText(m_detailsExpanded ? u"إخفاء التفاصيل"_s : u"عرض جميع التفاصيل"_s);
    button->setIcon(Icons::icon(m_detailsExpanded ? u"expand_less"_s : u"expand_more"_s,
                                AppTheme::getIconColor(this)));
    // The click changes the flag and rebuilds the body, which replaces this button with one
    // carrying the other text and icon.
    connect(button, &QPushButton::clicked, this, [this] {
        m_detailsExpanded = !m_detailsExpanded;
        rebuild();
    });
    return button;
}

// Optional facts get a row when they are set; the quantity is not optional and is shown
// regardless.
QWidget* ProductDetailsPage::_buildAdditionalDetails() {
    QFrame* box = card(m_body);
    box->setObjectName(u"productDetailsMore"_s);
    auto* column = static_cast<QVBoxLayout*>(box->layout());
    column->addWidget(bold(u"تفاصيل إضافية"_s, box, 1.1));
    const MarketplaceProduct& p = *m_product;
    if (p.brand)
        column->addWidget(_buildInfoRow(u"العلامة التجارية"_s, *p.brand));
    if (p.address)
        column->addWidget(_buildInfoRow(u"العنوان"_s, *p.address));
    column->addWidget(_buildInfoRow(u"الكمية"_s, QString::number(p.quantity)));
    if (p.sellerType)
        column->addWidget(_buildInfoRow(u"نوع البائع"_s, *p.sellerType));
    if (p.deliveryMethod)
        column->addWidget(_buildInfoRow(u"طريقة التوصيل"_s, *p.deliveryMethod));
    // Tests whether a cost is set, not whether it is above zero: 15 with currency "SAR" reads
    // "15.0 SAR", and a set cost of 0 still shows as "0.0 SAR".
    if (p.deliveryCost)
        column->addWidget(_buildInfoRow(
            u"تكلفة التوصيل"_s, QString::number(*p.deliveryCost, 'f', 1) + u' ' + p.currency));
    // An empty list is treated like an unset one, which avoids a label with nothing beside it.
    if (p.paymentMethods && !p.paymentMethods->isEmpty())
        column->addWidget(_buildInfoRow(u"وسائل الدفع"_s, p.paymentMethods->join(u", "_s)));
    if (p.contactMethod)
        column->addWidget(_buildInfoRow(u"وسيلة التواصل"_s, *p.contactMethod));
    return box;
}

QWidget* ProductDetailsPage::_buildSellerInfo() {
    QFrame* box = card(m_body);
    box->setObjectName(u"productDetailsSeller"_s);
    auto* row = new QHBoxLayout;
    static_cast<QVBoxLayout*>(box->layout())->addLayout(row);
    const MarketplaceProduct& p = *m_product;
    // An avatar that is set but empty counts as missing and gets the person icon, drawn at the
    // same size of 60.
    if (p.userAvatar && !p.userAvatar->isEmpty())
        row->addWidget(new CachedImage(QUrl(*p.userAvatar), CachedImage::Fit::Cover, 60, 60, box));
    else {
        auto* icon = new QLabel(box);
        icon->setPixmap(Icons::pixmap(u"person"_s, QColor(0x9E, 0x9E, 0x9E), 60));
        row->addWidget(icon);
    }
    auto* names = new QVBoxLayout;
    auto* name = bold(p.userName.value_or(u"مستخدم"_s), box);
    name->setObjectName(u"productDetailsSellerName"_s);
    names->addWidget(name);
    // No rating, no line. With a rating but no review count the count reads 0, so 4.5 appears as
    // "★ 4.5 (0 تقييم)".
    if (p.sellerRating)
        names->addWidget(new QLabel(u"★ "_s + QString::number(*p.sellerRating, 'f', 1) + u" ("_s +
                                        QString::number(p.sellerReviewsCount.value_or(0)) +
                                        u" تقييم)"_s,
                                    box));
    row->addLayout(names, 1);
    return box;
}

// Offers the contacts the listing allows. Telephone and WhatsApp need both their flag and a
// number, while chat needs the flag alone, since `openChat` finds the seller by id.
QWidget* ProductDetailsPage::_buildContactButtons() {
    auto* box = new QWidget(m_body);
    auto* column = new QVBoxLayout(box);
    const MarketplaceProduct& p = *m_product;
    if (p.chatEnabled) {
        auto* chat = new QPushButton(Icons::icon(u"chat"_s), u"بدء محادثة"_s, box);
        chat->setObjectName(u"productDetailsChat"_s);
        // Goes through `_openChatSafe` rather than straight to the action, so that repeated clicks
        // are held back there.
        connect(chat, &QPushButton::clicked, this, &ProductDetailsPage::_openChatSafe);
        column->addWidget(chat);
    }
    auto* row = new QHBoxLayout;
    if (p.phoneEnabled && p.phoneNumber) {
        auto* call = new QPushButton(Icons::icon(u"call"_s), u"اتصال"_s, box);
        call->setObjectName(u"productDetailsCall"_s);
        // Reads `m_product` at the time of the click, and tests it because a reload can leave it
        // empty.
        connect(call, &QPushButton::clicked, this, [this] {
            if (m_product)
                ProductActions::call(this, m_context, *m_product);
        });
        row->addWidget(call, 1);
    }
    if (p.whatsappEnabled && p.whatsappNumber) {
        auto* wa = new QPushButton(Icons::icon(u"chat"_s), u"واتساب"_s, box);
        wa->setObjectName(u"productDetailsWhatsApp"_s);
        connect(wa, &QPushButton::clicked, this, [this] {
            if (m_product)
                ProductActions::whatsApp(this, m_context, *m_product);
        });
        row->addWidget(wa, 1);
    }
    column->addLayout(row);
    return box;
}

// Pairs of an internal value and its label. The values have to match the ones `_handleMenuAction`
// compares with; a new entry without a branch there would do nothing.
QList<QPair<QString, QString>> ProductDetailsPage::_buildMenuItems() const {
    if (isOwner())
        return {{u"edit"_s, u"تعديل المنتج"_s},
                {u"delete"_s, u"حذف المنتج"_s},
                {u"share"_s, u"مشاركة المنتج"_s}};
    return {{u"share"_s, u"مشاركة المنتج"_s}, {u"report"_s, u"الإبلاغ عن المنتج"_s}};
}

// Returns without a product, which `_deleteProduct` and `_openEditPage` rely on, as they
// dereference it untested.
void ProductDetailsPage::_handleMenuAction(const QString& value) {
    if (!m_product)
        return;
    // Ownership is asked again because the user or the product may have changed while the menu was
    // open, and because this method is public and can be called without the menu.
    if (value == u"delete"_s && isOwner())
        spawn(_deleteProduct(), u"delete listing"_s);
    else if (value == u"edit"_s && isOwner())
        spawn(_openEditPage(), u"edit listing"_s);
    else if (value == u"share"_s)
        ProductActions::share(this, m_context, *m_product);
    else if (value == u"report"_s)
        spawn(ProductActions::report(this, m_context, m_product->id), u"report listing"_s);
}

QCoro::Task<> ProductDetailsPage::_toggleFavorite() {
    QPointer self{this};
    if (!m_product)
        co_return;
    // A copy keeps the id and the earlier favourite state through the wait, during which a reload
    // may replace or empty `m_product`.
    const MarketplaceProduct before = *m_product;
    m_heart->setEnabled(false);
    MarketplaceService* service = m_context.service;
    try {
        // The service's answer decides the new state; the page does not assume that the old one
        // was simply reversed.
        const bool now = co_await service->toggleFavorite(before.id, before.userId, before.title);
        if (!self)
            co_return;
        // Applied only if the same listing is still held. The new count starts from the current
        // product's count, which a reload may have refreshed, together with the states before and
        // after.
        if (m_product && m_product->id == before.id)
            m_product =
                m_product->copyWith(MarketplaceRules::favoritesAfterToggle(
                                        m_product->favoritesCount, before.isFavorite(), now),
                                    now);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // On an error `m_product` has not been touched, so the heart and the count keep their
        // earlier values.
        showSnackBar(this, u"خطأ في تحديث المفضلة: "_s + ProductActions::describe(e),
                     {.durationMs = ProductActions::kSnackMs});
    }
    m_heart->setEnabled(true);
    rebuild();
}

// Ignores the call while an earlier chat is being opened or is still on screen, because the task
// in `m_chat` ends when the chat page closes.
void ProductDetailsPage::_openChatSafe() {
    if (!m_product || m_chat.isRunning())
        return;
    QPointer<QWidget> self{this};
    MarketplaceContext context = m_context;
    MarketplaceProduct product = *m_product;
    // The lambda captures copies and a QPointer instead of `this`, so the chat coroutine does not
    // depend on the page's members.
    spawn(m_chat.run([self, context, product] {
        return ProductActions::openChat(self, context, product, u"فشل في فتح المحادثة: "_s);
    }),
          u"listing chat"_s);
}

QCoro::Task<> ProductDetailsPage::_openEditPage() {
    QPointer self{this};
    QWidget* page = new EditProductPage(m_context, *m_product);
    // The wrapper may return a different widget, so the pushed page is whatever comes back from
    // it.
    if (m_context.keepAlive)
        page = m_context.keepAlive(page);
    const PageResult closed = Navigator::of(this).push(page);
    const QVariant saved = co_await closed;
    // Reloads after a saved edit. A page closed without a result gives an invalid QVariant, whose
    // `toBool` is false, and the listing stays as it is.
    if (self && saved.toBool())
        co_await _loadProduct();
}

// Copies the id and the context before waiting, as a reload could change `m_product` in the
// meantime.
QCoro::Task<> ProductDetailsPage::_deleteProduct() {
    QPointer<QWidget> self{this};
    const QString id = m_product->id;
    MarketplaceContext context = m_context;
    const bool gone = co_await ProductActions::confirmAndDelete(self, context, id);
    // Leaves the page once its listing is deleted. The pointer is tested again because the page
    // may have been closed during the request.
    if (gone && self)
        Navigator::of(self).pop();
}

} // namespace halvio
