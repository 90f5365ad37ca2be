#pragma once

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

// A text matched by a LIKE pattern only as itself: the wildcards and the escape escaped.
inline QString escapeLike(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out.append(u'\\');
        out.append(c);
    }
    return out;
}

} // namespace halvio::spaces_tables
