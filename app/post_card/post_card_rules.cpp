/*
 * Derives from a post's data how its card looks and what the reader may do with it: header, form,
 * reactions, comment right, picker position, attachment icons, links and media. The functions keep
 * no state beyond constant tables, and those that change a post return a new one and leave their
 * arguments alone. Several build on each other, so a change in sourceType(), isPositive() or
 * isProfileUpdatePost() also alters the header, the like count or the media layout.
 * applyReaction() works out the counts after a tap, and mergeReadBack() later lays the counts of a
 * freshly read post over the current one.
 */
#include "app/post_card/post_card_rules.h"

#include "app/core/safe_link.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

// A missing and an empty type both become "user_post", so callers compare against one value only.
QString PostCardRules::sourceType(const Post& post) {
    if (!post.postSourceType || post.postSourceType->isEmpty())
        return u"user_post"_s;
    return *post.postSourceType;
}

// isAnonymous matters only for user posts. Types not named here fall through to Publisher, as does
// a community post unless showCommunityAuthor is set.
PostCardRules::HeaderVariant PostCardRules::headerVariant(const Post& post,
                                                          bool showCommunityAuthor) {
    const QString type = sourceType(post);
    if (type == u"user_post"_s)
        return post.isAnonymous ? HeaderVariant::Anonymous : HeaderVariant::Author;
    if (type == u"community_post"_s && showCommunityAuthor)
        return HeaderVariant::CommunityAuthorFirst;
    return HeaderVariant::Publisher;
}

// Nothing but the text marks such a video: one of the two Arabic markers must be in the content,
// otherwise form() treats it as an ordinary post.
bool PostCardRules::isRecordedLive(const Post& post) {
    return post.type == PostType::Video && post.mediaUrl && !post.mediaUrl->isEmpty() &&
           (post.content.contains(u"#بث_مباشر"_s) ||
            post.content.contains(u"📊 إحصائيات البث المباشر"_s));
}

// The order is the priority: a block hides any form, and a story stays a story even when its type
// is LiveEnded.
PostCardRules::Form PostCardRules::form(const Post& post, bool hiddenByBlock) {
    if (hiddenByBlock)
        return Form::Hidden;
    if (post.isStory)
        return Form::Story;
    if (post.type == PostType::LiveEnded)
        return Form::LiveEnded;
    if (isRecordedLive(post))
        return Form::LiveRecorded;
    return Form::Ordinary;
}

// Looks at the post's user and at the user of the post it shares, one level deep.
bool PostCardRules::computeHiddenByBlock(const Post& post, const QSet<QString>& blocked) {
    if (blocked.isEmpty())
        return false;
    if (blocked.contains(post.userId))
        return true;
    return post.originalPost && blocked.contains(post.originalPost->userId);
}

// These are the kinds that likesCount includes; a reaction of another kind moves only its entry in
// reactionCounts.
bool PostCardRules::isPositive(ReactionType kind) {
    switch (kind) {
    case ReactionType::Like:
    case ReactionType::Celebrate:
    case ReactionType::Support:
    case ReactionType::Love:
    case ReactionType::Insightful:
    case ReactionType::Funny:
        return true;
    default:
        return false;
    }
}

// The enum's number is the index, so the list must follow the order in which ReactionType is
// declared. A number outside the list gives the fallback label.
QString PostCardRules::reactionLabel(ReactionType kind) {
    static const QList<QString> labels{
        u"إعجبني"_s,      u"لم يعجبني"_s,     u"تهانينا"_s,   u"دعم"_s,         u"أحببتُه"_s,
        u"مضحك جدا"_s,    u"مدهش"_s,          u"واااو"_s,     u"محال"_s,        u"لا أتفق"_s,
        u"الجو حار"_s,    u"الجو بارد"_s,     u"أنا مريض"_s,  u"ممل"_s,         u"مبروك"_s,
        u"مقرف"_s,        u"أحسنت"_s,         u"أبكيتني"_s,   u"غاضب"_s,        u"حزين"_s,
        u"مفيد"_s,        u"بارك اللَّه فيك"_s, u"عيد مبارك"_s, u"اللَّه يشافيك"_s, u"رمضان كريم"_s,
        u"جمعة مباركة"_s, u"اللَّه يرحمه"_s,    u"رائع"_s,      u"بالتوفيق"_s,
    };
    return labels.value(static_cast<int>(kind), u"أعجبني"_s);
}

namespace {

// Takes one from the kind's count; the entry goes when it was 1 or less.
void postCardDropOne(QMap<ReactionType, int>& counts, ReactionType kind) {
    // find() is used because operator[] would create an entry for a kind that has none.
    auto it = counts.find(kind);
    if (it == counts.end())
        return;
    // Erasing instead of storing 0 keeps kinds nobody uses out of topReactions() and stops a count
    // from going negative.
    if (it.value() <= 1)
        counts.erase(it);
    else
        --it.value();
}

} // namespace

// Choosing the current kind again takes the reaction back; another kind replaces it. With 3 likes,
// Like at 3 and Like as the reader's own, Love gives Like 2, Love one more and still 3 likes (3 +
// 1 - 1), Angry gives 2 likes (3 + 0 - 1), and Like again gives 2 likes and no reaction.
Post PostCardRules::applyReaction(const Post& post, ReactionType kind) {
    const ReactionType old = post.currentUserReaction;
    QMap<ReactionType, int> counts = post.reactionCounts;
    const int p = isPositive(old) ? 1 : 0;
    const int q = isPositive(kind) ? 1 : 0;
    Post::Changes changes;
    if (kind == old) {
        postCardDropOne(counts, kind);
        changes.likesCount = post.likesCount - p;
        changes.currentUserReaction = ReactionType::None;
    } else {
        // None means there was no earlier reaction, so there is no count to take back.
        if (old != ReactionType::None)
            postCardDropOne(counts, old);
        counts[kind] = counts.value(kind, 0) + 1;
        changes.likesCount = post.likesCount + q - p;
        changes.currentUserReaction = kind;
    }
    changes.reactionCounts = counts;
    return post.copyWith(changes);
}

// The list order is the order offered. Celebrate and Insightful are absent here although
// isPositive() knows them, so a post can carry kinds that the picker does not offer.
const QList<ReactionType>& PostCardRules::pickerReactions() {
    using R = ReactionType;
    static const QList<ReactionType> kinds{
        R::Like,       R::Dislike,  R::Love,          R::Support,       R::Funny,
        R::Sad,        R::Wow,      R::Angry,         R::Congrat,       R::Amazing,
        R::Done,       R::Goodluck, R::Impossible,    R::Idisagree,     R::Crying,
        R::Imsick,     R::Itscold,  R::Itshot,        R::Disgust,       R::Godbless,
        R::Eidmubarak, R::Godgrant, R::Ramadankareem, R::Blessedfriday, R::Godhave,
    };
    return kinds;
}

QList<QPair<ReactionType, int>> PostCardRules::topReactions(const QMap<ReactionType, int>& counts,
                                                            int count) {
    QList<QPair<ReactionType, int>> entries;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        entries.append({it.key(), it.value()});
    // The map yields its entries in key order and the stable sort keeps that order for equal
    // counts, so ties do not swap places between calls. Counts 2, 5, 5 with a limit of 2 give both
    // fives, the lower kind first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return entries.mid(0, count);
}

// Adds up kinds outside isPositive() too, so the total can exceed likesCount.
int PostCardRules::totalReactions(const QMap<ReactionType, int>& counts) {
    int total = 0;
    for (int value : counts)
        total += value;
    return total;
}

// Has three results: true, false, and nullopt when the answer depends on whether the reader
// follows the author, which the caller must find out. The order matters: authors may comment
// whatever the permission says, and community and space posts never reach the permission test. A
// permission text not named here allows comments.
std::optional<bool> PostCardRules::commentRight(const Post& post,
                                                const std::optional<QString>& readerId) {
    if (!readerId || readerId->isEmpty())
        return false;
    if (post.userId == *readerId)
        return true;
    if (post.isCommunityPost || post.isSpacePost)
        return true;
    const QString permission = post.commentPermission.trimmed().toLower();
    if (permission == u"none"_s || permission == u"disabled"_s)
        return false;
    if (permission == u"followers"_s)
        return std::nullopt;
    return true;
}

// A missing status counts as approved and so gives "member", while an unknown text gives "none".
QString PostCardRules::membershipFromStatus(const std::optional<QString>& status) {
    const QString value = status.value_or(u"approved"_s);
    if (value == u"pending"_s)
        return u"pending"_s;
    if (value == u"approved"_s || value == u"active"_s)
        return u"member"_s;
    return u"none"_s;
}

std::optional<PostCardRules::PickerPlacement>
PostCardRules::pickerPlacement(QPoint position, int screenWidth, int topInset) {
    const int low = 160;
    const int high = screenWidth - 16;
    // std::clamp needs its lower bound not to exceed the upper one, so a screen narrower than 176
    // gets no placement. The same bound keeps the second clamp valid: the width is at most the
    // screen's minus 16, which leaves a left limit of at least 8.
    if (high < low)
        return std::nullopt;
    PickerPlacement placement;
    placement.width = std::clamp(376, low, high);
    // The picker ends at the touched x where it fits, 8 pixels clear of both edges. On a screen
    // 400 wide the width is 376 and the left edge may lie from 8 to 16: x 390 gives 14, x 200
    // gives 8.
    placement.left =
        std::clamp(position.x() - placement.width, 8, screenWidth - placement.width - 8);
    placement.top = std::max(position.y() - 140, topInset + 20);
    return placement;
}

// An unknown size gives an empty text, while zero and negative sizes give "0 B".
QString PostCardRules::formatBytes(const std::optional<qint64>& size) {
    if (!size)
        return {};
    if (*size < 1)
        return u"0 B"_s;
    static const QStringList units{u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s};
    double value = double(*size);
    int divisions = 0;
    // Stopping at 4 divisions keeps the index inside units, so larger sizes stay in TB.
    while (value >= 1024 && divisions < 4) {
        value /= 1024;
        ++divisions;
    }
    // One decimal is shown only below 10 and never for plain bytes: 500 gives "500 B", 1536 gives
    // "1.5 KB" and 20480 gives "20 KB".
    const int decimals = divisions > 0 && value < 10 ? 1 : 0;
    return QString::number(value, 'f', decimals) + u" "_s + units.at(divisions);
}

namespace {

// Takes what follows the last dot, so "a.tar.gz" gives "gz". A name without a dot is returned
// whole, which lets a bare "pdf" find its icon.
QString postCardExtension(const QString& fileName) {
    const int dot = fileName.lastIndexOf(u'.');
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

} // namespace

QString PostCardRules::fileIconForExtension(const QString& fileName) {
    const QString ext = postCardExtension(fileName);
    static const QList<QPair<QStringList, QString>> table{
        {{u"pdf"_s}, u"picture_as_pdf"_s},
        {{u"zip"_s, u"rar"_s, u"7z"_s, u"tar"_s, u"gz"_s, u"tgz"_s}, u"archive"_s},
        {{u"mp3"_s, u"wav"_s, u"m4a"_s}, u"audiotrack"_s},
        {{u"mp4"_s, u"mov"_s, u"webm"_s}, u"movie"_s},
        {{u"html"_s, u"htm"_s}, u"language"_s},
        {{u"png"_s, u"jpg"_s, u"jpeg"_s, u"gif"_s, u"webp"_s}, u"image"_s},
        {{u"doc"_s, u"docx"_s}, u"description"_s},
        {{u"ppt"_s, u"pptx"_s}, u"slideshow"_s},
        {{u"xls"_s, u"xlsx"_s}, u"table_chart"_s},
    };
    for (const auto& [extensions, icon] : table)
        if (extensions.contains(ext))
            return icon;
    return u"insert_drive_file"_s;
}

bool PostCardRules::isExecutableAttachment(const QString& fileName) {
    static const QSet<QString> programs{
        u"exe"_s, u"msi"_s,      u"bat"_s,     u"cmd"_s,     u"com"_s, u"scr"_s, u"pif"_s,
        u"cpl"_s, u"ps1"_s,      u"psm1"_s,    u"vbs"_s,     u"vbe"_s, u"js"_s,  u"jse"_s,
        u"wsf"_s, u"wsh"_s,      u"hta"_s,     u"msc"_s,     u"jar"_s, u"sh"_s,  u"bash"_s,
        u"py"_s,  u"pl"_s,       u"rb"_s,      u"apk"_s,     u"app"_s, u"dmg"_s, u"pkg"_s,
        u"deb"_s, u"rpm"_s,      u"run"_s,     u"bin"_s,     u"dll"_s, u"so"_s,  u"lnk"_s,
        u"reg"_s, u"appimage"_s, u"desktop"_s, u"command"_s,
    };
    // The dot is tested first because a plain file named "bash" would otherwise match as its own
    // extension. Only the last ending counts, in any case: "photo.jpg.EXE" is a program.
    return fileName.contains(u'.') && programs.contains(postCardExtension(fileName));
}

bool PostCardRules::isVideoUrl(const QString& address) {
    const QString lower = address.trimmed().toLower();
    if (lower.isEmpty())
        return false;
    // The endings must close the address; the two contains() tests also accept addresses that have
    // no file ending.
    return lower.endsWith(u".mp4"_s) || lower.endsWith(u".mov"_s) || lower.endsWith(u".webm"_s) ||
           lower.endsWith(u".mkv"_s) || lower.contains(u"/video"_s) || lower.contains(u"video/"_s);
}

bool PostCardRules::postHasVideoContent(const Post& post) {
    if (post.type == PostType::Video)
        return true;
    if ((post.mediaUrl && isVideoUrl(*post.mediaUrl)) ||
        (post.storyMedia && isVideoUrl(*post.storyMedia)))
        return true;
    if (post.mediaUrls)
        for (const QString& address : *post.mediaUrls)
            if (isVideoUrl(address))
                return true;
    return false;
}

std::optional<QUrl> PostCardRules::safeExternalUrl(const QString& address) {
    const QUrl url = SafeLink::resolve(address);
    // An address that does not resolve becomes nullopt, so callers have to handle having no link.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString PostCardRules::linkTextWithHost(const QString& label, const QUrl& url) {
    return SafeLink::labelWithHost(label, url);
}

bool PostCardRules::hasColoredText(const Post& post) {
    if (!post.bgColor)
        return false;
    // Upper case makes "#fff" and "#ffffff" match the two spellings of white, which count as no
    // colour. A value without a leading # is not taken as a colour either.
    const QString color = post.bgColor->trimmed().toUpper();
    return color.startsWith(u'#') && color != u"#FFFFFF"_s && color != u"#FFF"_s;
}

bool PostCardRules::isProfileUpdatePost(const Post& post) {
    // The text as stored; the card repairs mis-decoded text before it tests it.
    static const QStringList phrases{
        u"بتحديث صورة ملفه الشخصي"_s, u"بتحديث صورة غلاف"_s,      u"بتحديث صورة ملفه الشخصية"_s,
        u"بتحديث صورته الشخصية"_s,    u"بتحديث الصورة الشخصية"_s, u"بتحديث صورة الغلاف"_s,
        u"بتحديث صورة الغلافه"_s,
    };
    for (const QString& phrase : phrases)
        if (post.content.contains(phrase))
            return true;
    return false;
}

bool PostCardRules::hasFullWidthMedia(const Post& post) {
    // Tested first because such a post usually has a picture in mediaUrl, which would make it full
    // width below.
    if (isProfileUpdatePost(post))
        return false;
    return post.isBeforeAfter || (post.beforeImage && post.afterImage) ||
           (post.mediaUrl && !post.mediaUrl->isEmpty()) ||
           (post.isSlider && post.sliderImages && !post.sliderImages->isEmpty()) ||
           (post.mediaUrls && !post.mediaUrls->isEmpty());
}

// Starts from the fresh post and fills only style fields that are nullopt there. An empty string
// in the fresh post counts as a value and wins over the earlier one.
Post PostCardRules::mergeVisualStyle(const Post& current, const Post& fresh) {
    Post merged = fresh;
    auto keep = [](std::optional<QString>& into, const std::optional<QString>& earlier) {
        if (!into && earlier)
            into = earlier;
    };
    keep(merged.bgColor, current.bgColor);
    keep(merged.gradientColors, current.gradientColors);
    keep(merged.pattern, current.pattern);
    keep(merged.customText, current.customText);
    keep(merged.customBackgroundColor, current.customBackgroundColor);
    keep(merged.customTextColor, current.customTextColor);
    return merged;
}

// For the same post the base is the current copy, and only counts, the reader's reaction and the
// style come from the fresh one, so text and media stay as they are. A different id makes the
// fresh post the base. A count field added to Post has to be copied here too, or it keeps its old
// value.
Post PostCardRules::mergeReadBack(const Post& current, const Post& fresh) {
    if (fresh.id != current.id)
        return mergeVisualStyle(current, fresh);
    // Supplies the style fields only: with "#112233" now and no bgColor in the fresh post, the
    // colour stays while likesCount takes the fresh number.
    const Post styled = mergeVisualStyle(current, fresh);
    Post merged = current;
    merged.likesCount = fresh.likesCount;
    merged.dislikesCount = fresh.dislikesCount;
    merged.commentsCount = fresh.commentsCount;
    merged.sharesCount = fresh.sharesCount;
    merged.viewsCount = fresh.viewsCount;
    merged.reactionCounts = fresh.reactionCounts;
    merged.currentUserReaction = fresh.currentUserReaction;
    merged.bgColor = styled.bgColor;
    merged.gradientColors = styled.gradientColors;
    merged.pattern = styled.pattern;
    merged.customText = styled.customText;
    merged.customBackgroundColor = styled.customBackgroundColor;
    merged.customTextColor = styled.customTextColor;
    return merged;
}

} // namespace halvio
