// What the request roles may do with every object the schema creates, on a database migrated
// from backend/schema alone (no test fixtures), and a server run against it with --db-url.
//
// To add an object: add one row to kIntended below, in its section, with the privileges anon
// and authenticated hold on it. Relations use the letters of PostgreSQL's ACLs in this order:
// a INSERT, r SELECT, w UPDATE, d DELETE, D TRUNCATE, x REFERENCES, t TRIGGER; sequences use
// U USAGE, r SELECT, w UPDATE; functions use X for EXECUTE. "" is nothing. Objects of the
// auth schema hold nothing but the claim helpers listed here; extension functions nothing.
#include "backend/server/migrator.h"
#include "backend/server/pg_connection.h"
#include "backend/server/pg_result.h"
#include "backend/server/postgres_cluster.h"
#include "tests/support/test_backend.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <memory>

using namespace halvio::backend;
using namespace Qt::StringLiterals;

namespace {

// One expected row: an object of the migrated schema and the letters two request roles hold on it.
// privilegesAreAsIntended() looks the object text up in the map built by actual() and compares
// both letter strings for equality, so the fields have to be spelled exactly as the catalog
// queries print them.
struct Intended {
    // The lookup key, built in SQL as kind, space, schema, dot, name. Materialized views are
    // printed as view, partitioned and foreign tables as table, and procedures as function.
    // Argument types are the full names that oidvectortypes prints, separated by a comma and a
    // space, so a timestamptz argument has to be written "timestamp with time zone" and an array
    // as "uuid[]". Argument names and defaults do not belong in it.
    const char* object;
    // The letters are compared as a string, not as a set, so they have to stand in the order the
    // query concatenates them: insert, select and delete without update is "ard", and "rad" would
    // be reported as a mismatch although it names the same privileges.
    const char* anon;
    // As for anon, this is the effective privilege and not a list of grants: the has_*_privilege
    // functions also count what a role gets through PUBLIC or through membership in another role.
    // For tables they answer for the whole table, so INSERT or UPDATE granted on single columns
    // leaves its letter out here.
    const char* authenticated;
};

// The order of the rows does not affect the result; the sections are for the reader. An object may
// stand here once: its first row removes it from the map of held privileges, so a second row for
// the same object is reported as missing. Extension functions cannot be listed either, because
// actual() leaves them out of the map. Long signatures are split into adjacent string literals,
// which the compiler joins, so the space after a comma has to be kept at one side of the split.
const Intended kIntended[] = {
    // notes: each user's own notes (91x)
    {"table public.notes", "", "arwd"},
    {"function public.notes_server_times()", "", ""},
    {"function public.toggle_note_pin(uuid)", "", "X"},
    {"function public.toggle_note_archive(uuid)", "", "X"},
    {"function public.search_notes(text)", "", "X"},
    // marriage: profiles seen through their view, contact requests, the daily limit, the
    // marriage chats and reports (972)
    {"table public.marriage_profiles", "", "rd"},
    {"view public.marriage_profiles_visible", "", "r"},
    {"table public.contact_requests", "", "rd"},
    {"table public.daily_contact_limits", "", "r"},
    {"table public.marriage_chats", "", "r"},
    {"table public.marriage_messages", "", "r"},
    {"table public.marriage_reports", "", "r"},
    {"function public.marriage_profiles_server_times()", "", ""},
    {"function public.check_daily_limit(uuid)", "", "X"},
    {"function public.contact_requests_marriage_insert()", "", ""},
    {"function public.marriage_messages_server_fields()", "", ""},
    {"function public.marriage_messages_touch_chat()", "", ""},
    {"function public.marriage_chats_server_times()", "", ""},
    {"function public.open_marriage_chat(uuid)", "", "X"},
    {"function public.contact_requests_marriage_answer()", "", ""},
    {"function public.contact_requests_marriage_accepted()", "", ""},
    {"function public.contact_requests_marriage_counts()", "", ""},
    {"function public.marriage_profiles_removed()", "", ""},
    {"function private.marriage_today()", "", ""},
    {"function private.has_marriage_profile(uuid)", "", ""},
    {"function private.is_marriage_member(uuid)", "", "X"},
    {"function private.is_active_marriage_member(uuid)", "", "X"},
    {"function private.ensure_marriage_chat(uuid, uuid)", "", ""},
    // live: the broadcaster's own broadcasts (96x)
    {"table public.live_streams", "", "arw"},
    {"function public.live_streams_server_times()", "", ""},
    // profiles: the reserved user names as rows (72x)
    {"table public.reserved_usernames", "r", "r"},
    // profile management: account reports, reserved user names, visitors (62x)
    {"table public.reports", "", "ar"},
    {"sequence public.reports_id_seq", "", "U"},
    {"function public.reports_server_time()", "", ""},
    {"function public.is_reserved_username(text)", "", ""},
    {"function public.profiles_username_not_reserved()", "", ""},
    {"function public.get_profile_visitors(uuid)", "", "X"},
    // post card: the stories behind the avatar rings (73x)
    {"table public.stories", "", "ard"},
    // post card: the numbers of a story tile (77x)
    {"table public.story_views", "", "ar"},
    {"sequence public.story_views_id_seq", "", "U"},
    {"table public.story_reactions", "", "ard"},
    {"sequence public.story_reactions_id_seq", "", "U"},
    {"function public.story_readable_by_caller(uuid)", "", "X"},
    {"function public.story_rows_server_time()", "", ""},
    {"function public.get_story_stats(uuid)", "", "X"},
    // stories: what they show, views, likes and link clicks (95x)
    {"function public.increment_story_view(uuid, uuid)", "", "X"},
    {"function public.toggle_story_reaction(uuid, uuid, text)", "", "X"},
    {"function public.get_story_viewers(uuid, integer, integer)", "", "X"},
    {"function public.get_story_reactions(uuid, text, integer, integer)", "", "X"},
    {"table public.link_clicks", "", "a"},
    {"sequence public.link_clicks_id_seq", "", "U"},
    {"function public.link_clicks_server_time()", "", ""},
    // profiles: visits and the shown private fields (60x)
    {"table public.profile_visits", "", "r"},
    {"sequence public.profile_visits_id_seq", "", ""},
    {"function public.record_profile_visit(uuid)", "", "X"},
    {"function public.get_profile_visitor_stats(uuid)", "", "X"},
    {"function public.get_profile_contact(uuid)", "", "X"},
    // share: places to share into, activity log, direct chats and messages (51x)
    {"table public.activity_logs", "", "ard"},
    {"sequence public.activity_logs_id_seq", "", "U"},
    {"table public.chats", "", "r"},
    {"table public.messages", "", "ar"},
    {"function public.get_share_communities()", "", "X"},
    {"function public.get_share_spaces()", "", "X"},
    {"function public.is_chat_member(uuid)", "", "X"},
    {"function public.get_or_create_chat(uuid)", "", "X"},
    {"function public.messages_fill_receiver()", "", ""},
    {"function public.messages_touch_chat()", "", ""},
    // communities: the record, membership, invitations, blocks and reports (94x)
    {"table public.community_invites", "", "ard"},
    {"table public.blocked_communities", "", "ar"},
    {"sequence public.blocked_communities_id_seq", "", "U"},
    {"table public.community_reports", "", "ar"},
    {"sequence public.community_reports_id_seq", "", "U"},
    {"function public.community_members_count()", "", ""},
    {"function public.communities_touch()", "", ""},
    {"function public.community_invites_guard()", "", ""},
    {"function public.community_invites_notify()", "", ""},
    {"function public.community_rows_server_time()", "", ""},
    {"function public.can_manage_community_members(uuid)", "", "X"},
    {"function public.can_invite_to_community(uuid)", "", "X"},
    {"function public.can_manage_community_invites(uuid)", "", "X"},
    {"function public.community_role_rank(text)", "", "X"},
    {"function private.community_invite_refusal(uuid, uuid)", "", "X"},
    {"function private.caller_pending_invite(uuid)", "", ""},
    {"function public.create_community(text, text, text, boolean, boolean, boolean, boolean, text, "
     "text, uuid)",
     "", "X"},
    {"function public.join_community(uuid, uuid)", "", "X"},
    {"function public.delete_community(uuid)", "", "X"},
    {"function public.accept_community_invite(uuid, uuid)", "", "X"},
    {"function public.decline_community_invite(uuid, uuid)", "", "X"},
    // publishing: colour palettes, the space post counter call, target folders (92x)
    {"table public.color_palettes", "r", "r"},
    {"sequence public.color_palettes_id_seq", "", ""},
    {"function public.increment_space_posts(uuid)", "", "X"},
    {"function private.uuid_or_null(text)", "", "X"},
    {"function private.name_is_visible(text)", "", "X"},
    {"function private.notification_fact_holds(text, uuid, uuid, text)", "", "X"},
    {"function private.notification_data(text, text, uuid, jsonb)", "", "X"},
    {"function private.publishing_path_allowed(text)", "", "X"},
    // community pictures and member search (943-944)
    {"function private.community_image_writable(text)", "", "X"},
    {"function public.check_storage_permission(uuid, text)", "", "X"},
    {"function public.search_community_members(uuid, text)", "", "X"},
    // spaces: follows, roles, views, both kinds of invitation, counters by trigger (93x)
    {"table public.space_followers", "", "ard"},
    {"sequence public.space_followers_id_seq", "", "U"},
    {"table public.space_roles", "", "rd"},
    {"sequence public.space_roles_id_seq", "", ""},
    {"table public.space_views", "", "ar"},
    {"sequence public.space_views_id_seq", "", "U"},
    {"table public.space_follow_invites", "", "ar"},
    {"table public.space_invitations", "", "ar"},
    {"function public.spaces_guard()", "", ""},
    {"function public.space_followers_count()", "", ""},
    {"function public.space_views_count()", "", ""},
    {"function public.space_views_once_a_day()", "", ""},
    {"function public.space_posts_count()", "", ""},
    {"function public.space_members_follow()", "", ""},
    {"function public.space_rows_server_time()", "", ""},
    {"function public.space_follow_invites_guard()", "", ""},
    {"function public.space_follow_invite_notify()", "", ""},
    {"function public.space_invitations_guard()", "", ""},
    {"function public.accept_space_follow_invite(uuid, uuid)", "", "X"},
    {"function public.decline_space_follow_invite(uuid, uuid)", "", "X"},
    {"function public.accept_space_invitation(text)", "", "X"},
    {"function public.decline_space_invitation(text)", "", "X"},
    {"function private.space_link_ok(text)", "", "X"},
    {"function private.space_websites_ok(jsonb)", "", "X"},
    {"function private.space_follows(uuid, uuid)", "", "X"},
    {"function private.space_visible(uuid)", "", "X"},
    {"function private.space_staff(uuid)", "", "X"},
    {"function private.space_member_sync(uuid, uuid)", "", ""},
    {"function private.space_invitation_for_caller(text)", "", ""},
    // real estate: listings, photos, favourites, reports, views and the property chat (945)
    {"table public.real_estate_properties", "r", "rd"},
    {"table public.property_images", "r", "rd"},
    {"table public.property_favorites", "", "rd"},
    {"table public.property_reports", "", "r"},
    {"table public.property_reactions", "", "r"},
    {"table public.property_views", "", ""},
    {"table public.property_chats", "", "r"},
    {"table public.property_messages", "", "r"},
    {"function public.real_estate_properties_guard()", "", ""},
    {"function public.property_images_server_time()", "", ""},
    {"function public.property_rows_server_time()", "", ""},
    {"function public.property_chats_guard()", "", ""},
    {"function public.property_messages_guard()", "", ""},
    {"function public.increment_property_views(uuid)", "", "X"},
    {"function public.get_or_create_property_chat(uuid)", "", "X"},
    {"function public.is_property_chat_member(uuid)", "", "X"},
    {"function private.property_readable(uuid)", "", "X"},
    {"function private.property_owned(uuid)", "", "X"},
    {"function private.can_write_property_chat(uuid)", "", "X"},
    {"function private.property_photo_path_ok(text)", "", "X"},
    // direct chats: reactions, per-user state, reports, themes, typing (90x)
    {"table public.message_reactions", "", "arwd"},
    {"table public.chat_visibility", "", "arwd"},
    {"table public.pinned_chats", "", "arwd"},
    {"table public.muted_chats", "", "arwd"},
    {"table public.official_chat_reads", "", "arwd"},
    {"table public.chat_reports", "", "ar"},
    {"table public.chat_themes", "", "r"},
    {"function public.messages_guard()", "", ""},
    {"function public.mark_chat_read(uuid)", "", "X"},
    {"function public.get_chat_summaries()", "", "X"},
    {"function public.get_unread_messages_count()", "", "X"},
    {"function public.toggle_message_reaction(uuid, uuid, text)", "", "X"},
    {"function public.get_message_reactions(uuid, integer, integer)", "", "X"},
    {"function public.get_chat_theme(uuid)", "", "X"},
    {"function public.upsert_chat_theme(uuid, jsonb)", "", "X"},
    {"function private.official_chat_id()", "", "X"},
    {"function private.is_official_account(uuid)", "", ""},
    {"function private.can_read_chat(uuid)", "", "X"},
    {"function private.can_write_in_chat(uuid)", "", "X"},
    {"function private.message_label(text, text)", "", ""},
    {"function private.can_read_message(uuid)", "", "X"},
    {"function private.can_write_message(uuid)", "", "X"},
    {"function private.is_typing_topic_member(text)", "", "X"},
    // direct chats: the chat media bucket (90x)
    {"function private.chat_media_chat(text)", "", "X"},
    {"function private.chat_media_readable(text)", "", "X"},
    {"function private.chat_media_referenced(text)", "", "X"},
    {"function public.messages_chat_media_guard()", "", ""},
    {"function public.messages_drop_chat_media()", "", ""},
    // group chats: groups, members, messages, requests, mutes, invite links, files (91x)
    {"table public.groups_chat", "", "ard"},
    {"table public.group_members", "", "ard"},
    {"table public.group_messages", "", "ar"},
    {"table public.group_join_requests", "", "r"},
    {"table public.group_member_mutes", "", "r"},
    {"table public.group_invite_links", "", "r"},
    {"function private.group_role(uuid, uuid)", "", "X"},
    {"function private.is_group_member(uuid)", "", "X"},
    {"function private.is_group_admin(uuid)", "", "X"},
    {"function private.group_is_active(uuid)", "", "X"},
    {"function private.can_manage_group_member(uuid, uuid)", "", "X"},
    {"function private.can_add_group_member(uuid, uuid, text, uuid)", "", "X"},
    {"function private.is_group_muted(uuid, uuid)", "", "X"},
    {"function private.group_post_refusal(uuid)", "", "X"},
    {"function private.can_post_in_group(uuid)", "", "X"},
    {"function private.group_media_group(text)", "", "X"},
    {"function private.group_deleted_message_text()", "", "X"},
    {"function private.group_picture_group(text)", "", "X"},
    {"function public.groups_chat_guard()", "", ""},
    {"function public.groups_chat_owner_member()", "", ""},
    {"function public.group_members_guard()", "", ""},
    {"function public.group_messages_guard()", "", ""},
    {"function public.group_messages_touch_group()", "", ""},
    {"function public.group_messages_drop_file()", "", ""},
    {"function public.set_group_member_mute(uuid, uuid, text, text)", "", "X"},
    {"function public.unmute_group_member(uuid, uuid)", "", "X"},
    {"function public.submit_group_join_request(uuid, jsonb)", "", "X"},
    {"function public.review_group_join_request(uuid, boolean, text)", "", "X"},
    {"function public.create_group_invite_link(uuid, boolean, timestamp with time zone, integer)",
     "", "X"},
    {"function public.revoke_group_invite_link(text)", "", "X"},
    {"function public.accept_group_invite_link(text)", "", "X"},
    // chats tab: online users, marking unread, identifier lookups (912)
    {"function public.get_online_users()", "", "X"},
    {"function public.mark_chat_unread(uuid)", "", "X"},
    {"function public.resolve_user_identifier(text)", "", "X"},
    // composer: sticker catalogue, mentions of anonymous posts (50x)
    {"table public.sticker_categories", "", "r"},
    {"table public.stickers", "", "r"},
    {"function public.create_anonymous_post_mentions(uuid, uuid[])", "", "X"},
    // post actions: reports for moderators, watch later, timed post mutes (49x)
    {"table public.video_watch_later", "", "ard"},
    {"sequence public.video_watch_later_id_seq", "", "U"},
    {"function public.post_reports_notify_moderators()", "", ""},
    {"function public.hide_author_posts(uuid, integer)", "", "X"},
    // comments: comments, their reactions, hiding, reports, listens, feeling catalogue (45x)
    {"table public.comments", "", "arwd"},
    {"table public.hidden_comments", "", "ard"},
    {"sequence public.hidden_comments_id_seq", "", "U"},
    {"table public.comment_reactions", "", "arwd"},
    {"sequence public.comment_reactions_id_seq", "", "U"},
    {"function private.comment_reactions_post()", "", ""},
    {"table public.comment_reports", "", "ar"},
    {"sequence public.comment_reports_id_seq", "", "U"},
    {"table public.audio_listens", "", "ar"},
    {"sequence public.audio_listens_id_seq", "", "U"},
    {"table public.reactions_catalog", "", "r"},
    {"function public.audio_listens_guard()", "", ""},
    {"function public.audio_listens_keep_count()", "", ""},
    {"function public.can_comment_on_post(uuid)", "", "X"},
    {"function public.comment_hidden_by_caller(uuid)", "", "X"},
    {"function public.comment_parent_on_post(uuid, uuid)", "", "X"},
    {"function public.comment_readable_by_caller(uuid)", "", "X"},
    {"function public.comment_reports_guard()", "", ""},
    {"function public.comment_side_rows_guard()", "", ""},
    {"function public.comments_keep_counters()", "", ""},
    {"function public.comments_server_columns()", "", ""},
    {"function public.get_comment_reactions(uuid)", "", "X"},
    {"function public.get_user_hidden_comments(uuid)", "", "X"},
    {"function public.hidden_comments_guard()", "", ""},
    {"function public.hide_comment(uuid, uuid, text)", "", "X"},
    {"function public.increment_post_comments(uuid)", "", "X"},
    {"function public.record_audio_listen(uuid, uuid)", "", "X"},
    {"function public.recount_post_comments(uuid)", "", ""},
    // hashtags: the tags of posts and comments (78x)
    {"table public.hashtags", "", "ar"},
    {"sequence public.hashtags_id_seq", "", "U"},
    {"function public.hashtag_writable_by_caller(uuid)", "", "X"},
    // social graph: follow model, blocks and suggestions (3xx migrations)
    {"view public.follow_stats", "", "r"},
    {"view public.follow_status", "", "r"},
    {"function public.blocks_end_follows()", "", ""},
    {"function public.can_comment_on_any_post(uuid)", "", "X"},
    {"function public.can_message_user(uuid)", "", "X"},
    {"function public.cancel_follow(uuid)", "", "X"},
    {"function public.follow_answer(boolean, text, text)", "", ""},
    {"function public.follows_keep_counts()", "", ""},
    {"function public.get_accepted_followers()", "", "X"},
    {"function public.get_follow_status(uuid)", "", "X"},
    {"function public.get_my_blocked_users()", "", "X"},
    {"function public.get_pending_follow_requests()", "", "X"},
    {"function public.is_following(uuid)", "", "X"},
    {"function public.profile_is_locked(uuid)", "", ""},
    {"function public.respond_to_follow_request(uuid, text)", "", "X"},
    {"function public.send_follow_request(uuid)", "", "X"},
    {"function public.suggest_follows(uuid, integer)", "", "X"},
    {"function public.suggest_follows_for_new_user(integer)", "X", "X"},
    {"table public.dismissed_suggestions", "", "ard"},
    {"sequence public.dismissed_suggestions_id_seq", "", "U"},
    {"function public.get_privacy_settings(uuid)", "", "X"},
    // notifications: the table, its guard and the many-receiver call (213+ migrations)
    {"table public.notifications", "", "ar"},
    {"function public.notification_repeat_window(text)", "", ""},
    {"function public.notification_type_user_made(text)", "", "X"},
    {"function public.notifications_guard()", "", ""},
    {"function public.notify_users(uuid[], text, text, jsonb)", "", "X"},
    {"function public.posts_notify_followers()", "", ""},
    {"function public.cleanup_duplicate_notifications()", "", "X"},
    // system messages: read by their receivers, written only through the procedures (921)
    {"table public.system_messages", "", "r"},
    {"table public.system_message_reads", "", "ar"},
    {"function public.send_system_message(text, text, text, uuid, text, text, jsonb)", "", "X"},
    {"function public.delete_system_message(uuid)", "", "X"},
    {"function private.system_message_readable(uuid)", "", "X"},
    {"function private.system_message_short(text)", "", ""},
    {"function private.system_messages_welcome()", "", ""},
    // studio: statistics kept by the server, read by their creator, named queries (923)
    {"function private.age_band(integer)", "", ""},
    {"function private.post_author(uuid)", "", ""},
    {"function private.studio_bump(uuid, uuid, timestamp with time zone, text, integer)", "", ""},
    {"function private.studio_caller(text)", "", ""},
    {"function private.studio_day_start(date, text)", "", ""},
    {"function private.studio_events(uuid, timestamp with time zone, timestamp with time zone, "
     "text)",
     "", ""},
    {"function private.studio_followers_net(uuid, timestamp with time zone, timestamp with time "
     "zone, text)",
     "", ""},
    {"function private.studio_source(text, boolean)", "", ""},
    {"function private.studio_zone(text)", "", ""},
    // the server-kept sums the named queries read (1080): private, no grants
    {"function private.studio_bucket_add(uuid, text, timestamp with time zone, text, text, text, "
     "text, integer)",
     "", ""},
    {"function private.studio_bucket_post(uuid, uuid, integer)", "", ""},
    {"function private.studio_event_pieces(uuid, timestamp with time zone, timestamp with time "
     "zone, text[])",
     "", ""},
    {"function private.studio_event_rows(uuid, timestamp with time zone, timestamp with time zone, "
     "text[])",
     "", ""},
    {"function private.studio_kinds(text)", "", ""},
    {"function private.studio_on_event_bucket()", "", ""},
    {"function private.studio_on_post_bucket()", "", ""},
    {"function private.studio_post_events(uuid)", "", ""},
    {"function private.studio_quarter(timestamp with time zone)", "", ""},
    {"function private.studio_time_slots(uuid, timestamp with time zone, timestamp with time zone, "
     "text, text, text)",
     "", ""},
    {"table private.studio_event_buckets", "", ""},
    {"table private.studio_event_times", "", ""},
    {"function public.backfill_follow_events(text, text)", "", "X"},
    {"function public.get_analytics_active_hours(text, timestamp with time zone, timestamp with "
     "time zone, text, text)",
     "", "X"},
    {"function public.get_analytics_active_weekdays(text, timestamp with time zone, timestamp with "
     "time zone, text, text)",
     "", "X"},
    {"function public.get_analytics_audience(text, timestamp with time zone, timestamp with time "
     "zone, text, text)",
     "", "X"},
    {"function public.get_analytics_daily_counts(text, date, date, text, text)", "", "X"},
    {"function public.get_analytics_event_count(text, timestamp with time zone, timestamp with "
     "time zone, text)",
     "", "X"},
    {"function public.get_analytics_followers_net(text, timestamp with time zone, timestamp with "
     "time zone, text)",
     "", "X"},
    {"function public.get_analytics_followers_net_daily(text, date, date, text, text)", "", "X"},
    {"function public.get_analytics_top_content(text, date, date, text)", "", "X"},
    {"function public.get_analytics_traffic_sources(text, timestamp with time zone, timestamp with "
     "time zone)",
     "", "X"},
    {"function public.post_views_fill_viewer()", "", ""},
    {"function public.studio_on_comment()", "", ""},
    {"function public.studio_on_follower()", "", ""},
    {"function public.studio_on_reaction()", "", ""},
    {"function public.studio_on_share()", "", ""},
    {"function public.studio_on_view()", "", ""},
    {"sequence public.follow_events_id_seq", "", ""},
    {"sequence public.post_comments_id_seq", "", ""},
    {"sequence public.post_likes_id_seq", "", ""},
    {"sequence public.post_shares_id_seq", "", ""},
    {"table public.content_performance", "", "r"},
    {"table public.follow_events", "", "r"},
    {"table public.post_comments", "", "r"},
    {"table public.post_likes", "", "r"},
    {"table public.post_shares", "", "r"},
    {"table public.user_daily_metrics", "", "r"},
    // medals, medal requests and verification requests (960)
    {"table public.medals", "", "r"},
    {"table public.medal_requests", "", "r"},
    {"table public.user_medals", "", "r"},
    {"sequence public.medal_requests_id_seq", "", "U"},
    {"function private.take_pending_medal_request(bigint)", "", ""},
    {"function public.approve_medal_request(bigint)", "", "X"},
    {"function public.reject_medal_request(bigint, text)", "", "X"},
    {"function public.profiles_verification_guard()", "", ""},
    {"function public.request_verification(text)", "", "X"},
    {"function public.get_user_level_stats(uuid)", "", "X"},
    // charity: items, interest marks, reports, the statistics and the toggle (954)
    {"table public.charity_items", "", "rd"},
    {"view public.charity_items_public", "r", "r"},
    {"table public.charity_interests", "", "rd"},
    {"table public.charity_reports", "", "r"},
    {"function public.charity_items_guard()", "", ""},
    {"function public.charity_interests_count()", "", ""},
    {"function public.charity_reports_server_time()", "", ""},
    {"function public.charity_items_drop_pictures()", "", ""},
    {"function storage.charity_path_allows(text, uuid)", "X", "X"},
    {"function public.get_charity_stats()", "X", "X"},
    {"function public.toggle_charity_interest(uuid)", "", "X"},
    {"function public.delete_my_charity_data()", "", "X"},
    // the marketplace: categories, listings, favourites, views, reports, pictures (931)
    {"table public.product_categories", "", "r"},
    {"table public.marketplace_products", "", "rd"},
    {"table public.product_favorites", "", "rd"},
    {"table public.product_views", "", ""},
    {"table public.product_reports", "", "r"},
    {"sequence public.product_reports_id_seq", "", "U"},
    {"function public.marketplace_products_server_fields()", "", ""},
    {"function public.product_reports_server_time()", "", ""},
    {"function public.product_favorites_server_time()", "", ""},
    {"function public.product_favorites_count()", "", ""},
    {"function public.increment_product_views(uuid)", "", "X"},
    {"function private.marketplace_image_writable(text)", "", "X"},
    // places of posts and hashtag follows (951, 952)
    {"table public.locations", "", "r"},
    {"table public.post_locations", "", "ar"},
    {"function public.create_location(text, double precision, double precision)", "", "X"},
    {"function public.post_locations_server_time()", "", ""},
    {"function public.post_locations_copy_to_post()", "", ""},
    {"table public.hashtag_follows", "", "ard"},
    {"sequence public.hashtag_follows_id_seq", "", "U"},
    {"function public.get_popular_hashtags(integer)", "", "X"},
    {"view public.trending_hashtags", "", "r"},
    // hashtag mutes, reports, followed tags and the tag search (953)
    {"table public.hashtag_mutes", "", "r"},
    {"sequence public.hashtag_mutes_id_seq", "", ""},
    {"table public.hashtag_reports", "", "ar"},
    {"sequence public.hashtag_reports_id_seq", "", "U"},
    {"function public.hashtag_reports_server_time()", "", ""},
    {"function private.hashtag_key(text)", "", "X"},
    {"function public.is_hashtag_muted(uuid, text)", "", "X"},
    {"function public.mute_hashtag(uuid, text)", "", "X"},
    {"function public.unmute_hashtag(uuid, text)", "", "X"},
    {"function public.get_user_followed_hashtags(uuid, integer)", "", "X"},
    {"function public.search_hashtags(text, integer)", "", "X"},
    // a muted hashtag leaves the muter's home feed and search (1060)
    {"function private.carries_muted_hashtag(uuid)", "", "X"},
    {"view public.home_feed", "", "r"},
    {"function public.posts_with_muted_hashtags(uuid[])", "", "X"},
    // jobs: professional profiles, categories, job offers and their counters (962)
    {"table public.job_categories", "", "r"},
    {"table public.professional_profiles", "", "r"},
    // (public.contact_requests, shared with marriage, is listed in its section)
    {"table private.professional_profile_counts", "", ""},
    {"function public.professional_profiles_server_fields()", "", ""},
    {"function public.contact_requests_answer_time()", "", ""},
    {"function private.professional_profile_public_json(professional_profiles, text)", "", ""},
    {"function public.search_professional_profiles(boolean, text, text, text, text, integer, "
     "integer, double precision, integer, double precision, integer, text, text, text)",
     "", "X"},
    {"function public.get_all_professional_profiles()", "", "X"},
    {"function private.count_professional_profile(uuid, text)", "", ""},
    {"function public.increment_profile_views(uuid)", "", "X"},
    {"function public.increment_contact_count(uuid)", "", "X"},
    {"function public.delete_professional_profile()", "", "X"},
    // account security: devices, sign-in history, revocations, support inbox (970)
    {"table public.known_devices", "", "r"},
    {"table public.login_history", "", "r"},
    {"table public.session_revocation_requests", "", "r"},
    {"table public.support_messages", "", "r"},
    {"function public.support_messages_guard()", "", ""},
    {"function public.login_history_for_session()", "", ""},
    {"function public.current_session_id()", "", ""},
    {"function public.security_caller(uuid)", "", ""},
    {"function public.record_login_attempt(uuid, text, text, text, jsonb, text)", "", "X"},
    {"function public.trust_device(text)", "", "X"},
    {"function public.revoke_device(text)", "", "X"},
    {"function public.revoke_other_devices(uuid, text)", "", "X"},
    {"function public.create_session_revocation_request(uuid, text, boolean)", "", "X"},
    {"function public.force_password_reset_for_user(uuid)", "", "X"},
    // information: the support inbox and the download counter (992)
    {"table public.support_message_senders", "", ""},
    {"function public.request_caller_key()", "", ""},
    {"function public.send_support_message(text, text, text, text)", "X", "X"},
    {"table public.app_counters", "r", "r"},
    {"table public.app_counter_presses", "", ""},
    {"function public.increment_counter(text)", "X", "X"},
    // posts, feed and the social-graph base (2xx migrations)
    {"sequence public.blocks_id_seq", "", "U"},
    {"sequence public.community_members_id_seq", "", "U"},
    {"sequence public.feed_events_id_seq", "", "U"},
    {"sequence public.followers_id_seq", "", ""},
    {"sequence public.follows_id_seq", "", "U"},
    {"sequence public.hidden_posts_id_seq", "", "U"},
    {"sequence public.mentions_id_seq", "", "U"},
    {"sequence public.mute_post_users_id_seq", "", "U"},
    {"sequence public.mute_story_users_id_seq", "", "U"},
    {"sequence public.mute_users_id_seq", "", "U"},
    {"sequence public.mute_video_users_id_seq", "", "U"},
    {"sequence public.post_files_id_seq", "", "U"},
    {"sequence public.post_mentions_id_seq", "", "U"},
    {"sequence public.post_reports_id_seq", "", "U"},
    {"sequence public.post_views_id_seq", "", "U"},
    {"sequence public.reactions_id_seq", "", "U"},
    {"sequence public.saved_posts_id_seq", "", "U"},
    {"sequence public.space_members_id_seq", "", ""},
    {"table public.analytics_counters", "", ""},
    {"table public.blocks", "", "ard"},
    {"table public.communities", "", "r"},
    {"table public.community_members", "", "rd"},
    {"table public.feed_events", "", "ar"},
    {"table public.followers", "", "r"},
    {"table public.follows", "", "ard"},
    {"table public.hidden_posts", "", "ard"},
    {"table public.mentions", "", "ard"},
    {"table public.mute_post_users", "", "ard"},
    {"table public.mute_story_users", "", "ard"},
    {"table public.mute_users", "", "ard"},
    {"table public.mute_video_users", "", "ard"},
    {"table public.post_files", "", "ard"},
    {"table public.post_mentions", "", "ard"},
    {"table public.post_reports", "", "ar"},
    {"table public.post_views", "", "ar"},
    {"table public.posts", "", "arwd"},
    {"table public.reactions", "", "arwd"},
    {"table public.saved_posts", "", "ard"},
    {"table public.space_members", "", "r"},
    {"table public.spaces", "", "arwd"},
    {"view public.post_reactions", "", "r"},
    {"view public.posts_feed", "", "r"},
    {"function public.add_post_view(uuid, uuid)", "", "X"},
    // videos
    {"function public.add_video_view(uuid, uuid)", "", "X"},
    {"function public.feed_row_is_video(text, text)", "", "X"},
    {"function public.recommend_videos_for_user(uuid, integer, uuid)", "", "X"},
    {"function public.video_watch_later_count(uuid)", "", "X"},
    {"function public.post_savers_count(uuid)", "", "X"},
    {"function public.blocks_fill_layouts()", "", ""},
    {"function public.can_post_in_community(uuid)", "", "X"},
    {"function public.can_post_in_space(uuid)", "", "X"},
    {"function public.can_read_community(uuid)", "", "X"},
    {"function public.can_read_space(uuid)", "", "X"},
    {"function public.community_role(uuid, uuid)", "", "X"},
    {"function public.follows_sync_followers()", "", ""},
    {"function public.get_posts_with_filter(text, integer, integer)", "", "X"},
    {"function public.increment_analytics_counter(text, integer)", "", "X"},
    {"function public.increment_counters(uuid, integer, integer)", "", "X"},
    {"function public.increment_post_views(uuid)", "", "X"},
    {"function public.is_blocked_between(uuid, uuid)", "", "X"},
    {"function public.is_follower(uuid, uuid)", "", "X"},
    {"function public.is_post_author_muted(uuid, uuid)", "", "X"},
    {"function public.mentions_copy_to_post()", "", ""},
    {"function public.post_actionable_by_caller(uuid)", "", "X"},
    {"function public.post_readable_by_caller(uuid)", "", "X"},
    {"function public.post_shareable(uuid)", "", "X"},
    {"function public.post_views_count()", "", ""},
    {"function public.post_views_guard()", "", ""},
    {"function public.post_visible(uuid, text, uuid, uuid, text)", "", "X"},
    {"function public.posts_count_shares()", "", ""},
    {"function public.posts_server_columns()", "", ""},
    {"function public.reaction_counts_as_like(text)", "", ""},
    {"function public.reactions_guard()", "", ""},
    {"function public.reactions_keep_counters()", "", ""},
    {"function public.recount_post_reactions(uuid)", "", ""},
    {"function public.simple_toggle_reaction(uuid, uuid, text)", "", "X"},
    {"function public.space_role(uuid, uuid)", "", "X"},
    {"function public.unhide_post_permanently(uuid)", "", "X"},
    // public: tables and sequences
    {"table public.app_settings", "", "r"},
    {"table public.linked_apps", "", "arwd"},
    {"sequence public.linked_apps_id_seq", "", "U"},
    {"table public.profile_private", "", "r"},
    {"table public.profiles", "", "arw"},
    {"table public.push_outbox", "", ""},
    {"sequence public.push_outbox_id_seq", "", ""},
    {"table public.user_presence", "", "arwd"},
    {"table public.user_settings", "", "arw"},
    // public: functions
    {"function public.find_profile_by_email(text)", "", "X"},
    {"function public.get_user_settings(uuid)", "", "X"},
    {"function public.handle_new_user()", "", ""},
    {"function public.handle_user_email_change()", "", ""},
    {"function public.is_account_active(uuid)", "", "X"},
    {"function public.is_administrator()", "", "X"},
    {"function public.is_username_available(text)", "X", "X"},
    {"function public.profiles_display_name()", "", ""},
    {"function public.profiles_guard()", "", ""},
    {"function public.profiles_split_private()", "", ""},
    {"function public.update_user_presence(uuid, boolean, jsonb)", "", "X"},
    {"function public.usable_username(text)", "", ""},
    {"function public.user_presence_honour_settings()", "", ""},
    {"function public.user_settings_hide_presence()", "", ""},
    {"function public.user_settings_touch()", "", ""},
    // presence: the hidden last-seen time
    {"function public.user_settings_hide_last_seen()", "", ""},
    // storage
    {"table storage.buckets", "r", "r"},
    {"table storage.objects", "arwd", "arwd"},
    {"function storage.extension(text)", "X", "X"},
    {"function storage.filename(text)", "X", "X"},
    {"function storage.foldername(text)", "X", "X"},
    {"function storage.is_public_bucket(text)", "X", "X"},
    {"function storage.path_allows(text, uuid)", "X", "X"},
    // realtime
    {"table realtime.change_spill", "", ""},
    {"sequence realtime.change_spill_id_seq", "", ""},
    {"table realtime.messages", "ar", "ar"},
    {"sequence realtime.messages_id_seq", "U", "U"},
    {"function realtime.authorize(text, text)", "X", "X"},
    {"function realtime.enable(regclass)", "", ""},
    {"function realtime.notify_change()", "", ""},
    {"function realtime.on_publication_change()", "", ""},
    {"function realtime.probe_message(text, text)", "X", "X"},
    {"function realtime.read_back(text, text, jsonb, text)", "", ""},
    {"function realtime.sync_triggers()", "", ""},
    // the read-back's entries, emptied as its read takes them (the read runs as the subscriber)
    {"function realtime.taken_entries()", "X", "X"},
    {"function realtime.topic()", "X", "X"},
    // auth: the claim helpers only; the server's own helpers for nobody
    {"function auth.iso(timestamp with time zone)", "", ""},
    {"function auth.user_json(uuid)", "", ""},
    {"function auth.email()", "X", "X"},
    {"function auth.jwt()", "X", "X"},
    {"function auth.role()", "X", "X"},
    {"function auth.uid()", "X", "X"},
    // what a hostile user could infer, flood or squat (80x)
    {"function public.post_seen_by_caller(uuid, text, uuid, uuid, text, boolean)", "", "X"},
    {"function public.stories_server_times()", "", ""},
    {"function public.comments_reply_depth()", "", ""},
    {"function storage.object_referenced_for_caller(text, text)", "", "X"},
    {"function storage.url_names(text, text)", "", "X"},
    {"function storage.objects_keep_bucket()", "", ""},
    // private: the helpers that answer about any user, out of the REST interface's reach
    {"function private.asked_about_self(uuid, uuid)", "", "X"},
    {"function private.refuse_other_user()", "", "X"},
    {"function private.is_follower(uuid, uuid)", "", "X"},
    {"function private.story_audience_allows(uuid, uuid)", "", "X"},
    {"function private.is_blocked_between(uuid, uuid)", "", "X"},
    {"function private.is_post_author_muted(uuid, uuid)", "", "X"},
    {"function private.community_role(uuid, uuid)", "", "X"},
    {"function private.space_role(uuid, uuid)", "", "X"},
    {"function private.is_account_active(uuid)", "", "X"},
    {"function private.profile_is_locked(uuid)", "", "X"},
    {"function private.can_mention(uuid, uuid, uuid)", "", "X"},
    {"function private.notification_dropped(uuid, text, text)", "", "X"},
    {"function private.notification_allowed_by_settings(uuid, text)", "", ""},
    {"function private.notification_pair_budget()", "", ""},
    {"function private.insert_row_cap()", "", ""},
    // Raised from the row cap, which runs as the caller.
    {"function private.refuse(text, text, integer)", "X", "X"},
    {"table private.analytics_counter_budget", "", ""},
};

// The letters one role holds on relation `c` (see the top of the file); ROLE is replaced.
const char* const kRelationLetters = R"sql(
    case when c.relkind = 'S' then
        concat(case when has_sequence_privilege('ROLE', c.oid, 'USAGE') then 'U' end,
               case when has_sequence_privilege('ROLE', c.oid, 'SELECT') then 'r' end,
               case when has_sequence_privilege('ROLE', c.oid, 'UPDATE') then 'w' end)
    else
        concat(case when has_table_privilege('ROLE', c.oid, 'INSERT') then 'a' end,
               case when has_table_privilege('ROLE', c.oid, 'SELECT') then 'r' end,
               case when has_table_privilege('ROLE', c.oid, 'UPDATE') then 'w' end,
               case when has_table_privilege('ROLE', c.oid, 'DELETE') then 'd' end,
               case when has_table_privilege('ROLE', c.oid, 'TRUNCATE') then 'D' end,
               case when has_table_privilege('ROLE', c.oid, 'REFERENCES') then 'x' end,
               case when has_table_privilege('ROLE', c.oid, 'TRIGGER') then 't' end)
    end)sql";

// Spliced as text behind "n.nspname in " in the relation, function and definer queries, which is
// why it brings its own parentheses and quotes. Objects of a schema that is not named here are
// seen by none of those three queries, so a migration that adds a schema needs it added here
// before rows for its objects can match.
const char* const kSchemas = "('public', 'storage', 'realtime', 'auth', 'private')";

// Turns a query template into SQL for one role. The search is case sensitive and replaces each
// occurrence, so a template may use the capital word ROLE for nothing but the role name. The name
// goes into a quoted SQL literal without escaping, which suits the fixed names passed by actual()
// but not a name containing a quote.
QByteArray forRole(const char* sql, const char* role) {
    // The QByteArray constructor copies the characters, so the replacement works on a temporary
    // and the shared template can be filled in again for the next role. With "anon",
    // has_table_privilege('ROLE', c.oid, 'INSERT') becomes has_table_privilege('anon', c.oid,
    // 'INSERT').
    return QByteArray(sql).replace("ROLE", role);
}

} // namespace

// Starts one throwaway PostgreSQL cluster, migrates a database in it and lets the tests share that
// database and one admin connection. Four tests only ask the catalogs: the privilege table in both
// directions, the search path of definer functions, the row cap on insertable tables, and what a
// fresh object starts with. The last one runs the real server against the same database and checks
// over HTTP that requests work under the restricted login. A test that changes the schema has to
// undo it, because the others read the same database.
class AccessGrantsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the test slots and skips them if it fails, so the tests may rely
    // on the three members being set without checking them.
    void initTestCase();
    // Qt Test calls this after the last test slot, and also when initTestCase() failed part way.
    // It therefore has to cope with members that were never created; resetting an empty unique_ptr
    // does nothing.
    void cleanupTestCase();
    void privilegesAreAsIntended();
    void definerFunctionsPinTheirSearchPath();
    void clientInsertableTablesCapRowsPerStatement();
    void newObjectsStartWithoutGrants();
    void dbUrlServerRunsRequestsAsAuthenticator();

private:
    // Reads what the roles really hold: object text mapped to the pair (anon letters,
    // authenticated letters), in the notation of Intended. Extension functions are kept out of the
    // map; the names of those that a request role can execute are appended to extensionGrants,
    // which has to point to a list. The query results are not reported separately, so a failed
    // query shows up as objects absent from the map.
    QMap<QString, QPair<QString, QString>> actual(QStringList* extensionGrants);

    // Holds the cluster's files and the data directory of the server started later. It is declared
    // first so that it is destroyed last: members go in reverse order, and QTemporaryDir deletes
    // its tree in its destructor, which must not happen under a running database.
    // cleanupTestCase() leaves it to that destructor.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Supplies the connection strings for the admin connection and for the server process, so it
    // has to stay up as long as either of them is in use.
    std::unique_ptr<PostgresCluster> m_cluster;
    // The connection that ran the migrations and on which the tests run their catalog queries. It
    // is one session, so a transaction opened by a test covers whatever is executed on it until
    // that test ends it.
    std::unique_ptr<PgConnection> m_admin;
};

// Prepares the shared database in an order that cannot be changed: directory, cluster, empty
// database, connection to it, migrations. Each step is verified before the next one uses it, and a
// failed QVERIFY returns from the function at once.
void AccessGrantsTest::initTestCase() {
    // QTemporaryDir replaces the trailing XXXXXX with characters that make the name unique, so
    // test runs at the same time do not share a cluster directory. isValid() is checked next
    // because the constructor has no other way to report that the directory could not be made.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/halvio-access-XXXXXX"_s);
    QVERIFY(m_dir->isValid());
    m_cluster = std::make_unique<PostgresCluster>(m_dir->path());
    // One string serves both start() and the migrator further down, so that the failure message of
    // either step carries the reason it gave.
    QString error;
    QVERIFY2(m_cluster->start(&error), qPrintable(error));
    {
        // CREATE DATABASE needs a session on a database that already exists, here the cluster's
        // own postgres database, and PostgreSQL refuses it inside a transaction block. The
        // connection is limited to this block because nothing later needs that database.
        PgConnection maint(m_cluster->connInfo(u"postgres"_s, u"postgres"_s));
        QVERIFY(maint.ensure());
        QVERIFY(maint.exec("create database halvio").ok());
    }
    // A PostgreSQL session is bound to one database, so the new one needs its own connection; the
    // maintenance connection cannot switch over to it.
    m_admin = std::make_unique<PgConnection>(m_cluster->connInfo(u"postgres"_s, u"halvio"_s));
    QVERIFY(m_admin->ensure());
    // The migrator works on the admin connection itself. Objects are thus created through the same
    // session that newObjectsStartWithoutGrants() later uses for its probes, which matters because
    // PostgreSQL ties default privileges to the role that creates an object.
    Migrator migrator(*m_admin);
    // Only the schema directory is applied. A result other than Ok stops the whole test program's
    // checks here, which is easier to read than hundreds of missing objects reported by the
    // privilege test.
    QVERIFY2(migrator.apply(halvio::test::backendSchemaDir(), QString(), &error) ==
                 Migrator::Result::Ok,
             qPrintable(error));
}

void AccessGrantsTest::cleanupTestCase() {
    // The connection goes before the cluster, the reverse of the order in which they were made, so
    // that the client side is gone by the time the database it talks to is taken away.
    m_admin.reset();
    m_cluster.reset();
}

// Runs two catalog queries, one for relations and one for functions, and merges their rows into a
// single map. The kind word at the front of each key keeps the two apart, so a table and a
// function of the same name do not overwrite each other.
QMap<QString, QPair<QString, QString>> AccessGrantsTest::actual(QStringList* extensionGrants) {
    // QMap keeps its keys sorted, so the objects left over in privilegesAreAsIntended() are
    // reported grouped by kind, then schema, then name, in the same order on each run.
    QMap<QString, QPair<QString, QString>> out;
    // Each row is the key followed by the letters of anon and of authenticated, produced by the
    // same template filled in twice. The relkind filter admits tables, partitioned and foreign
    // tables, views, materialized views and sequences; indexes, TOAST tables and composite types
    // carry no grants of interest and stay out. A sequence goes through has_sequence_privilege, so
    // its letters mean something else than a table's: public.reports_id_seq yields "" for anon and
    // "U" for authenticated.
    const QByteArray relations =
        "select case when c.relkind = 'S' then 'sequence ' when c.relkind in ('v', 'm') then "
        "'view ' else 'table ' end || n.nspname || '.' || c.relname, " +
        forRole(kRelationLetters, "anon") + ", " + forRole(kRelationLetters, "authenticated") +
        " from pg_class c join pg_namespace n on n.oid = c.relnamespace where n.nspname in " +
        kSchemas + " and c.relkind in ('r', 'v', 'm', 'p', 'f', 'S')";
    // The catalogs are read through the admin connection, but the privilege functions get the role
    // by name, so the answer is about anon and authenticated and not about the session that asks.
    const PgResult r = m_admin->exec(relations);
    // Checking ok() in the loop condition makes a failed query add nothing. The failure is not
    // lost: the relations named in kIntended are then absent from the map and each is reported as
    // missing.
    for (int i = 0; r.ok() && i < r.rows(); ++i)
        out.insert(r.text(i, 0), {r.text(i, 1), r.text(i, 2)});
    // The key is built from the input argument types, so overloads of one name are separate
    // objects and each needs its own row. prokind 'f' and 'p' take in plain functions and
    // procedures and leave out aggregates and window functions. The fourth column is true for
    // members of an extension, which PostgreSQL marks in pg_depend with dependency type 'e'.
    const PgResult f = m_admin->exec(
        QByteArray("select 'function ' || n.nspname || '.' || p.proname || '(' || "
                   "oidvectortypes(p.proargtypes) || ')', "
                   "case when has_function_privilege('anon', p.oid, 'EXECUTE') then 'X' else "
                   "'' end, case when has_function_privilege('authenticated', p.oid, 'EXECUTE') "
                   "then 'X' else '' end, exists (select 1 from pg_depend d where d.objid = "
                   "p.oid and d.classid = 'pg_proc'::regclass and d.deptype = 'e') "
                   "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                   "where p.prokind in ('f', 'p') and n.nspname in ") +
        kSchemas);
    // The same guard as for relations: if this query fails, the functions of kIntended turn up as
    // missing instead of the test passing unnoticed.
    for (int i = 0; f.ok() && i < f.rows(); ++i) {
        // PostgreSQL sends a boolean in text form as "t" or "f", hence the comparison with a
        // letter. Functions that came with an extension are judged here by one simple rule, no
        // EXECUTE for either role, instead of by a row each.
        if (f.value(i, 3) == "t") {
            // EXECUTE held by just one of the two roles is enough to record the function.
            // PostgreSQL gives EXECUTE on new functions to PUBLIC by default, so an extension's
            // functions land here unless that has been revoked.
            if (!f.text(i, 1).isEmpty() || !f.text(i, 2).isEmpty())
                *extensionGrants << f.text(i, 0);
            // Leaving the function out of the map matters even when it is not executable: in the
            // map it would count as an object that kIntended does not know, and each extension
            // update could then demand changes to the table.
            continue;
        }
        out.insert(f.text(i, 0), {f.text(i, 1), f.text(i, 2)});
    }
    // By now the map covers the relations and the functions that belong to the schema itself,
    // whether or not a role holds something on them. Objects with two empty strings are needed as
    // well, since the caller also checks that none is unlisted.
    return out;
}

// Compares in both directions. Each intended row is looked up among the held privileges and struck
// off; what then remains was created by the schema without being listed. A new object therefore
// fails the test until someone decides what the roles may do with it, even if it grants nothing.
void AccessGrantsTest::privilegesAreAsIntended() {
    QStringList extensionGrants;
    QMap<QString, QPair<QString, QString>> held = actual(&extensionGrants);
    // Stops early if neither query returned a row, where the loop below would otherwise list the
    // whole table as missing and hide the real cause.
    QVERIFY(!held.isEmpty());
    // Differences are collected and not verified one at a time, because a failing QVERIFY would
    // return at the first one, and a migration often changes several objects together.
    QStringList wrong;
    for (const Intended& i : kIntended) {
        const QString object = QString::fromUtf8(i.object);
        const auto it = held.find(object);
        // No entry under this exact text: the object was dropped or renamed, its signature
        // changed, or the row is a duplicate. If trust_device(text) gained a second text argument,
        // it would be reported twice, here as missing under the old key and below as not in the
        // table under trust_device(text, text).
        if (it == held.end()) {
            wrong << object + u": missing"_s;
            continue;
        }
        // The pair has the same order as the map's values, anon first, and both strings have to be
        // equal. A privilege too many counts as much as one too few: for public.posts, wanted as
        // "arwd", a stray TRUNCATE makes the held string "arwdD" and the row fails.
        const QPair<QString, QString> want{QString::fromUtf8(i.anon),
                                           QString::fromUtf8(i.authenticated)};
        if (*it != want)
            wrong << object + u": anon \""_s + it->first + u"\", authenticated \""_s + it->second +
                         u"\""_s;
        // Struck off whether or not the letters matched, so that a mismatch is reported once and
        // does not come back below as an unlisted object. The iterator is invalid after this,
        // which is why the message that reads it is built first.
        held.erase(it);
    }
    // What is left must be auth's own tables and sequences, which nobody but the server uses.
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        // section(' ', 1) cuts off the kind word, so a key of the form "table auth.name" becomes
        // "auth.name". Functions are excluded on purpose: a new function in the auth schema has to
        // be listed in kIntended like one in another schema, while auth's tables and sequences
        // need no row.
        const bool authRelation = !it.key().startsWith(u"function "_s) &&
                                  it.key().section(u' ', 1).startsWith(u"auth."_s);
        // Two different failures follow from this choice. An object outside auth is wrong simply
        // by being unlisted, even with empty letters; an auth table or sequence may be unlisted
        // but is wrong as soon as either role holds a letter on it.
        if (!authRelation)
            wrong << it.key() + u": not in the intended table (anon \""_s + it->first +
                         u"\", authenticated \""_s + it->second + u"\")"_s;
        else if (!it->first.isEmpty() || !it->second.isEmpty())
            wrong << it.key() + u": the auth schema grants nothing"_s;
    }
    // These names were kept out of the map, so neither loop above has seen them; without this step
    // a grant on an extension function would pass. The as_const keeps the range loop from
    // detaching the shared list.
    for (const QString& f : std::as_const(extensionGrants))
        wrong << f + u": extension function executable by a request role"_s;
    // Gives each difference a log line of its own in addition to the joined failure message.
    // noquote() prints the text as it is; otherwise QDebug would put it in quotes and escape the
    // quotes around the letters.
    for (const QString& w : std::as_const(wrong))
        qWarning().noquote() << w;
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"\n"_s)));
}

// A SECURITY DEFINER function runs with its owner's rights, but without a setting of its own it
// resolves unqualified names through the caller's search_path. The setting therefore has to be
// stored with the function. pg_temp has to be named, and last, because PostgreSQL otherwise
// searches the temporary schema first for tables, and a caller's temporary table could stand in
// for a real one. Unlike actual(), the query does not exempt extension functions.
void AccessGrantsTest::definerFunctionsPinTheirSearchPath() {
    // Outside public a definer may pin its own schemas, always with pg_temp last.
    const PgResult r = m_admin->exec(
        QByteArray("select n.nspname || '.' || p.proname, n.nspname, coalesce((select c from "
                   "unnest(p.proconfig) c where c like 'search_path=%'), '') "
                   "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                   "where p.prosecdef and n.nspname in ") +
        kSchemas);
    QVERIFY(r.ok());
    // The schema has definer functions, so an empty result means that the query no longer finds
    // them. Without this line the loop would have nothing to check and the test would pass.
    QVERIFY(r.rows() > 0);
    QStringList wrong;
    for (int i = 0; i < r.rows(); ++i) {
        // proconfig stores settings as name=value, so the text still starts with "search_path=".
        // It is an empty string if the function has no such setting, because the query's coalesce
        // replaces the null.
        const QString path = r.text(i, 2);
        // In public the whole text has to match, including the single space after the comma.
        // Elsewhere only the end is tested: "search_path=private, public, pg_temp" is accepted for
        // a function in private and refused for one in public. The empty string fails both tests,
        // so a function without a setting is caught in either case.
        const bool ok = r.text(i, 1) == u"public"_s ? path == u"search_path=public, pg_temp"_s
                                                    : path.endsWith(u"pg_temp"_s);
        // The message shows the path that was found, so that a wrong order can be told from a
        // setting that is absent altogether.
        if (!ok)
            wrong << r.text(i, 0) + u": "_s + (path.isEmpty() ? u"no search_path"_s : path);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"\n"_s)));
}

// Every table a client may insert into bounds the rows one statement puts in: a table without
// the cap lets one request flood it (and whoever reads it).
void AccessGrantsTest::clientInsertableTablesCapRowsPerStatement() {
    // has_any_column_privilege is also true if INSERT is granted on some columns only, so a table
    // counts as insertable here even where its row in kIntended has no "a". Both the trigger's
    // name and its function have to match; a trigger of that name calling something else does not
    // satisfy the check. PostgreSQL fires triggers of the same kind in order of their names, which
    // is what the zz prefix plays on. A new insertable table in public needs this trigger in its
    // migration.
    const PgResult r = m_admin->exec(
        "select n.nspname || '.' || c.relname from pg_class c "
        "join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = 'public' and c.relkind = 'r' "
        "and has_any_column_privilege('authenticated', c.oid, 'INSERT') "
        "and not exists (select 1 from pg_trigger g where g.tgrelid = c.oid "
        "and g.tgname = 'zz_insert_row_cap' and g.tgfoid = 'private.insert_row_cap'::regproc) "
        "order by 1");
    // Here an empty result is the good outcome, so success of the query has to be checked
    // separately. It also fails if private.insert_row_cap does not exist or the name is ambiguous,
    // since the cast to regproc then raises an error.
    QVERIFY(r.ok());
    QStringList uncapped;
    // The query returns the offenders and not the insertable tables, so each row goes straight
    // into the message and no filtering is needed here.
    for (int i = 0; i < r.rows(); ++i)
        uncapped << r.text(i, 0);
    QVERIFY2(uncapped.isEmpty(), qPrintable(uncapped.join(u", "_s)));
}

// Creates a table and a function the way a migration would and asks what the roles hold on them
// before anything was granted. The work is done inside a transaction that is rolled back, which
// PostgreSQL allows for CREATE and REVOKE too, so the probes do not remain in the database the
// other tests read.
void AccessGrantsTest::newObjectsStartWithoutGrants() {
    // A later migration's table and function: nothing for the request roles until it
    // grants, and its revoke from public holds.
    QVERIFY(m_admin->exec("begin").ok());
    // Deliberately followed by no GRANT or REVOKE, so that what the roles hold on it can only come
    // from default privileges.
    QVERIFY(m_admin->exec("create table public.access_probe (id int)").ok());
    // A function is probed separately because its starting point differs: PostgreSQL grants
    // EXECUTE on a new function to PUBLIC unless default privileges say otherwise, whereas a new
    // table gives PUBLIC nothing.
    QVERIFY(m_admin
                ->exec("create function public.access_probe_fn() returns int language sql as "
                       "$$ select 1 $$")
                .ok());
    // Takes away what the two roles would have through PUBLIC. If default privileges granted
    // EXECUTE to anon or authenticated by name, that grant would survive this statement, and the
    // two function checks below would find it.
    QVERIFY(m_admin->exec("revoke all on function public.access_probe_fn() from public").ok());
    // The five answers are fetched in one row while the probes still exist; after the rollback the
    // privilege functions would raise an error for the unknown names.
    const PgResult r = m_admin->exec(
        "select has_table_privilege('anon', 'public.access_probe', 'SELECT'), "
        "has_table_privilege('authenticated', 'public.access_probe', 'TRUNCATE'), "
        "has_function_privilege('anon', 'public.access_probe_fn()', 'EXECUTE'), "
        "has_function_privilege('authenticated', 'public.access_probe_fn()', 'EXECUTE'), "
        "has_table_privilege('service_role', 'public.access_probe', 'SELECT')");
    // Rolled back before the results are checked, because a failing QVERIFY or QCOMPARE leaves the
    // function at once and would otherwise leave the shared session inside the transaction with
    // the probes in it. The fetched result stays readable afterwards.
    m_admin->exec("rollback");
    QVERIFY(r.ok());
    QCOMPARE(r.value(0, 0), QByteArray("f"));
    // TRUNCATE is asked about for authenticated because row-level security policies do not apply
    // to it: whoever holds it can empty the table whatever the policies say.
    QCOMPARE(r.value(0, 1), QByteArray("f"));
    QCOMPARE(r.value(0, 2), QByteArray("f"));
    QCOMPARE(r.value(0, 3), QByteArray("f"));
    // The counterpart to the four refusals: service_role can read a new table without a grant in
    // the migration. It guards against tightening the defaults so far that the server's own role
    // loses new tables as well.
    QCOMPARE(r.value(0, 4), QByteArray("t"));
}

namespace {

// What the server test needs from an HTTP exchange, taken out of the QNetworkReply so that the
// reply object can be released before the caller looks at the result.
struct HttpReply {
    // Stays 0 if no HTTP status arrived, for example when the connection was refused or the time
    // limit passed first. Comparisons with 200 or 403 then fail with a visible 0 instead of being
    // mistaken for an answer from the server.
    int status = 0;
    // Empty unless the body is a JSON object. An array, as a REST select returns, ends up empty as
    // well, so for such calls only the status can be used. Looking up a key in an empty object
    // gives an empty string, not an error.
    QJsonObject json;
};

// Makes Qt's asynchronous request look synchronous by running a local event loop until the reply
// finishes or 20 seconds have passed. The API key and the bearer token are separate arguments
// because they differ for a signed-in user: the key stays the anon key, while the bearer is the
// user's own access token and decides whom the request acts for.
HttpReply call(QNetworkAccessManager& net, const QString& url, const QByteArray& method,
               const QByteArray& apiKey, const QByteArray& bearer, const QJsonObject& body = {}) {
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("apikey", apiKey);
    req.setRawHeader("Authorization", "Bearer " + bearer);
    req.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    // sendCustomRequest takes the verb as text, so one path serves GET and POST alike. A body is
    // sent in either case: with the default argument it is the two characters "{}", also on the
    // GET.
    QNetworkReply* reply =
        net.sendCustomRequest(req, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the wait if the server accepts the connection but does not answer. The loop is given
    // as the receiver, so if the reply comes first and the loop is destroyed on return, the timer
    // no longer has anything to call.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // If the reply is already finished, its signal has been emitted and will not come again, so
    // entering the loop would just wait for the timer.
    if (!reply->isFinished())
        loop.exec();
    // The status attribute is an invalid QVariant if no response header was received, and toInt()
    // turns that into 0. The error state of the reply is not consulted, because Qt reports a 403
    // as an error too and the tests expect some of those.
    HttpReply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  QJsonDocument::fromJson(reply->readAll()).object()};
    // Scheduled instead of deleted directly, as Qt asks for network replies, which may still have
    // events of their own pending. The values in out were copied beforehand.
    reply->deleteLater();
    return out;
}

// Reads a JSON object from a file. A file that cannot be opened, invalid JSON and a top-level
// value that is not an object all give an empty object, so a problem shows up at the caller as an
// empty URL or key and the requests made with it fail.
QJsonObject readJson(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                       : QJsonObject{};
}

} // namespace

// Checks the connection between server and database as a whole: the server gets the postgres login
// through --db-url, and its requests still have to run under the restricted login. It needs the
// schema from initTestCase() and adds two users and a notification to the shared database, so it
// is best kept as the last test; the others look at the catalogs and not at rows.
void AccessGrantsTest::dbUrlServerRunsRequestsAsAuthenticator() {
    // Lies inside the temporary directory, so the server's settings and keys disappear together
    // with the cluster's files.
    const QString dataDir = m_dir->filePath(u"server"_s);
    QVERIFY(QDir().mkpath(dataDir));
    // A local object on purpose: if a QVERIFY below returns early, the destructor of QProcess
    // kills the server and waits for it, so no process stays connected to a cluster that is about
    // to stop.
    QProcess server;
    // Passes the server's output through to that of the test, where a failed start can be read.
    // The test thus has no need to drain a pipe, which it could not do while it waits on something
    // else.
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    // With port 0 the number is not known in advance, so the server is also told to write a client
    // config, from which the address is read below.
    server.start(halvio::test::backendProgram(),
                 {u"--data-dir"_s, dataDir, u"--port"_s, u"0"_s, u"--workers"_s, u"2"_s,
                  u"--db-url"_s, QString::fromUtf8(m_cluster->connInfo(u"postgres"_s, u"halvio"_s)),
                  u"--write-client-config"_s, dataDir + u"/client.json"_s});
    // The appearance of the config file is the sign that the server is ready. The second condition
    // ends the wait as soon as the process exits, so a server that fails to start costs moments
    // and not the full 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dataDir + u"/client.json"_s) ||
                                 server.state() == QProcess::NotRunning,
                             60000);
    // The wait above also succeeds if the process died, so this line tells the two outcomes apart.
    QVERIFY(server.state() == QProcess::Running);
    const QJsonObject client = readJson(dataDir + u"/client.json"_s);
    const QString url = client[u"url"_s].toString();
    const QByteArray anon = client[u"anon_key"_s].toString().toUtf8();
    // The service key is not in the client config, which is made for clients; it comes from the
    // settings file in the server's data directory. It is used just for creating users, and the
    // requests under test go out with the anon key.
    const QByteArray service =
        readJson(dataDir + u"/settings.json"_s)[u"service_key"_s].toString().toUtf8();
    QNetworkAccessManager net;
    // Creates a user through the admin endpoint with the service key and then signs in with the
    // password as a client would, using the anon key. It returns the access token and puts the
    // user's id into *id. A failed step does not stop it but yields empty strings, which the
    // caller has to check.
    const auto newUser = [&](QString* id) {
        // Id128 prints a UUID as 32 hex digits without braces or hyphens; the first 12 behind an
        // "a" give a local part of 13 characters that starts with a letter. A random name keeps
        // the two users from colliding. example.com is reserved for such use, so the address
        // belongs to nobody.
        const QString email =
            u"a"_s + QUuid::createUuid().toString(QUuid::Id128).left(12) + u"@example.com"_s;
        *id = call(net, url + u"/auth/v1/admin/users"_s, "POST", service, service,
                   {{u"email"_s, email},
                    {u"password"_s, u"access-pass-1"_s},
                    {u"email_confirm"_s, true}})
                  .json[u"id"_s]
                  .toString();
        return call(net, url + u"/auth/v1/token?grant_type=password"_s, "POST", anon, anon,
                    {{u"email"_s, email}, {u"password"_s, u"access-pass-1"_s}})
            .json[u"access_token"_s]
            .toString()
            .toUtf8();
    };
    QString aliceId, bobId;
    const QByteArray alice = newUser(&aliceId);
    // The second user is needed only as a receiver, so the token is dropped and just the id is
    // kept.
    newUser(&bobId);
    // Checked before the calls below, because an empty token or receiver would also lead to
    // refusals, and the two expected 403 answers could then come from the wrong cause.
    QVERIFY(!alice.isEmpty() && !bobId.isEmpty());
    // Shows that an ordinary signed-in read works, and also makes the server use a request
    // connection. It has to come before the query on pg_stat_activity, which can only show
    // sessions that have been opened.
    QCOMPARE(call(net, url + u"/rest/v1/profiles?select=id"_s, "GET", anon, alice).status, 200);
    // The request connections logged in as authenticator, never as the admin login.
    const PgResult who = m_admin->exec(
        "select count(*) filter (where usename = 'authenticator') from pg_stat_activity "
        "where datname = 'halvio' and pid <> pg_backend_pid()");
    QVERIFY(who.ok());
    // Counts the sessions on halvio whose login is authenticator, idle ones included, so the
    // connection need not be busy at that moment. usename is the login of the session and does not
    // change with SET ROLE, so it shows how the connection was opened and not the role a request
    // switched to. One session is enough, since the size of the server's pool is not the test's
    // concern.
    QVERIFY2(who.value(0, 0).toInt() > 0, "no request connection as authenticator");

    // The function writes the receiver's row as the caller: a kind only the backend writes and
    // a notification to oneself are refused, a like to another user goes through.
    const QJsonObject push{
        {u"receiver_id"_s, bobId}, {u"sender_id"_s, aliceId}, {u"type"_s, u"follow"_s}};
    // Sender, receiver and token are all in order in this call, so the refusal can only stem from
    // the kind, "follow". The accepted call at the end differs from it in nothing else.
    QCOMPARE(call(net, url + u"/functions/v1/send-push"_s, "POST", anon, alice, push).status, 403);
    // Assigning a QJsonObject gives an independent value, so the changes to toSelf leave push as
    // it was for the like further down. The type is changed together with the receiver so that the
    // kind is an allowed one and the refusal is down to sender and receiver being the same user.
    QJsonObject toSelf = push;
    toSelf.insert(u"receiver_id"_s, aliceId);
    toSelf.insert(u"type"_s, u"like"_s);
    QCOMPARE(call(net, url + u"/functions/v1/send-push"_s, "POST", anon, alice, toSelf).status,
             403);
    QJsonObject like = push;
    like.insert(u"type"_s, u"like"_s);
    // The one accepted call gives the two refusals their meaning: token, address and body format
    // are shown to be right, so the 403 answers were about the content. It also shows that the
    // caller's restricted role has enough privileges to write the row.
    QCOMPARE(call(net, url + u"/functions/v1/send-push"_s, "POST", anon, alice, like).status, 200);
    // Asks the server to stop, on Unix by SIGTERM, instead of killing it, so the test also covers
    // an orderly shutdown.
    server.terminate();
    // Waiting here makes sure that the server is gone before cleanupTestCase() takes the cluster
    // down. A server that does not react within 60 seconds fails the test and is then killed by
    // the destructor of QProcess.
    QVERIFY(server.waitForFinished(60000));
}

// Generates a main() with a QCoreApplication, which the network calls, timers and QProcess need
// for their event loop, but without a GUI, so the test runs without a display. The moc file has to
// be included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(AccessGrantsTest)
#include "access_grants_test.moc"
