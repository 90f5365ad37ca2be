#include "app/communities/create_community_wizard.h"

#include "app/core/app_theme.h"
#include "app/core/button_spinner.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kDeepPurple(0x67, 0x3A, 0xB7);

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QCheckBox* toggle(const QString& text, bool on, const QString& name, QWidget* parent) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    b->setChecked(on);
    return b;
}

} // namespace

CreateCommunityWizard::CreateCommunityWizard(CommunitiesApi* api, QWidget* parent)
    : QWidget(parent)
    , m_api(api)
    , m_creationKey(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    setObjectName(u"createCommunityWizard"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 16);
    root->setSpacing(12);
    auto* title = heading(u"إنشاء مجتمع"_s, this);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    title->setFont(tf);
    root->addWidget(title);
    root->addWidget(buildStepIndicator());
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildBasicStep());
    m_pages->addWidget(buildPrivacyStep());
    m_pages->addWidget(buildContentStep());
    root->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    m_backButton = new QPushButton(u"رجوع"_s, this);
    m_backButton->setObjectName(u"wizardBack"_s);
    m_nextButton = new QPushButton(this);
    m_nextButton->setObjectName(u"wizardNext"_s);
    m_nextButton->setDefault(true);
    m_spinner = new ButtonSpinner(m_nextButton, Qt::white, 20);
    buttons->addWidget(m_backButton);
    buttons->addWidget(m_nextButton, 1);
    root->addLayout(buttons);
    connect(m_backButton, &QPushButton::clicked, this, &CreateCommunityWizard::_back);
    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        if (m_step < 2)
            _next();
        else
            spawn(_createCommunity(), u"create community"_s);
    });
    AppTheme::onThemeChange(this, [this] { showStep(m_step); });
    showStep(0);
}

QWidget* CreateCommunityWizard::buildStepIndicator() {
    auto* box = new QWidget(this);
    box->setObjectName(u"wizardSteps"_s);
    auto* row = new QHBoxLayout(box);
    const QStringList labels{u"المعلومات الأساسية"_s, u"الخصوصية"_s, u"المحتوى"_s};
    for (int i = 0; i < labels.size(); ++i) {
        auto* col = new QVBoxLayout;
        auto* circle = new QLabel(QString::number(i + 1), box);
        circle->setFixedSize(36, 36);
        circle->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel(labels.at(i), box);
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setPixelSize(12);
        label->setFont(f);
        col->addWidget(circle, 0, Qt::AlignHCenter);
        col->addWidget(label);
        row->addLayout(col, 1);
        m_stepCircles.append(circle);
        m_stepLabels.append(label);
    }
    return box;
}

QWidget* CreateCommunityWizard::buildBasicStep() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    m_name = new QLineEdit(page);
    m_name->setObjectName(u"wizardName"_s);
    m_name->setPlaceholderText(u"اسم المجتمع"_s);
    m_name->setMaxLength(200);
    col->addWidget(new QLabel(u"اسم المجتمع"_s, page));
    col->addWidget(m_name);
    m_nameError = new QLabel(u"مطلوب"_s, page);
    m_nameError->setObjectName(u"wizardNameError"_s);
    m_nameError->hide();
    col->addWidget(m_nameError);
    col->addWidget(new QLabel(u"الوصف"_s, page));
    m_description = new QTextEdit(page);
    m_description->setObjectName(u"wizardDescription"_s);
    m_description->setAcceptRichText(false);
    const int line = m_description->fontMetrics().lineSpacing();
    m_description->setMinimumHeight(line * 2 + 12);
    m_description->setMaximumHeight(line * 4 + 12);
    col->addWidget(m_description);
    col->addWidget(new QLabel(u"الفئة"_s, page));
    m_category = new QLineEdit(page);
    m_category->setObjectName(u"wizardCategory"_s);
    m_category->setPlaceholderText(u"تقنية، تعليم، أعمال..."_s);
    m_category->setMaxLength(200);
    col->addWidget(m_category);
    col->addStretch(1);
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        if (!m_name->text().trimmed().isEmpty())
            m_nameError->hide();
    });
    return page;
}

QWidget* CreateCommunityWizard::buildPrivacyStep() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(heading(u"نوع المجتمع"_s, page));
    auto option = [page, col](const QString& title, const QString& subtitle, const QString& name) {
        auto* b = new QRadioButton(title + u" — "_s + subtitle, page);
        b->setObjectName(name);
        col->addWidget(b);
        return b;
    };
    m_public = option(u"عام"_s, u"متاح للجميع"_s, u"wizardPublic"_s);
    m_private = option(u"خاص"_s, u"يتطلب موافقة للانضمام"_s, u"wizardPrivate"_s);
    m_hidden = option(u"مخفي"_s, u"يظهر فقط بالدعوة"_s, u"wizardHidden"_s);
    m_public->setChecked(true);
    col->addSpacing(8);
    col->addWidget(heading(u"من يمكنه النشر والتعليق"_s, page));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u"صلاحيات النشر"_s, page), 1);
    m_permission = new QComboBox(page);
    m_permission->setObjectName(u"wizardPermission"_s);
    m_permission->addItem(u"الجميع"_s, u"all"_s);
    m_permission->addItem(u"الأعضاء فقط"_s, u"members"_s);
    m_permission->addItem(u"المدراء فقط"_s, u"admins"_s);
    m_permission->setCurrentIndex(1);
    row->addWidget(m_permission);
    col->addLayout(row);
    m_comments = toggle(u"السماح بالتعليقات"_s, true, u"wizardComments"_s, page);
    col->addWidget(m_comments);
    col->addStretch(1);
    return page;
}

QWidget* CreateCommunityWizard::buildContentStep() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(heading(u"أنواع المحتوى المسموح بها"_s, page));
    m_text = toggle(u"نص"_s, true, u"wizardText"_s, page);
    m_images = toggle(u"صور"_s, true, u"wizardImages"_s, page);
    m_video = toggle(u"فيديو"_s, true, u"wizardVideo"_s, page);
    m_audio = toggle(u"صوتيات"_s, false, u"wizardAudio"_s, page);
    for (QCheckBox* b : {m_text, m_images, m_video, m_audio})
        col->addWidget(b);
    col->addSpacing(8);
    col->addWidget(heading(u"إعدادات الإشعارات الافتراضية"_s, page));
    m_notifyPosts = toggle(u"إشعارات المنشورات الجديدة"_s, true, u"wizardNotifyPosts"_s, page);
    m_notifyComments = toggle(u"إشعارات التعليقات"_s, true, u"wizardNotifyComments"_s, page);
    col->addWidget(m_notifyPosts);
    col->addWidget(m_notifyComments);
    col->addStretch(1);
    return page;
}

void CreateCommunityWizard::showStep(int step) {
    m_step = step;
    m_pages->setCurrentIndex(step);
    m_backButton->setVisible(step > 0);
    const bool busy = m_creation.isRunning();
    m_nextButton->setText(busy ? QString() : step < 2 ? u"التالي"_s : u"إنشاء المجتمع"_s);
    m_nextButton->setEnabled(!busy);
    m_spinner->setRunning(busy);
    const QColor muted = AppTheme::getTextSecondaryColor(this);
    for (int i = 0; i < m_stepCircles.size(); ++i) {
        const bool current = i == step;
        m_stepCircles.at(i)->setStyleSheet(
            u"QLabel { background: %1; color: %2; border-radius: 18px; font-weight: bold; }"_s.arg(
                AppTheme::css(current ? kDeepPurple : AppTheme::getBorderColor(this)),
                AppTheme::css(current ? QColor(Qt::white) : muted)));
        m_stepLabels.at(i)->setStyleSheet(u"QLabel { color: %1; }"_s.arg(
            AppTheme::css(current ? AppTheme::getTextPrimaryColor(this) : muted)));
    }
    m_nameError->setStyleSheet(
        u"QLabel { color: %1; }"_s.arg(AppTheme::css(AppTheme::getErrorColor(this))));
}

void CreateCommunityWizard::_next() {
    if (m_step == 0 && m_name->text().trimmed().isEmpty()) {
        m_nameError->show();
        m_name->setFocus();
        return;
    }
    if (m_step < 2)
        showStep(m_step + 1);
}

void CreateCommunityWizard::_back() {
    if (m_step > 0)
        showStep(m_step - 1);
}

CreateCommunityWizard::Choices CreateCommunityWizard::choices() const {
    Choices c;
    c.name = m_name->text();
    c.description = m_description->toPlainText();
    c.category = m_category->text();
    c.visibility = m_hidden->isChecked()    ? u"hidden"_s
                   : m_private->isChecked() ? u"private"_s
                                            : u"public"_s;
    c.postPermission = m_permission->currentData().toString();
    c.allowComments = m_comments->isChecked();
    c.textPosts = m_text->isChecked();
    c.imagePosts = m_images->isChecked();
    c.videoPosts = m_video->isChecked();
    c.audioPosts = m_audio->isChecked();
    return c;
}

CommunitiesApi::NewCommunity CreateCommunityWizard::communityOf(const Choices& c) {
    CommunitiesApi::NewCommunity n;
    n.name = c.name.trimmed();
    n.description = c.description.trimmed();
    n.category = c.category.trimmed();
    n.isPrivate = c.visibility != u"public";
    n.joinType = c.visibility == u"hidden"    ? u"invite_only"_s
                 : c.visibility == u"private" ? u"approval"_s
                                              : u"open"_s;
    n.requireApproval = n.joinType == u"approval";
    n.allowMemberPosts = c.textPosts || c.imagePosts || c.videoPosts || c.audioPosts;
    n.allowComments = c.allowComments;
    n.postPermission = c.postPermission;
    return n;
}

QString CreateCommunityWizard::failureMessage(const std::exception& error) {
    // The user reads a plain sentence, never a policy code or a script's name.
    if (const auto* worded = dynamic_cast<const UserFacingError*>(&error))
        return worded->message();
    if (ErrorUtils::isNetworkError(&error))
        return ErrorUtils::userFriendlyMessage(error, u"تعذَّر إنشاء المجتمع"_s);
    return u"تعذَّر إنشاء المجتمع"_s;
}

QCoro::Task<> CreateCommunityWizard::_createCommunity() {
    if (m_creation.isRunning())
        co_return;
    QPointer self{this};
    try {
        const auto start = [this] { return runCreation(); };
        co_await m_creation.run(start);
    } catch (const std::exception&) {
    }
    if (self)
        showStep(m_step);
}

QCoro::Task<> CreateCommunityWizard::runCreation() {
    QPointer self{this};
    CommunitiesApi::NewCommunity community = communityOf(choices());
    community.creationKey = m_creationKey;
    showStep(m_step);
    try {
        co_await m_api->createCommunity(community);
        if (!self)
            co_return;
        Navigator::of(this).pop(QVariant(true));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        showSnackBar(this, failureMessage(e));
    }
}

} // namespace halvio
