/*
 * Builds the post body as nine lines joined by newlines, with a default in place of an empty
 * description, name or hashtags.
 */
#include "app/live/live_end_post_text.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace halvio {

QString LiveEndPostText::build() const {
    const QString title = description.isEmpty() ? u"🔴 انتهى البث المباشر"_s : u"🔴 "_s + description;
    const QString name = userName.isEmpty() ? u"مستخدم"_s : userName;
    // The order is fixed, since the post bodies read these lines back; an empty QString is a blank
    // line.
    const QStringList lines{
        title,
        QString(),
        name + u" يشكركم على المتابعة والتفاعل الرائع معنا!"_s,
        QString(),
        u"📊 إحصائيات البث:"_s,
        u"👥 عدد المشاهدين: "_s + QString::number(viewers),
        u"⏱\uFE0F مدة البث: "_s + QString::number(minutes) + u" دقيقة"_s,
        QString(),
        hashtags.isEmpty() ? u"#بث_مباشر #شكراً_لكم"_s : hashtags,
    };
    return lines.join(u'\n');
}

} // namespace halvio
