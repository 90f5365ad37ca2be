/*
 * Works out the Arabic wording and the badge of a notification from its fields alone, keyed by the
 * type string. The title exists in two forms: one whole sentence, and the pieces before and after
 * the sender's name. Each form has its own chain of branches, and some kinds are worded
 * differently in the two or have no split form, so a new or reworded kind has to be looked at in
 * both. Elapsed time is worded from two given moments, which keeps the result independent of the
 * clock.
 */
#include "app/notifications/notification_texts.h"

#include "app/core/number_format_util.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Trimmed text of a payload field. A missing payload, a missing key, a value that is not a string
// and a blank string all give an empty result, so callers need one test for "not known".
QString dataText(const AppNotification& n, const QString& key) {
    if (!n.data || !n.data->value(key).isString())
        return {};
    return n.data->value(key).toString().trimmed();
}

// True for a value of whatever type other than null, even an empty string, which makes it looser
// than testing dataText for emptiness.
bool dataHas(const AppNotification& n, const QString& key) {
    return n.data && n.data->contains(key) && !n.data->value(key).isNull();
}

// The title already names the sender, so that person is taken off the count: 5 reactors read as
// the name and 4 others.
QString othersOf(const AppNotification& n) {
    return QString::number(n.reactorCount() - 1);
}

// "a" + place when the place is known, else `without`.
QString withPlace(const QString& with, const QString& place, const QString& without) {
    // The first text must end in a space, because the place is appended to it directly.
    return place.isEmpty() ? without : with + place;
}

} // namespace

// An unknown role gives an empty label, which callers take as a sign to leave the role out.
QString NotificationTexts::_roleLabel(const QString& role) {
    if (role == u"editor")
        return u"محرر"_s;
    if (role == u"author")
        return u"مؤلف"_s;
    if (role == u"admin")
        return u"مسؤول"_s;
    return {};
}

// Expects a name that is already trimmed. The comparison is exact, so "User" is a placeholder and
// "user" is not.
bool NotificationTexts::isPlaceholderName(const QString& trimmed) {
    return trimmed.isEmpty() || trimmed == u"مستخدم" || trimmed == u"User";
}

// Most titles insert the sender's name as it came, while the follow kinds use the trimmed one.
// Only follow and follow_accept have a wording that does without the name when it is a
// placeholder.
QString NotificationTexts::_titleFor(const AppNotification& n) {
    const QString& name = n.senderName;
    const QString trimmed = n.senderName.trimmed();
    const bool placeholder = isPlaceholderName(trimmed);
    const QString space = dataText(n, u"space_name"_s);
    const QString community = dataText(n, u"community_name"_s);
    const QString& t = n.type;
    if (t == u"like")
        return u"تفاعل "_s + name + u" على منشورك"_s;
    if (t == u"like_multiple")
        return u"تفاعل "_s + name + u" و"_s + othersOf(n) + u" آخرين على منشورك"_s;
    if (t == u"comment")
        return u"قام "_s + name + u" بالتعليق على منشورك"_s;
    if (t == u"comment_multiple")
        return u"قام "_s + name + u" و"_s + othersOf(n) + u" آخرين بالتعليق على منشورك"_s;
    if (t == u"comment_reaction")
        return u"تفاعل "_s + name + u" مع تعليقك"_s;
    if (t == u"reply")
        return u"قام "_s + name + u" بالرد على تعليقك"_s;
    if (t == u"share")
        return u"قام "_s + name + u" بمشاركة منشورك"_s;
    if (t == u"follow") {
        // For a sender marked as new, the same kind announces that the person joined the app
        // instead of that they followed.
        if (n.senderIsNew)
            return placeholder ? u"انضم شخص جديد إلى هالفيو"_s
                               : QString(u"انضم "_s + trimmed + u" إلى هالفيو"_s);
        return placeholder ? u"لديك متابع جديد"_s : QString(u"تابعك "_s + trimmed);
    }
    if (t == u"follow_accept")
        return placeholder ? u"تم قبول طلب متابعتك"_s
                           : QString(trimmed + u" وافق على طلب متابعتك"_s);
    // With a count of 1 or less nobody is left besides the sender, so the single-follower wording
    // is used. A count of 4 gives the name and 3 others.
    if (t == u"follow_multiple")
        return n.reactorCount() - 1 <= 0
                   ? QString(u"تابعك "_s + trimmed)
                   : QString(trimmed + u" و"_s + othersOf(n) + u" آخرون تابعوك"_s);
    if (t == u"space_invite") {
        // A known role is added at the end, with the Arabic prefix for "as" written directly onto
        // it; an unknown one adds nothing.
        const QString role = _roleLabel(dataText(n, u"role"_s));
        return name + u" دعاك للانضمام إلى "_s + (space.isEmpty() ? u"مساحة جديدة"_s : space) +
               (role.isEmpty() ? QString() : QString(u" ك"_s + role));
    }
    if (t == u"space_follow_invite")
        return withPlace(name + u" قام بدعوتك لمتابعة "_s, space,
                         name + u" قام بدعوتك لمتابعة مساحة"_s);
    if (t == u"community_invite")
        return withPlace(name + u" قام بدعوتك للانضمام إلى مجتمع "_s, community,
                         name + u" قام بدعوتك للانضمام إلى مجتمع"_s);
    if (t == u"chat")
        return u"رسالة جديدة من "_s + name;
    if (t == u"app")
        return u"إشعار من التطبيق"_s;
    if (t == u"poll_vote")
        return u"قام "_s + name + u" بالتصويت على مشاركتك"_s;
    // The community and space kinds name the place when the payload does, and otherwise speak of
    // "the community" or "the space".
    if (t == u"community_comment")
        return withPlace(u"علق "_s + name + u" على منشورك في مجتمع "_s, community,
                         u"علق "_s + name + u" على منشورك في المجتمع"_s);
    if (t == u"community_reaction")
        return withPlace(u"تفاعل "_s + name + u" على منشورك في مجتمع "_s, community,
                         u"تفاعل "_s + name + u" على منشورك في المجتمع"_s);
    if (t == u"space_comment")
        return withPlace(u"علق "_s + name + u" على منشورك في مساحة "_s, space,
                         u"علق "_s + name + u" على منشورك في المساحة"_s);
    if (t == u"space_reaction")
        return withPlace(u"تفاعل "_s + name + u" على منشورك في مساحة "_s, space,
                         u"تفاعل "_s + name + u" على منشورك في المساحة"_s);
    if (t == u"story_reaction")
        return u"تفاعل "_s + name + u" على قصتك"_s;
    if (t == u"story_comment")
        return u"قام "_s + name + u" بالرد على قصتك"_s;
    // A community name wins over a space name when the payload carries both; with neither, the
    // sentence ends at the post.
    if (t == u"mention") {
        if (!community.isEmpty())
            return name + u" قام بذكرك في منشور في مجتمع "_s + community;
        return withPlace(name + u" قام بذكرك في منشور في مساحة "_s, space,
                         name + u" قام بذكرك في منشور"_s);
    }
    if (t == u"content_report")
        return u"تم الإبلاغ عن منشورك من قبل "_s + name;
    if (t == u"video_report")
        return u"تم الإبلاغ عن الفيديو الخاص بك من قبل "_s + name;
    if (t == u"space_follow")
        return withPlace(name + u" تابع مساحتك "_s, space, name + u" تابع مساحتك"_s);
    if (t == u"community_join")
        return withPlace(u"انضم "_s + name + u" إلى مجتمعك "_s, community,
                         u"انضم "_s + name + u" إلى مجتمعك"_s);
    if (t == u"new_message")
        return name + u" أرسل إليك رسالة"_s;
    if (t == u"new_podcast")
        return name + u" نشر بودكاست جديد"_s;
    // Videos and posts share the order community, space, neither. Only the last form calls the
    // item new, so it is written out in full instead of being built from the shared verb phrase.
    if (t == u"new_video" || t == u"new_post") {
        const bool video = t == u"new_video";
        const QString what = video ? u" نشر فيديو"_s : u" نشر منشورًا"_s;
        if (!community.isEmpty())
            return name + what + u" في مجتمع "_s + community;
        if (!space.isEmpty())
            return name + what + u" في مساحة "_s + space;
        return name + (video ? u" نشر فيديو جديد"_s : u" نشر منشورًا جديدًا"_s);
    }
    if (t == u"new_job")
        return u"قام "_s + name + u" بنشر وظيفة جديدة"_s;
    if (t == u"new_property")
        return name + u" قام بنشر عقار جديد"_s;
    if (t == u"new_marriage_post")
        return name + u" نشر مشاركة جديدة في viz edirez"_s;
    if (t == u"new_charity_post")
        return name + u" نشر مشاركة جديدة في الصدقات"_s;
    // The place here is the donation's title, which follows the colon when there is one.
    if (t == u"charity_interest")
        return withPlace(name + u" مهتم بتبرعك: "_s, dataText(n, u"title"_s),
                         name + u" مهتم بتبرعك"_s);
    if (t == u"new_job_seeker_post")
        return name + u" نشر مشاركة جديدة في البحث عن عمل"_s;
    if (t == u"marketplace_favorite")
        return withPlace(u"تفاعل "_s + name + u" مع منتجك: "_s, dataText(n, u"product_title"_s),
                         u"تفاعل "_s + name + u" مع منتجك"_s);
    if (t == u"new_marketplace_product")
        return name + u" نشر منتج جديد في السوق"_s;
    // The sender plays no part in this title. The address is added only after a known device name;
    // without a device the title is the general one about a new device.
    if (t == u"login_alert") {
        const QString device = dataText(n, u"device_name"_s);
        if (device.isEmpty())
            return u"تسجيل دخول من جهاز جديد"_s;
        const QString ip = dataText(n, u"ip"_s);
        return u"تسجيل دخول من جهاز: "_s + device +
               (ip.isEmpty() ? QString() : QString(u" • "_s + ip));
    }
    // A kind without a branch has no title, and the caller gets an empty string.
    return {};
}

// Splits the title so that the name can be treated apart from the words around it: before, name
// and after read in that order form the sentence. When the name is a placeholder, or the kind has
// no branch here, such as follow_accept or login_alert, hasName is not set and the pieces stay
// empty.
NotificationTexts::TitleParts NotificationTexts::titleParts(const AppNotification& n) {
    TitleParts p;
    const QString trimmed = n.senderName.trimmed();
    if (isPlaceholderName(trimmed))
        return p;
    const QString space = dataText(n, u"space_name"_s);
    const QString community = dataText(n, u"community_name"_s);
    const QString others = othersOf(n);
    const QString& t = n.type;
    // The branches fill the result through this helper, so hasName is set exactly when a kind was
    // matched.
    auto set = [&](QString before, QString after) {
        p.hasName = true;
        p.before = std::move(before);
        p.after = std::move(after);
    };
    // name first, then `after`: the forms that open with the name.
    auto placeForm = [&](const QString& inCommunity, const QString& inSpace,
                         const QString& elsewhere) {
        // Same precedence as in the whole title: community, then space, then the wording without a
        // place. The name opens the sentence, so the part before it is empty.
        if (!community.isEmpty())
            set({}, inCommunity + community);
        else if (!space.isEmpty())
            set({}, inSpace + space);
        else
            set({}, elsewhere);
    };
    // For a like, the verb goes before the name and "on your post" after it. The spaces next to
    // the name belong to these pieces, as the name itself is trimmed.
    if (t == u"like")
        set(u"تفاعل "_s, u" على منشورك"_s);
    else if (t == u"like_multiple")
        set(u"تفاعل "_s, u" و"_s + others + u" آخرين على منشورك"_s);
    else if (t == u"comment")
        set(u"علق "_s, u" على منشورك"_s);
    else if (t == u"comment_reaction")
        set(u"تفاعل "_s, u" مع تعليقك"_s);
    else if (t == u"comment_multiple")
        set(u"علق "_s, u" و"_s + others + u" آخرين على منشورك"_s);
    else if (t == u"reply")
        set(u"قام "_s, u" بالرد على تعليقك"_s);
    else if (t == u"share")
        set(u"قام "_s, u" بمشاركة منشورك"_s);
    else if (t == u"follow")
        n.senderIsNew ? set({}, u" انضم إلى هالفيو"_s) : set(u"تابعك "_s, {});
    else if (t == u"follow_multiple") {
        set({}, u" و"_s + others + u" آخرون تابعوك"_s);
        // This is the one form that clears goldBadge; the others leave it at its default.
        p.goldBadge = false;
    } else if (t == u"space_invite")
        set({}, QString(u" دعاك للانضمام إلى "_s) +
                    (dataHas(n, u"space_name"_s) ? space : u"مساحة جديدة"_s));
    else if (t == u"chat")
        set(u"رسالة جديدة من "_s, {});
    else if (t == u"new_message")
        set({}, u" أرسل إليك رسالة"_s);
    else if (t == u"community_comment")
        set(u"علق "_s, u" على منشورك في مجتمع "_s + community);
    else if (t == u"community_reaction")
        set(u"تفاعل "_s, u" على منشورك في مجتمع "_s + community);
    else if (t == u"space_comment")
        set(u"علق "_s, u" على منشورك في المساحة "_s + space);
    else if (t == u"space_reaction")
        set(u"تفاعل "_s, u" على منشورك في المساحة "_s + space);
    else if (t == u"story_reaction")
        set(u"تفاعل "_s, u" على قصتك"_s);
    else if (t == u"story_comment")
        set(u"قام "_s, u" بالرد على قصتك"_s);
    else if (t == u"mention")
        placeForm(u" قام بذكرك في منشور في مجتمع "_s, u" قام بذكرك في منشور في مساحة "_s,
                  u" قام بذكرك في منشور"_s);
    else if (t == u"space_follow")
        space.isEmpty() ? set({}, u" تابع مساحتك"_s) : set({}, u" تابع مساحتك "_s + space);
    else if (t == u"community_join")
        community.isEmpty() ? set({}, u" انضم إلى مجتمعك"_s)
                            : set({}, u" انضم إلى مجتمعك "_s + community);
    else if (t == u"new_video")
        placeForm(u" نشر فيديو في مجتمع "_s, u" نشر فيديو في مساحة "_s, u" نشر فيديو جديد"_s);
    else if (t == u"new_post")
        placeForm(u" نشر منشورًا في مجتمع "_s, u" نشر منشورًا في مساحة "_s, u" نشر منشورًا جديدًا"_s);
    // The name is filled in only for a matched kind, so an unmatched one returns no stray name.
    if (p.hasName)
        p.name = trimmed;
    return p;
}

// The difference is negative when the time lies ahead of now, as with clocks that disagree; that
// falls under the first test and reads as "now", like anything under 10 seconds.
QString NotificationTexts::_timeAgo(const QDateTime& time, const QDateTime& now) {
    const qint64 seconds = time.secsTo(now);
    if (seconds < 10)
        return u"الآن"_s;
    QString text;
    // Each unit is counted from the full span and rounded down, and the first range that fits is
    // used: 5400 seconds are 90 minutes, too many for the minutes branch, and read as 1 hour.
    const qint64 minutes = seconds / 60, hours = seconds / 3600, days = seconds / 86400;
    if (seconds < 60)
        text = u"منذ "_s + QString::number(seconds) + u" ثانية"_s;
    else if (minutes < 60)
        text = u"منذ "_s + QString::number(minutes) + u" دقيقة"_s;
    else if (hours < 24)
        text = u"منذ "_s + QString::number(hours) + u" ساعة"_s;
    else if (days < 7)
        text = u"منذ "_s + QString::number(days) + u" يوم"_s;
    else if (days < 30) {
        // Days 7 to 29 give 1 to 4 weeks; 13 days are still one week. A single week has its own
        // wording without a number.
        const qint64 weeks = days / 7;
        text = weeks == 1 ? u"منذ أسبوع"_s
                          : QString(u"منذ "_s + QString::number(weeks) + u" أسابيع"_s);
    } else if (days < 365) {
        // A month counts as 30 days, so 59 days read as one month and 364 days as 12.
        const qint64 months = days / 30;
        text =
            months == 1 ? u"منذ شهر"_s : QString(u"منذ "_s + QString::number(months) + u" أشهر"_s);
    } else {
        // A year counts as 365 days: 729 days are one year, 730 are two.
        const qint64 years = days / 365;
        text =
            years == 1 ? u"منذ سنة"_s : QString(u"منذ "_s + QString::number(years) + u" سنوات"_s);
    }
    // The branches write ordinary digits, and this one step converts them all. The "now" text
    // returned earlier holds no digits and skips it.
    return NumberFormatUtil::toEasternArabicDigits(text);
}

// The icon name and colour follow from the kind alone. No kind appears in two groups, so the order
// of the tests does not matter as long as the default stays last. The colours are static and built
// once, on the first call.
NotificationTexts::Badge NotificationTexts::badgeFor(const QString& t) {
    static const QColor red(0xE5, 0x39, 0x35), green(0x43, 0xA0, 0x47), blue(0x1E, 0x88, 0xE5),
        amber(0xF5, 0xC3, 0x3B), purple(0x8E, 0x24, 0xAA);
    auto in = [&t](std::initializer_list<QStringView> kinds) {
        return std::find(kinds.begin(), kinds.end(), QStringView(t)) != kinds.end();
    };
    if (in({u"like", u"like_multiple", u"video_like", u"marketplace_favorite"}))
        return {u"favorite"_s, red};
    if (in({u"comment", u"comment_multiple", u"reply", u"community_comment", u"space_comment",
            u"story_comment"}))
        return {u"chat_bubble"_s, green};
    if (t == u"share")
        return {u"share"_s, blue};
    if (in({u"follow", u"follow_accept", u"follow_multiple", u"space_follow", u"community_join"}))
        return {u"person"_s, blue};
    if (t == u"mention")
        return {u"alternate_email"_s, blue};
    if (t == u"charity_interest")
        return {u"volunteer_activism"_s, green};
    // Reactions to comments, stories and posts in communities or spaces get the thumb, while plain
    // likes get the heart above.
    if (in({u"comment_reaction", u"community_reaction", u"space_reaction", u"story_reaction"}))
        return {u"thumb_up"_s, amber};
    if (in({u"new_post", u"new_video", u"new_podcast"}))
        return {u"newspaper"_s, purple};
    // Kinds not listed above, such as chat, login_alert or space_invite, share the bell.
    return {u"notifications"_s, blue};
}

} // namespace halvio
