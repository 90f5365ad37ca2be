-- The checks of who may see a post call one another: a comment's read policy asks whether its
-- post may be acted on, which asks whether the caller sees it, which asks whether the author
-- blocked them, locked the profile, is followed, and so on. As SQL functions, every one called
-- from inside another was parsed and planned again on each call (a SQL function keeps its plan
-- only for the query that calls it directly), so one post's check cost about half a
-- millisecond, paid once per row: 0.45 s to read the 1,000 comments of one post. PL/pgSQL keeps
-- each function's plans for the session, wherever it is called from. The bodies are the same
-- expressions, with the same volatility, owner rights, search path and cost.

create or replace function private.is_blocked_between(a uuid, b uuid default auth.uid())
    returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return a is not null and b is not null and exists (
        select 1 from blocks k
        where k.blocked_type = 'user'
          and ((k.blocker_id = a and k.blocked_user_id = b)
               or (k.blocker_id = b and k.blocked_user_id = a)));
end
$$;

create or replace function private.profile_is_locked(uid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return coalesce((select p.profile_locked from profiles p where p.id = uid), false)
        or coalesce((select s.profile_locked from user_settings s where s.user_id = uid), false);
end
$$;

create or replace function private.is_follower(author uuid, viewer uuid default auth.uid())
    returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return exists (select 1 from follows f
                   where f.follower_id = viewer and f.following_id = author
                     and f.status = 'accepted');
end
$$;

create or replace function private.community_role(cid uuid, uid uuid default auth.uid())
    returns text
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return (select case when c.owner_id = uid then 'owner'
                        else (select m.role from community_members m
                              where m.community_id = cid and m.user_id = uid
                                and m.status in ('approved', 'active')) end
            from communities c where c.id = cid);
end
$$;

create or replace function public.can_read_community(cid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return coalesce((select not c.is_private or private.community_role(cid) is not null
                     from communities c where c.id = cid), false);
end
$$;

create or replace function private.space_role(sid uuid, uid uuid default auth.uid())
    returns text
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return (select case when s.owner_id = uid then 'owner'
                        else (select r.role from space_roles r
                              where r.space_id = sid and r.user_id = uid)
                   end
            from spaces s where s.id = sid);
end
$$;

create or replace function private.space_follows(sid uuid, uid uuid default auth.uid())
    returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return exists (select 1 from space_followers f
                   where f.space_id = sid and f.follower_id = uid);
end
$$;

create or replace function public.can_read_space(sid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return coalesce((select s.privacy = 'public'
                            or private.space_role(sid) is not null
                            or private.space_follows(sid)
                     from spaces s where s.id = sid), false);
end
$$;

create or replace function public.post_visible(author uuid, privacy text, cid uuid, sid uuid,
                                               post_status text) returns boolean
    language plpgsql stable security definer cost 5000 set search_path = public, pg_temp as $$
begin
    return auth.uid() is not null and (
        author = auth.uid()
        or (not private.is_blocked_between(author, auth.uid())
            and ((cid is not null or sid is not null) or not private.profile_is_locked(author))
            and (post_status = 'published'
                 or (cid is not null
                     and private.community_role(cid) in ('owner', 'admin', 'moderator')))
            and (cid is null or public.can_read_community(cid))
            and (sid is null or public.can_read_space(sid))
            and ((privacy is distinct from 'followers'
                  and (cid is not null or sid is not null
                       or coalesce((select p.posts_privacy from profiles p where p.id = author),
                                   'everyone') <> 'followers'))
                 or private.is_follower(author, auth.uid()))));
end
$$;

create or replace function public.post_seen_by_caller(author uuid, privacy text, cid uuid,
                                                      sid uuid, post_status text,
                                                      anonymous boolean) returns boolean
    language plpgsql stable security definer cost 5000 set search_path = public, pg_temp as $$
begin
    return case
        when auth.uid() is null then false
        when author = auth.uid() or not anonymous
            then public.post_visible(author, privacy, cid, sid, post_status)
        else privacy is distinct from 'followers'
             and (post_status = 'published'
                  or (cid is not null
                      and private.community_role(cid) in ('owner', 'admin', 'moderator')))
             and (cid is null or public.can_read_community(cid))
             and (sid is null or public.can_read_space(sid))
    end;
end
$$;

create or replace function public.post_actionable_by_caller(pid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return exists (
        select 1 from posts p
        where p.id = pid
          and public.post_seen_by_caller(p.user_id, p.posts_privacy, p.community_id, p.space_id,
                                         p.status, p.is_anonymous));
end
$$;

create or replace function public.post_shareable(pid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return exists (
        select 1 from posts o
        where o.id = pid
          and public.post_seen_by_caller(o.user_id, o.posts_privacy, o.community_id, o.space_id,
                                         o.status, o.is_anonymous));
end
$$;

-- The same for the rights behind a chat's and a group's rows: a group message's read policy
-- asks whether the caller is a member, which asks for their role (planned again for every
-- message read); a message reaction's asks whether the message's chat is the caller's.
create or replace function private.group_role(gid uuid, uid uuid default auth.uid())
    returns text
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return (select m.role from group_members m where m.group_id = gid and m.user_id = uid);
end
$$;

create or replace function private.can_read_chat(cid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return auth.uid() is not null
       and exists (select 1 from chats c
                   where c.id = cid
                     and (auth.uid() in (c.user1, c.user2)
                          or (c.is_system and c.user1 is null and c.user2 is null)));
end
$$;
