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

QLabel* requiredLine(QWidget* parent, const QString& name) {
    auto* label = new QLabel(u"مطلوب"_s, parent);
    label->setObjectName(name);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ThemeData::of(parent).colors.errorText);
    label->setPalette(p);
    label->hide();
    return label;
}

} // namespace

QStringList EditPropertyPage::featureOptions() {
    return {u"مصعد"_s, u"حديقة"_s,       u"مسبح"_s,         u"أمن وحراسة"_s, u"موقف سيارات"_s,
            u"شرفة"_s, u"تكييف مركزي"_s, u"تدفئة مركزية"_s, u"إنترنت"_s,     u"كاميرات مراقبة"_s};
}

EditPropertyPage::EditPropertyPage(RealEstateContext context, RealEstateProperty listing,
                                   QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_listing(std::move(listing)) {
    setObjectName(u"editPropertyPage"_s);
    setLayoutDirection(Qt::RightToLeft);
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
    auto* form = new QWidget;
    auto* body = new QVBoxLayout(form);
    body->setContentsMargins(16, 16, 16, 32);
    body->setSpacing(24);

    QWidget* basics = _buildSection(u"المعلومات الأساسية"_s, u"info"_s, form);
    _titleController = new QLineEdit(basics);
    _titleController->setObjectName(u"editPropertyTitle"_s);
    _titleController->setPlaceholderText(u"عنوان الإعلان"_s);
    _titleController->setMaxLength(property_rules::kMaxTitle);
    basics->layout()->addWidget(_titleController);
    m_titleError = requiredLine(basics, u"editPropertyTitleError"_s);
    basics->layout()->addWidget(m_titleError);
    _descriptionController = new QPlainTextEdit(basics);
    _descriptionController->setObjectName(u"editPropertyDescription"_s);
    _descriptionController->setPlaceholderText(u"وصف العقار"_s);
    _descriptionController->setFixedHeight(4 * 24);
    basics->layout()->addWidget(_descriptionController);
    m_descriptionError = requiredLine(basics, u"editPropertyDescriptionError"_s);
    basics->layout()->addWidget(m_descriptionError);
    body->addWidget(basics);

    QWidget* kind = _buildSection(u"نوع العقار والغرض"_s, u"home_work"_s, form);
    _type = new QComboBox(kind);
    _type->setObjectName(u"editPropertyType"_s);
    for (const PropertyType t : allPropertyTypes())
        _type->addItem(entryOf(t).icon + u' ' + entryOf(t).arabic, toString(t));
    kind->layout()->addWidget(new QLabel(u"نوع العقار"_s, kind));
    kind->layout()->addWidget(_type);
    _purpose = new QComboBox(kind);
    _purpose->setObjectName(u"editPropertyPurpose"_s);
    for (const PropertyPurpose p : allPropertyPurposes())
        _purpose->addItem(entryOf(p).icon + u' ' + entryOf(p).arabic, toString(p));
    kind->layout()->addWidget(new QLabel(u"الغرض"_s, kind));
    kind->layout()->addWidget(_purpose);
    body->addWidget(kind);

    QWidget* money = _buildSection(u"السعر والمساحة"_s, u"payments"_s, form);
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(12);
    _priceController = new QLineEdit(money);
    _priceController->setObjectName(u"editPropertyPrice"_s);
    _priceController->setPlaceholderText(u"السعر"_s);
    priceRow->addWidget(_priceController, 2);
    _currency = new QComboBox(money);
    _currency->setObjectName(u"editPropertyCurrency"_s);
    for (const Currency c : allCurrencies())
        _currency->addItem(entryOf(c).icon, toString(c));
    priceRow->addWidget(_currency, 1);
    static_cast<QVBoxLayout*>(money->layout())->addLayout(priceRow);
    m_priceError = requiredLine(money, u"editPropertyPriceError"_s);
    money->layout()->addWidget(m_priceError);
    _areaController = new QLineEdit(money);
    _areaController->setObjectName(u"editPropertyArea"_s);
    _areaController->setPlaceholderText(u"المساحة (متر مربع)"_s);
    money->layout()->addWidget(_areaController);
    body->addWidget(money);

    _bedrooms = m_listing.bedrooms;
    _bathrooms = m_listing.bathrooms;
    _floors = m_listing.floors;
    _parkingSpaces = m_listing.parkingSpaces;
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
    _phoneController = new QLineEdit(contact);
    _phoneController->setObjectName(u"editPropertyPhone"_s);
    _phoneController->setPlaceholderText(u"رقم الهاتف"_s);
    contact->layout()->addWidget(_phoneController);
    _whatsappController = new QLineEdit(contact);
    _whatsappController->setObjectName(u"editPropertyWhatsapp"_s);
    _whatsappController->setPlaceholderText(u"رقم الواتساب"_s);
    contact->layout()->addWidget(_whatsappController);
    _allowAppMessages = new QCheckBox(u"السماح بالرسائل داخل التطبيق"_s, contact);
    _allowAppMessages->setObjectName(u"editPropertyAllowMessages"_s);
    contact->layout()->addWidget(_allowAppMessages);
    body->addWidget(contact);
    body->addStretch();
    scroll->setWidget(form);
    column->addWidget(scroll, 1);
    _initializeControllers();
}

void EditPropertyPage::_initializeControllers() {
    _titleController->setText(m_listing.title);
    _descriptionController->setPlainText(m_listing.description);
    _priceController->setText(property_rules::decimalText(m_listing.price));
    _areaController->setText(m_listing.area ? property_rules::decimalText(*m_listing.area)
                                            : QString());
    _phoneController->setText(m_listing.contactPhone.value_or(QString()));
    _whatsappController->setText(m_listing.contactWhatsapp.value_or(QString()));
    _type->setCurrentIndex(int(m_listing.propertyType));
    _purpose->setCurrentIndex(int(m_listing.purpose));
    _currency->setCurrentIndex(int(m_listing.currency));
    _allowAppMessages->setChecked(m_listing.allowAppMessages);
}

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
    _selectedFeatures = m_listing.features;
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const QStringList options = featureOptions();
    for (int i = 0; i < options.size(); ++i) {
        const QString text = options[i];
        auto* chip = real_estate_ui::chip(text, u"editFeature"_s + QString::number(i), w);
        chip->setChecked(_selectedFeatures.contains(text));
        connect(chip, &QPushButton::toggled, this, [this, text](bool on) {
            QStringList copy = _selectedFeatures;
            copy.removeAll(text);
            if (on)
                copy.append(text);
            _selectedFeatures = copy;
        });
        grid->addWidget(chip, i / 4, i % 4);
    }
    column->addLayout(grid);
    return w;
}

bool EditPropertyPage::validate() {
    const bool noTitle = _titleController->text().trimmed().isEmpty();
    const bool noDescription = _descriptionController->toPlainText().isEmpty();
    const bool noPrice = _priceController->text().isEmpty();
    m_titleError->setVisible(noTitle);
    m_descriptionError->setVisible(noDescription);
    m_priceError->setVisible(noPrice);
    return !noTitle && !noDescription && !noPrice;
}

RealEstateProperty EditPropertyPage::changedListing(QString* problem) const {
    RealEstateProperty p = m_listing;
    p.title = _titleController->text().trimmed();
    p.description = _descriptionController->toPlainText().trimmed();
    p.propertyType = propertyTypeFromString(_type->currentData().toString());
    p.purpose = propertyPurposeFromString(_purpose->currentData().toString());
    p.currency = currencyFromString(_currency->currentData().toString());
    p.bedrooms = _bedrooms;
    p.bathrooms = _bathrooms;
    p.floors = _floors;
    p.parkingSpaces = _parkingSpaces;
    p.features = _selectedFeatures;
    p.contactPhone = real_estate_ui::textOrNone(_phoneController);
    p.contactWhatsapp = real_estate_ui::textOrNone(_whatsappController);
    p.allowAppMessages = _allowAppMessages->isChecked();
    p.updatedAt = QDateTime::currentDateTimeUtc();
    const auto price = property_rules::parseNumber(_priceController->text());
    const QString areaText = _areaController->text().trimmed();
    const auto area = property_rules::parseNumber(areaText);
    if (!price)
        *problem = u"السعر غير صالح: اكتب رقماً بالأرقام 0-9"_s;
    else if (!areaText.isEmpty() && !area)
        *problem = u"المساحة غير صالحة: اكتب رقماً بالأرقام 0-9"_s;
    p.price = price.value_or(m_listing.price);
    p.area = areaText.isEmpty() ? std::nullopt : area;
    if (problem->isEmpty())
        *problem = property_rules::listingProblem(p);
    return p;
}

QCoro::Task<> EditPropertyPage::_saveChanges() {
    if (isSaving() || !validate())
        co_return;
    QPointer self{this};
    QString problem;
    const RealEstateProperty changed = changedListing(&problem);
    if (!problem.isEmpty()) {
        real_estate_ui::failure(this, u"خطأ في تحديث العقار: "_s + problem);
        co_return;
    }
    m_save->setEnabled(false);
    m_save->setText(u"…"_s);
    auto start = [this, changed] { return save(changed); };
    QCoro::Task<> flight = m_saving.run(start);
    co_await std::move(flight);
    if (!self)
        co_return;
    m_save->setEnabled(true);
    m_save->setText(u"حفظ"_s);
}

QCoro::Task<> EditPropertyPage::save(RealEstateProperty changed) {
    QPointer self{this};
    RealEstateService* service = m_context.service;
    const QString id = m_listing.id;
    try {
        co_await service->updateProperty(id, changed);
        if (!self)
            co_return;
        QWidget* below = parentWidget();
        Q_EMIT saved();
        Navigator& navigator = Navigator::of(this);
        real_estate_ui::success(below ? below : this, u"تم تحديث العقار بنجاح!"_s);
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
