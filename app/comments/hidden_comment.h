#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace halvio {

// One comment the signed-in user hid from themselves, as the hidden comments page lists it.
struct HiddenComment {
    QString commentId;
    QDateTime hiddenAt;
    QString reason;         // "user_hidden" for hidings made by the app
    QString commentContent; // "محتوى غير متوفر" when the comment has no text
    QDateTime commentCreatedAt;
    QString commenterName;   // "مستخدم غير معروف" when unknown
    QString commenterAvatar; // empty when none
    QString postId;

    // A record of get_user_hidden_comments; an empty commentId when the row names none.
    static HiddenComment fromMap(const QJsonObject& row);
};

} // namespace halvio
