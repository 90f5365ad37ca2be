#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One file attached to a post: a row of `post_files`.
class PostFile {
public:
    QString id;
    QString postId;
    QString userId;
    QString fileName;
    QString fileType;
    qint64 fileSize = 0;
    QString fileUrl;
    QDateTime createdAt; // UTC; invalid when the row had none

    // None when the row names no file (no id or no address).
    static std::optional<PostFile> fromMap(const QJsonObject& map);
    // The row's shape: "id", "post_id", "user_id", "file_name", "file_type", "file_size",
    // "file_url", "created_at".
    QJsonObject toMap() const;
};

} // namespace halvio
