/*
 * Turns a tapped notification into one action picked by its type string: a screen opened through a
 * hook or ScreenOpener, a post route pushed on the router, a dialog with answers, or a short
 * message. The tap handler tests the kinds from top to bottom and leaves at the first branch that
 * deals with the tap; a branch whose condition also needs an id or a hook lets the tap fall
 * further down. Screens behind an unset hook end at the "not available" page. The router is a
 * child of the tab, so the tap handler and the dialogs hold a QPointer to it and test that after a
 * wait before they touch members again.
 */
#include "app/notifications/notification_tap_router.h"

#include "app/core/app_notifiers.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/notifications/notification_texts.h"
#include "app/notifications/notifications_api.h"
#include "app/notifications/notifications_logging.h"
#include "app/notifications/outcome_message.h"
#include "platform/ui/dialog.h"
#include "platform/ui/router.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The id is what askChoice returns for the pressed button, and callers compare it with literals.
// It must not be empty, because an empty answer means the dialog was closed without a choice.
struct Choice {
    QString id;
    QString text;
    QString objectName;
};

// A dialog with a title, lines of text and buttons; the id of the button pressed, empty when
// it was closed without one.
QCoro::Task<QString> askChoice(QWidget* context, QString objectName, QString title,
                               QStringList lines, QList<Choice> choices) {
    // The texts and choices are by-value parameters, so the coroutine frame keeps its own copies
    // while the dialog is open.
    auto* content = new QWidget;
    content->setObjectName(objectName);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(10);
    auto* heading = new QLabel(title, content);
    heading->setObjectName(objectName + u"_title"_s);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPixelSize(17);
    heading->setFont(bold);
    col->addWidget(heading);
    for (const QString& line : std::as_const(lines)) {
        auto* label = new QLabel(line, content);
        label->setWordWrap(true);
        // The lines can carry sender, space and device names that arrive with the notification.
        // Plain text shows markup in them literally, where a label would otherwise guess the
        // format.
        label->setTextFormat(Qt::PlainText);
        col->addWidget(label);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const Choice& c : std::as_const(choices)) {
        auto* b = new QPushButton(c.text, content);
        b->setObjectName(c.objectName);
        // The id is copied because c refers to a list element, while the click comes later. The
        // button is also the connection's context, so the handler goes away with it.
        const QString id = c.id;
        QObject::connect(b, &QPushButton::clicked, b, [b, id] { closeDialog(b, id); });
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
    const PageResult shown = showDialog(context, content);
    // Resumes once the dialog has a result. A QVariant that holds nothing converts to an empty
    // string, which gives callers their "no answer" case.
    const QVariant answer = co_await shown;
    co_return answer.toString();
}

// Pads on the left with a zero: 7 gives "07", 12 stays "12".
QString twoDigits(int v) {
    return QString::number(v).rightJustified(2, u'0');
}

// Gives text only for a JSON string; without a payload, or for a missing key, a number or a null,
// the result is empty. The text is not trimmed, so callers trim ids themselves.
QString routeText(const AppNotification& n, const QString& key) {
    if (!n.data)
        return {};
    const QJsonValue v = n.data->value(key);
    return v.isString() ? v.toString() : QString();
}

// Tests presence, not content: an empty string or a number counts as present, a JSON null does
// not.
bool routeHas(const AppNotification& n, const QString& key) {
    return n.data && n.data->contains(key) && !n.data->value(key).isNull();
}

bool isOneOf(const QString& type, std::initializer_list<QStringView> kinds) {
    return std::find(kinds.begin(), kinds.end(), QStringView(type)) != kinds.end();
}

// The screen each feature kind would open, named for the "not available yet" page.
QString featureScreen(const QString& type) {
    // Reached for a new listing only when openRealEstate is unset, since the tap handler tries
    // that hook first. An empty result means the kind has no such page and the handler goes on.
    if (type == u"new_property")
        return u"العقارات"_s;
    return {};
}

} // namespace

// Being the tab's child, the router is destroyed with it. The API is held by reference and has to
// outlive the router.
NotificationTapRouter::NotificationTapRouter(NotificationsApi& api, QWidget* tab,
                                             SpaceOpeners spaces)
    : QObject(tab)
    , m_api(api)
    , m_tab(tab)
    , m_spaces(std::move(spaces)) {}

void NotificationTapRouter::openSpace(const QString& spaceId) {
    if (!m_tab)
        return;
    if (m_spaces.openSpace)
        m_spaces.openSpace(m_tab, spaceId.trimmed());
    else
        notAvailable(u"المساحة"_s);
}

// Brings ids of different JSON types to one trimmed string: the number 42 and the text " 42 " both
// give "42". Null, arrays and objects leave the text empty, and the word "null" in any letter case
// also counts as no value.
std::optional<QString> NotificationTapRouter::_asNonEmptyString(const QJsonValue& value) {
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = QString::number(value.toInteger());
    else if (value.isBool())
        text = value.toBool() ? u"true"_s : u"false"_s;
    text = text.trimmed();
    if (text.isEmpty() || text.compare(u"null"_s, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return text;
}

// Does nothing once the tab is gone, so callers need not test m_tab. After a wait they still have
// to test that the router itself is alive.
void NotificationTapRouter::message(const QString& text, const QColor& colour) {
    if (m_tab)
        showOutcome(m_tab, text, colour);
}

void NotificationTapRouter::notAvailable(const QString& title) {
    if (m_tab)
        ScreenOpener::showNotAvailable(m_tab, title);
}

// The sender id is not tested here; each caller checks that it is not empty first.
void NotificationTapRouter::openProfile(const AppNotification& n) {
    if (m_tab)
        ScreenOpener::of(m_tab).openProfile(m_tab, n.senderId, n.senderName);
}

// The label does not appear on screen here; it only decides whether the post opens with its
// comments. A blank id is reported to the user and gives false.
bool NotificationTapRouter::_navigateToPost(const QString& postId, const QString& label) {
    if (postId.trimmed().isEmpty()) {
        message(u"معرف المنشور غير صالح"_s, OutcomeColour::failure);
        return false;
    }
    if (!m_tab)
        return true;
    // The application's router is preferred. Without one, the tab's own window is searched for a
    // Router child, and if that fails too the "not available" page is shown.
    Router* router = appRouter();
    if (!router && m_tab->window())
        router = m_tab->window()->findChild<Router*>();
    const bool comments = label == u"تعليق" || label == u"رد";
    if (router)
        router->push(routes::post(postId.trimmed()), QVariantMap{{u"showComments"_s, comments}});
    else
        notAvailable(u"المنشور"_s);
    return true;
}

QCoro::Task<std::optional<QString>>
NotificationTapRouter::_resolvePostIdFromCommentId(std::optional<QString> id) {
    // A missing or blank id ends here without a request.
    if (!id || id->trimmed().isEmpty())
        co_return std::nullopt;
    co_return co_await m_api.fetchCommentPostId(*id);
}

QCoro::Task<std::optional<QString>>
NotificationTapRouter::_resolvePostIdFromNotification(AppNotification n) {
    // A missing payload becomes an empty object, so the lookups below simply find nothing and the
    // reference id is tried.
    const QJsonObject data = n.data.value_or(QJsonObject());
    // An id that names the post directly wins, as it needs no request. Video ids are taken as post
    // ids too.
    for (const QString& key : {u"post_id"_s, u"postId"_s, u"video_id"_s, u"videoId"_s})
        if (const auto post = _asNonEmptyString(data.value(key)))
            co_return post;
    // Only the first usable comment id is looked up. With an empty comment_id and a reply_id of 7,
    // the empty one is skipped and 7 is asked for; if that finds no post, the break leaves the
    // remaining keys untried and goes on to the reference id.
    for (const QString& key : {u"comment_id"_s, u"commentId"_s, u"reply_id"_s, u"replyId"_s,
                               u"parent_comment_id"_s, u"parentCommentId"_s}) {
        if (const auto comment = _asNonEmptyString(data.value(key))) {
            if (const auto post = co_await _resolvePostIdFromCommentId(comment))
                co_return post;
            break;
        }
    }
    // Wrapping the reference in a QJsonValue lets it pass through the same trimming and "null"
    // test as the payload's ids.
    const QJsonValue ref = n.refId ? QJsonValue(*n.refId) : QJsonValue();
    if (const auto refId = _asNonEmptyString(ref)) {
        // The reference may name a comment or a post. It is tried as a comment first, and when no
        // post comes back it is returned as the post id itself.
        if (const auto post = co_await _resolvePostIdFromCommentId(refId))
            co_return post;
        co_return refId;
    }
    co_return std::nullopt;
}

QString NotificationTapRouter::loginAlertText(const AppNotification& n) {
    // The text is three parts joined by newlines: device with optional address, time, and the
    // question. The dialog splits on those newlines, so one added here becomes another label
    // there.
    const QString device =
        routeHas(n, u"device_name"_s) ? routeText(n, u"device_name"_s) : u"جهاز جديد"_s;
    const QString ip = routeText(n, u"ip"_s);
    // Shown in the reader's local time, with month and day padded: month 3, day 7 at 9:05 reads
    // 03/07 09:05 after the year.
    const QDateTime at = n.createdAt.toLocalTime();
    return u"تم تسجيل الدخول من "_s + device +
           (ip.isEmpty() ? QString() : QString(u" ("_s + ip + u")"_s)) + u"\nالوقت: "_s +
           QString::number(at.date().year()) + u'/' + twoDigits(at.date().month()) + u'/' +
           twoDigits(at.date().day()) + u' ' + twoDigits(at.time().hour()) + u':' +
           twoDigits(at.time().minute()) + u"\nهل هذا أنت؟"_s;
}

QCoro::Task<> NotificationTapRouter::_handleTap(AppNotification n) {
    QPointer self{this};
    // Refers to the coroutine's own copy of the notification, so it stays valid across the waits
    // below.
    const QString& t = n.type;
    // A reference of blanks counts as none.
    const bool hasRef = n.refId && !n.refId->trimmed().isEmpty();
    if (t == u"space_invite") {
        co_await _showSpaceInviteDialog(n);
        co_return;
    }
    if (t == u"space_follow_invite") {
        if (m_spaces.openFollowInvite && m_tab)
            m_spaces.openFollowInvite(m_tab, n);
        else
            notAvailable(u"دعوة متابعة المساحة"_s);
        co_return;
    }
    if (t == u"community_invite") {
        if (openCommunityInvite && m_tab)
            openCommunityInvite(m_tab, n);
        else
            notAvailable(u"دعوة المجتمع"_s);
        co_return;
    }
    if (t == u"login_alert") {
        co_await _showLoginAlertDialog(n);
        co_return;
    }
    if (t == u"chat" || t == u"new_message") {
        if (m_tab)
            ScreenOpener::of(m_tab).openChat(m_tab, n.senderId, n.senderName, n.senderAvatar);
        co_return;
    }
    if ((t == u"follow" || t == u"follow_accept") && !n.senderId.isEmpty()) {
        openProfile(n);
        co_return;
    }
    // Without a reference no later branch takes this kind, so the tap ends at the closing message.
    if (t == u"community_join" && hasRef) {
        openCommunityPage(n.refId->trimmed());
        co_return;
    }
    if (t == u"space_follow") {
        const QString space =
            routeHas(n, u"space_id"_s) ? routeText(n, u"space_id"_s) : n.refId.value_or(QString());
        if (!space.trimmed().isEmpty()) {
            // A space deleted since leaves the sender's profile to open.
            bool there = true;
            // Without this hook the space is taken to exist. The check is a wait, so the router is
            // tested again before anything opens.
            if (m_spaces.spaceExists) {
                const QString id = space.trimmed();
                there = co_await m_spaces.spaceExists(id);
                if (!self)
                    co_return;
            }
            // A space that is gone is still opened when there is no sender id, because then there
            // is no profile to fall back on.
            if (there || n.senderId.isEmpty()) {
                openSpace(space);
                co_return;
            }
        }
        // Reached when the notification names no space, or when the space is gone and the sender
        // is known.
        if (!n.senderId.isEmpty()) {
            openProfile(n);
            co_return;
        }
    }
    if (isOneOf(t,
                {u"like", u"like_multiple", u"reaction", u"community_reaction", u"space_reaction",
                 u"video_like", u"comment", u"comment_multiple", u"community_comment",
                 u"space_comment", u"comment_reaction", u"reply", u"share"})) {
        // These kinds can carry a post, comment or video id, or just a reference, so the post has
        // to be worked out first and may need requests.
        const auto post = co_await _resolvePostIdFromNotification(n);
        if (!self)
            co_return;
        if (post) {
            // Kinds about a comment or reply open the post with its comments showing; likes, other
            // reactions to the post and shares open the post alone.
            const bool withComments =
                isOneOf(t, {u"comment", u"comment_multiple", u"community_comment", u"space_comment",
                            u"comment_reaction", u"reply"});
            _navigateToPost(*post, withComments ? u"تعليق"_s : u"منشور"_s);
        } else if (m_tab) {
            co_await _showNotificationFallbackOptions(
                n, u"لم نتمكن من إيجاد المحتوى المرتبط بهذا الإشعار. يمكنك الانتقال لملف "
                   u"المرسل أو صفحة المجتمع/المساحة إن وُجدت."_s);
        }
        co_return;
    }
    if ((t == u"story_reaction" || t == u"story_comment") && hasRef) {
        if (m_tab)
            ScreenOpener::of(m_tab).openStory(m_tab, *n.refId);
        co_return;
    }
    if (t == u"new_charity_post" || t == u"charity_interest") {
        if (m_tab)
            ScreenOpener::of(m_tab).openCharityPage(m_tab);
        co_return;
    }
    if (t == u"new_job_seeker_post") {
        if (m_tab)
            ScreenOpener::of(m_tab).openJobSeekers(m_tab);
        co_return;
    }
    // With the hook unset the tap falls through to featureScreen below, which names the page
    // reported as not available.
    if (t == u"new_property" && openRealEstate && m_tab) {
        openRealEstate(m_tab, n);
        co_return;
    }
    if (t == u"new_marriage_post") {
        if (m_tab && openMarriage)
            openMarriage(m_tab);
        else
            notAvailable(u"الزواج"_s);
        co_return;
    }
    if (t == u"new_job") {
        if (m_tab && openJobs)
            openJobs(m_tab);
        else
            notAvailable(u"الوظائف"_s);
        co_return;
    }
    // A podcast is its author's: their profile lists it among their recordings.
    if (t == u"new_podcast") {
        if (!n.senderId.isEmpty())
            openProfile(n);
        else
            message(u"لا يوجد محتوى لعرضه أو الميزة لم تُفعّل بعد"_s, OutcomeColour::info);
        co_return;
    }
    if (t == u"new_marketplace_product") {
        if (m_tab)
            ScreenOpener::of(m_tab).openMarketplace(m_tab);
        co_return;
    }
    if (const QString feature = featureScreen(t); !feature.isEmpty()) {
        notAvailable(feature);
        co_return;
    }
    if (t == u"marketplace_favorite") {
        if (hasRef && m_tab)
            ScreenOpener::of(m_tab).openProduct(m_tab, *n.refId);
        co_return;
    }
    // Kinds with no branch of their own, such as mention, new_post or poll_vote, have their
    // reference opened as a post.
    if (hasRef)
        _navigateToPost(*n.refId, u"منشور"_s);
    else
        message(u"لا يوجد محتوى لعرضه أو الميزة لم تُفعّل بعد"_s, OutcomeColour::info);
}

QCoro::Task<> NotificationTapRouter::_showSpaceInviteDialog(AppNotification n) {
    QPointer self{this};
    // A token in the payload is preferred; the notification's reference stands in when the payload
    // has none.
    const QString token =
        routeHas(n, u"token"_s) ? routeText(n, u"token"_s) : n.refId.value_or(QString());
    if (token.trimmed().isEmpty()) {
        message(u"تعذر التعامل مع الدعوة: رمز غير صالح"_s, OutcomeColour::failure);
        co_return;
    }
    if (!m_tab)
        co_return;
    const QString space =
        routeHas(n, u"space_name"_s) ? routeText(n, u"space_name"_s) : u"هذه المساحة"_s;
    // An unknown or missing role gives an empty label, and the dialog then leaves out the role
    // line.
    const QString role = NotificationTexts::_roleLabel(routeText(n, u"role"_s));
    QStringList lines{u"تمت دعوتك من "_s + n.senderName + u" للانضمام إلى \""_s + space + u"\"."_s};
    if (!role.isEmpty())
        lines << u"الدور المقترح: "_s + role;
    const QList<Choice> choices{{u"decline"_s, u"رفض"_s, u"space_invite_decline"_s},
                                {u"accept"_s, u"قبول"_s, u"space_invite_accept"_s}};
    const QString title = u"دعوة للانضمام إلى المساحة"_s;
    const QString answer =
        co_await askChoice(m_tab, u"space_invite_dialog"_s, title, lines, choices);
    // Closing the dialog without a button sends nothing and does not mark the notification read.
    if (!self || answer.isEmpty())
        co_return;
    const bool accept = answer == u"accept";
    // Both answers share the steps that follow; only the hook and the wording of the messages
    // differ.
    const auto& call = accept ? m_spaces.acceptInvitation : m_spaces.declineInvitation;
    if (!call) {
        notAvailable(u"الانضمام إلى المساحة"_s);
        co_return;
    }
    const QString trimmed = token.trimmed();
    const bool done = co_await call(trimmed);
    if (!self)
        co_return;
    // A failed call leaves before the notification is marked read.
    if (!done) {
        message(accept ? u"فشل في قبول الدعوة"_s : u"فشل في رفض الدعوة"_s, OutcomeColour::failure);
        co_return;
    }
    // Read once answered.
    co_await m_api.markNotificationRead(n.id);
    if (!self)
        co_return;
    message(accept ? u"تم قبول الدعوة بنجاح"_s : u"تم رفض الدعوة"_s,
            accept ? OutcomeColour::success : OutcomeColour::info);
}

QCoro::Task<> NotificationTapRouter::_showLoginAlertDialog(AppNotification n) {
    QPointer self{this};
    if (!m_tab)
        co_return;
    const QStringList lines = loginAlertText(n).split(u'\n');
    const QList<Choice> choices{{u"not_me"_s, u"ليس أنا"_s, u"login_alert_not_me"_s},
                                {u"yes"_s, u"نعم، كنت أنا"_s, u"login_alert_yes"_s}};
    const QString title = u"تنبيه تسجيل الدخول"_s;
    const QString answer =
        co_await askChoice(m_tab, u"login_alert_dialog"_s, title, lines, choices);
    if (!self || answer.isEmpty())
        co_return;
    // Either button marks the alert read before the answer is acted on, unlike the space
    // invitation, which waits for its call to succeed.
    co_await m_api.markNotificationRead(n.id);
    if (!self)
        co_return;
    const LoginAlertAnswers& answers = loginAlert;
    if (answer == u"yes") {
        if (!answers.trustThisDevice) {
            notAvailable(u"تمييز الجهاز كمألوف"_s);
            co_return;
        }
        co_await answers.trustThisDevice();
        if (self)
            message(u"لا داعي للقلق — تم تمييز الجهاز كمألوف"_s, OutcomeColour::success);
        co_return;
    }
    // All three hooks are required before the first one runs. Otherwise the other sessions could
    // be ended with no way on to the password change.
    if (!answers.endOtherSessions || !answers.sendPasswordReset || !answers.openChangePassword) {
        notAvailable(u"تغيير كلمة المرور"_s);
        co_return;
    }
    co_await answers.endOtherSessions();
    if (!self)
        co_return;
    co_await answers.sendPasswordReset();
    // The tab is tested along with the router because the password page is opened on it.
    if (!self || !m_tab)
        co_return;
    answers.openChangePassword(m_tab);
    message(u"تم إرسال رابط استعادة كلمة المرور، كما تم إنهاء الجلسات الأخرى."_s,
            OutcomeColour::warning);
}

// The id is passed on as given; callers trim it.
void NotificationTapRouter::openCommunityPage(const QString& communityId) {
    if (!m_tab)
        return;
    if (openCommunity)
        openCommunity(m_tab, communityId);
    else
        notAvailable(u"المجتمع"_s);
}

QCoro::Task<> NotificationTapRouter::_showNotificationFallbackOptions(AppNotification n,
                                                                      QString text) {
    QPointer self{this};
    if (!m_tab)
        co_return;
    // A way out is offered only when its id is there, and close is always last. With a sender and
    // a space_id but no community_id, the buttons are sender, space and close.
    QList<Choice> choices;
    if (!n.senderId.isEmpty())
        choices.append({u"sender"_s, u"عرض ملف المرسل"_s, u"fallback_sender"_s});
    if (!routeText(n, u"community_id"_s).trimmed().isEmpty())
        choices.append({u"community"_s, u"عرض المجتمع"_s, u"fallback_community"_s});
    if (!routeText(n, u"space_id"_s).trimmed().isEmpty())
        choices.append({u"space"_s, u"عرض المساحة"_s, u"fallback_space"_s});
    choices.append({u"close"_s, u"إغلاق"_s, u"fallback_close"_s});
    const QString title = u"المحتوى غير متاح"_s;
    const QStringList lines{text};
    const QString answer =
        co_await askChoice(m_tab, u"notification_fallback_dialog"_s, title, lines, choices);
    if (!self || !m_tab)
        co_return;
    // The close button and an empty answer match no branch, so the dialog just goes away.
    if (answer == u"sender")
        openProfile(n);
    else if (answer == u"community")
        openCommunityPage(routeText(n, u"community_id"_s).trimmed());
    else if (answer == u"space")
        openSpace(routeText(n, u"space_id"_s));
}

} // namespace halvio
