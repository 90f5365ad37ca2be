#pragma once

#include "app/post_card/post_card_options.h"
#include "app/posts/post.h"

#include <QFrame>

namespace halvio {

class PostCard;
struct PostCardContext;

// One post of the moments list: a placeholder of the card's outline until more than 5 % of it
// has been on screen once, then the post card (for good, while the item lives).
class LazyLoadPost : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRevealFraction = 0.05;

    LazyLoadPost(const Post& post, PostCardOptions options, PostCardContext& cards,
                 QWidget* parent = nullptr);

    bool isLoaded() const { return _isLoaded; }
    PostCard* card() const { return m_card; }
    // The placeholder's height in a window of `window`: 9/16 of the width, at least 280 and at
    // most 75 % of the height (the lower bound wins in a very low window).
    static int placeholderHeight(const QSize& window);

    // Shows the card now (the list calls it once the item has been seen enough).
    void load();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Post m_post;
    PostCardOptions m_options;
    PostCardContext& m_cards;
    QFrame* m_placeholder = nullptr;
    PostCard* m_card = nullptr;
    bool _isLoaded = false;
};

} // namespace halvio
