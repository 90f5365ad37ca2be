/*
 * Collects the data of a new space on three stacked pages and sends it in one request at the end.
 * m_step and m_creating hold the state, and showStep() redraws the page, badges and buttons from
 * them, so it has to run after either changes. next() checks the first page, moves forward and on
 * the last page starts _createSpace(), which leads to createOnce(). Success closes the page with
 * true; a failure shows a message and leaves the form as filled in.
 */
#include "app/spaces/create_space_wizard.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/sound/sound_service.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// All three pages are built at once and live as long as the wizard, so going back and forth keeps
// what was entered and createOnce() can read every field at the end.
CreateSpaceWizard::CreateSpaceWizard(SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_api(services.api->ownedBy(this)) {
    setObjectName(u"createSpaceWizard"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"إنشاء مساحة"_s));
    auto* steps = new QHBoxLayout;
    const QStringList labels{u"المعلومات الأساسية"_s, u"الخصوصية"_s, u"المحتوى"_s};
    for (int i = 0; i < 3; ++i) {
        auto* badge = SpaceUi::label(QString::number(i + 1) + u"\n"_s + labels[i], this);
        badge->setAlignment(Qt::AlignCenter);
        // Object names count from 0 while the badge shows i + 1: the badge reading 1 is
        // wizardStep0.
        badge->setObjectName(u"wizardStep%1"_s.arg(i));
        m_badges.append(badge);
        steps->addWidget(badge, 1);
    }
    root->addLayout(steps);

    m_pages = new QStackedWidget(this);
    auto* basics = new QWidget(m_pages);
    auto* b = new QVBoxLayout(basics);
    b->setContentsMargins(16, 8, 16, 8);
    b->addWidget(SpaceUi::label(u"اسم المساحة"_s, basics, true));
    m_name = new QLineEdit(basics);
    m_name->setObjectName(u"wizardName"_s);
    // The field itself stops a name that is too long, so checkBasics() tests only for an empty
    // one.
    m_name->setMaxLength(SpacesApi::kMaxNameLength);
    b->addWidget(m_name);
    b->addWidget(SpaceUi::label(u"وصف المساحة"_s, basics, true));
    // QPlainTextEdit has no length limit to set; checkBasics() enforces it when the user moves on.
    m_description = new QPlainTextEdit(basics);
    m_description->setObjectName(u"wizardDescription"_s);
    m_description->setMaximumHeight(110);
    b->addWidget(m_description);
    b->addWidget(SpaceUi::label(u"الفئة"_s, basics, true));
    m_category = new QComboBox(basics);
    m_category->setObjectName(u"wizardCategory"_s);
    // The enum value travels as item data and is read back from there, so neither the order of the
    // rows nor their labels matter when the space is created.
    for (SpaceCategory c : SpaceEnums::categories())
        m_category->addItem(SpaceEnums::label(c), int(c));
    b->addWidget(m_category);
    m_error = SpaceUi::label(QString(), basics);
    m_error->setObjectName(u"wizardError"_s);
    m_error->setStyleSheet(
        u"QLabel{color:%1;}"_s.arg(AppTheme::css(AppTheme::getErrorColor(this))));
    b->addWidget(m_error);
    b->addStretch(1);
    m_pages->addWidget(basics);

    auto* privacy = new QWidget(m_pages);
    auto* p = new QVBoxLayout(privacy);
    p->setContentsMargins(16, 8, 16, 8);
    p->addWidget(SpaceUi::label(u"الخصوصية"_s, privacy, true));
    m_privacy = new QButtonGroup(this);
    // The row number becomes the button id and createOnce() casts that id to SpacePrivacy, so this
    // order must follow the enum's values.
    const QList<std::pair<QString, QString>> rows{
        {u"عامة"_s, u"يمكن لأي شخص رؤية المحتوى"_s},
        {u"خاصة"_s, u"المساحة مخفية"_s},
        {u"للمتابعين فقط"_s, u"المنشورات تظهر للمتابعين فقط"_s}};
    for (int i = 0; i < rows.size(); ++i) {
        auto* radio = new QRadioButton(rows[i].first + u" — "_s + rows[i].second, privacy);
        radio->setObjectName(u"wizardPrivacy%1"_s.arg(i));
        m_privacy->addButton(radio, i);
        p->addWidget(radio);
    }
    // One button is checked from the start and an exclusive group does not let the user clear it,
    // so checkedId() does not come back as -1.
    m_privacy->button(0)->setChecked(true);
    p->addStretch(1);
    m_pages->addWidget(privacy);

    auto* content = new QWidget(m_pages);
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(16, 8, 16, 8);
    c->addWidget(SpaceUi::label(u"أنواع المحتوى المسموح بها"_s, content, true));
    // Each call adds its box at the end of the column, so the order of the calls and headings
    // below is the order on screen.
    const auto toggle = [content, c](const QString& text, const QString& name) {
        auto* box = new QCheckBox(text, content);
        box->setObjectName(name);
        box->setChecked(true);
        c->addWidget(box);
        return box;
    };
    m_text = toggle(u"نص"_s, u"wizardAllowText"_s);
    m_images = toggle(u"صور"_s, u"wizardAllowImages"_s);
    m_video = toggle(u"فيديو"_s, u"wizardAllowVideo"_s);
    c->addWidget(SpaceUi::label(u"إعدادات الإشعارات"_s, content, true));
    m_notify = toggle(u"إشعارات المنشورات الجديدة"_s, u"wizardNotify"_s);
    c->addStretch(1);
    m_pages->addWidget(content);
    root->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 16);
    m_back = SpaceUi::button(u"رجوع"_s, QString(), u"wizardBack"_s, false, this);
    connect(m_back, &QPushButton::clicked, this, [this] { back(); });
    buttons->addWidget(m_back, 1);
    m_next = SpaceUi::button(u"التالي"_s, QString(), u"wizardNext"_s, true, this);
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    buttons->addWidget(m_next, 1);
    root->addLayout(buttons);
    // Comes last because showStep() uses the pages, the badges and both buttons.
    showStep();
}

// Defined here, where SpacesApi is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CreateSpaceWizard::~CreateSpaceWizard() = default;

// Returns the first refusal only. Blanks alone count as empty, but the length is taken from the
// untrimmed text in UTF-16 units, so blanks at the ends count and many emoji count as two. A text
// exactly at the limit passes.
QString CreateSpaceWizard::checkBasics(const QString& name, const QString& description) {
    if (name.trimmed().isEmpty())
        return u"يرجى إدخال اسم المساحة"_s;
    if (description.trimmed().isEmpty())
        return u"يرجى إدخال وصف المساحة"_s;
    if (description.size() > SpacesApi::kMaxDescriptionLength)
        return u"الوصف طويل جدًا: الحد 5000 حرف"_s;
    return {};
}

void CreateSpaceWizard::showStep() {
    m_pages->setCurrentIndex(m_step);
    m_back->setVisible(m_step > 0);
    // The last page has two texts, one at rest and one while the request runs; during the request
    // the button is also disabled, whichever page is shown.
    m_next->setText(m_step == 2 ? (m_creating ? u"جارٍ الإنشاء..."_s : u"إنشاء المساحة"_s)
                                : u"التالي"_s);
    m_next->setEnabled(!m_creating);
    // Setting a new style sheet replaces the old one whole, which is how the badge of the step
    // just left loses its bold text.
    for (int i = 0; i < m_badges.size(); ++i)
        m_badges[i]->setStyleSheet(i == m_step ? u"QLabel{color:%1;font-weight:bold;}"_s.arg(
                                                     AppTheme::css(QColor(0x39, 0x49, 0xAB)))
                                               : u"QLabel{color:%1;}"_s.arg(AppTheme::css(
                                                     AppTheme::getTextSecondaryColor(this))));
}

void CreateSpaceWizard::next() {
    if (m_step == 0) {
        const QString refusal = checkBasics(m_name->text(), m_description->toPlainText());
        // Set even when there is no refusal, so that an earlier message disappears once the input
        // is right.
        m_error->setText(refusal);
        if (!refusal.isEmpty())
            return;
    }
    // Pages are numbered 0 to 2, so the step goes 0, 1, 2 and the next press creates the space.
    // Another page would mean changing this 2, the one in showStep() and the badge loop.
    if (m_step < 2) {
        ++m_step;
        showStep();
        return;
    }
    spawn(_createSpace(), u"create space"_s);
}

void CreateSpaceWizard::back() {
    if (m_step > 0) {
        --m_step;
        showStep();
    }
}

// The public way in: createOnce() is private and started only from here, so each creation passes
// through m_create.
QCoro::Task<> CreateSpaceWizard::_createSpace() {
    return m_create.run([this] { return createOnce(); });
}

QCoro::Task<> CreateSpaceWizard::createOnce() {
    // The widget can be destroyed while the request is awaited. The pointer then turns null, and
    // it is tested before members are touched again.
    QPointer self{this};
    m_creating = true;
    showStep();
    // All input is copied into locals before the await; they live in the coroutine's frame, so the
    // request does not depend on the widgets still existing.
    const QString name = m_name->text().trimmed();
    const QString description = m_description->toPlainText().trimmed();
    const auto category = SpaceCategory(m_category->currentData().toInt());
    const auto privacy = SpacePrivacy(m_privacy->checkedId());
    SpaceContentSwitches switches;
    switches.allowText = m_text->isChecked();
    switches.allowImages = m_images->isChecked();
    switches.allowVideo = m_video->isChecked();
    switches.notifyNewPosts = m_notify->isChecked();
    try {
        co_await m_api->createSpace(name, description, category, privacy, switches);
        // The sound plays whether the wizard is still shown or not.
        SoundService::instance().playSuccessSound();
        if (!self)
            co_return;
        // The notice goes on the top-level window because this page is about to be closed.
        // m_creating stays true on this path, which keeps the button disabled until the page is
        // gone.
        QWidget* context = window();
        SpaceUi::success(context, u"تم إنشاء المساحة بنجاح!"_s);
        Navigator::of(this).pop(true);
        co_return;
    } catch (const std::exception& e) {
        // When the wizard is gone the error ends here, with neither sound nor message.
        if (!self)
            co_return;
        SoundService::instance().playErrorSound();
        // The service's own refusals read as they are; a lost connection as the shared text.
        SpaceUi::failure(this, ErrorUtils::userFriendlyMessage(e, QString::fromUtf8(e.what())));
    }
    if (!self)
        co_return;
    // Reached only after a failure: the button works again and the fields still hold the input for
    // another try.
    m_creating = false;
    showStep();
}

} // namespace halvio
