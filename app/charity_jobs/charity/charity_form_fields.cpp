/*
 * Builds the shared input form of a charity item and reads it back. The constructor registers each
 * input in m_fields under a string key, and fill(), the getters and validate() reach the inputs
 * through those keys. The combo boxes hold labels in the order of the charity lists, so an index
 * turns back into an enumeration value by position. The item type is fixed at construction and
 * decides whether the urgent option exists. The getters return what is entered, whether or not
 * validate() has run.
 */
#include "app/charity_jobs/charity/charity_form_fields.h"

#include "app/charity_jobs/charity/charity_rules.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Keys into m_fields. errorLabel() also builds object names from the keys of checked fields, so
// renaming one renames its label too: phone gives charityPhoneError.
const QString kFieldTitle = u"title"_s;
const QString kFieldDescription = u"description"_s;
const QString kFieldCity = u"city"_s;
const QString kFieldPhone = u"phone"_s;
const QString kFieldCategory = u"category"_s;
const QString kFieldCondition = u"condition"_s;
const QString kFieldDelivery = u"delivery"_s;
const QString kFieldUrgent = u"urgent"_s;
const QString kFieldAnonymous = u"anonymous"_s;

// The combo box position of a value. QList gives -1 for a value that is not listed, and max turns
// that into 0, so the first entry is selected instead of none.
template <typename E> int indexOf(const QList<E>& values, E value) {
    return std::max(0, int(values.indexOf(value)));
}

} // namespace

CharityFormFields::CharityFormFields(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    setObjectName(u"charityFormFields"_s);
    const ThemeData& theme = ThemeData::of(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);

    QLineEdit* title = m_fields.add(kFieldTitle, new QLineEdit(this));
    title->setObjectName(u"charityTitleField"_s);
    // The field takes 50 characters more than kMaxTitle, so typing is not cut off at the limit
    // itself. The city field does the same with kMaxCity.
    title->setMaxLength(CharityRules::kMaxTitle + 50);
    if (m_options.hints)
        title->setPlaceholderText(m_options.type == CharityType::donation
                                      ? u"مثال: ملابس شتوية جديدة"_s
                                      : u"مثال: أحتاج ملابس شتوية"_s);
    m_column->addWidget(labelled(u"العنوان"_s, u"title"_s, title, errorLabel(kFieldTitle)));

    QPlainTextEdit* description = m_fields.add(kFieldDescription, new QPlainTextEdit(this));
    description->setObjectName(u"charityDescriptionField"_s);
    // Room for four lines in the form's font plus 16 pixels: a line spacing of 20 gives a height
    // of 96.
    description->setFixedHeight(fontMetrics().lineSpacing() * 4 + 16);
    if (m_options.hints)
        description->setPlaceholderText(u"اكتب وصفاً مفصلاً..."_s);
    m_column->addWidget(labelled(u"الوصف التفصيلي"_s, u"description"_s, description,
                                 errorLabel(kFieldDescription)));

    auto* pair = new QHBoxLayout();
    QComboBox* kinds = m_fields.add(kFieldCategory, new QComboBox(this));
    kinds->setObjectName(u"charityCategoryField"_s);
    for (CharityCategory c : charity::allCategories())
        kinds->addItem(charity::label(c));
    // Starts on other, the last of the seven entries. Without this the box would stay on the first
    // one added, food.
    kinds->setCurrentIndex(indexOf(charity::allCategories(), CharityCategory::other));
    QWidget* categoryBox = labelled(u"الفئة"_s, u"category"_s, kinds);
    // The field's icon is the current category's, in its colour.
    if (auto* mark = categoryBox->findChild<QLabel*>(u"charityFieldIcon"_s)) {
        // Reads the choice back through category(), so the combo box must already be registered in
        // m_fields and filled when this first runs.
        const auto showIcon = [this, mark] {
            const CharityCategory c = category();
            mark->setPixmap(Icons::icon(charity::icon(c), charity::colour(c)).pixmap(18, 18));
        };
        // The default index was set before the connection below exists, so the first icon has to
        // be drawn by hand. It replaces the plain one from labelled().
        showIcon();
        // With the label as context object, the connection ends when the label is destroyed, and
        // the lambda cannot run on a dead label.
        connect(kinds, &QComboBox::currentIndexChanged, mark, showIcon);
    }
    pair->addWidget(categoryBox, 1);
    QComboBox* condition = m_fields.add(kFieldCondition, new QComboBox(this));
    condition->setObjectName(u"charityConditionField"_s);
    for (CharityCondition c : charity::allConditions())
        condition->addItem(charity::label(c));
    // The same value that condition() falls back to; it is the third entry, index 2.
    condition->setCurrentIndex(indexOf(charity::allConditions(), CharityCondition::good));
    pair->addWidget(labelled(u"الحالة"_s, u"info_outline"_s, condition), 1);
    m_column->addLayout(pair);

    auto* place = new QHBoxLayout();
    QLineEdit* city = m_fields.add(kFieldCity, new QLineEdit(this));
    city->setObjectName(u"charityCityField"_s);
    city->setMaxLength(CharityRules::kMaxCity + 50);
    if (m_options.hints)
        city->setPlaceholderText(u"الرياض"_s);
    place->addWidget(labelled(u"المدينة"_s, u"location_city"_s, city, errorLabel(kFieldCity)), 1);
    // No index is set here: a combo box selects the first entry added to it, which is hand as long
    // as that row leads the delivery table. Reordering the table changes the default of a new
    // form.
    QComboBox* delivery = m_fields.add(kFieldDelivery, new QComboBox(this));
    delivery->setObjectName(u"charityDeliveryField"_s);
    for (DeliveryMethod d : charity::allDeliveryMethods())
        delivery->addItem(charity::label(d));
    place->addWidget(labelled(u"طريقة التسليم"_s, u"local_shipping"_s, delivery), 1);
    m_column->addLayout(place);

    QLineEdit* phone = m_fields.add(kFieldPhone, new QLineEdit(this));
    phone->setObjectName(u"charityPhoneField"_s);
    phone->setMaxLength(30);
    // This picks the layout of an on-screen keyboard and does not filter what is typed or pasted,
    // so letters can still arrive here.
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Keeps the number and a leading plus sign in left-to-right order inside a right-to-left page.
    phone->setLayoutDirection(Qt::LeftToRight);
    if (m_options.hints)
        phone->setPlaceholderText(u"05xxxxxxxx"_s);
    m_column->addWidget(
        labelled(u"رقم الهاتف (اختياري)"_s, u"phone"_s, phone, errorLabel(kFieldPhone)));

    auto* optionsCard = new QWidget(this);
    optionsCard->setObjectName(u"charityOptionsCard"_s);
    auto* ov = new QVBoxLayout(optionsCard);
    ov->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(u"خيارات إضافية"_s, optionsCard);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    ov->addWidget(heading);
    // A donation form has no urgent box, so nothing is registered under kFieldUrgent there.
    // fill(), isUrgent() and setUrgent() still use that key and depend on FormFields accepting it
    // without a widget.
    if (m_options.type != CharityType::donation) {
        QCheckBox* urgent = m_fields.add(kFieldUrgent, new QCheckBox(u"حالة طارئة"_s, optionsCard));
        urgent->setObjectName(u"charityUrgentOption"_s);
        urgent->setToolTip(u"سيتم عرض طلبك في قسم الحالات الطارئة"_s);
        ov->addWidget(urgent);
        auto* sub = new QLabel(u"سيتم عرض طلبك في قسم الحالات الطارئة"_s, optionsCard);
        sub->setStyleSheet(u"color: %1;"_s.arg(theme.colors.textSecondary.name()));
        ov->addWidget(sub);
        // toggled is emitted for changes made in code as well as for clicks, so the line under the
        // box also changes colour when the box is set from an item.
        connect(urgent, &QCheckBox::toggled, sub, [sub, theme = &theme](bool on) {
            sub->setStyleSheet(u"color: %1;"_s.arg(
                (on ? theme->colors.error : theme->colors.textSecondary).name()));
        });
    }
    QCheckBox* anonymous =
        m_fields.add(kFieldAnonymous, new QCheckBox(u"إخفاء هويتي"_s, optionsCard));
    anonymous->setObjectName(u"charityAnonymousOption"_s);
    ov->addWidget(anonymous);
    // The quoted name is the text of charity::anonymousName(), written out here; the two have to
    // be changed together.
    auto* anonSub = new QLabel(u"سيتم عرض اسمك كـ \"متبرع كريم\""_s, optionsCard);
    anonSub->setStyleSheet(u"color: %1;"_s.arg(theme.colors.textSecondary.name()));
    ov->addWidget(anonSub);
    m_column->addWidget(optionsCard);
}

// Makes the message label and registers it under the key of its field, which is how validate()
// finds where to show a message. The key must not be empty, because its first letter is taken for
// the object name.
QLabel* CharityFormFields::errorLabel(const QString& key) {
    auto* l = new QLabel(this);
    // "charityTitleError" for the title.
    l->setObjectName(u"charity"_s + key.front().toUpper() + key.mid(1) + u"Error"_s);
    l->setStyleSheet(u"color: %1;"_s.arg(ThemeData::of(this).colors.errorText.name()));
    return m_fields.addMessage(key, l);
}

// Stacks an icon with its caption, the field and, if given, the message label in a new box. The
// box becomes the parent of the field and the label, so they are hidden and destroyed with it.
// Without an error label the box simply has no third row.
QWidget* CharityFormFields::labelled(const QString& label, const QString& icon, QWidget* field,
                                     QLabel* error) {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* head = new QHBoxLayout();
    auto* mark = new QLabel(box);
    // Each box holds one label of this name, so a search has to start from the box, as the
    // constructor does for the category, and not from the form.
    mark->setObjectName(u"charityFieldIcon"_s);
    mark->setPixmap(Icons::icon(icon, ThemeData::of(this).colors.icon).pixmap(18, 18));
    head->addWidget(mark);
    head->addWidget(new QLabel(label, box), 1);
    v->addLayout(head);
    field->setParent(box);
    v->addWidget(field);
    if (error) {
        error->setParent(box);
        v->addWidget(error);
    }
    return box;
}

// The item's type is not looked at: the form keeps the type it was built with. A missing phone
// number becomes an empty field.
void CharityFormFields::fill(const CharityItem& item) {
    m_fields.setText(kFieldTitle, item.title);
    m_fields.setText(kFieldDescription, item.description);
    m_fields.setText(kFieldCity, item.city);
    m_fields.setText(kFieldPhone, item.phoneNumber.value_or(QString()));
    // Changing the index emits currentIndexChanged, which also updates the category icon.
    m_fields.choice(kFieldCategory)
        ->setCurrentIndex(indexOf(charity::allCategories(), item.category));
    m_fields.choice(kFieldCondition)
        ->setCurrentIndex(indexOf(charity::allConditions(), item.condition));
    m_fields.choice(kFieldDelivery)
        ->setCurrentIndex(indexOf(charity::allDeliveryMethods(), item.deliveryMethod));
    m_fields.setChecked(kFieldUrgent, item.isUrgent);
    m_fields.setChecked(kFieldAnonymous, item.isAnonymous);
}

QString CharityFormFields::title() const {
    return m_fields.trimmed(kFieldTitle);
}
QString CharityFormFields::description() const {
    return m_fields.trimmed(kFieldDescription);
}
QString CharityFormFields::city() const {
    return m_fields.trimmed(kFieldCity);
}
// An empty field gives an empty string, not an absent value as in CharityItem::phoneNumber, so a
// caller has to tell the two apart itself.
QString CharityFormFields::phone() const {
    return m_fields.trimmed(kFieldPhone);
}
// Index 1 gives clothes, the second entry of the list. value() returns the fallback for an index
// outside the list, such as the -1 of a combo box with no selection. condition() and
// deliveryMethod() work the same way.
CharityCategory CharityFormFields::category() const {
    return charity::allCategories().value(m_fields.choice(kFieldCategory)->currentIndex(),
                                          CharityCategory::other);
}
CharityCondition CharityFormFields::condition() const {
    return charity::allConditions().value(m_fields.choice(kFieldCondition)->currentIndex(),
                                          CharityCondition::good);
}
DeliveryMethod CharityFormFields::deliveryMethod() const {
    return charity::allDeliveryMethods().value(m_fields.choice(kFieldDelivery)->currentIndex(),
                                               DeliveryMethod::hand);
}
bool CharityFormFields::isUrgent() const {
    return m_fields.isChecked(kFieldUrgent);
}
bool CharityFormFields::isAnonymous() const {
    return m_fields.isChecked(kFieldAnonymous);
}
void CharityFormFields::setUrgent(bool urgent) {
    m_fields.setChecked(kFieldUrgent, urgent);
}

// Pairs each free text with its rule. The combo boxes have no rule because they offer listed
// values only. A key added here also needs an errorLabel() in the constructor to have a place for
// its message.
bool CharityFormFields::validate() {
    return m_fields.validate({
        {kFieldTitle, &CharityRules::titleError},
        {kFieldDescription, &CharityRules::descriptionError},
        {kFieldCity, &CharityRules::cityError},
        {kFieldPhone, &CharityRules::phoneError},
    });
}

} // namespace halvio
