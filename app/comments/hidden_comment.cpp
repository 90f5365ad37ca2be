/*
 * Copies one JSON row into a record field by field and puts readable placeholders where the
 * comment's text or the commenter's name is empty, so the page can print both unchecked.
 */
#include "app/comments/hidden_comment.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

HiddenComment HiddenComment::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    HiddenComment out;
    out.commentId = row.text(u"comment_id");
    out.hiddenAt = row.time(u"hidden_at");
    out.reason = row.text(u"reason");
    out.commentContent = row.text(u"comment_content");
    if (out.commentContent.isEmpty())
        out.commentContent = u"محتوى غير متوفر"_s;
    out.commentCreatedAt = row.time(u"comment_created_at");
    out.commenterName = row.text(u"commenter_name");
    if (out.commenterName.isEmpty())
        out.commenterName = u"مستخدم غير معروف"_s;
    // Gets no placeholder: the page tests for empty and draws an icon.
    out.commenterAvatar = row.text(u"commenter_avatar");
    out.postId = row.text(u"post_id");
    return out;
}

} // namespace halvio
