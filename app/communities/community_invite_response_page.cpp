/*
 * Shows an invitation to a community, built from a notification, and sends the user's answer. The
 * constructor extracts the invitation once and builds the widgets from it; a click starts
 * _respond, which refuses incomplete or repeated requests and runs answer. That sends the reply,
 * marks the notification read, and then closes the page or opens the community. On failure the
 * page stays open with a message, and the buttons are released again.
 */
#include "app/communities/community_invite_response_page.h"

#include "app/communities/communities_api.h"
#include "app/communities/community_invites_api.h"
#include "app/core/app_theme.h"
#include "app/core/button_spinner.h"
#include "app/core/error_utils.h"
#include "app/core/navigation.h"
#include "app/core/screen_opener.h"
#include "app/notifications/notifications_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Returns the first key's value that holds usable text, so the order of the keys is their
// priority. Numbers are accepted, and blank text or the literal "null" counts as missing: with
// "invite_id" set to "null" and "inviteId" set to 42, the result is "42".
std::optional<QString> dataText(const QJsonObject& data, std::initializer_list<QString> keys) {
    for (const QString& key : keys) {
        const QJsonValue v = data.value(key);
        QString text = v.isString()   ? v.toString()
                       : v.isDouble() ? QString::number(v.toInteger())
                                      : QString();
        text = text.trimmed();
        if (!text.isEmpty() && text != u"null")
            return text;
    }
    return std::nullopt;
}

SnackBarOptions red(QWidget* context) {
    SnackBarOptions o;
    o.background = AppTheme::getErrorColor(context);
    o.textColor = Qt::white;
    return o;
}

} // namespace

CommunityInviteResponsePage::Invite
CommunityInviteResponsePage::inviteOf(const AppNotification& n) {
    const QJsonObject data = n.data.value_or(QJsonObject());
    Invite i;
    i.inviteId = dataText(data, {u"invite_id"_s, u"inviteId"_s});
    // The notification's own reference stands in when its data names no invitation, under the same
    // rules for blank and "null".
    if (!i.inviteId && n.refId) {
        const QString ref = n.refId->trimmed();
        if (!ref.isEmpty() && ref != u"null")
            i.inviteId = ref;
    }
    i.communityId = dataText(data, {u"community_id"_s, u"communityId"_s});
    // The generic word keeps the name label and the sentence readable when no name was sent.
    i.communityName =
        dataText(data, {u"community_name"_s, u"communityName"_s}).value_or(u"المجتمع"_s);
    i.communityAvatar = dataText(data, {u"community_avatar"_s, u"communityAvatar"_s});
    return i;
}

// A sender name made up of spaces counts as missing and is replaced by a general word for a user.
QString CommunityInviteResponsePage::sentence(const QString& senderName,
                                              const QString& communityName) {
    const QString sender = senderName.trimmed().isEmpty() ? u"مستخدم"_s : senderName.trimmed();
    return sender + u" قام بدعوتك للانضمام إلى مجتمع "_s + u'"' + communityName + u"\"."_s;
}

// The invitation is read from m_notification, not from the parameter, which has been moved from by
// then. The member m_notification must therefore be initialised before m_invite.
CommunityInviteResponsePage::CommunityInviteResponsePage(AppNotification notification,
                                                         Options options, QWidget* parent)
    : QWidget(parent)
    , m_notification(std::move(notification))
    , m_options(std::move(options))
    , m_invite(inviteOf(m_notification)) {
    setObjectName(u"communityInviteResponsePage"_s);
    // Used when the caller supplies no way to open a community. The page closes with true first,
    // and the new route is pushed from the window, so the community takes the invitation's place
    // instead of lying on top of it.
    if (!m_options.openCommunity)
        m_options.openCommunity = [](QWidget* page, const QString& id) {
            Navigator::of(page).pop(QVariant(true));
            pushRoute(page->window(), Route::Community, {{u"id"_s, id}});
        };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 16);
    root->setSpacing(16);
    auto* title = new QLabel(u"دعوة للمجتمع"_s, this);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    title->setFont(tf);
    root->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    if (m_invite.communityAvatar) {
        auto* avatar = new NetworkImage(QUrl(*m_invite.communityAvatar), this);
        avatar->setObjectName(u"inviteCommunityAvatar"_s);
        avatar->setFixedSize(52, 52);
        avatar->setCircle(true);
        row->addWidget(avatar);
    } else {
        auto* icon = new QLabel(this);
        icon->setObjectName(u"inviteCommunityIcon"_s);
        icon->setFixedSize(52, 52);
        icon->setAlignment(Qt::AlignCenter);
        // The icon's colour is fixed in the pixmap when it is drawn, so a change of theme needs a
        // new pixmap.
        AppTheme::onThemeChange(icon, [icon] {
            icon->setPixmap(Icons::pixmap(u"groups"_s, AppTheme::getIconColor(icon), 32));
        });
        row->addWidget(icon);
    }
    auto* name = new QLabel(m_invite.communityName, this);
    name->setObjectName(u"inviteCommunityName"_s);
    QFont nf = name->font();
    nf.setBold(true);
    name->setFont(nf);
    name->setWordWrap(true);
    // Room for two lines and 2 px more: a line spacing of 20 gives 42 px. A longer name is cut off
    // rather than pushing the buttons down.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    row->addWidget(name, 1);
    root->addLayout(row);

    auto* text = new QLabel(sentence(m_notification.senderName, m_invite.communityName), this);
    text->setObjectName(u"inviteSentence"_s);
    text->setWordWrap(true);
    root->addWidget(text);
    root->addStretch(1);

    auto* buttons = new QHBoxLayout;
    m_decline = new QPushButton(u"رفض"_s, this);
    m_decline->setObjectName(u"inviteDecline"_s);
    m_accept = new QPushButton(u"قبول"_s, this);
    m_accept->setObjectName(u"inviteAccept"_s);
    m_accept->setDefault(true);
    m_spinner = new ButtonSpinner(m_accept, Qt::white, 18);
    buttons->addWidget(m_decline, 1);
    buttons->addWidget(m_accept, 1);
    root->addLayout(buttons);
    // The colours are written into the style sheets as text and would stay those of the old theme
    // unless both are built again.
    AppTheme::onThemeChange(this, [this] {
        const QColor fill = palette().color(QPalette::Highlight);
        m_accept->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none;"
                                " border-radius: 10px; padding: 10px; }"
                                " QPushButton:disabled { background: %3; }"_s.arg(
                                    AppTheme::css(fill),
                                    AppTheme::css(palette().color(QPalette::HighlightedText)),
                                    AppTheme::css(AppTheme::getTextSecondaryColor(this))));
        m_decline->setStyleSheet(u"QPushButton { border: 1px solid %1; border-radius: 10px;"
                                 " padding: 10px; background: transparent; }"_s.arg(
                                     AppTheme::css(AppTheme::getBorderColor(this))));
    });
    // A click handler cannot wait for a coroutine, so spawn starts it, with a text naming the
    // task.
    connect(m_accept, &QPushButton::clicked, this,
            [this] { spawn(_respond(true), u"accept community invite"_s); });
    connect(m_decline, &QPushButton::clicked, this,
            [this] { spawn(_respond(false), u"decline community invite"_s); });
}

// Both buttons are locked together, so that the opposite answer cannot be given while one is under
// way. The accept button's text is emptied to leave its place to the spinner, whichever button was
// pressed.
void CommunityInviteResponsePage::setBusy(bool busy) {
    m_accept->setEnabled(!busy);
    m_decline->setEnabled(!busy);
    m_accept->setText(busy ? QString() : u"قبول"_s);
    m_spinner->setRunning(busy);
}

QCoro::Task<> CommunityInviteResponsePage::_respond(bool accept) {
    // Checked before anything is sent, because answer dereferences the id without testing it.
    if (!m_invite.inviteId) {
        SnackBarOptions o = red(this);
        o.durationMs = 4000;
        showSnackBar(this, u"تعذر التعامل مع الدعوة: بيانات غير مكتملة"_s, o);
        co_return;
    }
    // A second request while the first is running is dropped, not queued.
    if (m_answer.isRunning())
        co_return;
    // The page may be destroyed while the answer is awaited; the pointer then turns null and the
    // buttons are left alone.
    QPointer self{this};
    try {
        // Held in a local variable, so that its captures live in this coroutine's frame for as
        // long as the await lasts.
        const auto start = [this, accept] { return answer(accept); };
        co_await m_answer.run(start);
    } catch (const std::exception&) {
    }
    // Reached after success and failure alike, so a page that stays open can be used for another
    // try.
    if (self)
        setBusy(false);
}

QCoro::Task<> CommunityInviteResponsePage::answer(bool accept) {
    QPointer self{this};
    setBusy(true);
    CommunitiesApi* api = m_options.api;
    try {
        // The reply goes first: if it throws, the notification stays unread and the invitation can
        // still be found there.
        co_await m_options.invites->respondToCommunityInvite(accept, *m_invite.inviteId);
        if (m_options.notifications && !m_notification.id.isEmpty())
            co_await m_options.notifications->markNotificationRead(m_notification.id);
        if (!self)
            co_return;
        // A declined invitation closes the page with false, an accepted one with true, so whoever
        // opened it can tell them apart.
        if (!accept) {
            Navigator::of(this).pop(QVariant(false));
            co_return;
        }
        // The community is read again before it is opened. Without an id, or when none is found,
        // the page just closes with true, since the invitation has been accepted all the same.
        if (m_invite.communityId) {
            const auto community = co_await api->getCommunity(*m_invite.communityId);
            if (!self)
                co_return;
            if (community) {
                // Returns without closing the page, so a replacement for openCommunity has to do
                // that itself, as the default does.
                m_options.openCommunity(this, community->id);
                co_return;
            }
        }
        Navigator::of(this).pop(QVariant(true));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        showSnackBar(this, u"فشل تنفيذ العملية: "_s + ErrorUtils::errorText(e), red(this));
    }
}

} // namespace halvio
