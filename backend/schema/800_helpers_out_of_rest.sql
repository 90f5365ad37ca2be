-- The policy helpers that answer about any user (who follows, blocks or mutes whom, who holds
-- which role in a community or space, whose account is active, whose profile is locked) live in
-- a schema the REST interface does not serve: through /rest/v1/rpc a third user could ask them
-- about any pair. Moving a function keeps every policy and view that calls it pointing at it.
-- The public names stay for the function bodies that call them by name, as forms a client may
-- only ask about itself; the backend's own functions (run as the owner) ask about anyone.

create schema if not exists private;
revoke all on schema private from public;
-- Policies run as the caller and call the helpers there.
grant usage on schema private to authenticated;

-- Whether the current asker may have an answer about these users: the backend itself, or a
-- client asking about a pair it is part of.
create function private.asked_about_self(a uuid, b uuid default null) returns boolean
    language sql stable set search_path = pg_catalog, pg_temp as $$
    select current_user not in ('anon', 'authenticated')
        or coalesce(auth.uid() = a, false) or coalesce(auth.uid() = b, false)
$$;

create function private.refuse_other_user() returns void
    language plpgsql immutable as $$
begin
    raise exception 'only the signed-in user may be asked about' using errcode = '42501';
end
$$;

alter function public.is_follower(uuid, uuid) set schema private;
alter function public.is_blocked_between(uuid, uuid) set schema private;
alter function public.is_post_author_muted(uuid, uuid) set schema private;
alter function public.community_role(uuid, uuid) set schema private;
alter function public.space_role(uuid, uuid) set schema private;
alter function public.is_account_active(uuid) set schema private;
alter function public.profile_is_locked(uuid) set schema private;
alter function public.can_mention(uuid, uuid, uuid) set schema private;
alter function public.notification_dropped(uuid, text, text) set schema private;
alter function public.notification_allowed_by_settings(uuid, text) set schema private;

revoke all on all functions in schema private from public, anon, authenticated;
grant execute on function private.asked_about_self(uuid, uuid), private.refuse_other_user(),
    private.is_follower(uuid, uuid), private.is_blocked_between(uuid, uuid),
    private.is_post_author_muted(uuid, uuid), private.community_role(uuid, uuid),
    private.space_role(uuid, uuid), private.is_account_active(uuid),
    private.profile_is_locked(uuid), private.can_mention(uuid, uuid, uuid),
    private.notification_dropped(uuid, text, text) to authenticated;

-- The forms kept in public. They run with the asker's rights, so current_user tells a client
-- from the backend's own functions.
create function public.is_follower(author uuid, viewer uuid default auth.uid()) returns boolean
    language plpgsql stable set search_path = public, pg_temp as $$
begin
    if not private.asked_about_self(author, viewer) then
        perform private.refuse_other_user();
    end if;
    return private.is_follower(author, viewer);
end
$$;

create function public.is_blocked_between(a uuid, b uuid default auth.uid()) returns boolean
    language plpgsql stable set search_path = public, pg_temp as $$
begin
    if not private.asked_about_self(a, b) then
        perform private.refuse_other_user();
    end if;
    return private.is_blocked_between(a, b);
end
$$;

-- Only the viewer may ask: the author would learn who muted them.
create function public.is_post_author_muted(author uuid, viewer uuid default auth.uid())
    returns boolean
    language plpgsql stable set search_path = public, pg_temp as $$
begin
    if not private.asked_about_self(viewer) then
        perform private.refuse_other_user();
    end if;
    return private.is_post_author_muted(author, viewer);
end
$$;

create function public.community_role(cid uuid, uid uuid default auth.uid()) returns text
    language plpgsql stable set search_path = public, pg_temp as $$
begin
    if not private.asked_about_self(uid) then
        perform private.refuse_other_user();
    end if;
    return private.community_role(cid, uid);
end
$$;

create function public.space_role(sid uuid, uid uuid default auth.uid()) returns text
    language plpgsql stable set search_path = public, pg_temp as $$
begin
    if not private.asked_about_self(uid) then
        perform private.refuse_other_user();
    end if;
    return private.space_role(sid, uid);
end
$$;

create function public.is_account_active(uid uuid default auth.uid()) returns boolean
    language plpgsql stable set search_path = public, pg_temp as $$
begin
    if not private.asked_about_self(uid) then
        perform private.refuse_other_user();
    end if;
    return private.is_account_active(uid);
end
$$;

create function public.profile_is_locked(uid uuid) returns boolean
    language plpgsql stable set search_path = public, pg_temp as $$
begin
    if not private.asked_about_self(uid) then
        perform private.refuse_other_user();
    end if;
    return private.profile_is_locked(uid);
end
$$;

revoke all on function public.is_follower(uuid, uuid), public.is_blocked_between(uuid, uuid),
    public.is_post_author_muted(uuid, uuid), public.community_role(uuid, uuid),
    public.space_role(uuid, uuid), public.is_account_active(uuid), public.profile_is_locked(uuid)
    from public, anon;
grant execute on function public.is_follower(uuid, uuid), public.is_blocked_between(uuid, uuid),
    public.is_post_author_muted(uuid, uuid), public.community_role(uuid, uuid),
    public.space_role(uuid, uuid), public.is_account_active(uuid) to authenticated;

-- The notifications guard asks the moved helper directly: it speaks of the receiver.
create or replace function public.notifications_guard() returns trigger
    language plpgsql as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    -- The row is new and unread, stamped by the backend's clock.
    new.created_at := now();
    new.read := false;
    new.title := null;
    new.message := null;
    if new.sender_id = auth.uid()
       and private.notification_dropped(new.receiver_id, new.type, new.ref_id) then
        return null;
    end if;
    return new;
end
$$;

-- Another user's settings row: the privacy switches their profile shows, as get_privacy_settings
-- gives them, and none of their notification switches; nothing across a block.
create or replace function public.get_user_settings(user_uuid uuid)
    returns table (
        user_id uuid,
        notify_follow boolean, notify_like boolean, notify_comment boolean, notify_chat boolean,
        notify_app boolean, notify_job_offers boolean, notify_marketplace boolean,
        notify_mentions boolean, notify_follow_accept boolean, notify_charity_interest boolean,
        notify_contact_requests boolean, notify_profile_views boolean, notify_creators jsonb,
        post_visibility text, comment_permission text, show_phone_number boolean,
        show_email boolean, show_last_seen boolean, show_birth_date boolean,
        allow_direct_messages boolean, show_online_status boolean, profile_visibility text,
        profile_locked boolean, show_activity boolean, privacy_stories text,
        privacy_comments text, privacy_reactions text, privacy_messages text)
    language sql stable security definer set search_path = public, pg_temp as $$
    select s.user_id,
           case when own then s.notify_follow end, case when own then s.notify_like end,
           case when own then s.notify_comment end, case when own then s.notify_chat end,
           case when own then s.notify_app end, case when own then s.notify_job_offers end,
           case when own then s.notify_marketplace end,
           -- These two tell others whether a mention or an accepted follow reaches the user.
           s.notify_mentions, s.notify_follow_accept,
           case when own then s.notify_charity_interest end,
           case when own then s.notify_contact_requests end,
           case when own then s.notify_profile_views end,
           case
               when own then s.notify_creators
               when s.notify_creators @> jsonb_build_array(auth.uid()::text)
                   then jsonb_build_array(auth.uid()::text)
               else '[]'::jsonb
           end,
           s.post_visibility, s.comment_permission, s.show_phone_number, s.show_email,
           s.show_last_seen, s.show_birth_date, s.allow_direct_messages, s.show_online_status,
           s.profile_visibility, s.profile_locked, s.show_activity, s.privacy_stories,
           s.privacy_comments, s.privacy_reactions, s.privacy_messages
    from user_settings s
    cross join lateral (select s.user_id = auth.uid() as own) o
    where s.user_id = user_uuid and auth.uid() is not null
      and (o.own or not private.is_blocked_between(s.user_id, auth.uid()))
$$;
