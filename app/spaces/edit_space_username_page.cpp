#include "app/spaces/edit_space_username_page.h"

#include "app/core/app_theme.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

EditSpaceUsernamePage::EditSpaceUsernamePage(const Space& space, SpaceServices& services,
                                             QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_api(services.api->ownedBy(this))
    , m_delay(new QTimer(this)) {
    setObjectName(u"editSpaceUsernamePage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"اسم المستخدم"_s));
    QVBoxLayout* body = nullptr;
    auto* card = SpaceUi::card(this, &body, u"اسم المستخدم"_s);
    body->addWidget(SpaceUi::label(
        u"اختر اسم مستخدم فريد للمساحة. يمكن للأشخاص العثور على مساحتك باستخدام هذا الاسم."_s, card,
        false, true));
    auto* row = new QHBoxLayout;
    row->addWidget(SpaceUi::label(u"@"_s, card, true));
    m_field = new QLineEdit(space.username.value_or(QString()), card);
    m_field->setObjectName(u"spaceUsernameField"_s);
    m_field->setPlaceholderText(u"اسم_المساحة"_s);
    m_field->setMaxLength(64);
    m_field->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(m_field, 1);
    body->addLayout(row);
    m_status = SpaceUi::label(QString(), card);
    m_status->setObjectName(u"spaceUsernameStatus"_s);
    body->addWidget(m_status);
    body->addWidget(SpaceUi::label(
        u"من 3 إلى 30 حرفًا: أحرف إنجليزية صغيرة وأرقام وشرطة سفلية (_)"_s, card, false, true));
    m_save = SpaceUi::button(u"حفظ"_s, u"check"_s, u"spaceUsernameSave"_s, true, card);
    connect(m_save, &QPushButton::clicked, this, [this] { spawn(_save(), u"space username"_s); });
    body->addWidget(m_save);
    auto* wrap = new QVBoxLayout;
    wrap->setContentsMargins(16, 8, 16, 8);
    wrap->addWidget(card);
    wrap->addStretch(1);
    root->addLayout(wrap, 1);

    m_delay->setSingleShot(true);
    m_delay->setInterval(kCheckDelayMs);
    connect(m_delay, &QTimer::timeout, this,
            [this] { spawn(_checkAvailability(), u"space username check"_s); });
    connect(m_field, &QLineEdit::textChanged, this, [this] { onEdited(); });
    onEdited();
}

EditSpaceUsernamePage::~EditSpaceUsernamePage() = default;

Space EditSpaceUsernamePage::withSaved(const Space& space, const QVariant& saved) {
    Space::Changes c;
    c.username = saved.toString();
    Space out = space.copyWith(c);
    if (saved.toString().isEmpty())
        out.username.reset();
    return out;
}

QString EditSpaceUsernamePage::localProblem(const QString& typed) {
    const QString lowered = typed.trimmed().toLower();
    if (lowered.isEmpty())
        return {};
    if (!SpacesApi::isValidUsername(lowered))
        return u"المعرف الفريد يجب أن يحتوي على أحرف وأرقام فقط (3-30 حرف)"_s;
    return {};
}

void EditSpaceUsernamePage::onEdited() {
    m_checks.next();
    m_available = false;
    const QString typed = m_field->text();
    const QString problem = localProblem(typed);
    const QString lowered = typed.trimmed().toLower();
    m_delay->stop();
    if (!problem.isEmpty()) {
        m_status->setText(problem);
        m_status->setStyleSheet(
            u"QLabel{color:%1;}"_s.arg(AppTheme::css(AppTheme::getErrorColor(this))));
    } else if (lowered.isEmpty() || lowered == m_space.username.value_or(QString())) {
        // Clearing, or the name the space holds: nothing to ask.
        m_available = true;
        m_status->setText(lowered.isEmpty() ? u"سيتم حذف اسم المستخدم"_s : QString());
        m_status->setStyleSheet(QString());
    } else {
        m_status->setText(u"جارٍ التحقق..."_s);
        m_status->setStyleSheet(QString());
        m_delay->start();
    }
    m_save->setEnabled(m_available && !m_saving);
}

QCoro::Task<> EditSpaceUsernamePage::_checkAvailability() {
    QPointer self{this};
    const Generation::Ticket ticket = m_checks.current();
    const QString name = m_field->text().trimmed().toLower();
    const bool free = co_await m_api->checkUsernameAvailability(name);
    // A newer text was typed meanwhile: this answer is for another name.
    if (!self || !ticket.isCurrent())
        co_return;
    m_available = free;
    m_status->setText(free ? u"اسم المستخدم متاح"_s : u"هذا المعرف الفريد مستخدم بالفعل"_s);
    m_status->setStyleSheet(u"QLabel{color:%1;}"_s.arg(
        AppTheme::css(free ? AppTheme::getSuccessColor(this) : AppTheme::getErrorColor(this))));
    m_save->setEnabled(m_available && !m_saving);
}

QCoro::Task<> EditSpaceUsernamePage::_save() {
    return m_saveFlight.run([this] { return saveOnce(); });
}

QCoro::Task<> EditSpaceUsernamePage::saveOnce() {
    QPointer self{this};
    if (!m_available)
        co_return;
    m_saving = true;
    m_save->setEnabled(false);
    const QString id = m_space.id;
    const QString typed = m_field->text();
    try {
        const std::optional<QString> stored = co_await m_api->updateSpaceUsername(id, typed);
        if (!self)
            co_return;
        SpaceUi::success(window(), u"تم حفظ اسم المستخدم"_s);
        Navigator::of(this).pop(stored.value_or(QString()));
        co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SpaceUi::failure(this, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_saving = false;
    m_save->setEnabled(m_available);
}

} // namespace halvio
