-- A locked profile withholds its owner's own posts (outside communities and spaces, which keep
-- their own rules) from every reader but the owner, accepted followers included. Everything
-- that decides through post_visible or the posts policy follows: the table, posts_feed, files,
-- reactions, views and the procedures. The lock is read from both places the switch writes.

create or replace function public.post_visible(author uuid, privacy text, cid uuid, sid uuid,
                                               post_status text)
    returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null and (
        author = auth.uid()
        or (not public.is_blocked_between(author, auth.uid())
            and ((cid is not null or sid is not null) or not public.profile_is_locked(author))
            and (post_status = 'published'
                 or (cid is not null and public.community_role(cid) in ('owner', 'admin', 'moderator')))
            and (cid is null or public.can_read_community(cid))
            and (sid is null or public.can_read_space(sid))
            and ((privacy is distinct from 'followers'
                  and (cid is not null or sid is not null
                       or coalesce((select p.posts_privacy from profiles p where p.id = author),
                                   'everyone') <> 'followers'))
                 or public.is_follower(author, auth.uid()))))
$$;
