-- Direct chats in full: the official chat, replies and edits, reactions, per-user hiding, pins,
-- mutes, reports, themes and per-user reads of the official chat. Every write is checked here:
-- a message goes in only where its sender may write to the receiver (blocks and the receiver's
-- message privacy, for an existing chat too), only its sender changes its text, only its
-- receiver marks it read, and nobody but the official account writes in the official chat.

-- ---- Chats ----
alter table public.chats
    add column last_message_at timestamptz,
    add column is_system boolean not null default false,
    add column type text not null default 'direct'
        check (type in ('direct', 'official', 'broadcast', 'system')),
    add column name text check (name is null or char_length(name) <= 200);
-- A system chat has no members: everyone reads it.
alter table public.chats alter column user1 drop not null, alter column user2 drop not null;
alter table public.chats add constraint chats_members_check
    check (is_system or (user1 is not null and user2 is not null));
update public.chats set last_message_at = last_message_time;
create index chats_user1_idx on public.chats (user1);
create index chats_user2_idx on public.chats (user2);

-- The official chat, read by every signed-in user.
insert into public.chats (id, is_system, type)
values ('00000000-0000-0000-0000-000000000777', true, 'official')
on conflict (id) do nothing;

create function private.official_chat_id() returns uuid
    language sql immutable as $$ select '00000000-0000-0000-0000-000000000777'::uuid $$;

create function private.is_official_account(uid uuid default auth.uid()) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select uid is not null and exists (select 1 from app_settings s
                                       where s.key = 'official_user_id'
                                         and s.value = uid::text)
$$;

-- Whether the caller reads the chat: a member, or any signed-in user for the official chat.
create function private.can_read_chat(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and exists (select 1 from chats c
                   where c.id = cid
                     and (auth.uid() in (c.user1, c.user2)
                          or (c.is_system and c.user1 is null and c.user2 is null)))
$$;

-- Whether the caller may write a message in the chat now: the official account in a system
-- chat; in a direct chat a member whom the other member lets write (blocks, message privacy).
create function private.can_write_in_chat(cid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    c record;
begin
    if me is null then
        return false;
    end if;
    select * into c from chats where id = cid;
    if not found then
        return false;
    end if;
    if c.is_system and c.user1 is null and c.user2 is null then
        return private.is_official_account(me);
    end if;
    if me not in (c.user1, c.user2) then
        return false;
    end if;
    if coalesce((select s.allow_direct_messages from user_settings s
                 where s.user_id = case when c.user1 = me then c.user2 else c.user1 end),
                true) = false then
        return false;
    end if;
    return public.can_message_user(case when c.user1 = me then c.user2 else c.user1 end);
end
$$;

drop policy chats_read_member on public.chats;
create policy chats_read_member on public.chats
    for select to authenticated using (private.can_read_chat(id));

-- ---- Messages ----
alter table public.messages
    add column reply_to_id uuid references public.messages (id) on delete set null,
    add column edited_at timestamptz;
create index messages_chat_sender_idx on public.messages (chat_id, sender_id, created_at desc);

drop policy messages_read_member on public.messages;
create policy messages_read_member on public.messages
    for select to authenticated using (private.can_read_chat(chat_id));
drop policy messages_insert_member on public.messages;
create policy messages_insert_member on public.messages
    for insert to authenticated
    with check (sender_id = auth.uid() and public.is_account_active()
                and private.can_write_in_chat(chat_id));
-- The sender changes the text of their own message; the receiver marks it read. What each may
-- change is held by messages_guard.
create policy messages_update_own on public.messages
    for update to authenticated
    using (sender_id = auth.uid() or receiver_id = auth.uid())
    with check (sender_id = auth.uid() or receiver_id = auth.uid());
grant update (content, media_url, media_type, read_at, reply_to_id, edited_at)
    on public.messages to authenticated;

create function public.messages_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    if tg_op = 'INSERT' then
        new.created_at := now();
        new.read_at := null;
        new.edited_at := null;
        if new.reply_to_id is not null and not exists (
               select 1 from messages m where m.id = new.reply_to_id and m.chat_id = new.chat_id) then
            raise exception 'the answered message is not in this chat' using errcode = '23503';
        end if;
        return new;
    end if;
    -- The receiver: only the read mark, set once, at the backend's time.
    if old.sender_id is distinct from auth.uid() then
        if new.content is distinct from old.content or new.media_url is distinct from old.media_url
           or new.media_type is distinct from old.media_type
           or new.reply_to_id is distinct from old.reply_to_id
           or new.edited_at is distinct from old.edited_at then
            raise exception 'only the sender changes a message' using errcode = '42501';
        end if;
        new.read_at := case when old.read_at is null and new.read_at is not null then now()
                            else old.read_at end;
        return new;
    end if;
    -- The sender: the text, media and reply link; never the read mark.
    new.read_at := old.read_at;
    if new.reply_to_id is distinct from old.reply_to_id and new.reply_to_id is not null
       and not exists (select 1 from messages m
                       where m.id = new.reply_to_id and m.chat_id = old.chat_id) then
        raise exception 'the answered message is not in this chat' using errcode = '23503';
    end if;
    if new.content is distinct from old.content then
        new.edited_at := now();
    else
        new.edited_at := old.edited_at;
    end if;
    return new;
end
$$;
create trigger messages_guard
    before insert or update on public.messages
    for each row execute function public.messages_guard();

-- The chat's label and time follow its newest message; the label names the kind when the
-- message has no text.
create function private.message_label(content text, kind text) returns text
    language sql immutable as $$
    select case
        when btrim(coalesce(content, '')) <> '' then btrim(content)
        when kind = 'image' then 'صورة'
        when kind = 'video' then 'فيديو'
        when kind in ('audio', 'voice') then 'رسالة صوتية'
        when kind = 'file' then 'ملف'
        when kind = 'link' then 'رابط'
        when kind = 'emoji' then 'تفاعل'
        else '' end
$$;

create or replace function public.messages_touch_chat() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    -- An edit or a delete for everyone shows in the label only when it hits the newest message.
    if tg_op = 'UPDATE' and exists (select 1 from messages m
                                    where m.chat_id = new.chat_id
                                      and m.created_at > new.created_at) then
        return new;
    end if;
    update chats set last_message = private.message_label(new.content, new.media_type),
                     last_message_time = new.created_at,
                     last_message_at = new.created_at
    where id = new.chat_id;
    return new;
end
$$;
drop trigger messages_touch_chat on public.messages;
create trigger messages_touch_chat
    after insert or update of content, media_type on public.messages
    for each row execute function public.messages_touch_chat();

-- The official chat's reads are per user: its messages have no receiver.
create table public.official_chat_reads (
    user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
    last_read_at timestamptz not null default now()
);
alter table public.official_chat_reads enable row level security;
create policy official_chat_reads_own on public.official_chat_reads
    for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());

-- Marks what others sent the caller in the chat as read; in the official chat, the caller's own
-- read time.
create function public.mark_chat_read(p_chat_id uuid) returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
begin
    if me is null or not private.can_read_chat(p_chat_id) then
        raise exception 'not a member of this chat' using errcode = '42501';
    end if;
    if p_chat_id = private.official_chat_id() then
        insert into official_chat_reads (user_id, last_read_at) values (me, now())
            on conflict (user_id) do update set last_read_at = excluded.last_read_at;
        return;
    end if;
    update messages set read_at = now()
    where chat_id = p_chat_id and receiver_id = me and read_at is null;
end
$$;

-- Per chat the caller reads: the unread count and the newest message, in one read. In the
-- official chat a user counts what came since their last read, or since they joined.
create function public.get_chat_summaries()
    returns table (chat_id uuid, unread_count bigint, last_sender_id uuid,
                   last_read_at timestamptz, last_created_at timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select c.id,
           case when c.is_system and c.user1 is null and c.user2 is null then
               (select count(*) from messages m
                where m.chat_id = c.id and m.sender_id <> auth.uid()
                  and m.created_at > coalesce((select r.last_read_at from official_chat_reads r
                                               where r.user_id = auth.uid()),
                                              (select u.created_at from auth.users u
                                               where u.id = auth.uid())))
           else
               (select count(*) from messages m
                where m.chat_id = c.id and m.receiver_id = auth.uid() and m.read_at is null)
           end,
           n.sender_id, n.read_at, n.created_at
    from chats c
    left join lateral (select m.sender_id, m.read_at, m.created_at from messages m
                       where m.chat_id = c.id order by m.created_at desc limit 1) n on true
    where auth.uid() is not null and private.can_read_chat(c.id)
$$;

-- Messages from others the caller has not read, over every chat the caller reads.
create function public.get_unread_messages_count() returns bigint
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce(sum(s.unread_count), 0)::bigint from public.get_chat_summaries() s
$$;

-- ---- Reactions ----
create table public.message_reactions (
    id uuid primary key default gen_random_uuid(),
    message_id uuid not null references public.messages (id) on delete cascade,
    user_id uuid not null default auth.uid(),
    type text not null check (type in ('laugh', 'angry', 'sad', 'love', 'like', 'fire')),
    created_at timestamptz not null default now(),
    constraint message_reactions_user_id_fkey foreign key (user_id)
        references public.profiles (id) on delete cascade,
    unique (message_id, user_id)
);
create index message_reactions_message_idx on public.message_reactions (message_id);
alter table public.message_reactions enable row level security;

create function private.can_read_message(mid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from messages m where m.id = mid and private.can_read_chat(m.chat_id))
$$;

create policy message_reactions_read on public.message_reactions
    for select to authenticated using (private.can_read_message(message_id));
create policy message_reactions_insert_own on public.message_reactions
    for insert to authenticated
    with check (user_id = auth.uid() and private.can_read_message(message_id));
create policy message_reactions_update_own on public.message_reactions
    for update to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy message_reactions_delete_own on public.message_reactions
    for delete to authenticated using (user_id = auth.uid());

-- Adds the caller's reaction of that kind, takes it back when it is there, or changes the
-- caller's other kind to it. True when the caller's reaction of that kind exists afterwards.
create function public.toggle_message_reaction(p_message_id uuid, p_user_id uuid, p_type text)
    returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    current_type text;
begin
    if me is null or (p_user_id is not null and p_user_id <> me) then
        raise exception 'reactions are made only in the own name' using errcode = '42501';
    end if;
    if not private.can_read_message(p_message_id) then
        raise exception 'not a member of this chat' using errcode = '42501';
    end if;
    select r.type into current_type from message_reactions r
    where r.message_id = p_message_id and r.user_id = me;
    if current_type = p_type then
        delete from message_reactions where message_id = p_message_id and user_id = me;
        return false;
    elsif current_type is not null then
        update message_reactions set type = p_type, created_at = now()
        where message_id = p_message_id and user_id = me;
    else
        insert into message_reactions (message_id, user_id, type) values (p_message_id, me, p_type);
    end if;
    return true;
end
$$;

create function public.get_message_reactions(p_message_id uuid, p_limit int default 200,
                                             p_offset int default 0)
    returns table (user_id uuid, user_name text, user_avatar text, type text,
                   reacted_at timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select r.user_id, coalesce(nullif(p.name, ''), p.full_name), p.avatar_url, r.type, r.created_at
    from message_reactions r
    left join profiles p on p.id = r.user_id
    where r.message_id = p_message_id and private.can_read_message(p_message_id)
    order by r.created_at desc
    limit least(greatest(coalesce(p_limit, 200), 0), 200) offset greatest(coalesce(p_offset, 0), 0)
$$;

-- ---- Per-user state of a chat ----
create table public.chat_visibility (
    chat_id uuid not null references public.chats (id) on delete cascade,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    archived boolean not null default false,
    deleted boolean not null default false,
    updated_at timestamptz not null default now(),
    primary key (chat_id, user_id)
);
create table public.pinned_chats (
    chat_id uuid not null references public.chats (id) on delete cascade,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    primary key (chat_id, user_id)
);
create table public.muted_chats (
    chat_id uuid not null references public.chats (id) on delete cascade,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    primary key (chat_id, user_id)
);
alter table public.chat_visibility enable row level security;
alter table public.pinned_chats enable row level security;
alter table public.muted_chats enable row level security;
-- Own rows of chats the user is a member of; the official chat is neither archived nor deleted.
create policy chat_visibility_own on public.chat_visibility
    for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and public.is_chat_member(chat_id)
                and chat_id <> private.official_chat_id());
create policy pinned_chats_own on public.pinned_chats
    for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and private.can_read_chat(chat_id));
create policy muted_chats_own on public.muted_chats
    for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and private.can_read_chat(chat_id));

-- Reports: written by a reader of the chat in their own name, read only by administrators.
create table public.chat_reports (
    id uuid primary key default gen_random_uuid(),
    chat_id uuid not null references public.chats (id) on delete cascade,
    reporter_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    reason text not null default '' check (char_length(reason) <= 2000),
    created_at timestamptz not null default now()
);
alter table public.chat_reports enable row level security;
create policy chat_reports_insert_own on public.chat_reports
    for insert to authenticated
    with check (reporter_id = auth.uid() and private.can_read_chat(chat_id));
create policy chat_reports_read_admin on public.chat_reports
    for select to authenticated using (public.is_administrator());

-- ---- Themes: one per member and chat ----
create table public.chat_themes (
    chat_id uuid not null references public.chats (id) on delete cascade,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    theme jsonb not null check (jsonb_typeof(theme) = 'object' and octet_length(theme::text) <= 1024),
    updated_at timestamptz not null default now(),
    primary key (chat_id, user_id)
);
alter table public.chat_themes enable row level security;
create policy chat_themes_own on public.chat_themes
    for select to authenticated using (user_id = auth.uid() and private.can_read_chat(chat_id));

create function public.get_chat_theme(p_chat_id uuid) returns jsonb
    language sql stable security definer set search_path = public, pg_temp as $$
    select t.theme from chat_themes t
    where t.chat_id = p_chat_id and t.user_id = auth.uid() and private.can_read_chat(p_chat_id)
$$;

create function public.upsert_chat_theme(p_chat_id uuid, p_theme jsonb) returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or not private.can_read_chat(p_chat_id) then
        raise exception 'not a member of this chat' using errcode = '42501';
    end if;
    insert into chat_themes (chat_id, user_id, theme) values (p_chat_id, auth.uid(), p_theme)
        on conflict (chat_id, user_id) do update set theme = excluded.theme, updated_at = now();
end
$$;

-- ---- Typing: the private channel "chat_typing:<chat id>", for the chat's two members ----
create function private.is_typing_topic_member(topic text) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    cid uuid;
begin
    if topic is null or topic !~ '^chat_typing:[0-9a-fA-F-]{36}$' then
        return false;
    end if;
    cid := substr(topic, 13)::uuid;
    return public.is_chat_member(cid);
exception when invalid_text_representation then
    return false;
end
$$;
create policy chat_typing_read on realtime.messages for select to authenticated
    using (extension = 'broadcast' and private.is_typing_topic_member(realtime.topic()));
create policy chat_typing_send on realtime.messages for insert to authenticated
    with check (extension = 'broadcast' and private.is_typing_topic_member(realtime.topic()));

-- ---- Grants ----
revoke all on public.message_reactions, public.chat_visibility, public.pinned_chats,
    public.muted_chats, public.chat_reports, public.chat_themes, public.official_chat_reads
    from public, anon, authenticated;
grant select, insert, update, delete on public.message_reactions, public.chat_visibility,
    public.pinned_chats, public.muted_chats, public.official_chat_reads to authenticated;
grant select, insert on public.chat_reports to authenticated;
grant select on public.chat_themes to authenticated;

-- The policies call these as the caller; the label and the official account only the backend.
revoke all on function private.official_chat_id(), private.is_official_account(uuid),
    private.can_read_chat(uuid), private.can_write_in_chat(uuid), private.message_label(text, text),
    private.can_read_message(uuid), private.is_typing_topic_member(text)
    from public, anon, authenticated;
grant execute on function private.official_chat_id(), private.can_read_chat(uuid),
    private.can_write_in_chat(uuid), private.can_read_message(uuid),
    private.is_typing_topic_member(text) to authenticated;
revoke all on function public.mark_chat_read(uuid), public.get_chat_summaries(),
    public.get_unread_messages_count(), public.toggle_message_reaction(uuid, uuid, text),
    public.get_message_reactions(uuid, int, int), public.get_chat_theme(uuid),
    public.upsert_chat_theme(uuid, jsonb), public.messages_guard() from public, anon;
grant execute on function public.mark_chat_read(uuid), public.get_chat_summaries(),
    public.get_unread_messages_count(), public.toggle_message_reaction(uuid, uuid, text),
    public.get_message_reactions(uuid, int, int), public.get_chat_theme(uuid),
    public.upsert_chat_theme(uuid, jsonb) to authenticated;

select realtime.enable('public.chats');
select realtime.enable('public.messages');
select realtime.enable('public.message_reactions');

-- The refusals of a new chat carry codes of their own, so the client words them: HV001 the
-- receiver takes no direct messages (or a block stands between the two), HV002 only from
-- followers.
create or replace function public.get_or_create_chat(p_other_user_id uuid) returns uuid
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    found uuid;
    rule text;
begin
    if me is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    if p_other_user_id is null or p_other_user_id = me
       or not exists (select 1 from profiles p where p.id = p_other_user_id) then
        raise exception 'no such user' using errcode = 'HV001';
    end if;
    select c.id into found from chats c
    where least(c.user1, c.user2) = least(me, p_other_user_id)
      and greatest(c.user1, c.user2) = greatest(me, p_other_user_id);
    if found is not null then
        if private.is_blocked_between(me, p_other_user_id) then
            raise exception 'messages are not allowed' using errcode = 'HV001';
        end if;
        return found;
    end if;
    if not public.can_message_user(p_other_user_id)
       or coalesce((select s.allow_direct_messages from user_settings s
                    where s.user_id = p_other_user_id), true) = false then
        select coalesce(s.privacy_messages, 'everyone') into rule
          from user_settings s where s.user_id = p_other_user_id;
        if rule = 'followers' and not private.is_blocked_between(me, p_other_user_id)
           and coalesce((select s.allow_direct_messages from user_settings s
                         where s.user_id = p_other_user_id), true) then
            raise exception 'followers only' using errcode = 'HV002';
        end if;
        raise exception 'no direct messages' using errcode = 'HV001';
    end if;
    -- Two first messages at once make one chat.
    insert into chats (user1, user2) values (me, p_other_user_id)
        on conflict ((least(user1, user2)), (greatest(user1, user2))) do nothing
        returning id into found;
    if found is null then
        select c.id into found from chats c
        where least(c.user1, c.user2) = least(me, p_other_user_id)
          and greatest(c.user1, c.user2) = greatest(me, p_other_user_id);
    end if;
    return found;
end
$$;
