/*
 * Holds the one process-wide set of tap handlers and strips a single leading mark: " @sara " gives
 * "sara", "##a" gives "#a".
 */
#include "app/comments/thread/comment_thread_links.h"

namespace halvio {

CommentThreadLinks& CommentThreadLinks::instance() {
    static CommentThreadLinks links;
    return links;
}

QString CommentThreadLinks::withoutMark(const QString& target, QChar mark) {
    const QString trimmed = target.trimmed();
    return trimmed.startsWith(mark) ? trimmed.mid(1) : trimmed;
}

} // namespace halvio
