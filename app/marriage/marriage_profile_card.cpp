/*
 * Draws one profile as a tappable card and lets the viewer send a contact request from it. The
 * constructor lays out the content once and asks the profile for its unapproved form throughout,
 * so the name and photo follow the privacy flags. A tap on the card and the details button both
 * end in the same callback. The contact button starts a coroutine that asks the service whether a
 * request is allowed, collects an optional note in a dialog and then sends. The card can be
 * deleted during any of these waits, so the coroutine checks a QPointer after each one before it
 * touches a member.
 */
#include "app/marriage/marriage_profile_card.h"

#include "app/badges/interactive_verified_badge.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/marriage/marriage_rules.h"
#include "app/marriage/marriage_service.h"
#include "app/marriage/marriage_widgets.h"
#include "platform/ui/dialog.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

MarriageProfileCard::MarriageProfileCard(const MarriageProfile& profile,
                                         std::function<void()> onTap, bool showContactButton,
                                         const MarriageService& service, QWidget* parent)
    : QFrame(parent)
    , m_profile(profile)
    , m_onTap(std::move(onTap))
    , m_service(service.ownedBy(this)) {
    setObjectName(u"marriageProfileCard_"_s + profile.id);
    setCursor(Qt::PointingHandCursor);
    const QColor accent = MarriageWidgets::accentOf(profile.gender);
    // The card paints its own ground: a style sheet here would be resolved again for every
    // widget inside it, each time a card scrolls in.
    m_tint = accent;
    // The same accent serves twice, at 6 % opacity for the ground and at 30 % for the outline;
    // paintEvent() uses both.
    m_tint.setAlphaF(0.06f);
    m_edge = accent;
    m_edge.setAlphaF(0.3f);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    // The address is replaced by nullopt when the photo is hidden, so the avatar widget does not
    // receive a hidden photo's address at all.
    head->addWidget(MarriageWidgets::avatar(profile.showsPhoto(false) ? profile.profile_image_url
                                                                      : std::nullopt,
                                            profile.gender, 60, this));
    auto* who = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    // This string also goes to the verified badge below. Passing profile.name there would hand
    // over a name that the card itself hides.
    const QString shown = profile.getDisplayName(false);
    QLabel* name = MarriageWidgets::userText(shown, this, 16, true);
    name->setObjectName(u"marriageCardName"_s);
    name->setWordWrap(false);
    nameRow->addWidget(name, 1);
    if (profile.is_verified)
        nameRow->addWidget(new InteractiveVerifiedBadge(16, shown, profile.user_id, this));
    who->addLayout(nameRow);
    auto* age =
        MarriageWidgets::chip(accent, u"cake"_s, QString::number(profile.age) + u" سنة"_s, this);
    age->setObjectName(u"marriageCardAge"_s);
    who->addWidget(age, 0, Qt::AlignLeading);
    QLabel* place =
        MarriageWidgets::userText(u"📍 "_s + profile.city + u", "_s + profile.country, this);
    place->setObjectName(u"marriageCardPlace"_s);
    who->addWidget(place);
    QLabel* work = MarriageWidgets::userText(u"💼 "_s + profile.profession, this);
    who->addWidget(work);
    head->addLayout(who, 1);
    column->addLayout(head);

    auto* chips = new QHBoxLayout;
    chips->addWidget(MarriageWidgets::chip(accent,
                                           profile.gender == Gender::male ? u"male"_s : u"female"_s,
                                           genderText(profile.gender), this));
    chips->addWidget(MarriageWidgets::chip(MarriageWidgets::purple(), u"favorite"_s,
                                           profile.maritalStatusText(), this));
    chips->addWidget(MarriageWidgets::chip(MarriageWidgets::green(), u"flag"_s,
                                           marriageGoalText(profile.goal), this));
    chips->addStretch(1);
    column->addLayout(chips);

    // At most three lines of the description.
    QLabel* about = MarriageWidgets::userText(profile.description, this);
    about->setObjectName(u"marriageCardDescription"_s);
    // With a line spacing of 17 pixels the limit is 17 * 3 + 4 = 55 pixels; longer text is cut off
    // by the height, not shortened.
    about->setMaximumHeight(about->fontMetrics().lineSpacing() * 3 + 4);
    column->addWidget(about);

    // Both buttons get stretch 1 and share the row equally; without the contact button, the
    // details button takes the whole width.
    auto* buttons = new QHBoxLayout;
    QPushButton* details =
        MarriageWidgets::outlinedButton(u"عرض التفاصيل"_s, u"visibility"_s, accent, this);
    details->setObjectName(u"marriageCardDetails"_s);
    // The callback may be empty, and calling an empty std::function throws, so it is tested here
    // and in mouseReleaseEvent().
    connect(details, &QPushButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    buttons->addWidget(details, 1);
    if (showContactButton) {
        QPushButton* contact =
            MarriageWidgets::filledButton(u"طلب تواصل"_s, u"message"_s, accent, this);
        contact->setObjectName(u"marriageCardContact"_s);
        connect(contact, &QPushButton::clicked, this,
                [this] { spawn(_sendContactRequest(), u"marriage contact request"_s); });
        buttons->addWidget(contact, 1);
    }
    column->addLayout(buttons);
}

// Defined here because the header only forward declares MarriageService, and the unique_ptr needs
// the complete type to delete it.
MarriageProfileCard::~MarriageProfileCard() = default;

void MarriageProfileCard::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_edge, 1));
    p.setBrush(m_tint);
    // The half-pixel inset keeps the one-pixel outline inside the widget: a card 300 wide is
    // outlined from 0.5 to 299.5, so no edge is clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QFrame::paintEvent(event);
}

void MarriageProfileCard::mouseReleaseEvent(QMouseEvent* event) {
    // The release must still lie inside the card, so pressing and then dragging off it cancels the
    // tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onTap)
        m_onTap();
    QFrame::mouseReleaseEvent(event);
}

QCoro::Task<> MarriageProfileCard::_sendContactRequest() {
    QPointer self{this};
    MarriageService* service = m_service.get();
    const bool allowed = co_await service->canSendRequest();
    if (!self)
        co_return;
    // A refused request ends here with a notice, before the user has written a message for
    // nothing.
    if (!allowed) {
        MarriageWidgets::notice(this, MarriageService::dailyLimitText());
        co_return;
    }
    const QColor accent = MarriageWidgets::accentOf(m_profile.gender);
    auto* content = new QWidget;
    content->setObjectName(u"marriageContactDialog"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 14);
    column->addWidget(MarriageWidgets::text(u"طلب تواصل"_s, content, 18, true));
    column->addWidget(MarriageWidgets::text(
        u"هل تريد إرسال طلب تواصل إلى "_s + m_profile.getDisplayName(false) + u"؟"_s, content));
    column->addWidget(MarriageWidgets::text(u"رسالة اختيارية"_s, content));
    auto* message = new QPlainTextEdit(content);
    message->setObjectName(u"marriageContactMessage"_s);
    message->setPlaceholderText(u"اكتب رسالة قصيرة..."_s);
    message->setFixedHeight(message->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(message);
    QLabel* counter = MarriageWidgets::text(u"0/200"_s, content);
    counter->setObjectName(u"marriageContactCounter"_s);
    column->addWidget(counter);
    // setPlainText() fires textChanged again from inside this handler. The nested call finds the
    // text already cut to the limit and does not cut again, which ends the recursion. Setting the
    // text also puts the cursor at the start, so it is moved back to the end for further typing.
    QObject::connect(message, &QPlainTextEdit::textChanged, counter, [message, counter] {
        QString t = message->toPlainText();
        if (t.size() > MarriageRules::kRequestMessageMax) {
            t.truncate(MarriageRules::kRequestMessageMax);
            message->setPlainText(t);
            message->moveCursor(QTextCursor::End);
        }
        counter->setText(QString::number(t.size()) + u"/200"_s);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    cancel->setObjectName(u"marriageContactCancel"_s);
    QObject::connect(cancel, &QPushButton::clicked, content,
                     [content] { closeDialog(content, false); });
    buttons->addWidget(cancel);
    QPushButton* send = MarriageWidgets::filledButton(u"إرسال"_s, u"send"_s, accent, content);
    send->setObjectName(u"marriageContactSend"_s);
    // Lives in the coroutine's frame, which stays suspended while the dialog is open, so the send
    // handler can fill it by reference. The text is copied before the dialog closes, and nothing
    // reads the editor after that.
    QString text;
    QObject::connect(send, &QPushButton::clicked, content, [content, message, &text] {
        text = message->toPlainText();
        closeDialog(content, true);
    });
    buttons->addWidget(send);
    column->addLayout(buttons);
    const PageResult answer = showDialog(this, content);
    const QVariant yes = co_await answer;
    // An invalid QVariant converts to false, so a dialog that ends without a value counts as
    // cancelled.
    if (!self || !yes.toBool())
        co_return;
    // A note of only spaces is sent as no note, and "  hello " goes out as "hello".
    const QString trimmed = text.trimmed();
    std::optional<QString> note;
    if (!trimmed.isEmpty())
        note = trimmed;
    // The request is addressed by the profile's id, not by user_id, which can be empty for another
    // user's profile.
    const QString receiver = m_profile.id;
    // A failed send is caught here and shown on the card; if the card is gone by then, the outcome
    // passes silently.
    try {
        co_await service->sendContactRequest(receiver, note);
        if (self)
            MarriageWidgets::success(this, u"تم إرسال طلب التواصل بنجاح"_s);
    } catch (const std::exception& e) {
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

} // namespace halvio
