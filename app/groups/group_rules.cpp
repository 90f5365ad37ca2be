/*
 * Holds the group decisions that need no backend call: labels, limits on texts and files, who may
 * manage or invite, and the form of invitation links. The functions keep no changing state. Those
 * that refuse input return the text to show, or nothing when the input passes, so a caller tests
 * and words the failure in one step. GroupService runs the text and token checks before it sends
 * the request.
 */
#include "app/groups/group_rules.h"

#include "app/core/like_pattern.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio::group_rules {

QString containsAnyFilter(const QStringList& columns, const QString& text) {
    return LikePattern::anyColumnContains(columns, text);
}

QString replyPreviewText(const ChatGroupMessage& message) {
    if (message.messageType == u"image"_s)
        return u"صورة"_s;
    if (message.messageType == u"video"_s)
        return u"فيديو"_s;
    if (message.messageType == u"audio"_s)
        return u"رسالة صوتية"_s;
    const QString text = message.content.trimmed();
    const QUrl url(text);
    if ((url.scheme() == u"http"_s || url.scheme() == u"https"_s) || text.startsWith(u"www."_s) ||
        (message.messageType == u"file"_s && text.startsWith(u"groups/"_s)))
        return u"رابط"_s;
    return text;
}

QString fileNameOf(const ChatGroupMessage& message) {
    if (!message.fileName.isEmpty())
        return message.fileName;
    if (message.content.isEmpty())
        return u"ملف"_s;
    // The path leaves out query and fragment, so "groups/7/report.pdf" gives "report.pdf". Content
    // ending in a slash has an empty last segment and gets the general word.
    const QString path = QUrl(message.content).path();
    const QString last = (path.isEmpty() ? message.content : path).section(u'/', -1);
    return last.isEmpty() ? u"ملف"_s : last;
}

QString extensionLabel(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot at the very end counts as no extension: "report." gives "?", while "a.tar.gz" gives
    // "GZ".
    if (dot < 0 || dot == fileName.size() - 1)
        return u"?"_s;
    return fileName.mid(dot + 1).toUpper();
}

const QStringList& allowedExtensions() {
    static const QStringList list{
        u"pdf"_s,  u"doc"_s,  u"docx"_s, u"ppt"_s, u"pptx"_s, u"xls"_s,  u"xlsx"_s, u"txt"_s,
        u"rtf"_s,  u"odt"_s,  u"csv"_s,  u"zip"_s, u"rar"_s,  u"7z"_s,   u"tar"_s,  u"gz"_s,
        u"apk"_s,  u"exe"_s,  u"msi"_s,  u"dmg"_s, u"deb"_s,  u"rpm"_s,  u"mp3"_s,  u"wav"_s,
        u"m4a"_s,  u"aac"_s,  u"ogg"_s,  u"mp4"_s, u"mov"_s,  u"avi"_s,  u"mkv"_s,  u"png"_s,
        u"jpg"_s,  u"jpeg"_s, u"webp"_s, u"svg"_s, u"tiff"_s, u"bmp"_s,  u"json"_s, u"xml"_s,
        u"html"_s, u"css"_s,  u"js"_s,   u"ts"_s,  u"dart"_s, u"java"_s, u"kt"_s,   u"cpp"_s,
        u"py"_s,   u"php"_s,  u"rb"_s};
    return list;
}

std::optional<QString> fileRefusal(const QString& fileName, qint64 size) {
    if (size > kMaxFileBytes)
        return u"حجم الملف أكبر من الحد المسموح (1000MB)"_s;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Without a dot the extension is empty, which is not in the list, so the file is refused.
    // Lower case lets "PHOTO.JPG" pass as jpg.
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (!allowedExtensions().contains(ext))
        return u"نوع الملف غير مدعوم: ."_s + ext;
    return std::nullopt;
}

QString roleLabel(const QString& role) {
    if (role == u"owner"_s)
        return u"المالك"_s;
    if (role == u"admin"_s)
        return u"مشرف"_s;
    return u"عضو"_s;
}

bool canManageMember(bool viewerIsOwner, const QString& viewerRole, const QString& targetRole) {
    if (viewerIsOwner)
        return targetRole != u"owner"_s;
    // An admin may act on plain members only, not on the owner or another admin.
    if (viewerRole == u"admin"_s)
        return targetRole != u"owner"_s && targetRole != u"admin"_s;
    return false;
}

bool canInviteMembers(bool viewerIsOwner, bool viewerIsMember, const QString& viewerRole,
                      const QString& invitePermission) {
    if (viewerIsOwner)
        return true;
    // With "members", membership alone decides; any other value, an empty one included, leaves
    // inviting to admins.
    if (invitePermission == u"members"_s)
        return viewerIsMember;
    return viewerRole == u"admin"_s;
}

QString muteEndText(const QDateTime& until) {
    return until.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

QString discoverButtonLabel(bool joined, bool pending, bool isPublic) {
    if (joined)
        return u"فتح"_s;
    if (pending)
        return u"قيد المراجعة"_s;
    return isPublic ? u"انضمام"_s : u"طلب انضمام"_s;
}

QString inviteLink(const QString& token, bool external, const QString& webBase) {
    if (external) {
        QString base = webBase;
        while (base.endsWith(u'/'))
            base.chop(1);
        return base + u"/group-invite/"_s + token;
    }
    return u"halvio://group-invite/"_s + token;
}

bool isWellFormedToken(const QString& token) {
    static const QRegularExpression form(u"^[0-9a-f]{64}$"_s);
    return form.match(token).hasMatch();
}

std::optional<QString> groupTextRefusal(const QString& name, const QString& description,
                                        const QStringList& questions) {
    // Only the name is measured trimmed: 100 characters pass, 101 are refused. QString counts
    // UTF-16 units, so an emoji may count as two.
    if (name.trimmed().size() > kMaxNameLength)
        return u"اسم المجموعة أطول من %1 حرف"_s.arg(kMaxNameLength);
    if (description.size() > kMaxDescriptionLength)
        return u"وصف المجموعة أطول من %1 حرف"_s.arg(kMaxDescriptionLength);
    if (questions.size() > kMaxQuestions)
        return u"يمكن إضافة %1 أسئلة انضمام على الأكثر"_s.arg(kMaxQuestions);
    for (const QString& q : questions)
        if (q.size() > kMaxQuestionLength)
            return u"سؤال الانضمام أطول من %1 حرف"_s.arg(kMaxQuestionLength);
    return std::nullopt;
}

} // namespace halvio::group_rules
