/*
 * Converts a category between its JSON row and the struct, and turns its stored colour text into
 * one that can be painted. Reading goes through StrictRow, and toMap writes the same ten keys
 * back, so a column added on one side has to be added on the other.
 */
#include "app/charity_jobs/jobs/job_category.h"

#include "app/charity_jobs/jobs/strict_row.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

JobCategory JobCategory::fromMap(const QJsonObject& map) {
    const StrictRow row(map);
    JobCategory c;
    c.id = row.text(u"id"_s);
    c.nameAr = row.text(u"name_ar"_s);
    c.nameEn = row.text(u"name_en"_s);
    c.description = row.maybeText(u"description"_s);
    // The second arguments here repeat the member defaults in the header, so change both together.
    c.icon = row.text(u"icon"_s, u"work"_s);
    c.color = row.text(u"color"_s, u"#2196F3"_s);
    c.isActive = row.flag(u"is_active"_s, true);
    c.sortOrder = row.integer(u"sort_order"_s);
    c.createdAt = row.time(u"created_at"_s);
    c.updatedAt = row.time(u"updated_at"_s);
    return c;
}

QJsonObject JobCategory::toMap() const {
    return QJsonObject{{u"id"_s, id},
                       {u"name_ar"_s, nameAr},
                       {u"name_en"_s, nameEn},
                       {u"description"_s, StrictRow::optionalText(description)},
                       {u"icon"_s, icon},
                       {u"color"_s, color},
                       {u"is_active"_s, isActive},
                       {u"sort_order"_s, sortOrder},
                       {u"created_at"_s, StrictRow::timeText(createdAt)},
                       {u"updated_at"_s, StrictRow::timeText(updatedAt)}};
}

// QColor would also take names and short forms; the pattern lets through six-digit hex only.
// "#4CAF50" is used as stored, while "red" or "#FFF" gives the blue.
QColor JobCategory::displayColor() const {
    static const QRegularExpression hex(u"^#[0-9A-Fa-f]{6}$"_s);
    return hex.match(color).hasMatch() ? QColor(color) : QColor(QRgb(0x2196F3));
}

} // namespace halvio::jobs
