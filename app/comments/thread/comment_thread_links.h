#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvio {

// Where the taps of a threaded comment view lead when its context names no way of its own:
// the author's profile, the badges of a user, a person named in the text and a hashtag.
// Areas above the comments register them at start-up; an empty one leaves the tap without
// effect.
struct CommentThreadLinks {
    std::function<void(QWidget* from, const QString& userId)> openProfile;
    std::function<void(QWidget* from, const QString& userId, const QString& name)> showBadges;
    // The handle without its "@".
    std::function<void(QWidget* from, const QString& handle)> openMention;
    // The tag without its "#".
    std::function<void(QWidget* from, const QString& tag)> openHashtag;

    static CommentThreadLinks& instance();
    // "@name" and "#tag" lose their mark; anything else stays as it is.
    static QString withoutMark(const QString& target, QChar mark);
};

} // namespace halvio
