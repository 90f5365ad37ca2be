-- Notifications: one row per thing that happened to a user. A receiver reads and marks read only
-- their own rows. A user writes a row only in their own name, to someone else, of a kind a user
-- may create; the backend drops (without an error, so nothing is learnt about the receiver) a
-- row across a block, one the receiver's switches turn off, and a repeat inside its window.

create table public.notifications (
    id uuid primary key default gen_random_uuid(),
    receiver_id uuid not null references auth.users (id) on delete cascade,
    sender_id uuid references auth.users (id) on delete cascade,
    type text not null check (char_length(type) between 1 and 100),
    ref_id text check (ref_id is null or char_length(ref_id) <= 200),
    data jsonb check (data is null or (jsonb_typeof(data) = 'object'
                                       and octet_length(data::text) <= 65536)),
    title text check (title is null or char_length(title) <= 500),
    message text check (message is null or char_length(message) <= 10000),
    created_at timestamptz not null default now(),
    read boolean not null default false
);
create index notifications_receiver_idx on public.notifications (receiver_id, created_at desc);
create index notifications_repeat_idx
    on public.notifications (receiver_id, sender_id, type, created_at desc);

-- How long an equal notification (receiver, sender, type, reference) counts as a repeat.
create function public.notification_repeat_window(t text) returns interval
    language sql immutable as $$
    select case
        when t = 'space_invite' then interval '24 hours'
        when t in ('follow', 'follow_accept') then interval '7 days'
        when t in ('like', 'marketplace_favorite') then interval '1 hour'
        when t in ('comment', 'reply') then interval '30 minutes'
        when t = 'share' then interval '6 hours'
        when t = 'chat' then interval '5 minutes'
        else interval '1 hour'
    end
$$;

-- The receiver's switch that gates a type; null for types every receiver gets.
create function public.notification_allowed_by_settings(receiver uuid, t text) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((
        select case
            when t = 'follow' then s.notify_follow
            when t = 'follow_accept' then s.notify_follow_accept
            when t = 'like' then s.notify_like
            when t in ('comment', 'reply') then s.notify_comment
            when t in ('chat', 'new_message') then s.notify_chat
            when t = 'marketplace_favorite' then s.notify_marketplace
        end
        from user_settings s where s.user_id = receiver), true)
$$;

-- The kinds a signed-in user may create in their own name; the others come from the backend.
create function public.notification_type_user_made(t text) returns boolean
    language sql immutable as $$
    select t in ('like', 'comment', 'reply', 'comment_reaction', 'mention', 'space_comment',
                 'space_reaction', 'space_follow', 'space_invite', 'community_comment',
                 'community_reaction', 'community_join', 'chat', 'story_reaction',
                 'follow_accept', 'content_report', 'new_post', 'new_video', 'new_charity_post',
                 'new_marriage_post', 'new_marketplace_product', 'new_job_seeker_post',
                 'new_property', 'charity_interest', 'marketplace_favorite')
$$;

-- Whether a row from the caller to `receiver` is to be dropped: across a block, against the
-- receiver's switch, or a repeat inside its window. Holds a lock per pair and kind until the
-- transaction ends, so two overlapping sends never both pass.
create function public.notification_dropped(receiver uuid, t text, ref text) returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
begin
    if me is null or is_blocked_between(receiver, me)
       or not notification_allowed_by_settings(receiver, t) then
        return true;
    end if;
    perform pg_advisory_xact_lock(hashtextextended(receiver::text || '/' || me::text || '/' || t, 0));
    return exists (select 1 from notifications n
                   where n.receiver_id = receiver and n.sender_id = me and n.type = t
                     and n.ref_id is not distinct from ref
                     and n.created_at >= now() - notification_repeat_window(t));
end
$$;

-- Rows written by users; the backend's own writers (definer functions) pass untouched.
create function public.notifications_guard() returns trigger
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
       and public.notification_dropped(new.receiver_id, new.type, new.ref_id) then
        return null;
    end if;
    return new;
end
$$;

create trigger notifications_guard
    before insert on public.notifications
    for each row execute function public.notifications_guard();

alter table public.notifications enable row level security;

create policy notifications_read_own on public.notifications
    for select to authenticated using (receiver_id = auth.uid());
create policy notifications_send on public.notifications
    for insert to authenticated
    with check (sender_id = auth.uid() and receiver_id <> auth.uid()
                and public.notification_type_user_made(type)
                and public.is_account_active());
create policy notifications_mark_own on public.notifications
    for update to authenticated
    using (receiver_id = auth.uid()) with check (receiver_id = auth.uid());

revoke all on public.notifications from anon, authenticated;
grant select, insert on public.notifications to authenticated;
-- Marking read is the one change a receiver makes.
grant update (read) on public.notifications to authenticated;

revoke all on function public.notification_repeat_window(text),
    public.notification_allowed_by_settings(uuid, text), public.notification_type_user_made(text),
    public.notification_dropped(uuid, text, text), public.notifications_guard() from public;
grant execute on function public.notification_type_user_made(text),
    public.notification_dropped(uuid, text, text) to authenticated;

-- One notification from the caller to many receivers in one statement: each row passes the
-- same policy and guard as a single one, and the caller and unknown ids are left out.
create function public.notify_users(p_receiver_ids uuid[], p_type text, p_ref_id text default null,
                                    p_data jsonb default null) returns integer
    language plpgsql volatile set search_path = public, pg_temp as $$
declare
    n integer;
begin
    if auth.uid() is null then
        raise exception 'a signed-in user is required' using errcode = '42501';
    end if;
    if cardinality(p_receiver_ids) > 500 then
        raise exception 'at most 500 receivers per call' using errcode = '22023';
    end if;
    insert into notifications (receiver_id, sender_id, type, ref_id, data)
    select r, auth.uid(), p_type, p_ref_id, p_data
    from (select distinct r from unnest(p_receiver_ids) as r) as receivers
    where r is not null and r <> auth.uid()
      and exists (select 1 from profiles p where p.id = r);
    get diagnostics n = row_count;
    return n;
end
$$;
revoke all on function public.notify_users(uuid[], text, text, jsonb) from public;
grant execute on function public.notify_users(uuid[], text, text, jsonb) to authenticated;

-- A new published post tells the author's followers who asked for that author's posts
-- (notify_creators), on the backend in one statement. Anonymous posts tell no one: the
-- notification would name the author.
create function public.posts_notify_followers() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    extra jsonb;
    kind text;
begin
    if new.status <> 'published' or new.is_anonymous or new.is_story then
        return null;
    end if;
    if tg_op = 'UPDATE' and old.status = 'published' then
        return null;
    end if;
    extra := jsonb_strip_nulls(jsonb_build_object(
        'community_name', nullif(new.community_name, ''),
        'space_name', nullif(new.space_name, ''),
        'community_avatar', nullif(new.community_avatar, ''),
        'space_avatar', nullif(new.space_avatar, '')));
    kind := case when new.type = 'video' then 'new_video' else 'new_post' end;
    insert into notifications (receiver_id, sender_id, type, ref_id, data)
    select f.follower_id, new.user_id, kind, new.id::text,
           case when kind = 'new_video' then nullif(extra, '{}'::jsonb)
                else jsonb_build_object('post_type', new.type) || extra end
    from follows f
    join user_settings s on s.user_id = f.follower_id
    where f.following_id = new.user_id and f.status = 'accepted'
      and f.follower_id <> new.user_id
      and s.notify_creators @> jsonb_build_array(new.user_id::text)
      and not is_blocked_between(f.follower_id, new.user_id);
    return null;
end
$$;
revoke all on function public.posts_notify_followers() from public;

create trigger posts_notify_followers
    after insert or update of status on public.posts
    for each row execute function public.posts_notify_followers();

select realtime.enable('public.notifications');
