/*
 * Shows one existing listing as an editable form and turns the inputs into a column object and
 * picture lists for a single saveProductEdit call. The constructor fills the widgets from its copy
 * of the listing and starts the category load, whose rows arrive later. Pictures live in two
 * lists, stored addresses in m_existing and picked local files in m_new; a change goes to the list
 * first and then to its strip. A save passes through validate(), changes() and picture preparation
 * before the service call, and the page closes only on success. Coroutines hold a QPointer to the
 * page and check it before touching members after a suspension.
 */
#include "app/marketplace/edit_product_page.h"

#include "app/core/error_utils.h"
#include "app/marketplace/marketplace_logging.h"
#include "app/marketplace/product_actions.h"
#include "app/marketplace/product_form_field.h"
#include "app/marketplace/product_form_rules.h"
#include "app/marketplace/product_image_strip.h"
#include "platform/media/media_picker.h"
#include "platform/media/upload_picture.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The field wraps different editors, so the text is read by casting to the concrete type; an
// editor that is neither kind reads as empty text.
QString fieldText(const ProductFormField* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field->editor()))
        return line->text();
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(field->editor()))
        return area->toPlainText();
    return {};
}

// A default QJsonValue is JSON null, so a cleared optional field is written as null and not as an
// empty string: "  " gives null, " abc " gives "abc".
QJsonValue textOrNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QJsonValue() : QJsonValue(t);
}

} // namespace

// m_existing is copied from m_product, because the product parameter has already been moved from.
// This depends on the header declaring m_product before m_existing, since members are initialised
// in declaration order.
EditProductPage::EditProductPage(MarketplaceContext context, MarketplaceProduct product,
                                 QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_product(std::move(product))
    , m_existing(m_product.images) {
    setObjectName(u"editProductPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(u"تعديل المنتج"_s, this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    title->setFont(f);
    outer->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->addWidget(new QLabel(u"الصور الحالية"_s, body));
    m_existingStrip = new ProductImageStrip(ProductImageStrip::Source::Addresses, body);
    m_existingStrip->setObjectName(u"editProductExisting"_s);
    m_existingStrip->setImages(m_existing);
    column->addWidget(m_existingStrip);
    auto* pick =
        new QPushButton(Icons::icon(u"photo_library"_s), u"اختيار صور جديدة (حتى 6)"_s, body);
    pick->setObjectName(u"editProductPickImages"_s);
    column->addWidget(pick);
    m_newStrip = new ProductImageStrip(ProductImageStrip::Source::LocalFiles, body);
    m_newStrip->setObjectName(u"editProductNew"_s);
    column->addWidget(m_newStrip);
    auto* titleEdit = new QLineEdit(m_product.title);
    titleEdit->setObjectName(u"editProductTitle"_s);
    m_title = new ProductFormField(u"اسم المنتج"_s, titleEdit, body);
    column->addWidget(m_title);
    auto* description = new QPlainTextEdit(m_product.description);
    description->setObjectName(u"editProductDescription"_s);
    // Room for five lines plus 16 pixels, so a line spacing of 20 gives 116; the height is fixed
    // and longer text scrolls inside the editor.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 5 + 16);
    m_description = new ProductFormField(u"الوصف التفصيلي"_s, description, body);
    column->addWidget(m_description);
    auto* price = new QLineEdit(ProductFormRules::priceFieldText(m_product.price));
    price->setObjectName(u"editProductPrice"_s);
    m_price = new ProductFormField(u"السعر"_s, price, body);
    column->addWidget(m_price);
    m_negotiable = new QCheckBox(u"قابل للتفاوض؟"_s, body);
    m_negotiable->setObjectName(u"editProductNegotiable"_s);
    m_negotiable->setChecked(m_product.isNegotiable);
    column->addWidget(m_negotiable);
    m_category = new QComboBox;
    m_category->setObjectName(u"editProductCategory"_s);
    m_category->setPlaceholderText(u"جارٍ تحميل الفئات..."_s);
    column->addWidget(new ProductFormField(u"الفئة"_s, m_category, body));
    m_brand = new QLineEdit(m_product.brand.value_or(QString()));
    m_brand->setObjectName(u"editProductBrand"_s);
    column->addWidget(new ProductFormField(u"العلامة التجارية (اختياري)"_s, m_brand, body));
    m_city = new QLineEdit(m_product.city);
    m_city->setObjectName(u"editProductCity"_s);
    column->addWidget(new ProductFormField(u"المدينة"_s, m_city, body));
    m_address = new QLineEdit(m_product.address.value_or(QString()));
    m_address->setObjectName(u"editProductAddress"_s);
    column->addWidget(new ProductFormField(u"العنوان (اختياري)"_s, m_address, body));
    m_quantity = new QLineEdit(QString::number(m_product.quantity));
    m_quantity->setObjectName(u"editProductQuantity"_s);
    column->addWidget(new ProductFormField(u"الكمية"_s, m_quantity, body));
    m_save = new QPushButton(u"حفظ التغييرات"_s, body);
    m_save->setObjectName(u"editProductSave"_s);
    column->addWidget(m_save);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    connect(pick, &QPushButton::clicked, this, [this] { spawn(_pickImages(), u"pick"_s); });
    connect(m_existingStrip, &ProductImageStrip::removeRequested, this,
            &EditProductPage::_removeExistingImage);
    connect(m_newStrip, &ProductImageStrip::removeRequested, this,
            &EditProductPage::_removePickedImage);
    // activated fires for a choice made by the user, not for setCurrentIndex, so the preselection
    // in _loadCategories() has to set m_categoryId itself.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QString name = m_category->itemText(index);
        for (const CategoryChoice& c : std::as_const(m_categories))
            if (c.nameAr == name) {
                m_categoryId = c.id;
                break;
            }
    });
    connect(m_save, &QPushButton::clicked, this, &EditProductPage::_submit);
    // Kept last because a QCoro task starts running at once, up to its first suspension, and this
    // one works on m_category.
    spawn(_loadCategories(), u"edit categories"_s);
}

// Fills the category box. A failed read is only logged and leaves rows empty: the box then has no
// entries, m_categoryId stays unset, and a save falls back to the listing's own category.
QCoro::Task<> EditProductPage::_loadCategories() {
    QPointer self{this};
    MarketplaceService* service = m_context.service;
    QList<CategoryChoice> rows;
    try {
        rows = co_await service->activeCategoryChoices();
    } catch (const std::exception& e) {
        qCDebug(lcMarketplace) << "edit categories not read:" << ErrorUtils::errorText(e);
    }
    // The page may have been destroyed during the await, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_categories = rows;
    m_category->clear();
    m_category->setPlaceholderText(QString());
    for (const CategoryChoice& c : std::as_const(m_categories))
        m_category->addItem(c.nameAr, c.id);
    // The listing's own category when it is still offered; none keeps its category_id.
    m_category->setCurrentIndex(-1);
    // The first row that matches by id or, when the listing carries a category name, by that name
    // is preselected. On a match by name alone, m_categoryId takes the offered row's id, and the
    // next save writes that id.
    for (int i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].id == m_product.categoryId ||
            (m_product.categoryName && m_categories[i].nameAr == *m_product.categoryName)) {
            m_categoryId = m_categories[i].id;
            m_category->setCurrentIndex(i);
            break;
        }
    // Emitted after a failed read too, so it tells listeners that loading has ended, not that
    // there are rows.
    Q_EMIT categoriesLoaded();
}

QCoro::Task<> EditProductPage::_pickImages() {
    QPointer self{this};
    if (!m_context.picker) {
        showSnackBar(this, u"اختيار الصور غير متاح بعد"_s);
        co_return;
    }
    media::MediaPicker* picker = m_context.picker;
    const QStringList picked = co_await picker->pickFiles(this, media::MediaPicker::Kind::Image);
    if (!self)
        co_return;
    addPickedImages(picked);
}

// editAppend returns the whole new list, so its result replaces m_new. It is given the number of
// kept pictures as well, because those count towards the listing's total.
void EditProductPage::addPickedImages(const QStringList& paths) {
    m_new = ProductFormRules::editAppend(int(m_existing.size()), m_new, paths);
    m_newStrip->setImages(m_new);
}

// Edits only the kept list. m_product.images stays as loaded, which lets save() pass both the
// stored and the kept addresses; nothing is removed from the listing until then. An index out of
// range changes nothing.
void EditProductPage::_removeExistingImage(int index) {
    if (index >= 0 && index < m_existing.size())
        m_existing.removeAt(index);
    m_existingStrip->setImages(m_existing);
}

void EditProductPage::_removePickedImage(int index) {
    if (index >= 0 && index < m_new.size())
        m_new.removeAt(index);
    m_newStrip->setImages(m_new);
}

// Works out all three results before showing them, so one attempt marks every refused field among
// title, description and price. An empty price gets the required message; text that is present but
// not parsable gets the price message.
bool EditProductPage::validate() {
    const auto title = ProductFormRules::titleError(fieldText(m_title));
    const auto description = ProductFormRules::descriptionError(fieldText(m_description));
    std::optional<QString> price = ProductFormRules::requiredError(fieldText(m_price));
    if (!price && !ProductFormRules::parsePrice(fieldText(m_price)))
        price = ProductFormRules::priceError(fieldText(m_price));
    // An accepted field is given an empty text, which replaces the message of an earlier attempt.
    m_title->setError(title.value_or(QString()));
    m_description->setError(description.value_or(QString()));
    m_price->setError(price.value_or(QString()));
    return !title && !description && !price;
}

// Reads the widgets without changing them. Only an unparsable price is refused here; title and
// description are checked in validate(). Either columns or problem is filled in.
EditProductPage::Changes EditProductPage::changes() const {
    Changes c;
    const std::optional<double> price = ProductFormRules::parsePrice(fieldText(m_price));
    if (!price) {
        c.problem = ProductFormRules::priceError(fieldText(m_price));
        return c;
    }
    // A blank brand or address becomes null, while the city is written as trimmed text even when
    // empty. The condition comes from the loaded listing because the form has no input for it.
    c.columns = QJsonObject{
        {u"title"_s, fieldText(m_title).trimmed()},
        {u"description"_s, fieldText(m_description).trimmed()},
        {u"price"_s, *price},
        {u"is_negotiable"_s, m_negotiable->isChecked()},
        {u"category_id"_s, m_categoryId.value_or(m_product.categoryId)},
        {u"brand"_s, textOrNull(m_brand->text())},
        {u"city"_s, m_city->text().trimmed()},
        {u"address"_s, textOrNull(m_address->text())},
        {u"condition"_s, ProductEnums::toString(m_product.condition)},
        {u"quantity"_s, ProductFormRules::parseQuantity(m_quantity->text())},
    };
    // With no category on the listing and none chosen, the fallback above would write an empty id,
    // so the key is dropped and the column is left out of the edit.
    if (m_product.categoryId.isEmpty() && !m_categoryId)
        c.columns->remove(u"category_id"_s);
    return c;
}

// validate() comes first in the test, so the field messages are refreshed even while a save is
// running. The picture check counts both lists: removing every stored picture is accepted once a
// new one is picked.
void EditProductPage::_submit() {
    if (!validate() || m_saving.isRunning())
        return;
    if (m_existing.isEmpty() && m_new.isEmpty()) {
        showSnackBar(this, u"أضف صورة واحدة على الأقل"_s);
        return;
    }
    spawn(m_saving.run([this] { return save(); }), u"save listing"_s);
}

QCoro::Task<> EditProductPage::save() {
    QPointer self{this};
    m_save->setEnabled(false);
    // Inputs and lists are copied before the first co_await. Edits made during the save don't
    // alter it, and the steps up to the service call need no member if the page goes away.
    const Changes c = changes();
    const QStringList files = m_new;
    const QStringList kept = m_existing;
    const QStringList stored = m_product.images;
    const QString id = m_product.id;
    MarketplaceService* service = m_context.service;
    bool ok = false;
    // Changes or a picture refused here are told as they are, before anything is sent.
    QString problem = c.columns ? QString() : c.problem;
    try {
        QList<NewProduct::Image> images;
        // Pictures are prepared one after another, all before the service call. If the second of
        // three is refused, the third is not prepared and nothing is sent.
        for (const QString& file : files) {
            if (!problem.isEmpty())
                break;
            const media::UploadPicture::Prepared picture =
                co_await media::UploadPicture::prepareFile(file, 80);
            if (picture.ok())
                images.append({picture.bytes, picture.extension, picture.contentType});
            else
                problem = media::UploadPicture::problemText(picture.problem);
        }
        // An empty problem also has to mean that columns is set, since it is dereferenced below;
        // changes() must therefore give a non-empty message whenever it refuses.
        if (problem.isEmpty()) {
            const QJsonObject columns = *c.columns;
            co_await service->saveProductEdit(id, columns, stored, kept, images);
            ok = true;
        }
    } catch (const std::exception& e) {
        // ok stays false here, so the code below still enables the button again and reports
        // saved(false).
        if (self)
            showSnackBar(this, u"خطأ: "_s + ProductActions::describe(e));
    }
    if (self && !problem.isEmpty())
        showSnackBar(this, u"خطأ: "_s + problem);
    if (!self)
        co_return;
    m_save->setEnabled(true);
    Q_EMIT saved(ok);
    if (ok) {
        // The parent is read before pop, as the page may not outlive it; the confirmation appears
        // on the parent because this page is closing.
        QWidget* host = parentWidget();
        Navigator::of(this).pop(true);
        if (host)
            showSnackBar(host, u"تم تحديث المنتج"_s);
    }
}

} // namespace halvio
