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

    m_title = new QLineEdit(this);
    m_title->setObjectName(u"charityTitleField"_s);
    m_title->setMaxLength(CharityRules::kMaxTitle + 50);
    if (m_options.hints)
        m_title->setPlaceholderText(m_options.type == CharityType::donation
                                        ? u"مثال: ملابس شتوية جديدة"_s
                                        : u"مثال: أحتاج ملابس شتوية"_s);
    m_titleError = errorLabel(u"charityTitleError"_s);
    m_column->addWidget(labelled(u"العنوان"_s, u"title"_s, m_title, m_titleError));

    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(u"charityDescriptionField"_s);
    m_description->setFixedHeight(fontMetrics().lineSpacing() * 4 + 16);
    if (m_options.hints)
        m_description->setPlaceholderText(u"اكتب وصفاً مفصلاً..."_s);
    m_descriptionError = errorLabel(u"charityDescriptionError"_s);
    m_column->addWidget(
        labelled(u"الوصف التفصيلي"_s, u"description"_s, m_description, m_descriptionError));

    auto* pair = new QHBoxLayout();
    m_category = new QComboBox(this);
    m_category->setObjectName(u"charityCategoryField"_s);
    for (CharityCategory c : charity::allCategories())
        m_category->addItem(charity::label(c));
    m_category->setCurrentIndex(indexOf(charity::allCategories(), CharityCategory::other));
    QWidget* categoryBox = labelled(u"الفئة"_s, u"category"_s, m_category);
    // The field's icon is the current category's, in its colour.
    if (auto* mark = categoryBox->findChild<QLabel*>(u"charityFieldIcon"_s)) {
        const auto showIcon = [this, mark] {
            const CharityCategory c = category();
            mark->setPixmap(Icons::icon(charity::icon(c), charity::colour(c)).pixmap(18, 18));
        };
        showIcon();
        connect(m_category, &QComboBox::currentIndexChanged, mark, showIcon);
    }
    pair->addWidget(categoryBox, 1);
    m_condition = new QComboBox(this);
    m_condition->setObjectName(u"charityConditionField"_s);
    for (CharityCondition c : charity::allConditions())
        m_condition->addItem(charity::label(c));
    m_condition->setCurrentIndex(indexOf(charity::allConditions(), CharityCondition::good));
    pair->addWidget(labelled(u"الحالة"_s, u"info_outline"_s, m_condition), 1);
    m_column->addLayout(pair);

    auto* place = new QHBoxLayout();
    m_city = new QLineEdit(this);
    m_city->setObjectName(u"charityCityField"_s);
    m_city->setMaxLength(CharityRules::kMaxCity + 50);
    if (m_options.hints)
        m_city->setPlaceholderText(u"الرياض"_s);
    m_cityError = errorLabel(u"charityCityError"_s);
    place->addWidget(labelled(u"المدينة"_s, u"location_city"_s, m_city, m_cityError), 1);
    m_delivery = new QComboBox(this);
    m_delivery->setObjectName(u"charityDeliveryField"_s);
    for (DeliveryMethod d : charity::allDeliveryMethods())
        m_delivery->addItem(charity::label(d));
    place->addWidget(labelled(u"طريقة التسليم"_s, u"local_shipping"_s, m_delivery), 1);
    m_column->addLayout(place);

    m_phone = new QLineEdit(this);
    m_phone->setObjectName(u"charityPhoneField"_s);
    m_phone->setMaxLength(30);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setLayoutDirection(Qt::LeftToRight);
    if (m_options.hints)
        m_phone->setPlaceholderText(u"05xxxxxxxx"_s);
    m_phoneError = errorLabel(u"charityPhoneError"_s);
    m_column->addWidget(labelled(u"رقم الهاتف (اختياري)"_s, u"phone"_s, m_phone, m_phoneError));

    auto* optionsCard = new QWidget(this);
    optionsCard->setObjectName(u"charityOptionsCard"_s);
    auto* ov = new QVBoxLayout(optionsCard);
    ov->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(u"خيارات إضافية"_s, optionsCard);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    ov->addWidget(heading);
    if (m_options.type != CharityType::donation) {
        m_urgent = new QCheckBox(u"حالة طارئة"_s, optionsCard);
        m_urgent->setObjectName(u"charityUrgentOption"_s);
        m_urgent->setToolTip(u"سيتم عرض طلبك في قسم الحالات الطارئة"_s);
        ov->addWidget(m_urgent);
        auto* sub = new QLabel(u"سيتم عرض طلبك في قسم الحالات الطارئة"_s, optionsCard);
        sub->setStyleSheet(u"color: %1;"_s.arg(theme.colors.textSecondary.name()));
        ov->addWidget(sub);
        connect(m_urgent, &QCheckBox::toggled, sub, [sub, theme = &theme](bool on) {
            sub->setStyleSheet(u"color: %1;"_s.arg(
                (on ? theme->colors.error : theme->colors.textSecondary).name()));
        });
    }
    m_anonymous = new QCheckBox(u"إخفاء هويتي"_s, optionsCard);
    m_anonymous->setObjectName(u"charityAnonymousOption"_s);
    ov->addWidget(m_anonymous);
    auto* anonSub = new QLabel(u"سيتم عرض اسمك كـ \"متبرع كريم\""_s, optionsCard);
    anonSub->setStyleSheet(u"color: %1;"_s.arg(theme.colors.textSecondary.name()));
    ov->addWidget(anonSub);
    m_column->addWidget(optionsCard);
}

QLabel* CharityFormFields::errorLabel(const QString& name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setStyleSheet(u"color: %1;"_s.arg(ThemeData::of(this).colors.errorText.name()));
    l->hide();
    return l;
}

QWidget* CharityFormFields::labelled(const QString& label, const QString& icon, QWidget* field,
                                     QLabel* error) {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* head = new QHBoxLayout();
    auto* mark = new QLabel(box);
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

void CharityFormFields::fill(const CharityItem& item) {
    m_title->setText(item.title);
    m_description->setPlainText(item.description);
    m_city->setText(item.city);
    m_phone->setText(item.phoneNumber.value_or(QString()));
    m_category->setCurrentIndex(indexOf(charity::allCategories(), item.category));
    m_condition->setCurrentIndex(indexOf(charity::allConditions(), item.condition));
    m_delivery->setCurrentIndex(indexOf(charity::allDeliveryMethods(), item.deliveryMethod));
    if (m_urgent)
        m_urgent->setChecked(item.isUrgent);
    m_anonymous->setChecked(item.isAnonymous);
}

QString CharityFormFields::title() const {
    return m_title->text().trimmed();
}
QString CharityFormFields::description() const {
    return m_description->toPlainText().trimmed();
}
QString CharityFormFields::city() const {
    return m_city->text().trimmed();
}
QString CharityFormFields::phone() const {
    return m_phone->text().trimmed();
}
CharityCategory CharityFormFields::category() const {
    return charity::allCategories().value(m_category->currentIndex(), CharityCategory::other);
}
CharityCondition CharityFormFields::condition() const {
    return charity::allConditions().value(m_condition->currentIndex(), CharityCondition::good);
}
DeliveryMethod CharityFormFields::deliveryMethod() const {
    return charity::allDeliveryMethods().value(m_delivery->currentIndex(), DeliveryMethod::hand);
}
bool CharityFormFields::isUrgent() const {
    return m_urgent && m_urgent->isChecked();
}
bool CharityFormFields::isAnonymous() const {
    return m_anonymous->isChecked();
}
void CharityFormFields::setUrgent(bool urgent) {
    if (m_urgent)
        m_urgent->setChecked(urgent);
}

bool CharityFormFields::validate() {
    const auto show = [](QLabel* label, const QString& message) {
        label->setText(message);
        label->setVisible(!message.isEmpty());
        return message.isEmpty();
    };
    bool ok = show(m_titleError, CharityRules::titleError(m_title->text()));
    ok = show(m_descriptionError, CharityRules::descriptionError(m_description->toPlainText())) &&
         ok;
    ok = show(m_cityError, CharityRules::cityError(m_city->text())) && ok;
    ok = show(m_phoneError, CharityRules::phoneError(m_phone->text())) && ok;
    return ok;
}

} // namespace halvio
