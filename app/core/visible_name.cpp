/*
 * Checks a proposed name one Unicode code point at a time and returns the Arabic message for the
 * first rule it breaks, or nothing when the name passes.
 */
#include "app/core/visible_name.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<QString> VisibleName::refusal(const QString& name) {
    bool shows = false;
    for (const char32_t c : QStringView(name).toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool joiner = c == 0x200C || c == 0x200D;
        // Line breaks and tabs are control characters too, so they are refused here.
        if ((category == QChar::Other_Control || category == QChar::Other_Format) && !joiner)
            return u"الاسم يحتوي على رموز تحكم أو رموز مخفية غير مسموح بها"_s;
        if (!joiner && !QChar::isSpace(c) && c != 0x3164 && c != 0x2800)
            shows = true;
    }
    // An empty name never enters the loop and ends here too.
    if (!shows)
        return u"يجب أن يحتوي الاسم على حرف ظاهر واحد على الأقل"_s;
    return std::nullopt;
}

} // namespace halvio
