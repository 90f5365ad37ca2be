#pragma once

#include "app/posts/post.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace halvio {

class PostCard;
struct PostCardContext;

// The original of a re-share on a page of its own: a bar titled "منشور " and its author, and
// one card of the post with every option at its default.
class OriginalPostPage : public QWidget {
    Q_OBJECT
public:
    OriginalPostPage(const Post& post, PostCardContext* context, QWidget* parent = nullptr);

    PostCard* card() const { return m_card; }

    // From a card: reads the original again in full behind a waiting dialog, then pushes its
    // page (the card's copy when the read finds nothing); a failed read says so instead.
    static QCoro::Task<> open(QPointer<PostCard> from, Post original);

private:
    PostCard* m_card = nullptr;
};

} // namespace halvio
