#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class PostCard;
class Post;

// The screens a post card opens that live in areas above it (the full view, the action menu,
// hiding, sharing, who reacted). Those areas fill their opener once at start-up; every card of
// the process calls it after emitting the matching signal. An empty opener leaves the request
// to whoever listens to the signal, so hosts never open these screens themselves.
struct PostCardScreens {
    using Opener = std::function<void(PostCard* card, const Post& post)>;

    Opener fullView;
    // The comments button; falls back to the full view when empty.
    Opener comments;
    Opener actionMenu;
    Opener hideOptions;
    Opener share;
    Opener reactionDetails;
    // A hashtag tapped in the post's text (the tag without its "#").
    std::function<void(QWidget* from, const QString& tag)> openHashtag;

    static PostCardScreens& instance();
};

} // namespace halvio
