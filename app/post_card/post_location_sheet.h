#pragma once

#include "app/posts/post.h"

#include <QUrl>

#include <functional>

class QWidget;

namespace halvio {

// The sheet a post's place opens: the place in an outside map, or the posts made there. The
// choices act only while `card` is there.
class PostLocationSheet {
public:
    static void show(QWidget* card, const Post& post, std::function<bool(const QUrl&)> openUrl,
                     std::function<void(const QString& locationId, const QString& title)> postsAt);
};

} // namespace halvio
