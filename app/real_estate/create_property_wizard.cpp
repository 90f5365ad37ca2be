/*
 * Builds an eight-page listing form, checks its entries and publishes the result with its photos.
 * All pages are created up front; text inputs and drop-downs register in a shared field store,
 * while counters, chips and photos write straight to members, and buildListing() gathers both into
 * one property. Moving forward checks the title and the numbers, and publishing checks the whole
 * listing again. The network work then runs in a free coroutine on copies of the data and reports
 * back through a one-shot, and the id of a row already inserted is kept for a retry.
 */
#include "app/real_estate/create_property_wizard.h"

#include "app/core/error_utils.h"
#include "app/real_estate/property_rules.h"
#include "app/real_estate/real_estate_service.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/async/one_shot.h"
#include "platform/media/media_picker.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// How a publish of a listing ended: its id once the row exists, the photos that failed, and
// the error that stopped it.
struct ListingOutcome {
    QString id;
    int failedPhotos = 0;
    std::exception_ptr error;
};

// The listing's row and then its photos, to the end, whether the wizard is still there or not:
// a user who leaves while it publishes keeps the photos with the listing.
QCoro::Task<> publishListing(RealEstateService* service, RealEstateProperty listing, QString id,
                             QStringList images, std::function<void()> playSuccessSound,
                             OneShot<ListingOutcome> done) {
    ListingOutcome outcome;
    outcome.id = std::move(id);
    try {
        // A non-empty id means an earlier try already inserted the row, so the listing is not sent
        // again and only the photos follow. The new id goes straight into the outcome, so it
        // survives if the upload then throws.
        if (outcome.id.isEmpty())
            outcome.id = co_await service->createProperty(std::move(listing));
        if (!images.isEmpty()) {
            const PropertyPhotosOutcome photos =
                co_await service->uploadPropertyImages(outcome.id, images);
            // Photos that fail are counted, not treated as an error: three failures out of five
            // still end as a published listing.
            outcome.failedPhotos = photos.failed;
        }
        if (playSuccessSound)
            playSuccessSound();
    } catch (...) {
        // The exception is stored instead of leaving the coroutine, so that the line below
        // resolves the one-shot on failure too and the waiting publish() learns of it.
        outcome.error = std::current_exception();
    }
    done.resolve(std::move(outcome));
}

// These keys tie page(), which registers the inputs, to _next() and buildListing(), which read
// them.
const QString kNewTitle = u"wizardTitle"_s;
const QString kNewDescription = u"wizardDescription"_s;
const QString kNewType = u"wizardType"_s;
const QString kNewPurpose = u"wizardPurpose"_s;
const QString kNewCategory = u"wizardCategory"_s;
const QString kNewPrice = u"wizardPrice"_s;
const QString kNewCurrency = u"wizardCurrency"_s;
const QString kNewArea = u"wizardArea"_s;
const QString kNewCountry = u"wizardCountry"_s;
const QString kNewCity = u"wizardCity"_s;
const QString kNewDistrict = u"wizardDistrict"_s;
const QString kNewAddress = u"wizardAddress"_s;
const QString kNewPhone = u"wizardPhone"_s;
const QString kNewWhatsapp = u"wizardWhatsapp"_s;
const QString kNewAllowMessages = u"wizardAllowMessages"_s;

QLineEdit* field(const QString& label, const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(label);
    // A placeholder vanishes once text is typed; the accessible name keeps the label available to
    // screen readers.
    edit->setAccessibleName(label);
    return edit;
}

template <typename E>
QComboBox* dropdown(const QList<E>& members, const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Each entry shows the Arabic name but carries the toString() text as its data. buildListing()
    // converts that data back, so the visible wording can change without touching the stored
    // value. The first member added becomes the preselected one.
    for (const E m : members)
        box->addItem(entryOf(m).arabic, toString(m));
    return box;
}

QLabel* errorLine(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ThemeData::of(parent).colors.errorText);
    label->setPalette(p);
    // Starts hidden; _next() fills it and toggles its visibility.
    label->hide();
    return label;
}

// A picture's thumbnail decoded at its shown size; a placeholder for what cannot be read or is
// too large to decode.
QPixmap thumbnail(const QString& path) {
    QImageReader reader(path);
    // Asks for the dimensions before the full decode, so an oversized picture is turned away
    // without its pixels being loaded. An invalid size also leads to the placeholder.
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= property_rules::kMaxPhotoSide &&
        size.height() <= property_rules::kMaxPhotoSide) {
        // Expanding covers the whole cell: a 4000x3000 photo is read at 106x80, and the label's
        // scaled contents then fit it into 100x80.
        reader.setScaledSize(size.scaled(100, 80, Qt::KeepAspectRatioByExpanding));
        const QImage image = reader.read();
        // Reading can still fail after a valid size, for example on a truncated file.
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    return Icons::pixmap(u"broken_image"_s, Qt::gray, 48);
}

} // namespace

// These texts are both the chip captions and the values stored in the listing, so rewording one
// changes what new listings save. The same holds for the amenities below.
QStringList CreatePropertyWizard::_availableFeatures() {
    return {u"مكيف"_s, u"مسبح"_s, u"حديقة"_s, u"مطبخ مفروش"_s, u"قبو"_s};
}

QStringList CreatePropertyWizard::_availableAmenities() {
    return {u"انترنت"_s, u"موقف سيارات"_s, u"مركز تسوق قريب"_s, u"مواصلات عامة"_s,
            u"مستشفى قريب"_s};
}

// One label per page, in page order. The step count also appears as 8 in the constructor and in
// _next(), and as 7 for the last step in showStep(), so a new step has to change them together.
QStringList CreatePropertyWizard::stepLabels() {
    return {u"أساسي"_s,  u"النوع"_s,   u"السعر"_s,   u"تفاصيل"_s,
            u"الموقع"_s, u"الميزات"_s, u"التواصل"_s, u"الصور"_s};
}

CreatePropertyWizard::CreatePropertyWizard(RealEstateContext context, Placement placement,
                                           QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_placement(placement) {
    setObjectName(u"createPropertyWizard"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Only the screen form gets an app bar with a back control; in the tab a plain heading stands
    // in its place.
    if (m_placement == Placement::Screen)
        column->addWidget(real_estate_ui::appBar(this, u"إضافة عقار"_s, u"createPropertyBack"_s));
    else
        column->addWidget(real_estate_ui::heading(u"إضافة عقار"_s, this, 18), 0, Qt::AlignHCenter);
    m_outer = new QStackedWidget(this);
    // The placeholder blocks while the wizard warms up.
    auto* warm = new QWidget(m_outer);
    warm->setObjectName(u"createPropertyWarmUp"_s);
    auto* wl = new QVBoxLayout(warm);
    wl->setContentsMargins(16, 16, 16, 16);
    wl->setSpacing(12);
    for (int i = 0; i < 6; ++i) {
        auto* block = new QFrame(warm);
        block->setFixedHeight(72);
        block->setAutoFillBackground(true);
        QPalette p = block->palette();
        p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        block->setPalette(p);
        wl->addWidget(block);
    }
    wl->addStretch();
    // Added first, so it has index 0 and is what the stack shows until the timer below switches to
    // index 1.
    m_outer->addWidget(warm);

    auto* wizard = new QWidget(m_outer);
    auto* inner = new QVBoxLayout(wizard);
    inner->setContentsMargins(16, 16, 16, 16);
    inner->setSpacing(12);
    inner->addWidget(_buildStepIndicator());
    m_pages = new QStackedWidget(wizard);
    m_pages->setObjectName(u"createPropertyPages"_s);
    for (int i = 0; i < 8; ++i) {
        auto* scroll = new QScrollArea(m_pages);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // page() returns a widget without a parent, and the scroll area takes ownership of it
        // here. As every page is built now, buildListing() can read the fields of steps the user
        // has not visited yet.
        scroll->setWidget(page(i));
        m_pages->addWidget(scroll);
    }
    inner->addWidget(m_pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_backButton = new QPushButton(u"رجوع"_s, wizard);
    m_backButton->setObjectName(u"wizardBack"_s);
    connect(m_backButton, &QPushButton::clicked, this, &CreatePropertyWizard::_back);
    buttons->addWidget(m_backButton, 1);
    m_nextButton = new QPushButton(u"التالي"_s, wizard);
    m_nextButton->setObjectName(u"wizardNext"_s);
    m_nextButton->setDefault(true);
    connect(m_nextButton, &QPushButton::clicked, this, &CreatePropertyWizard::_next);
    buttons->addWidget(m_nextButton, 1);
    m_publishButton = new QPushButton(u"نشر العقار"_s, wizard);
    m_publishButton->setObjectName(u"wizardPublish"_s);
    connect(m_publishButton, &QPushButton::clicked, this,
            [this] { spawn(_createProperty(), u"publish listing"_s); });
    buttons->addWidget(m_publishButton, 1);
    inner->addLayout(buttons);
    m_outer->addWidget(wizard);
    column->addWidget(m_outer, 1);
    // Must come after the indicator, the pages and all three buttons exist, because showStep()
    // touches each of them.
    showStep();
    QPointer self{this};
    // The form is already complete at this point; the timer only swaps the placeholder for it
    // after 220 ms. Having the wizard as context object, it does not fire once the wizard is
    // destroyed.
    QTimer::singleShot(220, this, [self] {
        if (!self)
            return;
        self->_warmingUp = false;
        self->m_outer->setCurrentIndex(1);
    });
}

QWidget* CreatePropertyWizard::_buildStepIndicator() {
    auto* row = new QWidget(this);
    row->setObjectName(u"wizardSteps"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QStringList labels = stepLabels();
    for (int i = 0; i < labels.size(); ++i) {
        auto* cell = new QWidget(row);
        auto* cl = new QVBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(6);
        auto* mark = new QLabel(QString::number(i + 1), cell);
        mark->setObjectName(u"wizardStep"_s + QString::number(i));
        mark->setAlignment(Qt::AlignCenter);
        mark->setFixedSize(32, 32);
        mark->setAutoFillBackground(true);
        cl->addWidget(mark, 0, Qt::AlignHCenter);
        auto* label = new QLabel(labels[i], cell);
        QFont f = label->font();
        f.setPixelSize(10);
        label->setFont(f);
        label->setAlignment(Qt::AlignCenter);
        cl->addWidget(label);
        layout->addWidget(cell, 1);
        // Kept in step order, so that showStep() can compare the list index with the current step.
        // Step 0 is displayed as "1" but named wizardStep0.
        m_stepMarks.append(mark);
    }
    return row;
}

// The buttons write through `value` directly, with no signal or later read-back, so the pointer
// must stay valid as long as the row can be clicked. Callers pass the wizard's own counters, which
// buildListing() then copies.
QWidget* CreatePropertyWizard::_numberField(const QString& label, int* value,
                                            const QString& objectName, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(label, row), 1);
    auto* minus = new QToolButton(row);
    minus->setObjectName(objectName + u"Minus"_s);
    minus->setIcon(Icons::icon(u"remove_circle_outline"_s));
    auto* shown = new QLabel(QString::number(*value), row);
    shown->setObjectName(objectName + u"Value"_s);
    auto* plus = new QToolButton(row);
    plus->setObjectName(objectName + u"Plus"_s);
    plus->setIcon(Icons::icon(u"add_circle_outline"_s));
    connect(minus, &QToolButton::clicked, row, [value, shown] {
        *value = std::max(0, *value - 1);
        shown->setText(QString::number(*value));
    });
    connect(plus, &QToolButton::clicked, row, [value, shown] {
        *value = std::min(1000, *value + 1);
        shown->setText(QString::number(*value));
    });
    l->addWidget(minus);
    l->addWidget(shown);
    l->addWidget(plus);
    return row;
}

// Builds one step and registers its inputs in m_fields. Meant to run once per step: a second call
// would register the same keys again and, for the photo step, repoint m_thumbnails.
QWidget* CreatePropertyWizard::page(int step) {
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    column->setSpacing(12);
    switch (step) {
    case 0: {
        QLineEdit* title = m_fields.add(kNewTitle, field(u"عنوان العقار"_s, u"wizardTitle"_s, w));
        title->setMaxLength(property_rules::kMaxTitle);
        column->addWidget(title);
        column->addWidget(m_fields.addMessage(kNewTitle, errorLine(w, u"wizardTitleError"_s)));
        QPlainTextEdit* description = m_fields.add(kNewDescription, new QPlainTextEdit(w));
        description->setObjectName(u"wizardDescription"_s);
        description->setPlaceholderText(u"وصف العقار"_s);
        description->setMinimumHeight(3 * 24);
        description->setMaximumHeight(6 * 24);
        column->addWidget(description);
        break;
    }
    case 1: {
        column->addWidget(new QLabel(u"نوع العقار"_s, w));
        QComboBox* type = m_fields.add(kNewType, dropdown(allPropertyTypes(), u"wizardType"_s, w));
        column->addWidget(type);
        column->addWidget(new QLabel(u"الغرض"_s, w));
        QComboBox* purpose =
            m_fields.add(kNewPurpose, dropdown(allPropertyPurposes(), u"wizardPurpose"_s, w));
        column->addWidget(purpose);
        column->addWidget(new QLabel(u"الفئة"_s, w));
        QComboBox* category =
            m_fields.add(kNewCategory, dropdown(allPropertyCategories(), u"wizardCategory"_s, w));
        column->addWidget(category);
        break;
    }
    case 2: {
        QLineEdit* price = m_fields.add(kNewPrice, field(u"السعر"_s, u"wizardPrice"_s, w));
        // The hint only suggests a layout to on-screen keyboards and does not restrict what can be
        // typed, so _next() still has to parse the text.
        price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        column->addWidget(price);
        // This line also carries the message about the area, which has no error line of its own.
        column->addWidget(m_fields.addMessage(kNewPrice, errorLine(w, u"wizardPriceError"_s)));
        column->addWidget(new QLabel(u"العملة"_s, w));
        QComboBox* currency =
            m_fields.add(kNewCurrency, dropdown(allCurrencies(), u"wizardCurrency"_s, w));
        column->addWidget(currency);
        QLineEdit* area = m_fields.add(kNewArea, field(u"المساحة (م²)"_s, u"wizardArea"_s, w));
        area->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        column->addWidget(area);
        break;
    }
    case 3: {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->addWidget(_numberField(u"غرف النوم"_s, &_bedrooms, u"wizardBedrooms"_s, w), 0, 0);
        grid->addWidget(_numberField(u"الحمامات"_s, &_bathrooms, u"wizardBathrooms"_s, w), 0, 1);
        grid->addWidget(_numberField(u"الطوابق"_s, &_floors, u"wizardFloors"_s, w), 1, 0);
        grid->addWidget(_numberField(u"مواقف السيارات"_s, &_parkingSpaces, u"wizardParking"_s, w),
                        1, 1);
        column->addLayout(grid);
        break;
    }
    case 4: {
        QLineEdit* country = m_fields.add(kNewCountry, field(u"البلد"_s, u"wizardCountry"_s, w));
        QLineEdit* city = m_fields.add(kNewCity, field(u"المدينة"_s, u"wizardCity"_s, w));
        QLineEdit* district =
            m_fields.add(kNewDistrict, field(u"المنطقة"_s, u"wizardDistrict"_s, w));
        QLineEdit* address =
            m_fields.add(kNewAddress, field(u"العنوان التفصيلي"_s, u"wizardAddress"_s, w));
        for (QLineEdit* e : {country, city, district, address}) {
            e->setMaxLength(100);
            column->addWidget(e);
        }
        // Has to follow the loop, which gives all four fields a limit of 100.
        address->setMaxLength(300);
        break;
    }
    case 5: {
        // The outer lambda captures by reference because it is only called within this case. The
        // slot inside it outlives the call, so it copies the list pointer and the text.
        auto addChips = [&](const QString& title, const QStringList& options, QStringList* chosen,
                            const QString& prefix) {
            column->addWidget(real_estate_ui::heading(title, w, 15));
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            for (int i = 0; i < options.size(); ++i) {
                const QString text = options[i];
                auto* chip = real_estate_ui::chip(text, prefix + QString::number(i), w);
                connect(chip, &QPushButton::toggled, this, [chosen, text](bool on) {
                    // Removing before appending keeps a text from being listed twice. The list
                    // follows the order of tapping: A on, B on, A off, A on leaves B, A.
                    chosen->removeAll(text);
                    if (on)
                        chosen->append(text);
                });
                row->addWidget(chip);
                // Breaks the row after the third chip, so five options make rows of three and two.
                // There is just this one break; a longer list would put all the rest on the second
                // row.
                if (i == 2) {
                    row->addStretch();
                    column->addLayout(row);
                    row = new QHBoxLayout;
                    row->setSpacing(8);
                }
            }
            row->addStretch();
            column->addLayout(row);
        };
        addChips(u"الميزات"_s, _availableFeatures(), &_selectedFeatures, u"wizardFeature"_s);
        addChips(u"الخدمات"_s, _availableAmenities(), &_selectedAmenities, u"wizardAmenity"_s);
        break;
    }
    case 6: {
        QLineEdit* phone = m_fields.add(kNewPhone, field(u"هاتف للتواصل"_s, u"wizardPhone"_s, w));
        QLineEdit* whatsapp =
            m_fields.add(kNewWhatsapp, field(u"واتساب"_s, u"wizardWhatsapp"_s, w));
        for (QLineEdit* e : {phone, whatsapp}) {
            e->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            e->setMaxLength(21);
            column->addWidget(e);
        }
        QCheckBox* allowMessages =
            m_fields.add(kNewAllowMessages, new QCheckBox(u"السماح برسائل التطبيق"_s, w));
        allowMessages->setObjectName(u"wizardAllowMessages"_s);
        // Messages are allowed unless the user clears the box, even if this step is never looked
        // at.
        allowMessages->setChecked(true);
        column->addWidget(allowMessages);
        break;
    }
    case 7: {
        auto* pick = new QPushButton(Icons::icon(u"photo_library"_s), u"اختيار صور"_s, w);
        pick->setObjectName(u"wizardPickImages"_s);
        connect(pick, &QPushButton::clicked, this,
                [this] { spawn(_pickImages(), u"pick listing photos"_s); });
        column->addWidget(pick, 0, Qt::AlignRight);
        m_thumbnails = new QWidget(w);
        m_thumbnails->setObjectName(u"wizardThumbnails"_s);
        // Constructing the layout with this parent installs it. showThumbnails() casts the layout
        // to QGridLayout without a check, so the type must stay the same.
        new QGridLayout(m_thumbnails);
        column->addWidget(m_thumbnails);
        break;
    }
    default:
        break;
    }
    column->addStretch();
    return w;
}

// Brings the marks, the page and the buttons in line with the current step and the publishing
// state. It does not observe either, so it has to be called after each change.
void CreatePropertyWizard::showStep() {
    const ThemeData& theme = ThemeData::of(this);
    for (int i = 0; i < m_stepMarks.size(); ++i) {
        QLabel* mark = m_stepMarks[i];
        const bool current = i == _currentStep;
        QPalette p = mark->palette();
        p.setColor(QPalette::Window, current ? theme.colors.success : QColor(0xE0, 0xE0, 0xE0));
        p.setColor(QPalette::WindowText, current ? QColor(Qt::white) : QColor(0x75, 0x75, 0x75));
        mark->setPalette(p);
        mark->setProperty("current", current);
    }
    m_pages->setCurrentIndex(_currentStep);
    m_backButton->setVisible(_currentStep > 0);
    m_nextButton->setVisible(_currentStep < 7);
    m_publishButton->setVisible(_currentStep == 7);
    // publish() calls this method once its checks pass, and _createProperty() calls it again after
    // the flight, so the button follows both the start and the end of a publish.
    m_publishButton->setEnabled(!isPublishing());
    m_publishButton->setText(isPublishing() ? u"جاري النشر..."_s : u"نشر العقار"_s);
}

void CreatePropertyWizard::_next() {
    if (_currentStep == 0) {
        const bool blank = m_fields.trimmed(kNewTitle).isEmpty();
        // The text is set either way; only the visibility depends on the check, so a message from
        // an earlier attempt disappears once a title is present.
        m_fields.message(kNewTitle)->setText(u"العنوان مطلوب"_s);
        m_fields.message(kNewTitle)->setVisible(blank);
        if (blank)
            return;
    }
    if (_currentStep == 2) {
        // A price that is no number is said here, not published as another one.
        const QString text = m_fields.trimmed(kNewPrice);
        const auto price = property_rules::parseNumber(text);
        QString problem;
        // The first problem wins: an unreadable price, then a negative one, then an unreadable
        // area. Blank fields pass, so "" moves on while "abc" stops here.
        if (!text.isEmpty() && !price)
            problem = u"السعر غير صالح: اكتب رقماً بالأرقام 0-9"_s;
        else if (price && *price < 0)
            problem = u"السعر لا يكون سالباً"_s;
        else if (!m_fields.trimmed(kNewArea).isEmpty() &&
                 !property_rules::parseNumber(m_fields.raw(kNewArea)))
            problem = u"المساحة غير صالحة: اكتب رقماً بالأرقام 0-9"_s;
        m_fields.message(kNewPrice)->setText(problem);
        m_fields.message(kNewPrice)->setVisible(!problem.isEmpty());
        if (!problem.isEmpty())
            return;
    }
    // From step 6 this moves to 7, the last page; at 7 it does nothing. Only steps 0 and 2 hold
    // the user back.
    if (_currentStep + 1 < 8) {
        ++_currentStep;
        showStep();
    }
}

void CreatePropertyWizard::_back() {
    // Nothing is checked on the way back, and the entries stay because the pages are kept. Coming
    // forward again repeats the checks of _next().
    if (_currentStep - 1 >= 0) {
        --_currentStep;
        showStep();
    }
}

void CreatePropertyWizard::addImages(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    // New picks add to the earlier ones, and a path given twice is kept twice.
    _images.append(paths);
    showThumbnails();
}

void CreatePropertyWizard::showThumbnails() {
    auto* grid = static_cast<QGridLayout*>(m_thumbnails->layout());
    // takeAt() hands the item over and the layout forgets it, so the label and the item both have
    // to be deleted here. The grid is then rebuilt from the full list, which decodes the earlier
    // photos again as well.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < _images.size(); ++i) {
        auto* thumb = new QLabel(m_thumbnails);
        thumb->setObjectName(u"wizardThumbnail"_s);
        thumb->setFixedSize(100, 80);
        thumb->setScaledContents(true);
        thumb->setPixmap(thumbnail(_images[i]));
        // Four per row: photo index 5 lands in row 1, column 1.
        grid->addWidget(thumb, i / 4, i % 4);
    }
}

QCoro::Task<> CreatePropertyWizard::_pickImages() {
    if (!m_context.picker) {
        real_estate_ui::info(this, u"اختيار الصور غير متاح"_s);
        co_return;
    }
    // The wizard can be destroyed while the picker is open, so members are touched after the await
    // only if this guard still holds.
    QPointer self{this};
    media::MediaPicker* picker = m_context.picker;
    const QStringList picked = co_await picker->pickFiles(this, media::MediaPicker::Kind::Image);
    if (!self)
        co_return;
    addImages(picked);
}

// Reads the form without changing it, so it can be called at any step. Without a `problem` pointer
// the checks are skipped and the property is returned as it stands.
RealEstateProperty CreatePropertyWizard::buildListing(QString* problem) const {
    RealEstateProperty p;
    p.title = m_fields.trimmed(kNewTitle);
    p.description = m_fields.trimmed(kNewDescription);
    p.country = m_fields.trimmed(kNewCountry);
    p.city = m_fields.trimmed(kNewCity);
    p.district = real_estate_ui::textOrNone(m_fields.line(kNewDistrict));
    p.address = real_estate_ui::textOrNone(m_fields.line(kNewAddress));
    p.contactPhone = real_estate_ui::textOrNone(m_fields.line(kNewPhone));
    p.contactWhatsapp = real_estate_ui::textOrNone(m_fields.line(kNewWhatsapp));
    p.propertyType = propertyTypeFromString(m_fields.data(kNewType).toString());
    p.purpose = propertyPurposeFromString(m_fields.data(kNewPurpose).toString());
    p.category = propertyCategoryFromString(m_fields.data(kNewCategory).toString());
    p.currency = currencyFromString(m_fields.data(kNewCurrency).toString());
    const QString priceText = m_fields.trimmed(kNewPrice);
    const auto price = property_rules::parseNumber(priceText);
    // Both a blank and an unreadable price become 0 here; the parsed value is kept so that the
    // check at the end can tell them apart.
    p.price = price.value_or(0);
    // An unreadable area is simply left unset; _next() is the place that reports it.
    p.area = property_rules::parseNumber(m_fields.raw(kNewArea));
    p.bedrooms = _bedrooms;
    p.bathrooms = _bathrooms;
    p.floors = _floors;
    p.parkingSpaces = _parkingSpaces;
    p.features = _selectedFeatures;
    p.amenities = _selectedAmenities;
    p.allowAppMessages = m_fields.isChecked(kNewAllowMessages);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    p.createdAt = now;
    p.updatedAt = now;
    // The listing runs for 90 days, counted from the same instant as the creation time.
    p.expiresAt = now.addDays(90);
    if (problem) {
        *problem = property_rules::listingProblem(p);
        // listingProblem() sees only the number 0, not the text behind it. So "12x" is caught
        // here, while an empty price adds no complaint, and a problem the rules already found is
        // not overwritten.
        if (problem->isEmpty() && !priceText.isEmpty() && !price)
            *problem = u"السعر غير صالح: اكتب رقماً بالأرقام 0-9"_s;
    }
    return p;
}

QCoro::Task<> CreatePropertyWizard::_createProperty() {
    QPointer self{this};
    // A named local lives in this coroutine's frame until the flight has been awaited.
    auto start = [this] { return publish(); };
    QCoro::Task<> flight = m_publishing.run(start);
    co_await std::move(flight);
    // Runs after the flight has ended, whether it succeeded, failed or was refused, and restores
    // the publish button.
    if (self)
        showStep();
}

QCoro::Task<> CreatePropertyWizard::publish() {
    QPointer self{this};
    QString problem;
    const RealEstateProperty listing = buildListing(&problem);
    // Refused before showStep(), so the button does not switch to its publishing state for entries
    // that cannot be sent.
    if (!problem.isEmpty()) {
        if (m_context.playErrorSound)
            m_context.playErrorSound();
        real_estate_ui::failure(this, problem);
        co_return;
    }
    showStep();
    const OneShot<ListingOutcome> done;
    // Spawned on its own instead of awaited directly, so the upload does not depend on the
    // wizard's lifetime. The listing, the id and the photo paths go by value, and later edits in
    // the form do not reach a publish under way.
    spawn(publishListing(m_context.service, listing, m_createdId, _images,
                         m_context.playSuccessSound, done),
          u"publish listing"_s);
    const ListingOutcome outcome = co_await done;
    // With the wizard gone there is nothing left to update: the row and the photos were already
    // dealt with, and no signal is sent.
    if (!self)
        co_return;
    if (outcome.error) {
        // A row made before the failure is not made again by the next try.
        m_createdId = outcome.id;
        if (m_context.playErrorSound)
            m_context.playErrorSound();
        try {
            // Rethrown only to get the exception's type back: a network error gets its own
            // message, anything else the general one.
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& e) {
            real_estate_ui::info(this, ErrorUtils::isNetworkError(&e)
                                           ? ErrorUtils::userFriendlyMessage(e)
                                           : real_estate_ui::errorMessage());
        } catch (...) {
            real_estate_ui::info(this, real_estate_ui::errorMessage());
        }
        // Leaves without the signal and without closing, so the entries and photos remain for
        // another try.
        co_return;
    }
    // In a tab the wizard lives on after a success. A leftover id would make the next publish add
    // its photos to this listing instead of creating a new one.
    m_createdId.clear();
    if (outcome.failedPhotos > 0)
        real_estate_ui::info(this, u"تم نشر العقار، وتعذر رفع "_s +
                                       QString::number(outcome.failedPhotos) + u" من الصور"_s);
    // The wizard is still used after this signal, so a directly connected slot must not delete it
    // on the spot.
    Q_EMIT published(outcome.id);
    if (m_placement == Placement::Screen) {
        Navigator& navigator = Navigator::of(this);
        // Pops only while the wizard is the current page; if another page was opened over it
        // during the upload, that page would be closed instead.
        if (navigator.currentPage() == this)
            navigator.pop(true);
    }
}

} // namespace halvio
