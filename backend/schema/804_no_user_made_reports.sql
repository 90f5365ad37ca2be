-- A report notice comes from the backend only (to the moderators, without the reporter's
-- name to the author): as a user-made kind anyone could send a "report" with free text to
-- anyone.

create or replace function public.notification_type_user_made(t text) returns boolean
    language sql immutable as $$
    select t in ('like', 'comment', 'reply', 'comment_reaction', 'mention', 'space_comment',
                 'space_reaction', 'space_follow', 'space_invite', 'community_comment',
                 'community_reaction', 'community_join', 'chat', 'story_reaction',
                 'follow_accept', 'new_post', 'new_video', 'new_charity_post',
                 'new_marriage_post', 'new_marketplace_product', 'new_job_seeker_post',
                 'new_property', 'charity_interest', 'marketplace_favorite')
$$;
