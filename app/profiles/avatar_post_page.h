#pragma once

#include "app/posts/post.h"

#include <QWidget>

namespace halvio {

struct PostCardContext;
class ProfilesApi;

// The one post that announced a new profile picture or cover, as a card under a bare app bar.
// A post the profile card only made up on the device (no row behind it) is shown read-only:
// nothing is written against it. Blocking the author from the card closes the page.
class AvatarPostPage : public QWidget {
    Q_OBJECT
public:
    // `profiles` opens the author's profile.
    AvatarPostPage(const Post& post, PostCardContext* cards, ProfilesApi& profiles,
                   QWidget* parent = nullptr);

    // Whether the post stands for a backend row (an id the backend gave).
    static bool isBackedPost(const Post& post);
};

} // namespace halvio
