/*
 * Decides what the threaded comment view shows and permits: visible replies, author data, menu
 * entries, voice time and bars, media forms and which addresses may open. Each function works from
 * its arguments alone and keeps no state, so the widgets can call them in any order and at every
 * repaint. Absent values arrive as empty optionals or strings and are handled here.
 */
#include "app/comments/thread/comment_thread_rules.h"

#include "app/core/number_format_util.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString threadTwoDigits(qint64 value) {
    return QString::number(value).rightJustified(2, u'0');
}

// Minutes do not roll over into hours: 125 seconds give "02:05" and 3700 give "61:40".
QString threadClock(qint64 seconds) {
    return threadTwoDigits(seconds / 60) + u':' + threadTwoDigits(seconds % 60);
}

// Accepts the name "localhost" or a literal loopback address. Any other host name leaves
// QHostAddress null, and no name lookup is made.
bool threadIsLoopback(const QString& host) {
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QList<Comment> CommentThreadRules::repliesToShow(const Comment& comment, bool expanded) {
    // An empty list returns here as well, so first() below has an element to read.
    if (comment.replies.size() <= 1 || expanded)
        return comment.replies;
    return {comment.replies.first()};
}

QString CommentThreadRules::toggleLabel(int directReplies, bool expanded) {
    const QString count = NumberFormatUtil::toEasternArabicDigits(QString::number(directReplies));
    return (expanded ? u"إخفاء الردود ("_s : u"عرض جميع الردود ("_s) + count + u')';
}

CommentThreadRules::Author
CommentThreadRules::resolveAuthor(const Comment& comment,
                                  const std::optional<QJsonObject>& cached) {
    Author author{comment.userName, comment.userAvatar};
    // The cache counts only when the comment's name is empty or the placeholder. Its avatar then
    // replaces the comment's own too; with a real name even a missing avatar is not filled in.
    if ((author.name.isEmpty() || author.name == u"مستخدم"_s) && cached) {
        const QString name = cached->value(u"name"_s).toString();
        const QString username = cached->value(u"username"_s).toString();
        if (!name.isEmpty())
            author.name = name;
        else if (!username.isEmpty())
            author.name = username;
        const QString avatar = cached->value(u"avatar_url"_s).toString();
        if (!avatar.isEmpty())
            author.avatar = avatar;
    }
    return author;
}

bool CommentThreadRules::isOwn(const Comment& comment, const std::optional<QString>& readerId) {
    // A signed-out reader, given as no id or an empty one, owns nothing, not even a comment whose
    // userId is empty.
    return readerId && !readerId->isEmpty() && comment.userId == *readerId;
}

QStringList CommentThreadRules::shortMenuEntries(const Comment& comment, bool own) {
    if (!own)
        return {u"commentMenuReport"_s, u"commentMenuBlock"_s};
    if (comment.type == CommentType::Text)
        return {u"commentMenuEdit"_s, u"commentMenuDelete"_s};
    return {u"commentMenuDelete"_s};
}

QStringList CommentThreadRules::optionsSheetEntries(bool own) {
    if (own)
        return {u"commentOptionEdit"_s, u"commentOptionDelete"_s};
    return {u"commentOptionProfile"_s, u"commentOptionHide"_s, u"commentOptionReport"_s};
}

const QStringList& CommentThreadRules::reportReasons() {
    static const QStringList reasons{u"محتوى غير لائق"_s, u"رسائل مؤذية"_s, u"محتوى مضلل"_s,
                                     u"انتهاك حقوق الطبع"_s, u"أخرى"_s};
    return reasons;
}

QString CommentThreadRules::voiceTimeText(qint64 positionMs, qint64 totalMs,
                                          const std::optional<int>& voiceDurationSeconds) {
    // A stored duration wins over the player's, even when it is zero. With 65 seconds stored and a
    // position of 5000 ms the text is "٠٠:٠٥ / ٠١:٠٥".
    const qint64 total = voiceDurationSeconds ? *voiceDurationSeconds : totalMs / 1000;
    return NumberFormatUtil::toEasternArabicDigits(threadClock(positionMs / 1000) + u" / "_s +
                                                   threadClock(total));
}

qreal CommentThreadRules::barHeight(int index, bool playing, int clockMillis) {
    // Bar 5 rests at 3 + 3 * 1 = 6; playing at 500 ms it gains 4 * 0.75 = 3 and stands at 9. The
    // tallest case stays just below 16.
    qreal height = 3 + 3 * (index % 4);
    if (playing && index % 2 == 1)
        height += 4 * (0.5 + 0.5 * qBound(0, clockMillis, 999) / 1000.0);
    return height;
}

QColor CommentThreadRules::barColor(int index, qint64 positionMs, qint64 totalMs, bool playing) {
    // An unknown total counts as no progress, which also avoids a division by zero.
    const double progress = totalMs < 1 ? 0.0 : double(positionMs) / double(totalMs);
    // A bar is coloured once its whole share has been played: at half of the total, 7 of the 15
    // bars are, since 7/15 is below 0.5 and 8/15 above it.
    if ((index + 1) / double(kBarCount) <= progress)
        return playing ? QColor(0xFF, 0x98, 0x00) : QColor(0x21, 0x96, 0xF3);
    return QColor(0xBB, 0xDE, 0xFB);
}

CommentThreadRules::MediaForm CommentThreadRules::mediaFormOf(const Comment& comment) {
    if (!comment.mediaUrl || comment.mediaUrl->isEmpty())
        return MediaForm::None;
    switch (comment.type) {
    case CommentType::Image:
        return MediaForm::Image;
    case CommentType::Video:
        return MediaForm::VideoPlaceholder;
    case CommentType::Sticker:
        return comment.mediaUrl->toLower().endsWith(u".json"_s) ? MediaForm::Animation
                                                                : MediaForm::Image;
    case CommentType::File:
        return MediaForm::File;
    default:
        return MediaForm::None;
    }
}

QString CommentThreadRules::fileNameOf(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return address;
    const QString path = url.path(QUrl::FullyDecoded);
    // Empty segments are skipped, so a trailing slash does no harm: the path "/files/a%20b.pdf/"
    // gives "a b.pdf".
    const QString last = path.section(u'/', -1, -1, QString::SectionSkipEmpty);
    return last.isEmpty() ? address : last;
}

bool CommentThreadRules::isOpenableStorageAddress(const QString& address, const QUrl& storageUrl) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !storageUrl.isValid() ||
        storageUrl.host().isEmpty())
        return false;
    const bool secure = url.scheme() == u"https"_s;
    const bool localPlain = url.scheme() == u"http"_s && threadIsLoopback(storageUrl.host());
    // The scheme must also equal the storage's own, so https is refused when the storage is
    // configured with plain http.
    if (!(secure || localPlain) || url.scheme() != storageUrl.scheme())
        return false;
    // Filling in the default makes an address with an explicit 443 equal to one that names no
    // port.
    const int defaultPort = secure ? 443 : 80;
    if (url.host().compare(storageUrl.host(), Qt::CaseInsensitive) != 0 ||
        url.port(defaultPort) != storageUrl.port(defaultPort) || !url.userInfo().isEmpty())
        return false;
    // The closing slash keeps the match on a segment boundary: with the base "/storage/v1/" a path
    // below "/storage/v10/" does not pass.
    const QString base =
        storageUrl.path().endsWith(u'/') ? storageUrl.path() : storageUrl.path() + u'/';
    // Decoded before the checks, so that "%2e%2e" is seen as "..". The size test refuses the base
    // path itself.
    const QString path = url.path(QUrl::FullyDecoded);
    return path.startsWith(base) && path.size() > base.size() && !path.contains(u".."_s) &&
           !path.contains(u'\\');
}

QString CommentThreadRules::withoutMark(const QString& target, QChar mark) {
    const QString trimmed = target.trimmed();
    return trimmed.startsWith(mark) ? trimmed.mid(1) : trimmed;
}

} // namespace halvio
