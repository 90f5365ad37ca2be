-- What other users may know of a user's settings, and the follower lists that name their
-- people through an embed.

-- The privacy switches of another user: what they show and who may reach them. The rest of
-- the settings row stays with its owner. Nothing for a blocked pair or a signed-out caller.
create function public.get_privacy_settings(p_user_id uuid)
    returns table (profile_locked boolean, show_email boolean, show_phone_number boolean,
                   show_last_seen boolean, show_online_status boolean, privacy_stories text,
                   privacy_comments text, privacy_reactions text, privacy_messages text,
                   notify_mentions boolean, notify_follow_accept boolean)
    language sql stable security definer set search_path = public, pg_temp as $$
    select s.profile_locked, s.show_email, s.show_phone_number, s.show_last_seen,
           s.show_online_status, s.privacy_stories, s.privacy_comments, s.privacy_reactions,
           s.privacy_messages, s.notify_mentions, s.notify_follow_accept
      from user_settings s
     where s.user_id = p_user_id and auth.uid() is not null
       and (s.user_id = auth.uid() or not is_blocked_between(s.user_id, auth.uid()))
$$;

revoke all on function public.get_privacy_settings(uuid) from public, anon, authenticated;
grant execute on function public.get_privacy_settings(uuid) to authenticated;

-- Follower pairs embed the follower's profile through this key; the profile goes with the
-- account, so the pairs still go when the account does.
alter table public.followers drop constraint followers_follower_id_fkey;
alter table public.followers
    add constraint followers_follower_id_fkey foreign key (follower_id)
        references public.profiles (id) on delete cascade;
