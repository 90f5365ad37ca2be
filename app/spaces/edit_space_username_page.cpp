/*
 * Builds the user name form and keeps its mark, message, suggestions and save button in step with
 * the text. An edit goes to onEdited, which settles empty, unchanged and malformed text on the
 * spot and leaves other names to a single-shot timer; the timer starts _checkAvailability, whose
 * answer sets the flags. m_checking, m_available and m_saving are the shared state, and
 * showOutcome turns them into what the user sees, so they must be set before it is called. A saved
 * name leaves through Navigator, for the opener to apply with withSaved.
 */
#include "app/spaces/edit_space_username_page.h"

#include "app/core/app_theme.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kRuleMessage = u"اسم المستخدم يجب أن يحتوي على أحرف وأرقام فقط (3-30 حرف)"_s;
const QString kTakenMessage = u"اسم المستخدم غير متاح"_s;

// Puts the card in a holder that supplies the outer margins, since the root layout has none. The
// holder has no parent until the caller adds it to a layout of the page.
QWidget* wrapped(QWidget* card) {
    auto* holder = new QWidget;
    auto* row = new QVBoxLayout(holder);
    row->setContentsMargins(16, 4, 16, 4);
    row->addWidget(card);
    return holder;
}

} // namespace

// showOutcome comes last because it reads m_field and writes m_mark, m_error and m_save, which
// must all exist by then. m_available starts true, so the page opens with the save button enabled.
EditSpaceUsernamePage::EditSpaceUsernamePage(const Space& space, SpaceServices& services,
                                             QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_api(services.api->ownedBy(this))
    , m_delay(new QTimer(this)) {
    setObjectName(u"editSpaceUsernamePage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = SpaceUi::titleBar(this, u"تعديل اسم المستخدم"_s);
    m_save = SpaceUi::button(u"حفظ"_s, QString(), u"spaceUsernameSave"_s, false, bar);
    connect(m_save, &QPushButton::clicked, this, [this] { spawn(_save(), u"space username"_s); });
    // The cast is unchecked: it relies on titleBar giving the bar a horizontal layout.
    static_cast<QHBoxLayout*>(bar->layout())->addWidget(m_save);
    root->addWidget(bar);

    QVBoxLayout* who = nullptr;
    auto* spaceCard = SpaceUi::card(this, &who);
    auto* whoRow = new QHBoxLayout;
    whoRow->addWidget(SpaceUi::roundPicture(space.avatar(), 48, u"dashboard"_s, spaceCard));
    auto* names = new QVBoxLayout;
    names->addWidget(SpaceUi::label(space.name, spaceCard, true));
    names->addWidget(SpaceUi::label(u"بواسطة "_s + space.ownerName, spaceCard, false, true));
    whoRow->addLayout(names, 1);
    who->addLayout(whoRow);
    root->addWidget(wrapped(spaceCard));

    QVBoxLayout* body = nullptr;
    auto* card = SpaceUi::card(this, &body, u"اسم المستخدم"_s);
    body->addWidget(SpaceUi::label(
        u"اختر اسم مستخدم فريد للمساحة. يمكن للأشخاص العثور على مساحتك باستخدام هذا الاسم."_s, card,
        false, true));
    auto* row = new QHBoxLayout;
    auto* field = new QWidget(card);
    // Keeps the @ to the left of the name even when the page itself runs right to left.
    field->setLayoutDirection(Qt::LeftToRight);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->addWidget(SpaceUi::label(u"@"_s, field, true));
    m_field = new QLineEdit(space.username.value_or(QString()), field);
    m_field->setObjectName(u"spaceUsernameField"_s);
    m_field->setPlaceholderText(u"اسم_المساحة"_s);
    // Only what a name may hold gets in, typed or pasted.
    m_field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[A-Za-z0-9_]{0,30}"_s), m_field));
    m_field->setMaxLength(30);
    fieldRow->addWidget(m_field, 1);
    m_mark = new QLabel(field);
    m_mark->setObjectName(u"spaceUsernameMark"_s);
    m_mark->setFixedSize(22, 22);
    fieldRow->addWidget(m_mark);
    row->addWidget(field, 1);
    body->addLayout(row);
    m_error = SpaceUi::label(QString(), card);
    m_error->setObjectName(u"spaceUsernameStatus"_s);
    m_error->setWordWrap(true);
    m_error->hide();
    body->addWidget(m_error);
    root->addWidget(wrapped(card));

    QVBoxLayout* suggested = nullptr;
    auto* suggestionsCard = SpaceUi::card(this, &suggested, u"اقتراحات متاحة:"_s);
    suggestionsCard->setObjectName(u"spaceUsernameSuggestions"_s);
    m_chips = new QVBoxLayout;
    m_chips->setSpacing(6);
    suggested->addLayout(m_chips);
    // The holder is kept, not the card, so that hiding it also removes the margins around the
    // card.
    m_suggestionsCard = wrapped(suggestionsCard);
    m_suggestionsCard->hide();
    root->addWidget(m_suggestionsCard);

    QVBoxLayout* info = nullptr;
    auto* infoCard = SpaceUi::card(this, &info);
    auto* infoHead = new QHBoxLayout;
    auto* infoIcon = new QLabel(infoCard);
    infoIcon->setPixmap(Icons::pixmap(u"info"_s, AppTheme::getIconColor(this), 20));
    infoHead->addWidget(infoIcon);
    infoHead->addWidget(SpaceUi::label(u"معلومات مهمة"_s, infoCard, true), 1);
    info->addLayout(infoHead);
    for (const QString& line :
         {u"• يجب أن يحتوي على 3-30 حرف"_s, u"• يمكن استخدام الأحرف والأرقام والشرطة السفلية فقط"_s,
          u"• لا يمكن تغييره بعد الحفظ لمدة 30 يوماً"_s,
          u"• يجب أن يكون فريداً وغير مستخدم من قبل"_s})
        info->addWidget(SpaceUi::label(line, infoCard, false, true));
    root->addWidget(wrapped(infoCard));
    root->addStretch(1);

    m_delay->setSingleShot(true);
    m_delay->setInterval(kCheckDelayMs);
    connect(m_delay, &QTimer::timeout, this,
            [this] { spawn(_checkAvailability(), u"space username check"_s); });
    // The name the page opens with is not asked about.
    connect(m_field, &QLineEdit::textChanged, this, [this] { onEdited(); });
    showOutcome(QString());
}

// Defined here because the header only forward-declares SpacesApi, and unique_ptr needs the
// complete type to delete it.
EditSpaceUsernamePage::~EditSpaceUsernamePage() = default;

// Turns the closing value back into a space. An empty text means the name was cleared, so the
// optional is reset after copyWith and ends up without a value instead of holding an empty string.
Space EditSpaceUsernamePage::withSaved(const Space& space, const QVariant& saved) {
    Space::Changes c;
    c.username = saved.toString();
    Space out = space.copyWith(c);
    if (saved.toString().isEmpty())
        out.username.reset();
    return out;
}

// Empty or blank text is no problem here, because clearing the name is allowed. The validator on
// the field lets short text such as "ab" through while it is being typed, so the full rule is
// applied here, on the trimmed, lower-case form.
QString EditSpaceUsernamePage::localProblem(const QString& typed) {
    const QString lowered = typed.trimmed().toLower();
    if (lowered.isEmpty())
        return {};
    if (!SpacesApi::isValidUsername(lowered))
        return kRuleMessage;
    return {};
}

// Redraws everything that depends on the flags. An empty error hides the message line; callers
// that only changed a flag pass the current message back in to keep it.
void EditSpaceUsernamePage::showOutcome(const QString& error) {
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_error->setStyleSheet(
        u"QLabel{color:%1;}"_s.arg(AppTheme::css(AppTheme::getErrorColor(this))));
    // The pending state is tested first: onEdited clears m_available while a check is due, so
    // without this order a name still being checked would show the error icon.
    if (m_checking)
        m_mark->setPixmap(Icons::pixmap(u"hourglass_empty"_s, AppTheme::getIconColor(this), 20));
    else if (m_field->text().trimmed().isEmpty())
        m_mark->clear();
    else if (m_available)
        m_mark->setPixmap(Icons::pixmap(u"check_circle"_s, AppTheme::getSuccessColor(this), 20));
    else
        m_mark->setPixmap(Icons::pixmap(u"error"_s, AppTheme::getErrorColor(this), 20));
    m_mark->setToolTip(m_checking ? u"جارٍ التحقق..."_s : QString());
    m_save->setEnabled(!m_saving && !m_checking && m_available);
}

// Replaces the whole row of chips and hides the card when the list is empty, which is how onEdited
// drops suggestions made for the previous text.
void EditSpaceUsernamePage::setSuggestions(const QStringList& names) {
    m_suggestions = names;
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        // Clicking a chip sets the field's text, which runs onEdited and comes back here while
        // that chip is still emitting clicked. Deleting it at once would destroy the sender in the
        // middle of its own signal.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (const QString& name : names) {
        auto* chip = new QPushButton(TextDirection::isolate(u"@"_s + name));
        chip->setObjectName(u"spaceUsernameSuggestion"_s);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            u"QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:14px;"
            u"padding:4px 12px;}"_s.arg(AppTheme::css(AppTheme::getSurfaceColor(this)),
                                        AppTheme::css(AppTheme::getTextPrimaryColor(this)),
                                        AppTheme::css(AppTheme::getBorderColor(this))));
        // The chosen name takes the same path as a typed one, including a new availability check.
        // It is captured by value because the list may be gone by the time of the click.
        connect(chip, &QPushButton::clicked, this, [this, name] { m_field->setText(name); });
        // One a line: three long names side by side would widen a narrow window.
        m_chips->addWidget(chip, 0, Qt::AlignLeading);
    }
    m_suggestionsCard->setVisible(!names.isEmpty());
}

void EditSpaceUsernamePage::onEdited() {
    // Outdates the ticket of a check that is already waiting for its answer; stopping the timer
    // below cancels one that has not started.
    m_checks.next();
    m_delay->stop();
    const QString typed = m_field->text();
    const QString problem = localProblem(typed);
    const QString lowered = typed.trimmed().toLower();
    // An outdated check returns without touching the flags, so the pending state it left behind
    // has to be cleared here.
    m_checking = false;
    setSuggestions({});
    if (!problem.isEmpty()) {
        m_available = false;
        showOutcome(problem);
    } else if (lowered.isEmpty() || lowered == m_space.username.value_or(QString())) {
        // Clearing, or the name the space holds: nothing to ask.
        m_available = true;
        showOutcome(QString());
    } else {
        // The name counts as not available until the answer comes, which keeps the save button off
        // during both the pause and the request.
        m_available = false;
        m_checking = true;
        showOutcome(QString());
        // The pause is counted from the last edit. With keys at 0, 200 and 400 ms, the timer is
        // stopped and started again each time, and one check starts at about 900 ms.
        m_delay->start();
    }
}

// The ticket and the name are taken together before the first wait, so they belong to the same
// text. After each wait the page may have been destroyed or the text changed, and both are tested
// before a member is used.
QCoro::Task<> EditSpaceUsernamePage::_checkAvailability() {
    QPointer self{this};
    const Generation::Ticket ticket = m_checks.current();
    const QString name = m_field->text().trimmed().toLower();
    const bool free = co_await m_api->checkUsernameAvailability(name);
    // A newer text was typed meanwhile: this answer is for another name.
    if (!self || !ticket.isCurrent())
        co_return;
    QStringList alternatives;
    // Only a taken name costs a second request. The page stays in the checking state until the
    // alternatives are there too, so the message and the chips appear together.
    if (!free) {
        alternatives = co_await m_api->suggestUsernames(name);
        if (!self || !ticket.isCurrent())
            co_return;
    }
    m_checking = false;
    m_available = free;
    setSuggestions(alternatives);
    showOutcome(free ? QString() : kTakenMessage);
}

QCoro::Task<> EditSpaceUsernamePage::_save() {
    return m_saveFlight.run([this] { return saveOnce(); });
}

// Repeats the save button's conditions, since _save is public and can be called without the
// button. Blank text is sent as no value, which clears the name.
QCoro::Task<> EditSpaceUsernamePage::saveOnce() {
    QPointer self{this};
    if (!m_available || m_checking)
        co_return;
    m_saving = true;
    // Disables the button through m_saving while leaving the message as it is.
    showOutcome(m_error->text());
    const QString id = m_space.id;
    const QString typed = m_field->text().trimmed();
    const std::optional<QString> value =
        typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
    try {
        const std::optional<QString> stored = co_await m_api->updateSpaceUsername(id, value);
        if (!self)
            co_return;
        // Shown on the window because this page is about to close.
        SpaceUi::success(window(), u"تم تحديث اسم المستخدم بنجاح"_s);
        Navigator::of(this).pop(stored.value_or(QString()));
        co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SpaceUi::failure(this, u"حدث خطأ: "_s + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Reached only after a failure: the page stays open with its text and the button comes back
    // for another try. After a success m_saving stays set while the page closes.
    m_saving = false;
    showOutcome(m_error->text());
}

} // namespace halvio
