/*
 * Works out what a message bubble shows: the kind of content, its time and file labels, and its
 * text as HTML with links. The functions keep no message state and compute from their arguments,
 * apart from the device's time zone and, where no current time is passed, its clock. contentOf
 * tests its cases in a fixed order in which an earlier match hides the later ones. Links made by
 * linkifiedHtml use the schemes that isOpenableLink accepts.
 */
#include "app/chats/message_bubble_rules.h"

#include "app/chats/chats_api.h"
#include "app/core/number_format_util.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// The heart includes the variation selector U+FE0F, so U+2764 alone does not match and is shown as
// an ordinary emoji.
const QString kHeart = QString::fromUtf8("\u2764\uFE0F");
// Searched for inside the message content, so changing this wording stops stored messages that
// carry it from being recognised as shared posts.
const QString kSharedPostMark = u"شارك منشوراً معك"_s;

// A blank address counts as no media, because a message read from the local copy can hold an empty
// string here.
bool hasMedia(const Message& m) {
    return m.mediaUrl && !m.mediaUrl->trimmed().isEmpty();
}
} // namespace

bool MessageBubbleRules::isHeart(const QString& content) {
    return content.trimmed() == kHeart;
}

// A local deletion wins over everything the message holds. Text and emoji messages are settled
// next by their content alone, so a media address on them has no effect.
MessageBubbleRules::Content MessageBubbleRules::contentOf(const Message& m, bool locallyDeleted,
                                                          bool officialChat) {
    if (locallyDeleted)
        return Content::Deleted;
    if (m.type == MediaType::Text)
        return m.content == ChatsApi::deletedMessageText() ? Content::Deleted : Content::Text;
    if (m.type == MediaType::Emoji)
        return isHeart(m.content) ? Content::Heart : Content::Emoji;
    if (m.content == ChatsApi::deletedMessageText())
        return Content::Deleted;
    if (hasMedia(m)) {
        // Text and Emoji have already returned, so Voice and Link are the kinds that reach the
        // default; they become a shared post when the content holds the mark, and Unsupported
        // otherwise.
        switch (m.type) {
        case MediaType::Image:
            return officialChat ? Content::OfficialImage : Content::Image;
        case MediaType::Video:
            return officialChat ? Content::OfficialVideo : Content::Video;
        case MediaType::Audio:
            return Content::Audio;
        case MediaType::File:
            return Content::File;
        default:
            break;
        }
        if (m.content.contains(kSharedPostMark))
            return Content::SharedPost;
    }
    return Content::Unsupported;
}

QString MessageBubbleRules::formatMessageTime(const QDateTime& time) {
    const QTime t = time.toLocalTime().time();
    // Turns the 24-hour value into a 12-hour one where 0 is written as 12: 00:05 reads 12:05 with
    // the morning mark, and 13:07 reads 1:07 with the afternoon mark.
    int hour = t.hour() % 12;
    if (hour == 0)
        hour = 12;
    const QString clock = QString::number(hour) + u':' +
                          QString::number(t.minute()).rightJustified(2, u'0') + u' ' +
                          (t.hour() < 12 ? u"ص"_s : u"م"_s);
    return NumberFormatUtil::toEasternArabicDigits(clock);
}

QString MessageBubbleRules::formatMessageDateTime(const QDateTime& time) {
    return formatMessageDateTime(time, QDateTime::currentDateTime());
}

QString MessageBubbleRules::formatMessageDateTime(const QDateTime& time, const QDateTime& now) {
    // Starts with Monday because dayOfWeek counts Monday as 1, hence the index minus one below.
    static const QStringList weekdays{u"الاثنين"_s, u"الثلاثاء"_s, u"الأربعاء"_s, u"الخميس"_s,
                                      u"الجمعة"_s,  u"السبت"_s,    u"الأحد"_s};
    static const QStringList months{u"يناير"_s,  u"فبراير"_s, u"مارس"_s,   u"أبريل"_s,
                                    u"مايو"_s,   u"يونيو"_s,  u"يوليو"_s,  u"أغسطس"_s,
                                    u"سبتمبر"_s, u"أكتوبر"_s, u"نوفمبر"_s, u"ديسمبر"_s};
    const QDateTime local = time.toLocalTime();
    const QString clock = formatMessageTime(time);
    // Whole 24-hour periods, cut toward zero.
    const qint64 days = local.msecsTo(now) / (qint64(24) * 3600 * 1000);
    // An age of 30 hours gives 1, and a time five minutes ahead of now still gives 0. From seven
    // periods on the date is written, with the year only when it differs from the year of now.
    QString text;
    if (days == 0)
        text = u"اليوم "_s + clock;
    else if (days == 1)
        text = u"أمس "_s + clock;
    else if (days < 7)
        text = weekdays.at(local.date().dayOfWeek() - 1) + u' ' + clock;
    else if (local.date().year() == now.toLocalTime().date().year())
        text = QString::number(local.date().day()) + u' ' + months.at(local.date().month() - 1) +
               u' ' + clock;
    else
        text = QString::number(local.date().day()) + u' ' + months.at(local.date().month() - 1) +
               u' ' + QString::number(local.date().year()) + u' ' + clock;
    // The clock was converted already; this pass is for the day and year numbers.
    return NumberFormatUtil::toEasternArabicDigits(text);
}

bool MessageBubbleRules::isLatestReadOutgoingMessage(const Message& message,
                                                     const QList<Message>& messages,
                                                     const QString& me) {
    if (message.senderId != me || !message.readAt)
        return false;
    const Message* newest = nullptr;
    // The strict comparison keeps the first of two messages with equal times. With own messages at
    // 10:00 and 10:05 read and one at 10:10 unread, the 10:05 one is chosen. The list must contain
    // the message for the answer to be true.
    for (const Message& m : messages)
        if (m.senderId == me && m.readAt && (!newest || m.createdAt > newest->createdAt))
            newest = &m;
    return newest && newest->id == message.id;
}

QString MessageBubbleRules::fileDisplayName(const Message& message) {
    if (!message.content.isEmpty())
        return message.content;
    // Taking the path drops a query: "chat/7/12.pdf?x=1" gives "12.pdf". When the address has no
    // path, the raw text is used instead.
    const QString address = message.mediaUrl.value_or(QString());
    const QString path = QUrl(address).path();
    const QString source = path.isEmpty() ? address : path;
    return source.section(u'/', -1);
}

QString MessageBubbleRules::fileExtension(const QString& displayName) {
    const qsizetype dot = displayName.lastIndexOf(u'.');
    // No dot, or a dot at the very end, means no extension; "a.tar.gz" gives "gz".
    if (dot < 0 || dot == displayName.size() - 1)
        return {};
    return displayName.mid(dot + 1).toLower();
}

QString MessageBubbleRules::fileExtensionLabel(const QString& displayName) {
    const QString ext = fileExtension(displayName);
    return ext.isEmpty() ? u"?"_s : ext.toUpper();
}

QString MessageBubbleRules::formatDuration(qint64 seconds) {
    // A negative length shows as 0:00. Minutes are not carried into hours, so 125 gives 2:05 and
    // 3725 gives 62:05.
    seconds = std::max<qint64>(0, seconds);
    return QString::number(seconds / 60) + u':' +
           QString::number(seconds % 60).rightJustified(2, u'0');
}

MessageBubbleRules::Swipe MessageBubbleRules::swipeAction(bool towardEnd, bool own) {
    if (towardEnd)
        return Swipe::Reply;
    return own ? Swipe::Delete : Swipe::None;
}

// Text between links, shown link text and targets are each escaped before they join the HTML, so
// markup typed in a message appears as text. linkColor is inserted as it is, so callers must pass
// a plain colour value.
QString MessageBubbleRules::linkifiedHtml(const QString& text, const QString& linkColor) {
    static const QRegularExpression links(
        u"(https?://[^\\s<>\"]+|www\\.[^\\s<>\"]+|[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,})"_s);
    QString html;
    qsizetype at = 0;
    auto it = links.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        html += text.mid(at, match.capturedStart() - at).toHtmlEscaped();
        const QString shown = match.captured();
        QString target = shown;
        // A web address can contain an @ as well, so one with "://" is not turned into a mail
        // link.
        if (shown.contains(u'@') && !shown.contains(u"://"_s))
            target = u"mailto:"_s + shown;
        else if (shown.startsWith(u"www."_s))
            target = u"https://"_s + shown;
        html += u"<a style=\"color:"_s + linkColor + u"; text-decoration: underline;\" href=\""_s +
                target.toHtmlEscaped() + u"\">"_s + shown.toHtmlEscaped() + u"</a>"_s;
        at = match.capturedEnd();
    }
    html += text.mid(at).toHtmlEscaped();
    // Must follow the escaping, or the <br> tags would themselves be escaped. The pattern matches
    // no line breaks, so link targets are not affected.
    html.replace(u'\n', u"<br>"_s);
    return html;
}

// A new kind of link in linkifiedHtml needs its scheme added here, or it will be refused.
bool MessageBubbleRules::isOpenableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s);
}

} // namespace halvio
