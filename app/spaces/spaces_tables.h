#pragma once

#include "app/core/like_pattern.h"

#include <QString>

// The tables of spaces, named once for the area.
namespace halvio::spaces_tables {

using namespace Qt::StringLiterals;

inline const QString kSpaces = u"spaces"_s;
inline const QString kFollowers = u"space_followers"_s;
inline const QString kRoles = u"space_roles"_s;
inline const QString kViews = u"space_views"_s;
inline const QString kFollowInvites = u"space_follow_invites"_s;
inline const QString kInvitations = u"space_invitations"_s;
inline const QString kPosts = u"posts"_s;
inline const QString kProfiles = u"profiles"_s;

// A text matched by a LIKE pattern only as itself.
inline QString escapeLike(const QString& text) {
    return LikePattern::escaped(text);
}

} // namespace halvio::spaces_tables
