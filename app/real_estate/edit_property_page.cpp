/*
 * Builds a scrolling form from a copy of one listing, lets the user change it, and sends the
 * result to the service. Fields sit in m_fields under string keys, while the counts and the
 * features live in page members that their widgets change on each click. Saving runs validate()
 * for empty fields, then changedListing() to read the form into a new listing and check it, then
 * save() to send it. m_listing itself is not written after construction, so it stays the base for
 * each attempt. Code after an await first checks a QPointer, because the page can be destroyed
 * while the request runs.
 */
#include "app/real_estate/edit_property_page.h"

#include "app/real_estate/property_rules.h"
#include "app/real_estate/real_estate_service.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Keys into m_fields. The constructor registers a widget under a key, and
// _initializeControllers(), validate() and changedListing() find it again by the same key, so a
// new field has to use one key in all of these places.
const QString kTitle = u"editPropertyTitle"_s;
const QString kDescription = u"editPropertyDescription"_s;
const QString kPrice = u"editPropertyPrice"_s;
const QString kArea = u"editPropertyArea"_s;
const QString kPhone = u"editPropertyPhone"_s;
const QString kWhatsapp = u"editPropertyWhatsapp"_s;
const QString kType = u"editPropertyType"_s;
const QString kPurpose = u"editPropertyPurpose"_s;
const QString kCurrency = u"editPropertyCurrency"_s;
const QString kAllowMessages = u"editPropertyAllowMessages"_s;

// The label carries its text and colour from the start, so validate() only has to show or hide it.
QLabel* requiredLine(QWidget* parent, const QString& name) {
    auto* label = new QLabel(u"مطلوب"_s, parent);
    label->setObjectName(name);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ThemeData::of(parent).colors.errorText);
    label->setPalette(p);
    return label;
}

} // namespace

// These texts are both the chip captions and the values stored in a listing's features. A chip is
// matched by exact text, so rewording an entry leaves listings that hold the old wording with an
// unchecked chip.
QStringList EditPropertyPage::featureOptions() {
    return {u"مصعد"_s, u"حديقة"_s,       u"مسبح"_s,         u"أمن وحراسة"_s, u"موقف سيارات"_s,
            u"شرفة"_s, u"تكييف مركزي"_s, u"تدفئة مركزية"_s, u"إنترنت"_s,     u"كاميرات مراقبة"_s};
}

// The widgets are created and registered section by section, and filled in one go at the end. The
// context and the listing are taken by value and moved into members, so the form does not depend
// on the caller's objects.
EditPropertyPage::EditPropertyPage(RealEstateContext context, RealEstateProperty listing,
                                   QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_listing(std::move(listing)) {
    setObjectName(u"editPropertyPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    // A child QWidget does not paint a background of its own by default, so without this what lies
    // behind the page would show through.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = real_estate_ui::appBar(this, u"تعديل العقار"_s, u"editPropertyBack"_s);
    m_save = new QPushButton(u"حفظ"_s, bar);
    m_save->setObjectName(u"editPropertySave"_s);
    m_save->setFlat(true);
    connect(m_save, &QPushButton::clicked, this,
            [this] { spawn(_saveChanges(), u"save listing"_s); });
    bar->layout()->addWidget(m_save);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because the scroll area takes ownership in setWidget() below.
    auto* form = new QWidget;
    auto* body = new QVBoxLayout(form);
    body->setContentsMargins(16, 16, 16, 32);
    body->setSpacing(24);

    QWidget* basics = _buildSection(u"المعلومات الأساسية"_s, u"info"_s, form);
    QLineEdit* title = m_fields.add(kTitle, new QLineEdit(basics));
    title->setObjectName(u"editPropertyTitle"_s);
    title->setPlaceholderText(u"عنوان الإعلان"_s);
    title->setMaxLength(property_rules::kMaxTitle);
    basics->layout()->addWidget(title);
    basics->layout()->addWidget(
        m_fields.addMessage(kTitle, requiredLine(basics, u"editPropertyTitleError"_s)));
    QPlainTextEdit* description = m_fields.add(kDescription, new QPlainTextEdit(basics));
    description->setObjectName(u"editPropertyDescription"_s);
    description->setPlaceholderText(u"وصف العقار"_s);
    description->setFixedHeight(4 * 24);
    basics->layout()->addWidget(description);
    basics->layout()->addWidget(
        m_fields.addMessage(kDescription, requiredLine(basics, u"editPropertyDescriptionError"_s)));
    body->addWidget(basics);

    QWidget* kind = _buildSection(u"نوع العقار والغرض"_s, u"home_work"_s, form);
    QComboBox* type = m_fields.add(kType, new QComboBox(kind));
    type->setObjectName(u"editPropertyType"_s);
    // The item's data, not its caption, is what changedListing() turns back into an enum value.
    // _initializeControllers() selects by int(enum), so the items must be added in the order of
    // the enum's values. The purpose and currency lists follow the same rule.
    for (const PropertyType t : allPropertyTypes())
        type->addItem(entryOf(t).icon + u' ' + entryOf(t).arabic, toString(t));
    kind->layout()->addWidget(new QLabel(u"نوع العقار"_s, kind));
    kind->layout()->addWidget(type);
    QComboBox* purpose = m_fields.add(kPurpose, new QComboBox(kind));
    purpose->setObjectName(u"editPropertyPurpose"_s);
    for (const PropertyPurpose p : allPropertyPurposes())
        purpose->addItem(entryOf(p).icon + u' ' + entryOf(p).arabic, toString(p));
    kind->layout()->addWidget(new QLabel(u"الغرض"_s, kind));
    kind->layout()->addWidget(purpose);
    body->addWidget(kind);

    QWidget* money = _buildSection(u"السعر والمساحة"_s, u"payments"_s, form);
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(12);
    QLineEdit* price = m_fields.add(kPrice, new QLineEdit(money));
    price->setObjectName(u"editPropertyPrice"_s);
    price->setPlaceholderText(u"السعر"_s);
    // Stretch 2 against 1 for the currency box: the price gets about two thirds of the row's
    // width.
    priceRow->addWidget(price, 2);
    QComboBox* currency = m_fields.add(kCurrency, new QComboBox(money));
    currency->setObjectName(u"editPropertyCurrency"_s);
    for (const Currency c : allCurrencies())
        currency->addItem(entryOf(c).icon, toString(c));
    priceRow->addWidget(currency, 1);
    // QWidget::layout() returns a plain QLayout, which has no addLayout(). The cast holds because
    // _buildSection() gives each section a QVBoxLayout; changing the layout there would break this
    // line and the one for the details grid.
    static_cast<QVBoxLayout*>(money->layout())->addLayout(priceRow);
    money->layout()->addWidget(
        m_fields.addMessage(kPrice, requiredLine(money, u"editPropertyPriceError"_s)));
    QLineEdit* area = m_fields.add(kArea, new QLineEdit(money));
    area->setObjectName(u"editPropertyArea"_s);
    area->setPlaceholderText(u"المساحة (متر مربع)"_s);
    money->layout()->addWidget(area);
    body->addWidget(money);

    // Copied before the number fields are built, since each field reads its starting value through
    // the pointer it gets. The copy is made for every category: changedListing() writes the four
    // counts back regardless, so a listing without the details section keeps its own numbers.
    _bedrooms = m_listing.bedrooms;
    _bathrooms = m_listing.bathrooms;
    _floors = m_listing.floors;
    _parkingSpaces = m_listing.parkingSpaces;
    // Decided once, from the category the listing came with. Choosing another type in the form
    // does not add or remove this section.
    if (m_listing.category == PropertyCategory::residential) {
        QWidget* details = _buildSection(u"تفاصيل العقار"_s, u"bed"_s, form);
        details->setObjectName(u"editPropertyDetails"_s);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->addWidget(_buildNumberField(u"عدد الغرف"_s, &_bedrooms, u"editBedrooms"_s, details),
                        0, 0);
        grid->addWidget(
            _buildNumberField(u"عدد الحمامات"_s, &_bathrooms, u"editBathrooms"_s, details), 0, 1);
        grid->addWidget(_buildNumberField(u"عدد الطوابق"_s, &_floors, u"editFloors"_s, details), 1,
                        0);
        grid->addWidget(
            _buildNumberField(u"مواقف السيارات"_s, &_parkingSpaces, u"editParking"_s, details), 1,
            1);
        static_cast<QVBoxLayout*>(details->layout())->addLayout(grid);
        body->addWidget(details);
    }

    QWidget* features = _buildSection(u"الميزات"_s, u"star"_s, form);
    features->layout()->addWidget(_buildMultiSelectChips(features));
    body->addWidget(features);

    QWidget* contact = _buildSection(u"معلومات التواصل"_s, u"contact_phone"_s, form);
    QLineEdit* phone = m_fields.add(kPhone, new QLineEdit(contact));
    phone->setObjectName(u"editPropertyPhone"_s);
    phone->setPlaceholderText(u"رقم الهاتف"_s);
    contact->layout()->addWidget(phone);
    QLineEdit* whatsapp = m_fields.add(kWhatsapp, new QLineEdit(contact));
    whatsapp->setObjectName(u"editPropertyWhatsapp"_s);
    whatsapp->setPlaceholderText(u"رقم الواتساب"_s);
    contact->layout()->addWidget(whatsapp);
    QCheckBox* allowMessages =
        m_fields.add(kAllowMessages, new QCheckBox(u"السماح بالرسائل داخل التطبيق"_s, contact));
    allowMessages->setObjectName(u"editPropertyAllowMessages"_s);
    contact->layout()->addWidget(allowMessages);
    body->addWidget(contact);
    body->addStretch();
    // The form's layout has to be set before setWidget() for the content to be visible, so this
    // comes after the sections are added.
    scroll->setWidget(form);
    column->addWidget(scroll, 1);
    // Must stay last, because it looks up by key the fields registered above.
    _initializeControllers();
}

// Puts the listing's values into the registered fields. The counts and the features are not
// handled here, as their widgets read their values while being built.
void EditPropertyPage::_initializeControllers() {
    m_fields.setText(kTitle, m_listing.title);
    m_fields.setText(kDescription, m_listing.description);
    m_fields.setText(kPrice, property_rules::decimalText(m_listing.price));
    // A listing without an area shows an empty field, and changedListing() turns an empty field
    // back into no area, so an untouched one stays absent instead of becoming 0.
    m_fields.setText(kArea,
                     m_listing.area ? property_rules::decimalText(*m_listing.area) : QString());
    m_fields.setText(kPhone, m_listing.contactPhone.value_or(QString()));
    m_fields.setText(kWhatsapp, m_listing.contactWhatsapp.value_or(QString()));
    // The enum's number serves as the row index, which works only while the items stand in enum
    // order.
    m_fields.choice(kType)->setCurrentIndex(int(m_listing.propertyType));
    m_fields.choice(kPurpose)->setCurrentIndex(int(m_listing.purpose));
    m_fields.choice(kCurrency)->setCurrentIndex(int(m_listing.currency));
    m_fields.setChecked(kAllowMessages, m_listing.allowAppMessages);
}

// Returns a section whose column holds just the icon and heading row. Callers append their fields
// through layout(), so the order of their calls is the order on screen.
QWidget* EditPropertyPage::_buildSection(const QString& title, const QString& icon,
                                         QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* glyph = new QLabel(section);
    glyph->setPixmap(Icons::pixmap(icon, ThemeData::of(parent).colors.primary, 22));
    head->addWidget(glyph);
    head->addWidget(real_estate_ui::heading(title, section, 18), 1);
    column->addLayout(head);
    return section;
}

// A stepper that writes straight into *value, with no signal to the page. The pointer must stay
// valid for as long as the buttons can be clicked; the constructor passes the page's own count
// members.
QWidget* EditPropertyPage::_buildNumberField(const QString& label, int* value, const QString& name,
                                             QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(label, w));
    auto* row = new QHBoxLayout;
    auto* minus = new QToolButton(w);
    minus->setObjectName(name + u"Minus"_s);
    minus->setIcon(Icons::icon(u"remove"_s));
    auto* shown = new QLabel(QString::number(*value), w);
    shown->setObjectName(name + u"Value"_s);
    shown->setAlignment(Qt::AlignCenter);
    shown->setFrameShape(QFrame::StyledPanel);
    auto* plus = new QToolButton(w);
    plus->setObjectName(name + u"Plus"_s);
    plus->setIcon(Icons::icon(u"add"_s));
    // Brings the number and the minus button in line with *value. It captures pointers only, so
    // the copies held by both click handlers act on the same widgets.
    auto refresh = [value, shown, minus] {
        shown->setText(QString::number(*value));
        minus->setEnabled(*value > 0);
    };
    refresh();
    connect(minus, &QToolButton::clicked, w, [value, refresh] {
        *value = std::max(0, *value - 1);
        refresh();
    });
    connect(plus, &QToolButton::clicked, w, [value, refresh] {
        *value = std::min(1000, *value + 1);
        refresh();
    });
    row->addWidget(minus);
    row->addWidget(shown, 1);
    row->addWidget(plus);
    column->addLayout(row);
    return w;
}

QWidget* EditPropertyPage::_buildMultiSelectChips(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(u"ميزات العقار"_s, w));
    // Starts from everything the listing has, including features with no chip. The handlers touch
    // only their own text, so such features survive a save. It must be set before the loop, which
    // reads it to check the chips.
    _selectedFeatures = m_listing.features;
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const QStringList options = featureOptions();
    for (int i = 0; i < options.size(); ++i) {
        const QString text = options[i];
        auto* chip = real_estate_ui::chip(text, u"editFeature"_s + QString::number(i), w);
        // Set before the signal is connected, so the starting state does not run the handler and
        // reorder the list.
        chip->setChecked(_selectedFeatures.contains(text));
        connect(chip, &QPushButton::toggled, this, [this, text](bool on) {
            // Removing first and appending afterwards leaves the text in the list at most once. A
            // feature switched off and on again moves to the end: from [A, B], switching A off
            // gives [B], and on again gives [B, A].
            QStringList copy = _selectedFeatures;
            copy.removeAll(text);
            if (on)
                copy.append(text);
            _selectedFeatures = copy;
        });
        // Four chips to a row: with ten options, index 9 lands in row 2, column 1.
        grid->addWidget(chip, i / 4, i % 4);
    }
    column->addLayout(grid);
    return w;
}

// Judges only whether the required fields are empty. A price such as "abc" passes here and is left
// to the number parsing in changedListing(). The area is optional and is not looked at.
bool EditPropertyPage::validate() {
    bool ok = true;
    // Each message keeps its one text ("مطلوب"); only whether it shows changes.
    for (const auto& [key, missing] :
         {std::pair{kTitle, m_fields.trimmed(kTitle).isEmpty()},
          std::pair{kDescription, m_fields.raw(kDescription).isEmpty()},
          std::pair{kPrice, m_fields.raw(kPrice).isEmpty()}}) {
        // Runs for each of the three fields without stopping at the first gap, so all missing
        // fields are marked together and a message goes away once its field is filled.
        m_fields.message(key)->setVisible(missing);
        ok = ok && !missing;
    }
    return ok;
}

// Changes nothing on the page. *problem must point to an empty string on entry: it is not cleared
// here, and text already in it would skip the rule check at the end. The returned listing is fit
// to save only if *problem is still empty afterwards.
RealEstateProperty EditPropertyPage::changedListing(QString* problem) const {
    // Starting from the original keeps what the form does not offer, such as the id, the category
    // and the active state.
    RealEstateProperty p = m_listing;
    p.title = m_fields.trimmed(kTitle);
    p.description = m_fields.trimmed(kDescription);
    p.propertyType = propertyTypeFromString(m_fields.data(kType).toString());
    p.purpose = propertyPurposeFromString(m_fields.data(kPurpose).toString());
    p.currency = currencyFromString(m_fields.data(kCurrency).toString());
    p.bedrooms = _bedrooms;
    p.bathrooms = _bathrooms;
    p.floors = _floors;
    p.parkingSpaces = _parkingSpaces;
    p.features = _selectedFeatures;
    p.contactPhone = real_estate_ui::textOrNone(m_fields.line(kPhone));
    p.contactWhatsapp = real_estate_ui::textOrNone(m_fields.line(kWhatsapp));
    p.allowAppMessages = m_fields.isChecked(kAllowMessages);
    p.updatedAt = QDateTime::currentDateTimeUtc();
    const auto price = property_rules::parseNumber(m_fields.raw(kPrice));
    const QString areaText = m_fields.trimmed(kArea);
    const auto area = property_rules::parseNumber(areaText);
    // Only one problem is reported, the price before the area. An empty area is no problem,
    // whereas text that does not parse is.
    if (!price)
        *problem = u"السعر غير صالح: اكتب رقماً بالأرقام 0-9"_s;
    else if (!areaText.isEmpty() && !area)
        *problem = u"المساحة غير صالحة: اكتب رقماً بالأرقام 0-9"_s;
    // A price that does not parse falls back to the old one only to complete the returned object;
    // *problem is set by then, so _saveChanges() does not send it.
    p.price = price.value_or(m_listing.price);
    p.area = areaText.isEmpty() ? std::nullopt : area;
    // The rules run only if both numbers were read, so their result cannot replace the more exact
    // message about a bad number.
    if (problem->isEmpty())
        *problem = property_rules::listingProblem(p);
    return p;
}

QCoro::Task<> EditPropertyPage::_saveChanges() {
    // The running check comes first, so a tap during a save returns without touching the messages
    // under the fields.
    if (isSaving() || !validate())
        co_return;
    // Becomes null when the page is destroyed, which a successful save may cause by popping it.
    QPointer self{this};
    QString problem;
    const RealEstateProperty changed = changedListing(&problem);
    if (!problem.isEmpty()) {
        real_estate_ui::failure(this, u"خطأ في تحديث العقار: "_s + problem);
        co_return;
    }
    m_save->setEnabled(false);
    m_save->setText(u"…"_s);
    // This lambda is not a coroutine itself. It calls save(), whose by-value parameter keeps the
    // listing alive in its own frame across the request.
    auto start = [this, changed] { return save(changed); };
    QCoro::Task<> flight = m_saving.run(start);
    co_await std::move(flight);
    if (!self)
        co_return;
    // Also reached after a failed request, since save() catches standard exceptions. The button is
    // then usable again and the user's input is still in the form.
    m_save->setEnabled(true);
    m_save->setText(u"حفظ"_s);
}

// Sends the listing and, on success, announces it and closes the page. On failure the page stays
// open with a message.
QCoro::Task<> EditPropertyPage::save(RealEstateProperty changed) {
    QPointer self{this};
    RealEstateService* service = m_context.service;
    const QString id = m_listing.id;
    try {
        co_await service->updateProperty(id, changed);
        if (!self)
            co_return;
        // The message is shown on the parent because the page itself is about to be popped; the
        // page serves only when it has no parent.
        QWidget* below = parentWidget();
        Q_EMIT saved();
        Navigator& navigator = Navigator::of(this);
        real_estate_ui::success(below ? below : this, u"تم تحديث العقار بنجاح!"_s);
        // Pops only while this page is on top. If another page is showing by the time the answer
        // arrives, that one would be closed instead.
        if (navigator.currentPage() == this)
            navigator.pop(true);
    } catch (const std::exception&) {
        const QString error = real_estate_ui::errorMessage();
        if (!self)
            co_return;
        real_estate_ui::failure(this, u"خطأ في تحديث العقار: "_s + error);
    }
}

} // namespace halvio
