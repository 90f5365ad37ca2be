#pragma once

#include "app/post_card/post_card_rules.h"
#include "app/posts/post.h"

#include <functional>

class QWidget;

namespace halvio {

struct PostCardContext;

// What a card in a special form shows in place of the ordinary card: a story's tile (its
// picture or video; `openStory` answers a tap), or the box of a live broadcast that ended or
// was recorded. Built on `card`, where its messages show.
QWidget* buildSpecialPostForm(PostCardRules::Form form, const Post& post, PostCardContext& context,
                              std::function<void()> openStory, QWidget* card);

} // namespace halvio
