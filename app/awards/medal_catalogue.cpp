/*
 * Holds the built-in medals and turns a medal's conditions and a user's counts into progress,
 * eligibility, display text, colours and a picture. Conditions are pairs of metric and threshold,
 * taken from the built-in list or parsed from JSON by _normalizeMap. The metric names are looked
 * up in the stats map, so they must be spelled like the keys that AwardsApi::calculateUserStats
 * fills. The medal key selects colours and artwork, and the icon name selects the symbol drawn
 * when the artwork cannot be used. The only lasting state is a few constant lookup tables.
 */
#include "app/awards/medal_catalogue.h"

#include "platform/ui/icons.h"
#include "platform/ui/svg_system.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

using Conditions = QList<QPair<QString, QVariant>>;

MedalEntry medal(int id, const QString& key, const QString& name, const QString& icon,
                 const QString& description, const QString& help, Conditions conditions) {
    return MedalEntry{id, key, name, icon, description, help, std::move(conditions)};
}

} // namespace

// The keys tie each entry to the tables in _gradientForMedal and imagePath, so a new medal needs a
// line there too. A metric missing from the stats counts as 0 and could never be reached. The last
// two medals have no conditions and thus never become eligible through numbers.
QList<MedalEntry> MedalCatalogue::_fallbackMedals() {
    return {
        medal(1, u"gold"_s, u"الميدالية الذهبية"_s, u"emoji_events"_s,
              u"مكافأة للمبدعين ذوي الأثر العالي والمستمر."_s,
              u"حافظ على مستوى نشاط عالي، تفاعل مستمر، ونشر محتوى ذو جودة. هذه الميدالية تمنح "
              u"بعد مراجعة إدارية."_s,
              {{u"followers"_s, 1000}, {u"views"_s, 10000}, {u"posts"_s, 50}, {u"likes"_s, 2000}}),
        medal(2, u"silver"_s, u"الميدالية الفضية"_s, u"emoji_events_outlined"_s,
              u"للمستخدمين الذين يظهرون تفاعلًا مستمرًا وجودة محتوى ثابتة."_s,
              u"استمر في نشر محتوى مفيد، وزد من تفاعلات متابعيك لتكون مرشحًا للمراجعة."_s,
              {{u"followers"_s, 500}, {u"views"_s, 2500}, {u"posts"_s, 20}, {u"likes"_s, 500}}),
        medal(3, u"bronze"_s, u"الميدالية البرونزية"_s, u"military_tech"_s,
              u"تشجيع للمساهمين الجدد والنشطين."_s,
              u"كن نشيطًا ونشر بعض المشاركات الجيدة، واظهر التزامًا مستمرًا بالمساهمة."_s,
              {{u"followers"_s, 100}, {u"views"_s, 500}, {u"posts"_s, 5}, {u"likes"_s, 100}}),
        medal(4, u"creator"_s, u"ميدالية المبدع"_s, u"star"_s,
              u"للنتاج الإبداعي الذي يضيف قيمة حقيقية للمجتمع."_s,
              u"قدم محتوى إبداعي ذو جودة، شارك دروسًا أو أفكارًا مبتكرة، واجذب تفاعلًا مستمرًا."_s,
              {{u"likes"_s, 1000}, {u"posts"_s, 10}, {u"views"_s, 3000}}),
        medal(5, u"rising"_s, u"ميدالية النجم الصاعد"_s, u"local_fire_department"_s,
              u"للمواهب الصاعدة ذات نمو سريع في التفاعل والمشاهدات."_s,
              u"أظهر نموًا ملحوظًا في عدد المتابعين والمشاهدات خلال آخر شهر، هذا العنصر يتطلب "
              u"مراجعة إدارية."_s,
              {{u"followers"_s, 150}, {u"views"_s, 1500}, {u"recent_followers_growth"_s, 50}}),
        medal(6, u"newcomer"_s, u"ميدالية المبتدئ"_s, u"emoji_events"_s,
              u"مُصممة لتشجيع الأعضاء الجدد الذين بدأوا ببناء حضورهم."_s,
              u"هذه الميدالية تُمنح بعد تحقيق الحد الأدنى من التفاعل (لا تُمنح مباشرة عند "
              u"التسجيل)."_s,
              {{u"followers"_s, 20}, {u"views"_s, 50}}),
        medal(7, u"manager"_s, u"ميدالية المدير"_s, u"military_tech"_s,
              u"ممنوحة لحسابات المديرين داخل التطبيق."_s,
              u"تُمنح تلقائيًا للحسابات التي لديها دور المدير (is_admin)."_s, {}),
        medal(8, u"founder"_s, u"ميدالية المؤسس"_s, u"star"_s,
              u"ميدالية خاصة تُمنح لمؤسس التطبيق فقط."_s,
              u"تُمنح فقط للمؤسس كما هو محدد في إعدادات التطبيق."_s, {}),
    };
}

// Returns a copy, as the list is a temporary that ends with the call. An unknown id gives a
// default-constructed entry, not an error, so the caller has to check what it got.
MedalEntry MedalCatalogue::entry(int id) {
    for (const MedalEntry& e : _fallbackMedals())
        if (e.id == id)
            return e;
    return {};
}

// Accepts an object or the same object written as text: {"views":500} gives one pair either way.
// Anything else, including text that does not parse, gives an empty list, which later means not
// eligible. Pairs come out sorted by key, as QJsonObject keeps them, not in the written order.
QList<QPair<QString, QVariant>> MedalCatalogue::_normalizeMap(const QJsonValue& value) {
    QJsonObject object;
    if (value.isObject()) {
        object = value.toObject();
    } else if (value.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (!doc.isObject())
            return {};
        object = doc.object();
    } else {
        return {};
    }
    // toVariant keeps a JSON string as a QString, which lets the progress calculation tell "100"
    // from 100.
    Conditions out;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.key().isEmpty())
            out.append({it.key(), it.value().toVariant()});
    return out;
}

MedalProgress MedalCatalogue::_computeProgressAndEligibility(const Conditions& conditions,
                                                             const QMap<QString, qint64>& stats) {
    // Without this, a medal with no conditions would count as earned, since no condition fails.
    if (conditions.isEmpty())
        return {0, false};
    bool eligible = true;
    double sum = 0;
    int count = 0;
    for (const auto& [metric, threshold] : conditions) {
        bool numeric = false;
        const double least = threshold.toDouble(&numeric);
        if (!numeric || threshold.typeId() == QMetaType::QString) {
            eligible = false;
            continue;
        }
        const double current = double(stats.value(metric, 0));
        // Capped at 1, so a surplus in one metric cannot make up for a shortfall in another. A
        // threshold of 0 or less counts as met, which also avoids dividing by zero.
        const double ratio = least > 0 ? std::clamp(current / least, 0.0, 1.0) : 1.0;
        sum += ratio;
        ++count;
        if (current < least)
            eligible = false;
    }
    // For bronze with 50 followers, 500 views, 10 posts and 25 likes the ratios are 0.5, 1, 1 and
    // 0.25, so progress is 2.75 / 4 * 100 = 68.75 and the medal is not eligible.
    return {count > 0 ? sum / count * 100.0 : 0.0, eligible};
}

QPair<QColor, QColor> MedalCatalogue::_gradientForMedal(const QString& key) {
    // QColor built from a plain number is always opaque; a translucent end needs fromRgba, as in
    // the creator pair, where 0xCC is 204 of 255, or 80 percent.
    static const QMap<QString, QPair<QColor, QColor>> gradients{
        {u"gold"_s, {QColor(0xFFD54F), QColor(0xFFB300)}},
        {u"silver"_s, {QColor(0xE0E0E0), QColor(0xBDBDBD)}},
        {u"bronze"_s, {QColor(0xFFB74D), QColor(0xF57C00)}},
        {u"creator"_s, {QColor(0xB71C1C), QColor::fromRgba(0xCCB71C1C)}},
        {u"rising"_s, {QColor(0xFF5722), QColor(0xFFAB40)}},
        {u"newcomer"_s, {QColor(0x26C6DA), QColor(0x00ACC1)}},
        {u"manager"_s, {QColor(0x3949AB), QColor(0x283593)}},
        {u"founder"_s, {QColor(0x6A1B9A), QColor(0xFFB300)}},
    };
    // An unknown key gets a neutral dark pair, so the caller always has colours to paint with.
    return gradients.value(key, {QColor(0x455A64), QColor(0x263238)});
}

// Keys outside the list, among them creator and newcomer, share one red pair here, so newcomer is
// cyan in _gradientForMedal but red in this one.
QPair<QColor, QColor> MedalCatalogue::_detailGradientForKey(const QString& key) {
    static const QStringList own{u"gold"_s,   u"silver"_s,  u"bronze"_s,
                                 u"rising"_s, u"manager"_s, u"founder"_s};
    if (own.contains(key))
        return _gradientForMedal(key);
    return {QColor(0xB71C1C), QColor::fromRgba(0xD9B71C1C)};
}

QString MedalCatalogue::imagePath(const QString& key) {
    // These are file names, not titles: the gold one differs from the medal's title by a letter.
    // They must match the resources exactly.
    static const QMap<QString, QString> files{
        {u"gold"_s, u"الدهبية"_s},    {u"silver"_s, u"الفضية"_s},  {u"bronze"_s, u"البرونزية"_s},
        {u"creator"_s, u"المبدع"_s},  {u"rising"_s, u"النجم"_s},   {u"newcomer"_s, u"المبتدئ"_s},
        {u"manager"_s, u"المدراء"_s}, {u"founder"_s, u"المؤسس"_s},
    };
    const QString file = files.value(key);
    // An unknown key gives an empty path, which picture() takes as having no artwork.
    return file.isEmpty() ? QString() : u":/assets/Medals icon svg/"_s + file + u".svg"_s;
}

// Filters icon names down to a known set. The outlined cup maps to the plain one, and an unlisted
// name falls back to the cup too.
QString MedalCatalogue::_iconForName(const QString& name) {
    static const QMap<QString, QString> icons{
        {u"emoji_events"_s, u"emoji_events"_s},
        {u"emoji_events_outlined"_s, u"emoji_events"_s},
        {u"military_tech"_s, u"military_tech"_s},
        {u"star"_s, u"star"_s},
        {u"local_fire_department"_s, u"local_fire_department"_s},
    };
    return icons.value(name, u"emoji_events"_s);
}

QString MedalCatalogue::_humanReadableCondition(const QString& metric, const QVariant& threshold) {
    const QString value = threshold.toString();
    if (metric == u"followers"_s)
        return u"عدد المتابعين على الأقل: "_s + value;
    if (metric == u"views"_s)
        return u"مجموع المشاهدات على الأقل: "_s + value;
    if (metric == u"posts"_s)
        return u"عدد المنشورات على الأقل: "_s + value;
    if (metric == u"likes"_s)
        return u"مجموع الإعجابات على الأقل: "_s + value;
    if (metric == u"recent_followers_growth"_s)
        return u"زيادة المتابعين خلال الفترة الأخيرة: "_s + value + u" (يُحتاج مراجعة)"_s;
    // An unknown metric is shown under its raw name, so the condition stays visible.
    return metric + u": "_s + value;
}

// Sizes are in logical pixels: a box of 40 at ratio 2 gives an 80 by 80 pixmap, while the painter
// still works in coordinates from 0 to 40. For that the ratio has to be set before the painter is
// created.
QPixmap MedalCatalogue::picture(const MedalEntry& entry, int box, int image, int iconSize,
                                const QColor& iconColor, qreal ratio) {
    QPixmap pixmap(QSize(box, box) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so the corners outside the white circle must be cleared.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(0, 0, box, box));
    const QString path = MedalCatalogue::imagePath(entry.key);
    const auto picture = SvgSystem::instance().open(path);
    if (!path.isEmpty() && picture->isValid()) {
        // Centres the artwork: an image of 30 in a box of 40 starts at 5. It is stretched to the
        // square whatever its own proportions.
        const double at = (box - image) / 2.0;
        picture->render(&p, QRectF(at, at, image, image), Qt::IgnoreAspectRatio);
    } else {
        const double at = (box - iconSize) / 2.0;
        p.drawPixmap(QPointF(at, at), Icons::pixmap(MedalCatalogue::_iconForName(entry.icon),
                                                    iconColor, iconSize, ratio));
    }
    return pixmap;
}

} // namespace halvio
