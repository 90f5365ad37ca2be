/*
 * Shows an invitation to follow a space and sends the user's answer. What it shows is taken from
 * the notification, whose data may use either of two key spellings, through dataText. Both buttons
 * lead to _respond, which stops when no invite id can be found and otherwise runs respondOnce. A
 * successful answer closes the page, or opens the space after an acceptance when its details can
 * be loaded; a failed one shows a message and gives the buttons back.
 */
#include "app/spaces/space_follow_invite_response_page.h"

#include "app/notifications/notifications_api.h"
#include "app/spaces/space_details_page.h"
#include "app/spaces/space_members_api.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SpaceFollowInviteResponsePage::SpaceFollowInviteResponsePage(const AppNotification& notification,
                                                             SpaceServices& services,
                                                             QWidget* parent)
    : QWidget(parent)
    , m_notification(notification)
    , m_services(services)
    , m_api(services.api->ownedBy(this))
    , m_members(services.members->ownedBy(this)) {
    setObjectName(u"spaceFollowInviteResponsePage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"دعوة للمتابعة"_s));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    auto* identity = new QHBoxLayout;
    identity->addWidget(SpaceUi::roundPicture(
        dataText(notification, {u"space_avatar"_s, u"spaceAvatar"_s}).value_or(QString()), 64,
        u"storefront"_s, this));
    auto* name = SpaceUi::label(spaceName(), this, true);
    name->setObjectName(u"inviteSpaceName"_s);
    identity->addWidget(name, 1);
    body->addLayout(identity);
    // A blank sender name becomes a general word for a user, so the sentence below still has a
    // subject.
    QString sender = notification.senderName.trimmed();
    if (sender.isEmpty())
        sender = u"مستخدم"_s;
    auto* sentence =
        SpaceUi::label(sender + u" قام بدعوتك لمتابعة \""_s + spaceName() + u"\"."_s, this);
    sentence->setObjectName(u"inviteSentence"_s);
    body->addWidget(sentence);
    body->addStretch(1);
    auto* buttons = new QHBoxLayout;
    m_decline = SpaceUi::button(u"رفض"_s, QString(), u"inviteDecline"_s, false, this);
    m_accept = SpaceUi::button(u"قبول"_s, QString(), u"inviteAccept"_s, true, this);
    connect(m_decline, &QPushButton::clicked, this,
            [this] { spawn(_respond(false), u"follow invite"_s); });
    connect(m_accept, &QPushButton::clicked, this,
            [this] { spawn(_respond(true), u"follow invite"_s); });
    buttons->addWidget(m_decline, 1);
    buttons->addWidget(m_accept, 1);
    body->addLayout(buttons);
    root->addLayout(body, 1);
}

SpaceFollowInviteResponsePage::~SpaceFollowInviteResponsePage() = default;

// Returns the first usable text among the keys, in the order given, so callers put the preferred
// spelling first. Blank texts and the literal word null count as absent, as do kinds other than
// text and number. For example, space_name "null" with spaceName " Coffee " gives "Coffee".
// Missing data acts like an empty object.
std::optional<QString> SpaceFollowInviteResponsePage::dataText(const AppNotification& n,
                                                               const QStringList& keys) {
    const QJsonObject data = n.data.value_or(QJsonObject());
    for (const QString& key : keys) {
        const QJsonValue v = data.value(key);
        QString text;
        if (v.isString())
            text = v.toString();
        else if (v.isDouble())
            text = QString::number(v.toDouble());
        text = text.trimmed();
        if (!text.isEmpty() && text != u"null")
            return text;
    }
    return std::nullopt;
}

QString SpaceFollowInviteResponsePage::spaceName() const {
    return dataText(m_notification, {u"space_name"_s, u"spaceName"_s}).value_or(u"المساحة"_s);
}

// The id in the notification's data comes first, and refId stands in when neither spelling is
// there. refId gets the same treatment of blanks and "null" as dataText gives.
std::optional<QString> SpaceFollowInviteResponsePage::inviteId() const {
    if (const auto id = dataText(m_notification, {u"invite_id"_s, u"inviteId"_s}))
        return id;
    const QString ref = m_notification.refId.value_or(QString()).trimmed();
    if (!ref.isEmpty() && ref != u"null")
        return ref;
    return std::nullopt;
}

QCoro::Task<> SpaceFollowInviteResponsePage::_respond(bool accept) {
    const std::optional<QString> invite = inviteId();
    // Tested before the buttons are disabled, so this early return leaves the page usable.
    if (!invite) {
        SpaceUi::failure(this, u"تعذر التعامل مع الدعوة: بيانات غير مكتملة"_s);
        co_return;
    }
    QCoro::Task<> answer = m_answer.run([this, accept] { return respondOnce(accept); });
    co_await std::move(answer);
}

QCoro::Task<> SpaceFollowInviteResponsePage::respondOnce(bool accept) {
    QPointer self{this};
    // Found the same way as in _respond, which has already ruled out none; that is what allows
    // *invite below.
    const std::optional<QString> invite = inviteId();
    m_busy = true;
    m_accept->setEnabled(false);
    m_decline->setEnabled(false);
    // Declared outside the try so that a refused answer and a thrown error share the ending below.
    QString failure;
    try {
        const bool done = co_await m_members->respondToSpaceFollowInvite(accept, *invite);
        if (done) {
            if (m_services.notifications) {
                const QString id = m_notification.id;
                co_await m_services.notifications->markNotificationRead(id);
            }
            if (!self)
                co_return;
            const std::optional<QString> spaceId =
                dataText(m_notification, {u"space_id"_s, u"spaceId"_s});
            // The space opens only after an acceptance that names one. A refusal, a missing space
            // id or details that come back empty all fall through to pop, which returns the answer
            // to the page that opened this one.
            if (accept && spaceId) {
                const QString sid = *spaceId;
                const std::optional<Space> space = co_await m_api->getSpaceDetails(sid);
                if (!self)
                    co_return;
                if (space) {
                    Navigator::of(this).replace(new SpaceDetailsPage(*space, m_services));
                    co_return;
                }
            }
            Navigator::of(this).pop(accept);
            co_return;
        }
        failure = u"فشل تنفيذ العملية"_s;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Only failures get this far. The buttons are enabled again here so the user can retry; on
    // success they stay disabled, as the page is being left.
    if (!self)
        co_return;
    SpaceUi::failure(this, u"فشل تنفيذ العملية: "_s + failure);
    m_busy = false;
    m_accept->setEnabled(true);
    m_decline->setEnabled(true);
}

} // namespace halvio
