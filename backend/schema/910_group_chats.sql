-- Group chats: groups, members with roles, messages, join requests, timed mutes and invite
-- links. Every write is checked here on auth.uid(): the owner's membership comes from the new
-- group itself, a user joins alone only a public, active group, members are added only by those
-- the group's invite_permission names and never across a block, and roles, removals, mutes,
-- settings, links and request reviews belong to the owner and the admins (an admin never
-- touches the owner or another admin). A message goes in only from a member who is not muted,
-- into an active group, within its message_permission; its sender only turns it into the
-- deleted form. Refusals carry codes of their own so the client words them:
--   HG001 the invite link is unknown, revoked, expired or used up
--   HG002 the sender is muted
--   HG003 the group is switched off or archived
--   HG004 only admins write in this group
--   HG005 the group takes members only by request or invitation
--   HG006 a block stands between the two users

-- ---- Groups ----
create table public.groups_chat (
    id uuid primary key default gen_random_uuid(),
    name text not null check (char_length(btrim(name)) between 1 and 100),
    description text not null default '' check (char_length(description) <= 1000),
    avatar_url text check (avatar_url is null or char_length(avatar_url) <= 2000),
    owner_id uuid not null default auth.uid() references public.profiles (id) on delete cascade,
    privacy text not null default 'private' check (privacy in ('public', 'private')),
    is_disabled boolean not null default false,
    is_active boolean not null default true,
    is_archived boolean not null default false,
    archived_at timestamptz,
    message_permission text not null default 'all' check (message_permission in ('all', 'admins')),
    invite_permission text not null default 'admins'
        check (invite_permission in ('admins', 'members')),
    show_in_search boolean not null default true,
    allow_external_invite_links boolean not null default true,
    join_questions jsonb not null default '[]'::jsonb
        check (jsonb_typeof(join_questions) = 'array' and jsonb_array_length(join_questions) <= 5
               and octet_length(join_questions::text) <= 4000),
    created_at timestamptz not null default now(),
    last_activity_at timestamptz
);
create index groups_chat_owner_idx on public.groups_chat (owner_id);
create index groups_chat_discover_idx on public.groups_chat (last_activity_at desc nulls last)
    where show_in_search and not is_archived and not is_disabled;

create table public.group_members (
    id uuid primary key default gen_random_uuid(),
    group_id uuid not null references public.groups_chat (id) on delete cascade,
    user_id uuid not null references public.profiles (id) on delete cascade,
    role text not null default 'member' check (role in ('owner', 'admin', 'member')),
    invited_by uuid references public.profiles (id) on delete set null,
    joined_at timestamptz not null default now(),
    unique (group_id, user_id)
);
create index group_members_user_idx on public.group_members (user_id);

-- The caller's role in the group, or null.
create function private.group_role(gid uuid, uid uuid default auth.uid()) returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select m.role from group_members m where m.group_id = gid and m.user_id = uid
$$;

create function private.is_group_member(gid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null and private.group_role(gid) is not null
$$;

create function private.is_group_admin(gid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null and coalesce(private.group_role(gid) in ('owner', 'admin'), false)
$$;

create function private.group_is_active(gid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from groups_chat g
                   where g.id = gid and not g.is_disabled and g.is_active and not g.is_archived)
$$;

-- Whether the caller may act on the member `target`: the owner on everyone but the owner, an
-- admin on plain members only.
create function private.can_manage_group_member(gid uuid, target uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null and target is distinct from auth.uid()
       and case private.group_role(gid)
               when 'owner' then coalesce(private.group_role(gid, target) <> 'owner', false)
               when 'admin' then coalesce(private.group_role(gid, target) = 'member', false)
               else false end
$$;

-- Whether the caller may add `uid` to the group now: alone into a public, active group; someone
-- else as one whom the group's invite_permission lets add, with no block between the two.
create function private.can_add_group_member(gid uuid, uid uuid, new_role text, inviter uuid)
    returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    g record;
begin
    if me is null or new_role is distinct from 'member' or not private.is_account_active(me) then
        return false;
    end if;
    select * into g from groups_chat where id = gid;
    if not found or g.is_archived then
        return false;
    end if;
    if uid = me then
        return (inviter is null or inviter = me)
           and g.privacy = 'public' and not g.is_disabled and g.is_active
           and not private.is_blocked_between(me, g.owner_id);
    end if;
    if inviter is distinct from me or private.is_blocked_between(me, uid)
       or private.is_blocked_between(g.owner_id, uid) then
        return false;
    end if;
    return case private.group_role(gid)
               when 'owner' then true
               when 'admin' then true
               when 'member' then g.invite_permission = 'members'
               else false end;
end
$$;

create function public.groups_chat_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    if tg_op = 'INSERT' then
        new.owner_id := auth.uid();
        new.created_at := now();
        new.last_activity_at := now();
        new.is_archived := false;
        new.archived_at := null;
        new.is_disabled := coalesce(new.is_disabled, false) or not coalesce(new.is_active, true);
        new.is_active := not new.is_disabled;
        return new;
    end if;
    if new.owner_id is distinct from old.owner_id or new.created_at is distinct from old.created_at
       or new.id is distinct from old.id then
        raise exception 'the owner and creation of a group stay' using errcode = '42501';
    end if;
    new.last_activity_at := old.last_activity_at;
    -- The two spellings of the active state move together, whichever one was written.
    if new.is_disabled is distinct from old.is_disabled then
        new.is_active := not new.is_disabled;
    elsif new.is_active is distinct from old.is_active then
        new.is_disabled := not new.is_active;
    end if;
    if new.is_archived then
        new.is_disabled := true;
        new.is_active := false;
        new.archived_at := coalesce(old.archived_at, now());
    else
        new.archived_at := null;
    end if;
    return new;
end
$$;
create trigger groups_chat_guard
    before insert or update on public.groups_chat
    for each row execute function public.groups_chat_guard();

-- The creator is the owner, as a member row written here and nowhere else.
create function public.groups_chat_owner_member() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    insert into group_members (group_id, user_id, role, invited_by)
    values (new.id, new.owner_id, 'owner', new.owner_id)
    on conflict (group_id, user_id) do update set role = 'owner';
    return null;
end
$$;
create trigger groups_chat_owner_member
    after insert on public.groups_chat
    for each row execute function public.groups_chat_owner_member();

alter table public.groups_chat enable row level security;
-- Members read their group; anyone signed in reads what discovery offers.
create policy groups_chat_read on public.groups_chat
    for select to authenticated
    using (owner_id = auth.uid() or private.is_group_member(id)
           or (show_in_search and not is_archived and not is_disabled and is_active));
create policy groups_chat_insert on public.groups_chat
    for insert to authenticated
    with check (owner_id = auth.uid() and public.is_account_active());
create policy groups_chat_update_admins on public.groups_chat
    for update to authenticated
    using (private.is_group_admin(id)) with check (private.is_group_admin(id));
create policy groups_chat_delete_owner on public.groups_chat
    for delete to authenticated using (owner_id = auth.uid());

-- ---- Members ----
create function public.group_members_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    if tg_op = 'INSERT' then
        new.joined_at := now();
        return new;
    end if;
    if new.group_id is distinct from old.group_id or new.user_id is distinct from old.user_id
       or new.invited_by is distinct from old.invited_by
       or new.joined_at is distinct from old.joined_at then
        raise exception 'only the role of a member changes' using errcode = '42501';
    end if;
    if new.role = 'owner' and old.role <> 'owner' then
        raise exception 'the owner stays the owner' using errcode = '42501';
    end if;
    return new;
end
$$;
create trigger group_members_guard
    before insert or update on public.group_members
    for each row execute function public.group_members_guard();

alter table public.group_members enable row level security;
create policy group_members_read on public.group_members
    for select to authenticated using (user_id = auth.uid() or private.is_group_member(group_id));
create policy group_members_insert on public.group_members
    for insert to authenticated
    with check (private.can_add_group_member(group_id, user_id, role, invited_by));
create policy group_members_update_managers on public.group_members
    for update to authenticated
    using (private.can_manage_group_member(group_id, user_id))
    with check (role in ('admin', 'member') and private.can_manage_group_member(group_id, user_id));
-- The managers remove a member; a member leaves alone, the owner never.
create policy group_members_delete on public.group_members
    for delete to authenticated
    using (private.can_manage_group_member(group_id, user_id)
           or (user_id = auth.uid() and role <> 'owner'));

-- ---- Mutes ----
create table public.group_member_mutes (
    group_id uuid not null references public.groups_chat (id) on delete cascade,
    user_id uuid not null references public.profiles (id) on delete cascade,
    muted_until timestamptz not null,
    reason text check (reason is null or char_length(reason) <= 500),
    muted_by uuid references public.profiles (id) on delete set null,
    created_at timestamptz not null default now(),
    primary key (group_id, user_id)
);
alter table public.group_member_mutes enable row level security;
create policy group_member_mutes_read on public.group_member_mutes
    for select to authenticated using (private.is_group_member(group_id));

create function private.is_group_muted(gid uuid, uid uuid default auth.uid()) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from group_member_mutes m
                   where m.group_id = gid and m.user_id = uid and m.muted_until > now())
$$;

-- Mutes a member for "1h", "1d" or "1w"; the end of the mute.
create function public.set_group_member_mute(_group_id uuid, _user_id uuid, _duration text,
                                             _reason text default null)
    returns timestamptz
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    ends timestamptz;
begin
    if not private.can_manage_group_member(_group_id, _user_id) then
        raise exception 'not allowed to mute this member' using errcode = '42501';
    end if;
    ends := now() + case _duration
                        when '1h' then interval '1 hour'
                        when '1d' then interval '1 day'
                        when '1w' then interval '7 days'
                    end;
    if ends is null then
        raise exception 'unknown mute duration' using errcode = '22023';
    end if;
    insert into group_member_mutes (group_id, user_id, muted_until, reason, muted_by)
    values (_group_id, _user_id, ends, left(_reason, 500), auth.uid())
    on conflict (group_id, user_id) do update
        set muted_until = excluded.muted_until, reason = excluded.reason,
            muted_by = excluded.muted_by, created_at = now();
    return ends;
end
$$;

create function public.unmute_group_member(_group_id uuid, _user_id uuid) returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
    if not private.can_manage_group_member(_group_id, _user_id) then
        raise exception 'not allowed to unmute this member' using errcode = '42501';
    end if;
    delete from group_member_mutes where group_id = _group_id and user_id = _user_id;
end
$$;

-- ---- Messages ----
create table public.group_messages (
    id uuid primary key default gen_random_uuid(),
    group_id uuid not null references public.groups_chat (id) on delete cascade,
    sender_id uuid not null default auth.uid() references public.profiles (id) on delete cascade,
    content text not null default '' check (char_length(content) <= 20000),
    message_type text not null default 'text'
        check (message_type in ('text', 'image', 'video', 'audio', 'file')),
    attachments jsonb not null default '[]'::jsonb
        check (jsonb_typeof(attachments) in ('array', 'object')
               and octet_length(attachments::text) <= 2000),
    created_at timestamptz not null default now()
);
create index group_messages_group_idx on public.group_messages (group_id, created_at desc);

-- Why the caller may not write in the group now, as the refusal's code; null when they may.
create function private.group_post_refusal(gid uuid) returns text
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    g record;
    r text;
begin
    r := private.group_role(gid);
    if me is null or r is null or not private.is_account_active(me) then
        return '42501';
    end if;
    select * into g from groups_chat where id = gid;
    if g.is_archived or g.is_disabled or not g.is_active then
        return 'HG003';
    end if;
    if g.message_permission = 'admins' and r not in ('owner', 'admin') then
        return 'HG004';
    end if;
    if private.is_group_muted(gid, me) then
        return 'HG002';
    end if;
    return null;
end
$$;

create function private.can_post_in_group(gid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select private.group_post_refusal(gid) is null
$$;

-- The group of a stored group file "groups/<uuid>/<file>", or null for any other text.
create function private.group_media_group(object_name text) returns uuid
    language plpgsql immutable as $$
begin
    if object_name is null or object_name !~ '^groups/[0-9a-fA-F-]{36}/[^/]+$' then
        return null;
    end if;
    return split_part(object_name, '/', 2)::uuid;
exception when invalid_text_representation then
    return null;
end
$$;

create function private.group_deleted_message_text() returns text
    language sql immutable as $$ select 'تم حذف هذه الرسالة'::text $$;

create function public.group_messages_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
declare
    refusal text;
    reply text;
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    if tg_op = 'INSERT' then
        refusal := private.group_post_refusal(new.group_id);
        if refusal is not null then
            raise exception 'not allowed to write in this group' using errcode = refusal;
        end if;
        new.created_at := now();
        -- A stored file is named only inside its own group's folder; else a web address.
        if new.message_type <> 'text'
           and private.group_media_group(new.content) is distinct from new.group_id
           and new.content !~* '^https?://' then
            raise exception 'the file is not in this group' using errcode = '42501';
        end if;
        if jsonb_typeof(new.attachments) = 'object' and new.attachments ? 'reply_to' then
            reply := new.attachments ->> 'reply_to';
            if reply !~ '^[0-9a-fA-F-]{36}$' or not exists (
                   select 1 from group_messages m
                   where m.id = reply::uuid and m.group_id = new.group_id) then
                raise exception 'the answered message is not in this group' using errcode = '23503';
            end if;
        end if;
        return new;
    end if;
    -- The sender turns their own message into the deleted form, and nothing else.
    if new.id is distinct from old.id or new.group_id is distinct from old.group_id
       or new.sender_id is distinct from old.sender_id
       or new.created_at is distinct from old.created_at
       or new.content is distinct from private.group_deleted_message_text()
       or new.message_type is distinct from 'text' then
        raise exception 'a message only turns into the deleted form' using errcode = '42501';
    end if;
    new.attachments := '[]'::jsonb;
    return new;
end
$$;

create function public.group_messages_touch_group() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update groups_chat set last_activity_at = new.created_at where id = new.group_id;
    return null;
end
$$;

create trigger group_messages_guard
    before insert or update on public.group_messages
    for each row execute function public.group_messages_guard();
create trigger group_messages_touch_group
    after insert on public.group_messages
    for each row execute function public.group_messages_touch_group();

alter table public.group_messages enable row level security;
create policy group_messages_read on public.group_messages
    for select to authenticated using (private.is_group_member(group_id));
create policy group_messages_insert on public.group_messages
    for insert to authenticated
    with check (sender_id = auth.uid() and private.can_post_in_group(group_id));
create policy group_messages_update_own on public.group_messages
    for update to authenticated
    using (sender_id = auth.uid() and private.is_group_member(group_id))
    with check (sender_id = auth.uid());

-- ---- Join requests ----
create table public.group_join_requests (
    id uuid primary key default gen_random_uuid(),
    group_id uuid not null references public.groups_chat (id) on delete cascade,
    requester_id uuid not null default auth.uid() references public.profiles (id) on delete cascade,
    answers jsonb not null default '{}'::jsonb check (jsonb_typeof(answers) = 'object'),
    status text not null default 'pending' check (status in ('pending', 'approved', 'rejected')),
    created_at timestamptz not null default now(),
    reviewed_at timestamptz,
    reviewed_by uuid references public.profiles (id) on delete set null,
    review_note text check (review_note is null or char_length(review_note) <= 500)
);
create unique index group_join_requests_pending_idx
    on public.group_join_requests (group_id, requester_id) where status = 'pending';
alter table public.group_join_requests enable row level security;
create policy group_join_requests_read on public.group_join_requests
    for select to authenticated
    using (requester_id = auth.uid() or private.is_group_admin(group_id));

-- Asks to join a group the caller may see, with answers {question: answer}; the request's id.
-- At most five answers of 2000 characters each.
create function public.submit_group_join_request(_group_id uuid, _answers jsonb default '{}')
    returns uuid
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    g record;
    answers jsonb := coalesce(_answers, '{}'::jsonb);
    made uuid;
begin
    if me is null or not private.is_account_active(me) then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    select * into g from groups_chat where id = _group_id;
    if not found or g.is_archived or g.is_disabled or not g.is_active then
        raise exception 'the group takes no requests' using errcode = 'HG003';
    end if;
    if private.is_blocked_between(me, g.owner_id) then
        raise exception 'a block stands between the two' using errcode = 'HG006';
    end if;
    if jsonb_typeof(answers) <> 'object' or (select count(*) from jsonb_each(answers)) > 5
       or exists (select 1 from jsonb_each(answers) e
                  where char_length(e.key) > 300 or jsonb_typeof(e.value) <> 'string'
                     or char_length(e.value #>> '{}') > 2000) then
        raise exception 'answers too long or too many' using errcode = '22001';
    end if;
    if private.group_role(_group_id) is not null then
        raise exception 'already a member' using errcode = '23505';
    end if;
    insert into group_join_requests (group_id, requester_id, answers)
    values (_group_id, me, answers)
    on conflict (group_id, requester_id) where status = 'pending'
        do update set answers = excluded.answers, created_at = now()
    returning id into made;
    return made;
end
$$;

-- Approves (the requester becomes a member) or rejects a pending request of a group the
-- caller manages.
create function public.review_group_join_request(_request_id uuid, _approve boolean,
                                                 _note text default null)
    returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    r record;
begin
    select * into r from group_join_requests where id = _request_id for update;
    if not found or not private.is_group_admin(r.group_id) then
        raise exception 'not allowed to review this request' using errcode = '42501';
    end if;
    if r.status <> 'pending' then
        raise exception 'the request is no longer pending' using errcode = '55000';
    end if;
    update group_join_requests
       set status = case when _approve then 'approved' else 'rejected' end,
           reviewed_at = now(), reviewed_by = auth.uid(), review_note = left(_note, 500)
     where id = _request_id;
    if _approve then
        insert into group_members (group_id, user_id, role, invited_by)
        values (r.group_id, r.requester_id, 'member', auth.uid())
        on conflict (group_id, user_id) do nothing;
    end if;
end
$$;

-- ---- Invite links ----
create table public.group_invite_links (
    id uuid primary key default gen_random_uuid(),
    group_id uuid not null references public.groups_chat (id) on delete cascade,
    token text not null unique check (token ~ '^[0-9a-f]{64}$'),
    is_external boolean not null default false,
    created_by uuid references public.profiles (id) on delete set null,
    expires_at timestamptz not null,
    max_uses integer not null check (max_uses between 1 and 1000),
    uses integer not null default 0,
    revoked boolean not null default false,
    created_at timestamptz not null default now()
);
alter table public.group_invite_links enable row level security;
create policy group_invite_links_read on public.group_invite_links
    for select to authenticated using (private.is_group_admin(group_id));

-- A new link of a group the caller manages; its token. Without an expiry it lasts 7 days (at
-- most 30), without a limit it admits 50 users (at most 1000).
create function public.create_group_invite_link(_group_id uuid, _is_external boolean default false,
                                                _expires_at timestamptz default null,
                                                _max_uses integer default null)
    returns text
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    g record;
    made text;
begin
    if not private.is_group_admin(_group_id) then
        raise exception 'not allowed to invite' using errcode = '42501';
    end if;
    select * into g from groups_chat where id = _group_id;
    if g.is_archived then
        raise exception 'the group is archived' using errcode = 'HG003';
    end if;
    if coalesce(_is_external, false) and not g.allow_external_invite_links then
        raise exception 'external links are off' using errcode = '42501';
    end if;
    made := replace(gen_random_uuid()::text, '-', '') || replace(gen_random_uuid()::text, '-', '');
    insert into group_invite_links (group_id, token, is_external, created_by, expires_at, max_uses)
    values (_group_id, made, coalesce(_is_external, false), auth.uid(),
            least(coalesce(_expires_at, now() + interval '7 days'), now() + interval '30 days'),
            least(greatest(coalesce(_max_uses, 50), 1), 1000));
    return made;
end
$$;

create function public.revoke_group_invite_link(_token text) returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    gid uuid;
begin
    select l.group_id into gid from group_invite_links l where l.token = _token;
    if gid is null or not private.is_group_admin(gid) then
        raise exception 'not allowed to revoke this link' using errcode = '42501';
    end if;
    update group_invite_links set revoked = true where token = _token;
end
$$;

-- Joins the group of a valid link; the group's id. A member already in the group uses nothing.
create function public.accept_group_invite_link(_token text) returns uuid
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    l record;
    g record;
begin
    if me is null or not private.is_account_active(me) then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    if _token is null or _token !~ '^[0-9a-f]{64}$' then
        raise exception 'no such invite link' using errcode = 'HG001';
    end if;
    select * into l from group_invite_links where token = _token for update;
    if not found or l.revoked or l.expires_at <= now() then
        raise exception 'no such invite link' using errcode = 'HG001';
    end if;
    if private.group_role(l.group_id) is not null then
        return l.group_id;
    end if;
    if l.uses >= l.max_uses then
        raise exception 'no such invite link' using errcode = 'HG001';
    end if;
    select * into g from groups_chat where id = l.group_id;
    if g.is_archived or g.is_disabled or not g.is_active then
        raise exception 'the group is switched off' using errcode = 'HG003';
    end if;
    if private.is_blocked_between(me, g.owner_id) or private.is_blocked_between(me, l.created_by) then
        raise exception 'a block stands between the two' using errcode = 'HG006';
    end if;
    insert into group_members (group_id, user_id, role, invited_by)
    values (l.group_id, me, 'member', l.created_by);
    update group_invite_links set uses = uses + 1 where id = l.id;
    return l.group_id;
end
$$;

-- ---- Grants ----
revoke all on public.groups_chat, public.group_members, public.group_messages,
    public.group_join_requests, public.group_member_mutes, public.group_invite_links
    from public, anon, authenticated;
grant select, insert, delete on public.groups_chat to authenticated;
grant update (name, description, avatar_url, privacy, is_disabled, is_active, is_archived,
              archived_at, message_permission, invite_permission, show_in_search,
              allow_external_invite_links, join_questions)
    on public.groups_chat to authenticated;
grant select, insert, delete on public.group_members to authenticated;
grant update (role) on public.group_members to authenticated;
grant select, insert on public.group_messages to authenticated;
grant update (content, message_type, attachments) on public.group_messages to authenticated;
grant select on public.group_join_requests, public.group_member_mutes, public.group_invite_links
    to authenticated;

revoke all on function private.group_role(uuid, uuid), private.is_group_member(uuid),
    private.is_group_admin(uuid), private.group_is_active(uuid),
    private.can_manage_group_member(uuid, uuid), private.can_add_group_member(uuid, uuid, text, uuid),
    private.is_group_muted(uuid, uuid), private.group_post_refusal(uuid),
    private.can_post_in_group(uuid), private.group_deleted_message_text(),
    private.group_media_group(text), public.groups_chat_guard(), public.groups_chat_owner_member(), public.group_members_guard(),
    public.group_messages_guard(), public.group_messages_touch_group()
    from public, anon, authenticated;
grant execute on function private.group_role(uuid, uuid), private.is_group_member(uuid),
    private.is_group_admin(uuid), private.group_is_active(uuid),
    private.can_manage_group_member(uuid, uuid), private.can_add_group_member(uuid, uuid, text, uuid),
    private.is_group_muted(uuid, uuid), private.group_post_refusal(uuid),
    private.can_post_in_group(uuid), private.group_deleted_message_text(),
    private.group_media_group(text) to authenticated;
revoke all on function public.set_group_member_mute(uuid, uuid, text, text),
    public.unmute_group_member(uuid, uuid), public.submit_group_join_request(uuid, jsonb),
    public.review_group_join_request(uuid, boolean, text),
    public.create_group_invite_link(uuid, boolean, timestamptz, integer),
    public.revoke_group_invite_link(text), public.accept_group_invite_link(text)
    from public, anon;
grant execute on function public.set_group_member_mute(uuid, uuid, text, text),
    public.unmute_group_member(uuid, uuid), public.submit_group_join_request(uuid, jsonb),
    public.review_group_join_request(uuid, boolean, text),
    public.create_group_invite_link(uuid, boolean, timestamptz, integer),
    public.revoke_group_invite_link(text), public.accept_group_invite_link(text) to authenticated;

select realtime.enable('public.groups_chat');
select realtime.enable('public.group_members');
select realtime.enable('public.group_messages');
