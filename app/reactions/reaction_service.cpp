/*
 * Supplies the list of feelings and activities, and matches a post's stored feeling against such a
 * list. The list comes from a database table, with two compiled-in tables standing in: the long
 * one when the read succeeds but finds no rows, the short one when the read or a row fails. Both
 * are converted by the same template, so callers get the same type whichever source answered. The
 * matching is a pure function over a list the caller passes in, and it makes no request of its
 * own.
 */
#include "app/reactions/reaction_service.h"

#include <algorithm>

#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcReactionCatalog, "halvio.reactions.catalog")

namespace {

struct CatalogueEntry {
    int id;
    const char16_t* category;
    const char16_t* title;
    const char16_t* icon;
};

// Titles are not unique: ids 13 and 19 share one, as do 18 and 38. Only the id tells such entries
// apart, so a lookup by title gives the first of them.
const CatalogueEntry kBuiltInEntries[] = {
    {1, u"feeling", u"السعادة", u"😊"},
    {2, u"feeling", u"المحبة", u"❤️"},
    {3, u"feeling", u"الجمال", u"😍"},
    {4, u"feeling", u"الفرح", u"😁"},
    {5, u"feeling", u"البهجة", u"😄"},
    {6, u"feeling", u"الراحة", u"😌"},
    {7, u"feeling", u"الحنان", u"🤗"},
    {8, u"feeling", u"التفاؤل", u"🙂"},
    {9, u"feeling", u"الحماس", u"🔥"},
    {10, u"feeling", u"الارتياح", u"😌"},
    {11, u"feeling", u"الاندهاش", u"🤩"},
    {12, u"feeling", u"الامتنان", u"🙏"},
    {13, u"feeling", u"الطمأنينة", u"🕊️"},
    {14, u"feeling", u"التحمس", u"🤩"},
    {15, u"feeling", u"النشوة", u"🤯"},
    {16, u"feeling", u"الثقة", u"💪"},
    {17, u"feeling", u"الودّ", u"🤝"},
    {18, u"feeling", u"الإلهام", u"✨"},
    {19, u"feeling", u"الطمأنينة", u"🕊️"},
    {20, u"feeling", u"الانبهار", u"😲"},
    {21, u"mood", u"المزاج العالي", u"😃"},
    {22, u"mood", u"النشاط", u"⚡"},
    {23, u"mood", u"الهدوء", u"😌"},
    {24, u"mood", u"التركيز", u"🎯"},
    {25, u"mood", u"الإيجابية", u"👍"},
    {26, u"mood", u"السكينة", u"🌿"},
    {27, u"mood", u"الشعور بالعافية", u"🩺"},
    {28, u"mood", u"النقاء", u"💫"},
    {29, u"mood", u"الانتعاش", u"🍃"},
    {30, u"mood", u"الحيوية", u"💃"},
    {31, u"mood", u"الراحة النفسية", u"🛌"},
    {32, u"mood", u"الانطلاق", u"🚀"},
    {33, u"mood", u"التجدد", u"🔄"},
    {34, u"mood", u"الانسجام", u"🎶"},
    {35, u"mood", u"الصفاء", u"☀️"},
    {36, u"positive", u"الروعة", u"🤩"},
    {37, u"positive", u"الجاذبية", u"😍"},
    {38, u"positive", u"الإلهام", u"✨"},
    {39, u"positive", u"المتعة", u"😄"},
    {40, u"positive", u"الرضا", u"😊"},
    {41, u"positive", u"المرح", u"😆"},
    {42, u"positive", u"التسلية", u"🎉"},
    {43, u"positive", u"الانجذاب", u"💘"},
    {44, u"positive", u"المتعة البسيطة", u"🙂"},
    {45, u"positive", u"الانشراح", u"😌"},
    {46, u"positive", u"البساطة", u"🌱"},
    {47, u"positive", u"الخفة", u"🍀"},
    {48, u"positive", u"التشويق", u"🤫"},
    {49, u"positive", u"الطرافة", u"😜"},
    {50, u"positive", u"اللطافة", u"🥰"},
    {51, u"negative", u"الصدمة", u"😳"},
    {52, u"negative", u"الدهشة", u"😮"},
    {53, u"negative", u"الحيرة", u"😕"},
    {54, u"negative", u"الملل", u"😒"},
    {55, u"negative", u"الاستغراب", u"🤨"},
    {56, u"negative", u"الانزعاج", u"😖"},
    {57, u"negative", u"التعب", u"😩"},
    {58, u"negative", u"الإرهاق", u"😫"},
    {59, u"negative", u"التفكير العميق", u"🧐"},
    {60, u"negative", u"الغموض", u"🌫️"},
    {61, u"negative", u"الاسترخاء القوي", u"😴"},
    {62, u"negative", u"الفتور", u"😑"},
    {63, u"negative", u"العصبية", u"😡"},
    {64, u"negative", u"التوتر", u"😬"},
    {65, u"negative", u"الحساسية الزائدة", u"😢"},
    {66, u"activity", u"يشاهد", u"👀"},
    {67, u"activity", u"يستمع", u"🎧"},
    {68, u"activity", u"يقرأ", u"📖"},
    {69, u"activity", u"يلعب", u"🎮"},
    {70, u"activity", u"يتعلم", u"📚"},
    {71, u"activity", u"يطبخ", u"🍳"},
    {72, u"activity", u"يتمرن", u"🏋️"},
    {73, u"activity", u"يسافر", u"✈️"},
    {74, u"activity", u"يرتاح", u"🛌"},
    {75, u"activity", u"يتناول وجبة", u"🍽️"},
};

// Numbered independently of the table above: id 20 is a mood here and a feeling there, and 80 and
// 81 exist only here. An id therefore has meaning only together with the list it came from.
const CatalogueEntry kFallbackEntries[] = {
    {1, u"feeling", u"السعادة", u"😊"},     {2, u"feeling", u"المحبة", u"❤️"},
    {20, u"mood", u"المزاج العالي", u"😃"}, {21, u"mood", u"النشاط", u"⚡"},
    {40, u"positive", u"الروعة", u"🤩"}, {60, u"negative", u"الصدمة", u"😳"},
    {80, u"activity", u"يشاهد", u"👀"},     {81, u"activity", u"يستمع", u"🎧"},
};

// The array is taken by reference so that its length is deduced; adding a row to a table needs no
// count changed elsewhere.
template <std::size_t N> QList<ReactionModel> catalogueOf(const CatalogueEntry (&entries)[N]) {
    QList<ReactionModel> out;
    out.reserve(qsizetype(N));
    for (const CatalogueEntry& e : entries) {
        const QString category = QString::fromUtf16(e.category);
        // The values are positional and must follow the field order of ReactionModel. The category
        // is given twice because it also fills the last field, the type.
        out.append(ReactionModel{e.id, category, QString::fromUtf16(e.title),
                                 QString::fromUtf16(e.icon), category});
    }
    return out;
}

} // namespace

// The client is held by reference, so it must outlive the service. The request owner is built from
// that reference, which is why the reference is declared before it.
ReactionService::ReactionService(supabase::SupabaseClient& client)
    : m_client(client) {}

QList<ReactionModel> ReactionService::builtInCatalog() {
    return catalogueOf(kBuiltInEntries);
}

QList<ReactionModel> ReactionService::fallbackCatalog() {
    return catalogueOf(kFallbackEntries);
}

std::optional<ReactionModel> ReactionService::feelingOf(const QList<ReactionModel>& catalogue,
                                                        std::optional<int> id,
                                                        std::optional<QString> text) {
    // Text made only of spaces counts as no text, so without an id such a post shows no feeling at
    // all.
    const bool hasText = text && !text->trimmed().isEmpty();
    if (!id && !hasText)
        return std::nullopt;
    const auto found =
        std::find_if(catalogue.begin(), catalogue.end(), [&](const ReactionModel& m) {
            // When an id is given it alone decides, and the title is not tried if the id is
            // unknown. The text can be dereferenced in the other branch because the early return
            // above has ruled out having neither.
            return id ? m.id == *id : m.title.trimmed() == text->trimmed();
        });
    ReactionModel shown;
    if (found != catalogue.end()) {
        shown = *found;
    } else {
        // Keeps the stored id visible even without a match: id 900 with no text gives an entry
        // with id 900, category "unknown" and an empty title.
        shown.id = id.value_or(0);
        shown.category = u"unknown"_s;
        shown.icon.reset();
    }
    // Replaces the catalogue's title in the copy only, with the text as stored: outer spaces are
    // ignored for matching but kept here.
    if (text)
        shown.title = *text;
    return shown;
}

QCoro::Task<QList<ReactionModel>> ReactionService::fetchCatalog() {
    try {
        const auto response = co_await m_requests->from(u"reactions_catalog"_s)
                                  .select(u"*"_s)
                                  .order(u"id"_s)
                                  .execute();
        const QJsonArray rows = response.data.toArray();
        // An empty table is a successful read, hence the full built-in list and not the short
        // fallback.
        if (rows.isEmpty())
            co_return builtInCatalog();
        QList<ReactionModel> out;
        for (const QJsonValue& row : rows) {
            // One bad row discards the rows already collected, so the caller gets either the whole
            // table or the fallback, never a part of the table.
            if (!row.isObject()) {
                qCDebug(lcReactionCatalog) << "feeling catalogue row that is not a map";
                co_return fallbackCatalog();
            }
            out.append(ReactionModel::fromMap(row.toObject()));
        }
        co_return out;
    } catch (const std::exception& e) {
        // The caller receives an ordinary list and cannot tell that the read failed; this log line
        // is where the reason is kept.
        qCDebug(lcReactionCatalog) << u"feeling catalogue unreadable:"_s << e.what();
    }
    co_return fallbackCatalog();
}

} // namespace halvio
