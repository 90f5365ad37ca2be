/*
 * Converts an attachment between its table row and the value the app holds. Reading can refuse a
 * row, while writing gives the same eight columns each time, with null for an invalid time. An id
 * leaves as text even when it came in as a number.
 */
#include "app/posts/post_file.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<PostFile> PostFile::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    PostFile f;
    // A numeric id becomes its digits. This fallback is never empty, so a missing id cannot be
    // seen in f.id and is tested on the row itself below.
    f.id = row.maybeText(u"id").value_or(QString::number(row.integer(u"id")));
    f.fileUrl = row.text(u"file_url");
    if (!row.has(u"id") || f.fileUrl.isEmpty())
        return std::nullopt;
    f.postId = row.text(u"post_id");
    f.userId = row.text(u"user_id");
    f.fileName = row.text(u"file_name");
    f.fileType = row.text(u"file_type");
    f.fileSize = row.integer(u"file_size");
    f.createdAt = row.time(u"created_at");
    return f;
}

QJsonObject PostFile::toMap() const {
    return QJsonObject{{u"id"_s, id},
                       {u"post_id"_s, postId},
                       {u"user_id"_s, userId},
                       {u"file_name"_s, fileName},
                       {u"file_type"_s, fileType},
                       {u"file_size"_s, fileSize},
                       {u"file_url"_s, fileUrl},
                       {u"created_at"_s, createdAt.isValid()
                                             ? QJsonValue(createdAt.toString(Qt::ISODateWithMs))
                                             : QJsonValue(QJsonValue::Null)}};
}

} // namespace halvio
