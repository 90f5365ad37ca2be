#pragma once

#include <QString>

// The tables and column lists of communities, named once for the area.
namespace halvio::communities_tables {

using namespace Qt::StringLiterals;

inline const QString kCommunities = u"communities"_s;
inline const QString kMembers = u"community_members"_s;
inline const QString kInvites = u"community_invites"_s;
inline const QString kReports = u"community_reports"_s;
inline const QString kBlocked = u"blocked_communities"_s;
inline const QString kPosts = u"posts"_s;
inline const QString kProfiles = u"profiles"_s;

// One community with its member count.
inline const QString kCommunityColumns =
    u"id,owner_id,name,description,category,cover_url,avatar_url,is_private,is_archived,"
    "is_disabled,created_at,allow_member_posts,require_approval,allow_comments,allow_invites,"
    "post_permission,join_type,members:community_members(count)"_s;
// One community post with its author.
inline const QString kPostColumns =
    u"id,user_id,status,content,created_at,type,media_url,media_urls,link_url,link_meta,bg_color,"
    "posts_privacy,likes_count,shares_count,comments_count,views_count,copies_count,"
    "shared_post_id,community_id,space_id,is_anonymous,"
    "profiles!posts_user_id_fkey(name,avatar_url,is_verified)"_s;

} // namespace halvio::communities_tables
