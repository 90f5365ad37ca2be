#pragma once

#include "app/posts/post.h"

#include <QString>

#include <functional>
#include <optional>

namespace halvio {

// How the list that holds a card sets it up, and what it hears back from it.
struct PostCardOptions {
    // Asks the list to reload (an edit, pin, follow or save change).
    std::function<void()> onChanged;
    // The card's new copy after a local change (view, reaction, comment, place, pin).
    std::function<void(const Post&)> onPostUpdated;
    // In a profile's list: no close button, plain body inset.
    bool isProfileView = false;
    // Take the post out of the list.
    std::function<void(const QString& postId)> onHide;
    // Drop the posts of a user the reader just blocked.
    std::function<void(const QString& userId)> onUserBlocked;
    bool richLayout = false;
    std::optional<double> horizontalPadding;
    bool wrapInSafeArea = false;
    bool showCommunityAuthor = false;
    bool showInlineFollow = true;
};

} // namespace halvio
