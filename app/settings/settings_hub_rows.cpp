/*
 * Holds two fixed tables of settings entries, each entry pairing its texts and icon name with a
 * function that opens its screen. Most entries come from `target`, which picks a builder out of
 * the SettingsScreens given at the click; account verification and sounds have their own functions
 * and ignore that argument. The tables themselves store no screens object, so one table can serve
 * several pages.
 */
#include "app/settings/settings_hub_rows.h"

#include "app/core/screen_opener.h"
#include "app/settings/sound_settings_page.h"
#include "platform/ui/navigator.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

using Builder = SettingsScreens::Builder;

// `builder` is a pointer to a member: it names a field, not a value. The static tables can thus be
// built without a SettingsScreens, and the field is read from the one passed on opening. With
// &SettingsScreens::savedItems, a click opens whatever screens.savedItems holds.
SettingsHubRows::Row target(QString name, QString title, QString subtitle, QString icon,
                            Builder SettingsScreens::*builder) {
    // Copied first because a braced list is evaluated from left to right: `title` has already been
    // moved from when the lambda captures its text.
    const QString shown = title;
    return {std::move(name), std::move(title), std::move(subtitle), std::move(icon),
            [builder, shown](QWidget* from, const SettingsScreens& screens) {
                SettingsScreens::open(from, screens.*builder, shown);
            }};
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<SettingsHubRows::Row>& SettingsHubRows::account() {
    static const QList<Row> rows{
        target(u"settings_profile_info"_s, u"معلومات الملف الشخصي"_s,
               u"الاسم، اسم المستخدم، والبريد الإلكتروني"_s, u"person"_s,
               &SettingsScreens::profileInfo),
        {u"settings_verify_account"_s, u"توثيق الحساب"_s, u"احصل على علامة التوثيق الزرقاء"_s,
         u"verified"_s,
         [](QWidget* from, const SettingsScreens&) {
             // The opener is looked up from the widget that was clicked from, so `from` must be a
             // live widget.
             ScreenOpener::of(from).openVerifyAccount(from);
         }},
        target(u"settings_saved_items"_s, u"المحفوظات"_s, u"المنشورات والمحتوى المحفوظ"_s,
               u"bookmark"_s, &SettingsScreens::savedItems),
    };
    return rows;
}

const QList<SettingsHubRows::Row>& SettingsHubRows::extras() {
    static const QList<Row> rows{
        target(u"settings_story_archive"_s, u"أرشيف القصص"_s, u"القصص المحفوظة والمؤرشفة"_s,
               u"history"_s, &SettingsScreens::storyArchive),
        target(u"settings_watch_later"_s, u"للمشاهدة لاحقًا"_s,
               u"الفيديوهات التي حفظتها للمشاهدة لاحقًا"_s, u"watch_later"_s,
               &SettingsScreens::watchLater),
        target(u"settings_blocked_users"_s, u"المستخدمون المحظورون"_s, u"إدارة قائمة المحظورين"_s,
               u"block"_s, &SettingsScreens::blockedUsers),
        target(u"settings_profile_visitors"_s, u"من زار ملفي الشخصي"_s,
               u"اعرف من زار ملفك الشخصي"_s, u"visibility"_s, &SettingsScreens::profileVisitors),
        target(u"settings_hidden_posts"_s, u"المنشورات المخفية"_s,
               u"إدارة المنشورات التي قمت بإخفائها"_s, u"visibility_off"_s,
               &SettingsScreens::hiddenPosts),
        target(u"settings_hidden_comments"_s, u"التعليقات المخفية"_s,
               u"إدارة التعليقات التي قمت بإخفائها"_s, u"comments_disabled"_s,
               &SettingsScreens::hiddenComments),
        target(u"settings_chat_settings"_s, u"إعدادات الدردشة"_s, u"تخصيص إعدادات المحادثات"_s,
               u"chat"_s, &SettingsScreens::chatSettings),
        {u"settings_sounds"_s, u"إعدادات الأصوات"_s, u"تحكم في أصوات التطبيق"_s, u"volume_up"_s,
         [](QWidget* from, const SettingsScreens&) {
             // This page is made without arguments, so it needs no builder in SettingsScreens.
             Navigator::of(from).push(new SoundSettingsPage());
         }},
        target(u"settings_sent_requests"_s, u"الطلبات المرسلة"_s,
               u"عرض وإدارة طلبات المتابعة التي أرسلتها"_s, u"send"_s,
               &SettingsScreens::sentRequests),
    };
    return rows;
}

} // namespace halvio
