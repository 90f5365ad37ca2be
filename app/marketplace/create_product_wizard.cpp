/*
 * Runs a four-step form that collects a new product and publishes it. The pages are built once and
 * stay alive in a stack, so input survives moving between steps; m_step selects the page and
 * showStep() brings the buttons and step circles in line with it. _next() checks the page being
 * left, and _submit() checks the last one before publish() turns the widgets into a draft,
 * prepares the pictures and calls the service. Loading categories, picking files and publishing
 * are coroutines, which check that the wizard still exists before touching it after a wait.
 */
#include "app/marketplace/create_product_wizard.h"

#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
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
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

QString product_wizard::label(ProductCondition condition) {
    return condition == ProductCondition::used ? u"مستعمل"_s : u"جديد"_s;
}

// draft() puts this text into the product as its contact method, so rewording it changes the data
// sent as well as the display.
QString product_wizard::label(ContactMethod method) {
    return method == ContactMethod::phone ? u"رقم الهاتف"_s : u"مراسلة داخل التطبيق"_s;
}

// The value is ignored, so every channel reads as cash on delivery. draft() sends this text as the
// payment method.
QString product_wizard::label(PaymentChannel) {
    return u"الدفع عند الاستلام"_s;
}

namespace {

// The scroll area takes ownership of the page and has no parent itself until the caller adds it to
// the stack.
QWidget* scrolled(QWidget* page) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

// Lets the checks and draft() read single-line and multi-line fields alike. Any other editor reads
// as empty text.
QString textOf(const ProductFormField* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field->editor()))
        return line->text();
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(field->editor()))
        return area->toPlainText();
    return {};
}

} // namespace

// Each pair is the code, which goes into the product, and the name shown beside it in the list.
const QList<QPair<QString, QString>>& CreateProductWizard::currencies() {
    static const QList<QPair<QString, QString>> list{{u"SAR"_s, u"ريال سعودي"_s},
                                                     {u"AED"_s, u"درهم إماراتي"_s},
                                                     {u"EGP"_s, u"جنيه مصري"_s},
                                                     {u"USD"_s, u"دولار أمريكي"_s}};
    return list;
}

// The country has no separate code: the shown text itself goes into the product.
const QStringList& CreateProductWizard::countries() {
    static const QStringList list{u"السعودية"_s, u"الإمارات"_s, u"مصر"_s, u"المغرب"_s,
                                  u"الجزائر"_s};
    return list;
}

// The product id is drawn once per wizard, so publishing again after a failure sends the same id
// and not a new one.
CreateProductWizard::CreateProductWizard(MarketplaceContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_productId(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    setObjectName(u"createProductWizard"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    // The screen's bar: its back arrow leaves the wizard from any step.
    auto* bar = new QHBoxLayout;
    auto* leave = new QToolButton(this);
    leave->setObjectName(u"createProductLeave"_s);
    leave->setAutoRaise(true);
    leave->setToolTip(u"رجوع"_s);
    // In this right-to-left screen, back points to the right, hence the forward arrow.
    leave->setIcon(Icons::icon(u"arrow_forward"_s, palette().color(QPalette::WindowText)));
    connect(leave, &QToolButton::clicked, this, [this] {
        // Without a navigator, or with nothing to go back to, the click does nothing.
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop();
    });
    bar->addWidget(leave);
    auto* title = new QLabel(u"إضافة منتج"_s, this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    title->setFont(f);
    bar->addWidget(title, 1);
    column->addLayout(bar);
    column->addWidget(_stepIndicator());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"createProductPages"_s);
    // The order of the pages defines the step numbers. _next() checks steps 0 and 1 by number and
    // showStep() treats 3 as the last, so moving a page means changing those and the indicator's
    // labels too.
    m_pages->addWidget(scrolled(basicsPage()));
    m_pages->addWidget(scrolled(pricePage()));
    m_pages->addWidget(scrolled(categoryPage()));
    m_pages->addWidget(scrolled(detailsPage()));
    column->addWidget(m_pages, 1);
    auto* nav = new QHBoxLayout;
    m_backButton = new QPushButton(u"رجوع"_s, this);
    m_backButton->setObjectName(u"createProductBack"_s);
    m_nextButton = new QPushButton(u"التالي"_s, this);
    m_nextButton->setObjectName(u"createProductNext"_s);
    nav->addWidget(m_backButton);
    nav->addStretch(1);
    nav->addWidget(m_nextButton);
    column->addLayout(nav);
    connect(m_backButton, &QPushButton::clicked, this, &CreateProductWizard::_back);
    connect(m_nextButton, &QPushButton::clicked, this, &CreateProductWizard::_next);
    // Needs the pages, circles and both buttons in place. The category load comes after it because
    // it fills widgets made by categoryPage().
    showStep();
    spawn(_loadCategories(), u"wizard categories"_s);
}

QWidget* CreateProductWizard::_stepIndicator() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    const QStringList labels{u"الأساسيات"_s, u"السعر"_s, u"الفئة"_s, u"التفاصيل"_s};
    for (int i = 0; i < labels.size(); ++i) {
        auto* cell = new QVBoxLayout;
        auto* circle = new QLabel(QString::number(i + 1), box);
        // Object names count from 0 like m_step, while the circle shows 1 to 4.
        circle->setObjectName(u"createProductStep_"_s + QString::number(i));
        circle->setAlignment(Qt::AlignCenter);
        circle->setFixedSize(28, 28);
        // Without this the background that showStep() sets through the palette would not be
        // painted.
        circle->setAutoFillBackground(true);
        m_circles.append(circle);
        cell->addWidget(circle, 0, Qt::AlignHCenter);
        auto* name = new QLabel(labels[i], box);
        name->setAlignment(Qt::AlignCenter);
        cell->addWidget(name);
        row->addLayout(cell, 1);
    }
    return box;
}

QWidget* CreateProductWizard::basicsPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* pick = new QPushButton(Icons::icon(u"photo_library"_s), u"اختيار صور (حتى 6)"_s, page);
    pick->setObjectName(u"createProductPickImages"_s);
    column->addWidget(pick);
    m_strip = new ProductImageStrip(ProductImageStrip::Source::LocalFiles, page);
    column->addWidget(m_strip);
    auto* name = new QLineEdit;
    name->setObjectName(u"createProductName"_s);
    m_name = new ProductFormField(u"اسم المنتج"_s, name, page);
    column->addWidget(m_name);
    auto* description = new QPlainTextEdit;
    description->setObjectName(u"createProductDescription"_s);
    // Five text lines plus 16 px; a line spacing of 18 gives 106.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 5 + 16);
    m_description = new ProductFormField(u"الوصف التفصيلي"_s, description, page);
    column->addWidget(m_description);
    column->addStretch(1);
    connect(pick, &QPushButton::clicked, this, [this] { spawn(_pickImages(), u"pick"_s); });
    connect(m_strip, &ProductImageStrip::removeRequested, this, &CreateProductWizard::removeImage);
    return page;
}

QWidget* CreateProductWizard::pricePage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    auto* price = new QLineEdit(u"0"_s);
    price->setObjectName(u"createProductPrice"_s);
    m_price = new ProductFormField(u"السعر"_s, price, page);
    row->addWidget(m_price, 1);
    m_currency = new QComboBox;
    m_currency->setObjectName(u"createProductCurrency"_s);
    // The code travels as item data, which draft() reads, so the visible wording can change
    // freely.
    for (const auto& [code, name] : currencies())
        m_currency->addItem(name + u" ("_s + code + u')', code);
    row->addWidget(new ProductFormField(u"العملة"_s, m_currency, page), 1);
    column->addLayout(row);
    m_negotiable = new QCheckBox(u"قابل للتفاوض؟"_s, page);
    m_negotiable->setObjectName(u"createProductNegotiable"_s);
    column->addWidget(m_negotiable);
    column->addStretch(1);
    return page;
}

QWidget* CreateProductWizard::categoryPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    m_category = new QComboBox;
    m_category->setObjectName(u"createProductCategory"_s);
    column->addWidget(new ProductFormField(u"الفئة"_s, m_category, page));
    m_categoryLoading = new QLabel(u"جارٍ تحميل الفئات..."_s, page);
    column->addWidget(m_categoryLoading);
    m_brand = new QLineEdit;
    m_brand->setObjectName(u"createProductBrand"_s);
    column->addWidget(new ProductFormField(u"الماركة/الشركة المصنعة (اختياري)"_s, m_brand, page));
    m_condition = new QComboBox;
    m_condition->setObjectName(u"createProductCondition"_s);
    // The item data "new" or "used" is what goes into the product; the label is for display only.
    m_condition->addItem(product_wizard::label(product_wizard::ProductCondition::newItem),
                         u"new"_s);
    m_condition->addItem(product_wizard::label(product_wizard::ProductCondition::used), u"used"_s);
    column->addWidget(new ProductFormField(u"حالة المنتج"_s, m_condition, page));
    m_quantity = new QLineEdit(u"1"_s);
    m_quantity->setObjectName(u"createProductQuantity"_s);
    column->addWidget(new ProductFormField(u"الكمية"_s, m_quantity, page));
    column->addStretch(1);
    // activated fires only when the user chooses, not when the list is filled by code. That is why
    // _loadCategories() sets the first category itself.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        m_categoryName = m_category->itemText(index);
        // Namesakes resolve to the earlier one.
        m_categoryId.reset();
        for (const CategoryChoice& c : std::as_const(m_categories))
            if (c.nameAr == m_categoryName) {
                m_categoryId = c.id;
                break;
            }
        // Reached when no category bears the chosen name: the first one then stands in, so an id
        // is set whenever categories exist.
        if (!m_categoryId && !m_categories.isEmpty())
            m_categoryId = m_categories.first().id;
    });
    return page;
}

QWidget* CreateProductWizard::detailsPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    m_country = new QComboBox;
    m_country->setObjectName(u"createProductCountry"_s);
    m_country->addItems(countries());
    column->addWidget(new ProductFormField(u"الدولة/البلد"_s, m_country, page));
    auto* city = new QLineEdit;
    city->setObjectName(u"createProductCity"_s);
    m_city = new ProductFormField(u"المدينة"_s, city, page);
    column->addWidget(m_city);
    m_contact = new QComboBox;
    m_contact->setObjectName(u"createProductContact"_s);
    m_contact->addItem(product_wizard::label(product_wizard::ContactMethod::phone),
                       int(product_wizard::ContactMethod::phone));
    m_contact->addItem(product_wizard::label(product_wizard::ContactMethod::inAppChat),
                       int(product_wizard::ContactMethod::inAppChat));
    // Index 1 is the in-app chat. It is selected before the handler below is connected, so the
    // phone field has to be hidden by hand to match.
    m_contact->setCurrentIndex(1);
    column->addWidget(new ProductFormField(u"وسيلة التواصل"_s, m_contact, page));
    auto* phone = new QLineEdit;
    phone->setObjectName(u"createProductPhone"_s);
    m_phone = new ProductFormField(u"رقم الهاتف"_s, phone, page);
    m_phone->hide();
    column->addWidget(m_phone);
    m_publish = new QPushButton(u"نشر المنتج"_s, page);
    m_publish->setObjectName(u"createProductPublish"_s);
    column->addWidget(m_publish);
    m_publishing = new QLabel(u"جارٍ النشر..."_s, page);
    m_publishing->setObjectName(u"createProductPublishing"_s);
    m_publishing->setAlignment(Qt::AlignCenter);
    m_publishing->hide();
    column->addWidget(m_publishing);
    column->addStretch(1);
    // Hiding the phone field keeps what was typed in it. checkLastPage() and draft() therefore
    // look at the method first and read the number only when phone is chosen.
    connect(m_contact, &QComboBox::currentIndexChanged, this, [this] {
        m_phone->setVisible(m_contact->currentData().toInt() ==
                            int(product_wizard::ContactMethod::phone));
    });
    connect(m_publish, &QPushButton::clicked, this, &CreateProductWizard::_submit);
    return page;
}

void CreateProductWizard::showStep() {
    m_pages->setCurrentIndex(m_step);
    m_backButton->setVisible(m_step > 0);
    // The last step has no Next button, as its page carries the publish button.
    m_nextButton->setVisible(m_step < 3);
    for (int i = 0; i < m_circles.size(); ++i) {
        QPalette pal = m_circles[i]->palette();
        const bool current = i == m_step;
        pal.setColor(QPalette::Window,
                     current ? QColor(0x43, 0xA0, 0x47) : QColor(0xE0, 0xE0, 0xE0));
        pal.setColor(QPalette::WindowText, current ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21));
        m_circles[i]->setPalette(pal);
    }
}

// Reads the choices from the service and fills the category list. A failed read leaves one
// "default" entry, so the form can still be completed; a successful but empty read leaves the list
// empty and no id set.
QCoro::Task<> CreateProductWizard::_loadCategories() {
    QPointer self{this};
    MarketplaceService* service = m_context.service;
    QList<CategoryChoice> rows;
    bool failed = false;
    try {
        rows = co_await service->activeCategoryChoices();
    } catch (const std::exception& e) {
        failed = true;
        qCDebug(lcMarketplace) << "wizard categories not read:" << ErrorUtils::errorText(e);
    }
    // The wizard may have been closed during the wait, and members may be used only past this
    // point.
    if (!self)
        co_return;
    if (failed)
        rows = {{u"default"_s, u"أخرى"_s}};
    m_categories = rows;
    m_loadingCategories = false;
    m_categoryLoading->hide();
    m_category->clear();
    for (const CategoryChoice& c : std::as_const(m_categories))
        m_category->addItem(c.nameAr, c.id);
    // The list shows its first item after being filled, but without activated being emitted, so
    // the stored id and name are set to match it.
    if (!m_categories.isEmpty()) {
        m_categoryId = m_categories.first().id;
        m_categoryName = m_categories.first().nameAr;
    }
    // Sent after a failed read too, once the fallback entry is in place.
    Q_EMIT categoriesLoaded();
}

QCoro::Task<> CreateProductWizard::_pickImages() {
    QPointer self{this};
    if (!m_context.picker) {
        showSnackBar(this, u"اختيار الصور غير متاح بعد"_s);
        co_return;
    }
    media::MediaPicker* picker = m_context.picker;
    const QStringList picked = co_await picker->pickFiles(this, media::MediaPicker::Kind::Image);
    // The wizard can be gone by the time the file dialog returns.
    if (!self)
        co_return;
    setPickedImages(picked);
}

void CreateProductWizard::setPickedImages(const QStringList& paths) {
    // The rule gets both the present selection and the new paths and returns the list to keep.
    // m_images holds the result, and the strip is only its display.
    m_images = ProductFormRules::wizardSelection(m_images, paths);
    m_strip->setImages(m_images);
}

void CreateProductWizard::removeImage(int index) {
    // An index outside the list is ignored. After a removal the strip is given the new list, so
    // its positions match m_images again: taking 1 out of three pictures moves the third to
    // position 1.
    if (index < 0 || index >= m_images.size())
        return;
    m_images.removeAt(index);
    m_strip->setImages(m_images);
}

bool CreateProductWizard::checkFirstPage() {
    // Both fields are checked before returning, so the user sees both messages at once. A field
    // that passes gets an empty text in place of its earlier message.
    const auto name = ProductFormRules::titleError(textOf(m_name));
    const auto description = ProductFormRules::descriptionError(textOf(m_description));
    m_name->setError(name.value_or(QString()));
    m_description->setError(description.value_or(QString()));
    return !name && !description;
}

bool CreateProductWizard::checkLastPage() {
    const auto city = ProductFormRules::requiredError(textOf(m_city));
    m_city->setError(city.value_or(QString()));
    const bool phone =
        m_contact->currentData().toInt() == int(product_wizard::ContactMethod::phone);
    std::optional<QString> phoneError;
    // A phone number is required only for contact by phone. Text that is present but yields no
    // dial digits is refused with its own message. With in-app chat no error arises, and an older
    // message is replaced by an empty one.
    if (phone) {
        phoneError = ProductFormRules::requiredError(textOf(m_phone));
        if (!phoneError && MarketplaceRules::dialDigits(textOf(m_phone)).isEmpty())
            phoneError = u"أدخل رقم هاتف صحيحاً"_s;
    }
    m_phone->setError(phoneError.value_or(QString()));
    return !city && !phoneError;
}

// Leaves the current step only if its input holds. The first page needs a valid name and
// description and then at least one picture, the second a price that parses; the third has no
// check.
void CreateProductWizard::_next() {
    if (m_step == 0) {
        if (!checkFirstPage())
            return;
        if (m_images.isEmpty()) {
            showSnackBar(this, u"أضف صورة واحدة على الأقل"_s);
            return;
        }
    }
    if (m_step == 1) {
        // A price that cannot be stored is said here, not after a failed publication.
        const QString price = textOf(m_price);
        // draft() parses the price with the same function, so what passes here passes there as
        // long as the text is unchanged.
        if (!ProductFormRules::parsePrice(price)) {
            m_price->setError(ProductFormRules::priceError(price));
            return;
        }
        m_price->setError({});
    }
    if (m_step < 3) {
        ++m_step;
        showStep();
    }
}

void CreateProductWizard::_back() {
    // Going back checks nothing, so unfinished input never holds the user on a page.
    if (m_step > 0) {
        --m_step;
        showStep();
    }
}

// Collects the widgets into either a product or a problem text. Only the price can fail here; the
// other required fields rely on the checks made by _next() and _submit().
CreateProductWizard::Draft CreateProductWizard::draft() const {
    Draft d;
    const std::optional<double> price = ProductFormRules::parsePrice(textOf(m_price));
    if (!price) {
        d.problem = ProductFormRules::priceError(textOf(m_price));
        return d;
    }
    NewProduct p;
    p.id = m_productId;
    // The id is preferred, and the name is used only while no id is set, for example before the
    // categories have loaded.
    p.category = m_categoryId.value_or(m_categoryName);
    p.title = textOf(m_name).trimmed();
    p.description = textOf(m_description).trimmed();
    p.price = *price;
    p.currency = m_currency->currentData().toString();
    p.isNegotiable = m_negotiable->isChecked();
    p.condition = m_condition->currentData().toString();
    p.country = m_country->currentText();
    p.city = textOf(m_city).trimmed();
    // A blank brand is left unset and is not sent as empty text.
    if (const QString brand = m_brand->text().trimmed(); !brand.isEmpty())
        p.brand = brand;
    p.quantity = ProductFormRules::parseQuantity(m_quantity->text());
    // The item data holds the enum's number as detailsPage() stored it, so the cast restores the
    // same value.
    const auto method = product_wizard::ContactMethod(m_contact->currentData().toInt());
    p.contactMethod = product_wizard::label(method);
    // A number left over in the hidden field is not sent when in-app chat is chosen.
    if (method == product_wizard::ContactMethod::phone)
        p.phoneNumber = textOf(m_phone).trimmed();
    p.paymentMethods = {product_wizard::label(product_wizard::PaymentChannel::cashOnDelivery)};
    d.product = p;
    return d;
}

void CreateProductWizard::_submit() {
    // The fields are checked first, so their messages refresh even while a publication runs. A
    // second click during that time starts nothing.
    if (!checkLastPage() || m_submit.isRunning())
        return;
    spawn(m_submit.run([this] { return publish(); }), u"publish listing"_s);
}

// Builds the draft, prepares the pictures one after another and then sends the product. Each
// ending that still finds the wizard alive restores the publish button and emits submitted(), with
// true only after the service call has completed.
QCoro::Task<> CreateProductWizard::publish() {
    QPointer self{this};
    m_publish->hide();
    m_publishing->show();
    // The draft and the picture list are copied before the first wait, so later edits in the form
    // do not reach the product being sent. The steps between the waits work on these locals and
    // need no members.
    Draft d = draft();
    const QStringList files = m_images;
    MarketplaceService* service = m_context.service;
    bool ok = false;
    // A draft or a picture refused here is told as it is, before anything is sent.
    QString problem = d.product ? QString() : d.problem;
    try {
        for (const QString& file : files) {
            // The first problem stops the loop, so later pictures are not prepared. d.product is
            // used only while the problem is empty, which requires draft() to give a text whenever
            // it returns no product.
            if (!problem.isEmpty())
                break;
            const media::UploadPicture::Prepared picture =
                co_await media::UploadPicture::prepareFile(file, 80);
            if (picture.ok())
                d.product->images.append({picture.bytes, picture.extension, picture.contentType});
            else
                problem = media::UploadPicture::problemText(picture.problem);
        }
        if (problem.isEmpty()) {
            NewProduct product = *d.product;
            co_await service->createProduct(product);
            ok = true;
        }
    } catch (const std::exception& e) {
        // The message needs a living wizard to be shown on. An error written for users is shown in
        // its own words, while others go through the general translation with a fallback text.
        if (self) {
            const auto* user = dynamic_cast<const UserFacingError*>(&e);
            showSnackBar(this, user ? user->message()
                                    : ErrorUtils::userFriendlyMessage(e, u"خطأ عند نشر المنتج"_s));
        }
    }
    if (self && !problem.isEmpty())
        showSnackBar(this, problem);
    if (!self)
        co_return;
    m_publish->show();
    m_publishing->hide();
    Q_EMIT submitted(ok);
    if (ok) {
        // The parent is read before pop(), so the success message is shown on it and needs nothing
        // from the wizard after it has left the navigator.
        QWidget* host = parentWidget();
        Navigator::of(this).pop();
        if (host)
            showSnackBar(host, u"تم نشر المنتج"_s);
    }
}

} // namespace halvio
