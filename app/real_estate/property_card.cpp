/*
 * Builds the card for one listing from a copy of it: the photo area on top, then title and price,
 * facts, description, and a foot row with owner, views and heart. The whole widget tree is made
 * once in the constructor, with the theme's colours at that moment, and the card never changes its
 * listing afterwards. Input leaves it as two signals: a click on the heart gives favoriteTapped, a
 * left click elsewhere gives tapped. What a tap does is up to the receiver, and a changed listing
 * needs a new card.
 */
#include "app/real_estate/property_card.h"

#include "app/badges/interactive_verified_badge.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/pill_label.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Photo and placeholder share this height, so a card keeps its size when a photo fails to load.
constexpr int kPhotoHeight = 200;

// Makes a white-on-colour pill in bold 11 pixel type. The parent owns it and the caller still has
// to add it to a layout; the name becomes the object name by which the label can be found.
QLabel* badge(const QString& text, const QColor& colour, const QString& name, QWidget* parent) {
    auto* label = new PillLabel(text, colour, Qt::white, parent);
    label->setObjectName(name);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(11);
    label->setFont(f);
    return label;
}

// The colour goes into the WindowText role, which is the one a QLabel draws its text with. The
// font is already set on return, so a caller may measure fontMetrics at once.
QLabel* smallText(const QString& text, QWidget* parent, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    return label;
}

} // namespace

// The switch has no default, so a compiler can warn when a new purpose is left out.
QColor PropertyCard::purposeColor(PropertyPurpose purpose) {
    switch (purpose) {
    case PropertyPurpose::sale:
        return QColor(0x2E, 0x7D, 0x32);
    case PropertyPurpose::rent:
        return QColor(0x15, 0x65, 0xC0);
    case PropertyPurpose::exchange:
        return QColor(0xEF, 0x6C, 0x00);
    }
    // Reached only by a value outside the enumerators, which then gets the same green as a sale.
    return QColor(0x2E, 0x7D, 0x32);
}

PropertyCard::PropertyCard(const RealEstateProperty& listing, bool withFavorite, QWidget* parent)
    : QFrame(parent)
    , m_listing(listing) {
    setObjectName(u"propertyCard"_s);
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    // Without this the Window colour set below would not be painted.
    setAutoFillBackground(true);
    const ThemeData& theme = ThemeData::of(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme.colors.card);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    // No side margins here, so the photo reaches the card's edges; the text below gets its own 16
    // pixels from the content widget.
    column->setContentsMargins(0, 0, 0, 16);
    // Reads m_listing, not the constructor's argument, and sets m_photo when the listing has a
    // main image.
    column->addWidget(_buildPropertyImage());

    auto* content = new QWidget(this);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 0);

    // Head: title and address at the start, price and purpose at the end.
    auto* head = new QHBoxLayout;
    auto* start = new QVBoxLayout;
    auto* title = new QLabel(listing.title, content);
    title->setObjectName(u"propertyCardTitle"_s);
    title->setWordWrap(true);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(16);
    title->setFont(tf);
    start->addWidget(title);
    start->addWidget(_buildPropertyDetail(u"location_on"_s, listing.getFullAddress(), content));
    // Stretch 1 gives spare width to the title side, while the price column keeps the width it
    // asks for.
    head->addLayout(start, 1);
    auto* end = new QVBoxLayout;
    auto* price = new QLabel(real_estate_ui::shownPrice(listing), content);
    price->setObjectName(u"propertyCardPrice"_s);
    QFont pf = price->font();
    pf.setBold(true);
    pf.setPixelSize(16);
    price->setFont(pf);
    QPalette pp = price->palette();
    pp.setColor(QPalette::WindowText, theme.colors.success);
    price->setPalette(pp);
    end->addWidget(price, 0, Qt::AlignLeft);
    auto* purpose = badge(entryOf(listing.purpose).arabic, purposeColor(listing.purpose),
                          u"propertyCardPurpose"_s, content);
    // With an alignment the pill keeps its own size instead of being stretched to the column's
    // width.
    end->addWidget(purpose, 0, Qt::AlignLeft);
    head->addLayout(end);
    body->addLayout(head);

    // Facts: the type, then what applies.
    auto* facts = new QHBoxLayout;
    auto* type =
        badge(entryOf(listing.propertyType).icon + u' ' + entryOf(listing.propertyType).arabic,
              theme.colors.info, u"propertyCardType"_s, content);
    facts->addWidget(type);
    // A count of zero means the fact is left out, not shown as 0: 3 bedrooms and 0 bathrooms give
    // "3 غرف" and nothing for the bathrooms.
    if (listing.bedrooms > 0)
        facts->addWidget(
            _buildPropertyDetail(u"bed"_s, QString::number(listing.bedrooms) + u" غرف"_s, content));
    if (listing.bathrooms > 0)
        facts->addWidget(_buildPropertyDetail(
            u"bathtub"_s, QString::number(listing.bathrooms) + u" حمام"_s, content));
    if (listing.area)
        facts->addWidget(
            _buildPropertyDetail(u"square_foot"_s, listing.getFormattedArea(), content));
    // Takes the remaining width, so the facts stay together at the start of the row however few
    // there are.
    facts->addStretch();
    body->addLayout(facts);

    auto* description = smallText(listing.description, content, theme.colors.textSecondary);
    description->setObjectName(u"propertyCardDescription"_s);
    description->setWordWrap(true);
    // Room for two lines and 4 spare pixels: a line spacing of 15 gives 15 * 2 + 4 = 34. smallText
    // has already set the 12 pixel font, so the metrics match the text shown; longer text is cut
    // off at this height.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 4);
    body->addWidget(description);

    // Foot: the owner, then the views and the heart.
    auto* foot = new QHBoxLayout;
    // The avatar keeps its 24 pixel place even when the owner has no picture; then no URL is set.
    auto* avatar = new NetworkImage(content);
    avatar->setObjectName(u"propertyCardAvatar"_s);
    avatar->setCircle(true);
    avatar->setFixedSize(24, 24);
    if (listing.ownerAvatar && !listing.ownerAvatar->isEmpty())
        avatar->setUrl(QUrl(*listing.ownerAvatar));
    foot->addWidget(avatar);
    // The fallback stands in only for a missing name; a name that is present but empty stays
    // empty. The verified badge gets an empty string for a missing name, not this fallback.
    const QString ownerName = listing.ownerName.value_or(u"مالك العقار"_s);
    auto* owner = smallText(ownerName, content, theme.colors.textPrimary);
    owner->setObjectName(u"propertyCardOwner"_s);
    foot->addWidget(owner);
    if (listing.isVerified)
        foot->addWidget(new InteractiveVerifiedBadge(14, listing.ownerName.value_or(QString()),
                                                     listing.userId, content));
    foot->addStretch();
    auto* views =
        _buildPropertyDetail(u"visibility"_s, QString::number(listing.viewsCount), content);
    // Names the whole item. The label inside keeps the name propertyDetailText, which it shares
    // with the other details, so a search for the number has to start from this item.
    views->setObjectName(u"propertyCardViews"_s);
    foot->addWidget(views);
    m_heart = new QToolButton(content);
    m_heart->setObjectName(u"propertyCardFavorite"_s);
    m_heart->setAutoRaise(true);
    m_heart->setCheckable(true);
    m_heart->setChecked(listing.isFavorite);
    m_heart->setToolTip(listing.isFavorite ? u"في المفضلة"_s : u"أضف للمفضلة"_s);
    m_heart->setIcon(listing.isFavorite ? Icons::icon(u"favorite"_s, theme.colors.error, 20)
                                        : Icons::icon(u"favorite_border"_s, Qt::gray, 20));
    // A checkable button flips itself before clicked arrives, so the handler first puts back the
    // listing's own state. Tapping an unset heart therefore leaves it unset until a card is built
    // from a listing whose isFavorite is true.
    connect(m_heart, &QToolButton::clicked, this, [this, withFavorite] {
        m_heart->setChecked(m_listing.isFavorite);
        if (withFavorite)
            Q_EMIT favoriteTapped();
    });
    foot->addWidget(m_heart);
    body->addLayout(foot);
    column->addWidget(content);
}

// Stacks three layers in one area: badges on top, the photo below them, the placeholder at the
// bottom. The placeholder is built even when there is a photo, because it has to be ready if
// loading fails.
QWidget* PropertyCard::_buildPropertyImage() {
    auto* area = new QWidget(this);
    area->setObjectName(u"propertyCardImage"_s);
    area->setFixedHeight(kPhotoHeight);
    auto* stack = new QStackedLayout(area);
    // StackAll keeps the layers visible together; the default mode would show only the current one
    // and the badges would hide the photo.
    stack->setStackingMode(QStackedLayout::StackAll);
    const std::optional<QString> main = m_listing.getMainImage();
    QWidget* placeholder = _buildPlaceholderImage(area);
    if (main) {
        m_photo = new NetworkImage(area);
        m_photo->setObjectName(u"propertyCardPhoto"_s);
        m_photo->setFit(NetworkImage::Fit::Cover);
        m_photo->setUrl(QUrl(*main));
        // A photo that cannot be loaded gives way to the placeholder.
        connect(m_photo, &NetworkImage::stateChanged, placeholder,
                [photo = m_photo, placeholder](NetworkImage::State s) {
                    photo->setVisible(s != NetworkImage::State::Error);
                    placeholder->setVisible(s == NetworkImage::State::Error);
                });
        // Hidden until the photo reports an error. A listing without a main image skips this
        // branch, so its placeholder stays visible and m_photo stays null.
        placeholder->hide();
    }
    // Badges over the photo: the top-left corner and, with several photos, the count.
    auto* overlay = new QWidget(area);
    // Lets mouse events pass through the badge layer, which covers the whole area, to what lies
    // under it.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* grid = new QVBoxLayout(overlay);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(4);
    if (m_listing.isNew())
        grid->addWidget(badge(u"جديد"_s, QColor(0x2E, 0x7D, 0x32), u"propertyCardNew"_s, overlay),
                        0, Qt::AlignLeft);
    if (m_listing.isFeatured)
        grid->addWidget(
            badge(u"مميز"_s, QColor(0xEF, 0x6C, 0x00), u"propertyCardFeatured"_s, overlay), 0,
            Qt::AlignLeft);
    // Pushes the photo count to the bottom. One image gives no count, three give "🖼 3" on black at
    // 178 of 255, about 70 % opaque.
    grid->addStretch();
    if (m_listing.images.size() > 1)
        grid->addWidget(badge(u"🖼 "_s + QString::number(m_listing.images.size()),
                              QColor(0, 0, 0, 178), u"propertyCardPhotoCount"_s, overlay),
                        0, Qt::AlignRight);
    // The first widget added becomes the stack's current one, so the overlay goes in before the
    // photo and the placeholder.
    stack->addWidget(overlay);
    if (m_photo)
        stack->addWidget(m_photo);
    stack->addWidget(placeholder);
    overlay->raise();
    return area;
}

// The stretches above and below centre the icon and the text in whatever height the stack gives
// the box.
QWidget* PropertyCard::_buildPlaceholderImage(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"propertyCardPlaceholder"_s);
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, ThemeData::of(this).colors.surfaceContainerHighest);
    box->setPalette(p);
    auto* column = new QVBoxLayout(box);
    column->addStretch();
    auto* icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(u"home"_s, Qt::gray, 40));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* text = smallText(u"لا توجد صورة"_s, box, Qt::gray);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    return box;
}

// Returns an icon and text as one item owned by the parent; the caller places it in a layout. The
// label takes the spare width of the item.
QWidget* PropertyCard::_buildPropertyDetail(const QString& icon, const QString& text,
                                            QWidget* parent) {
    auto* item = new QWidget(parent);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* glyph = new QLabel(item);
    glyph->setPixmap(Icons::pixmap(icon, Qt::gray, 16));
    row->addWidget(glyph);
    auto* label = smallText(text, item, ThemeData::of(this).colors.textSecondary);
    label->setObjectName(u"propertyDetailText"_s);
    row->addWidget(label, 1);
    return item;
}

// Clicks on labels and other children that ignore the mouse arrive here, while the heart, being a
// button, keeps its own. A press that is dragged off the card and released outside does not count
// as a tap.
void PropertyCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QFrame::mouseReleaseEvent(event);
}

} // namespace halvio
