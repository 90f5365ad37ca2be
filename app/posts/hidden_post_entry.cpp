/*
 * Converts a hidden post entry between its object form and the nested JSON map, in which the post
 * sits under "posts" and its author under "profiles" inside that.
 */
#include "app/posts/hidden_post_entry.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<HiddenPostEntry> HiddenPostEntry::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    HiddenPostEntry e;
    e.postId = row.text(u"post_id");
    // The post id is the one field an entry cannot do without; the others may be missing.
    if (e.postId.isEmpty())
        return std::nullopt;
    e.hiddenAt = row.text(u"hidden_at");
    e.reason = row.text(u"reason");
    const JsonRow post(row.object(u"posts"));
    e.content = post.text(u"content");
    e.createdAt = post.text(u"created_at");
    const JsonRow profile(post.object(u"profiles"));
    e.author.id = profile.text(u"id");
    // The name a new PostPerson starts with is passed as the fallback for a profile without one.
    e.author.name = profile.text(u"name", e.author.name);
    e.author.avatarUrl = profile.text(u"avatar_url");
    // Only the JSON boolean true counts; a text "true" or the number 1 leaves the author
    // unverified.
    e.author.isVerified = profile.value(u"is_verified") == QJsonValue(true);
    e.localOnly = row.flag(u"local_only");
    return e;
}

// The post id is written twice, at the top and inside "posts"; fromMap reads the outer one.
QJsonObject HiddenPostEntry::toMap() const {
    const QJsonObject profile{{u"name"_s, author.name},
                              {u"avatar_url"_s, author.avatarUrl},
                              {u"is_verified"_s, author.isVerified}};
    return QJsonObject{{u"post_id"_s, postId},
                       {u"hidden_at"_s, hiddenAt},
                       {u"reason"_s, reason},
                       {u"local_only"_s, localOnly},
                       {u"posts"_s, QJsonObject{{u"id"_s, postId},
                                                {u"content"_s, content},
                                                {u"created_at"_s, createdAt},
                                                {u"profiles"_s, profile}}}};
}

} // namespace halvio
