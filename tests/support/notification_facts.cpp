/*
 * Turns a notification type into the rows that would give rise to it, made through adminRest.
 * Small lambdas each insert one kind of row and return an id, and the branches chain them, feeding
 * one row's id into the next. Types aimed at the receiver directly come first; those that tell a
 * follower of something new come after the follow row is made. An empty string means that the last
 * insert gave no row or that the type is unknown.
 */
#include "tests/support/notification_facts.h"

#include "tests/support/backend_harness.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio::test {

QString makeNotificationFact(const BackendHarness& harness, const QString& type,
                             const QString& sender, const QString& receiver) {
    // adminRest asks for the inserted rows back, so success is an array with the new row first. An
    // error object or null becomes an empty array and so an empty string. `key` picks the column
    // to return when the notification names something other than the new row.
    const auto made = [&harness](const QString& table, const QJsonObject& row,
                                 const QString& key = u"id"_s) {
        const QJsonArray out = harness.adminRest("POST", u"/rest/v1/"_s + table, row).toArray();
        return out.isEmpty() ? QString() : out.first()[key].toString();
    };
    const auto postOf = [&](const QString& author) {
        return made(u"posts"_s, {{u"user_id"_s, author}, {u"content"_s, u"منشور"_s}});
    };
    const auto commentOn = [&](const QString& post, const QString& author,
                               const QJsonValue& parent = {}) {
        QJsonObject row{{u"post_id"_s, post}, {u"user_id"_s, author}, {u"content"_s, u"تعليق"_s}};
        if (!parent.isUndefined())
            row.insert(u"parent_id"_s, parent);
        return made(u"comments"_s, row);
    };
    const auto charityItemOf = [&](const QString& owner) {
        return made(u"charity_items"_s, {{u"user_id"_s, owner},
                                         {u"title"_s, u"ثياب للأطفال"_s},
                                         {u"description"_s, u"ثياب نظيفة لأطفال صغار"_s},
                                         {u"city"_s, u"الرباط"_s}});
    };
    const auto productOf = [&](const QString& owner) {
        return made(u"marketplace_products"_s, {{u"user_id"_s, owner}, {u"title"_s, u"دراجة"_s}});
    };
    // The three types share one fact, a like on a plain post of the receiver; the reference is the
    // post's id, taken from the reaction row's post_id.
    if (type == u"like" || type == u"space_reaction" || type == u"community_reaction") {
        const QString post = postOf(receiver);
        return made(u"reactions"_s,
                    {{u"post_id"_s, post}, {u"user_id"_s, sender}, {u"type"_s, u"like"_s}},
                    u"post_id"_s);
    }
    if (type == u"comment" || type == u"space_comment" || type == u"community_comment") {
        const QString post = postOf(receiver);
        // The comment's id only tells whether the insert worked; the reference is the post.
        return commentOn(post, sender).isEmpty() ? QString() : post;
    }
    if (type == u"reply") {
        // The receiver must be the author of the comment being answered, so the post is the
        // sender's, the parent comment the receiver's and the answer the sender's again.
        const QString post = postOf(sender);
        const QString parent = commentOn(post, receiver);
        return commentOn(post, sender, parent).isEmpty() ? QString() : post;
    }
    if (type == u"comment_reaction") {
        const QString comment = commentOn(postOf(sender), receiver);
        return made(u"comment_reactions"_s,
                    {{u"comment_id"_s, comment}, {u"user_id"_s, sender}, {u"type"_s, u"like"_s}},
                    u"comment_id"_s);
    }
    if (type == u"chat")
        return made(u"chats"_s, {{u"user1"_s, sender}, {u"user2"_s, receiver}});
    if (type == u"space_follow") {
        // The receiver owns the space and the sender follows it; the space's id is returned, not
        // that of the follower row.
        const QString space =
            made(u"spaces"_s, {{u"owner_id"_s, receiver}, {u"name"_s, u"مساحة"_s}});
        return made(u"space_followers"_s, {{u"space_id"_s, space}, {u"follower_id"_s, sender}},
                    u"space_id"_s);
    }
    if (type == u"charity_interest")
        return made(u"charity_interests"_s,
                    {{u"item_id"_s, charityItemOf(receiver)}, {u"user_id"_s, sender}},
                    u"item_id"_s);
    if (type == u"marketplace_favorite")
        return made(u"product_favorites"_s,
                    {{u"product_id"_s, productOf(receiver)}, {u"user_id"_s, sender}},
                    u"product_id"_s);
    // News of the sender's own new row goes to a follower.
    made(u"follows"_s,
         {{u"follower_id"_s, receiver}, {u"following_id"_s, sender}, {u"status"_s, u"accepted"_s}},
         u"follower_id"_s);
    // The follow's own outcome is not looked at: the row below is tried either way, and only that
    // row decides the result.
    if (type == u"new_post" || type == u"new_video" || type == u"mention")
        return postOf(sender);
    if (type == u"new_charity_post")
        return charityItemOf(sender);
    if (type == u"new_marketplace_product")
        return productOf(sender);
    if (type == u"new_job_seeker_post") {
        // One profile a user: the sender's, made once.
        const QJsonArray known =
            harness
                .adminRest("GET",
                           u"/rest/v1/professional_profiles?select=id&user_id=eq."_s + sender)
                .toArray();
        if (!known.isEmpty())
            return known.first()[u"id"_s].toString();
        return made(
            u"professional_profiles"_s,
            {{u"user_id"_s, sender}, {u"full_name"_s, u"سمير"_s}, {u"job_title"_s, u"نجار"_s}});
    }
    if (type == u"new_property")
        return made(u"real_estate_properties"_s, {{u"user_id"_s, sender}, {u"title"_s, u"شقة"_s}});
    // An unknown type ends here, after the follow row has already been asked for.
    return {};
}

} // namespace halvio::test
