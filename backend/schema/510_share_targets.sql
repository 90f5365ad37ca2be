-- Passing a post on: into a community or space the sharer may publish to, or into a direct chat.
-- A community membership waits for approval ('pending') until staff approve it, and only an
-- approved membership counts as one: a pending member neither posts nor reads a private
-- community. The pickers ask the backend which places the caller may publish to, so they never
-- offer a place whose insert the posts policy would refuse.

alter table public.community_members
    add column status text not null default 'approved'
        check (status in ('approved', 'pending'));

create or replace function public.community_role(cid uuid, uid uuid default auth.uid()) returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select case when c.owner_id = uid then 'owner'
                else (select m.role from community_members m
                      where m.community_id = cid and m.user_id = uid
                        and m.status = 'approved') end
    from communities c where c.id = cid
$$;

-- The communities the caller may publish into, with their member counts (approved members).
create function public.get_share_communities()
    returns table (id uuid, name text, avatar_url text, members_count bigint)
    language sql stable security definer set search_path = public, pg_temp as $$
    select c.id, c.name, c.avatar_url,
           (select count(*) from community_members m
            where m.community_id = c.id and m.status = 'approved')
    from communities c
    where auth.uid() is not null
      and (c.owner_id = auth.uid()
           or exists (select 1 from community_members m
                      where m.community_id = c.id and m.user_id = auth.uid()
                        and m.status = 'approved'))
      and public.can_post_in_community(c.id)
    order by (c.owner_id = auth.uid()), c.name
$$;

-- The spaces the caller may publish into: those they own first, then those where their role
-- lets them publish; the member count stands for the followers.
create function public.get_share_spaces()
    returns table (id uuid, name text, profile_image text, followers_count bigint)
    language sql stable security definer set search_path = public, pg_temp as $$
    select s.id, s.name, coalesce(nullif(s.profile_image, ''), s.avatar_url),
           (select count(*) from space_members m where m.space_id = s.id)
    from spaces s
    where auth.uid() is not null
      and (s.owner_id = auth.uid()
           or exists (select 1 from space_members m
                      where m.space_id = s.id and m.user_id = auth.uid()))
      and public.can_post_in_space(s.id)
    order by (s.owner_id is distinct from auth.uid()), s.name
$$;

-- What a user did, for their own activity log. Rows are written and read only by their user.
create table public.activity_logs (
    id bigserial primary key,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    type text not null check (char_length(type) between 1 and 100),
    target_type text check (target_type is null or char_length(target_type) <= 100),
    target_id text check (target_id is null or char_length(target_id) <= 200),
    extra_data jsonb check (extra_data is null or (jsonb_typeof(extra_data) = 'object'
                                                   and octet_length(extra_data::text) <= 16384)),
    created_at timestamptz not null default now()
);
create index activity_logs_user_idx on public.activity_logs (user_id, created_at desc);

alter table public.activity_logs enable row level security;
create policy activity_logs_read_own on public.activity_logs
    for select to authenticated using (user_id = auth.uid());
create policy activity_logs_insert_own on public.activity_logs
    for insert to authenticated with check (user_id = auth.uid());

-- Direct chats between two users, and their messages. A chat is opened only through
-- get_or_create_chat, which asks the receiver's message settings; members read their chats and
-- write messages only in their own name.
create table public.chats (
    id uuid primary key default gen_random_uuid(),
    user1 uuid not null references auth.users (id) on delete cascade,
    user2 uuid not null references auth.users (id) on delete cascade,
    last_message text check (last_message is null or char_length(last_message) <= 20000),
    last_message_time timestamptz,
    created_at timestamptz not null default now(),
    check (user1 <> user2)
);
create unique index chats_pair_idx
    on public.chats (least(user1, user2), greatest(user1, user2));

create table public.messages (
    id uuid primary key default gen_random_uuid(),
    chat_id uuid not null references public.chats (id) on delete cascade,
    sender_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    -- The chat's other member; set by the backend.
    receiver_id uuid references auth.users (id) on delete cascade,
    read_at timestamptz,
    content text not null default '' check (char_length(content) <= 20000),
    media_url text check (media_url is null or char_length(media_url) <= 2048),
    media_type text not null default 'text' check (char_length(media_type) between 1 and 30),
    created_at timestamptz not null default now()
);
create index messages_chat_idx on public.messages (chat_id, created_at);
create index messages_unread_idx on public.messages (receiver_id) where read_at is null;

create function public.is_chat_member(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from chats c
                   where c.id = cid and auth.uid() in (c.user1, c.user2))
$$;

alter table public.chats enable row level security;
alter table public.messages enable row level security;

create policy chats_read_member on public.chats
    for select to authenticated using (auth.uid() in (user1, user2));
create policy messages_read_member on public.messages
    for select to authenticated using (public.is_chat_member(chat_id));
create policy messages_insert_member on public.messages
    for insert to authenticated
    with check (sender_id = auth.uid() and public.is_chat_member(chat_id)
                and public.is_account_active()
                and not exists (select 1 from chats c
                                where c.id = chat_id
                                  and public.is_blocked_between(c.user1, c.user2)));

-- The receiver is the chat's other member, whatever the writer sent.
create function public.messages_fill_receiver() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    select case when c.user1 = new.sender_id then c.user2 else c.user1 end
      into new.receiver_id from chats c where c.id = new.chat_id;
    return new;
end
$$;
create trigger messages_fill_receiver
    before insert on public.messages
    for each row execute function public.messages_fill_receiver();

-- The chat's last message follows its newest message.
create function public.messages_touch_chat() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update chats set last_message = new.content, last_message_time = new.created_at
    where id = new.chat_id;
    return new;
end
$$;
create trigger messages_touch_chat
    after insert on public.messages
    for each row execute function public.messages_touch_chat();

-- The direct chat with another user, made when there is none and the receiver's settings let
-- the caller write to them.
create function public.get_or_create_chat(p_other_user_id uuid) returns uuid
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    found uuid;
begin
    if me is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    select c.id into found from chats c
    where least(c.user1, c.user2) = least(me, p_other_user_id)
      and greatest(c.user1, c.user2) = greatest(me, p_other_user_id);
    if found is not null then
        if is_blocked_between(me, p_other_user_id) then
            raise exception 'messages are not allowed' using errcode = '42501';
        end if;
        return found;
    end if;
    if not public.can_message_user(p_other_user_id)
       or coalesce((select s.allow_direct_messages from user_settings s
                    where s.user_id = p_other_user_id), true) = false then
        raise exception 'هذا المستخدم لا يستقبل الرسائل' using errcode = '42501';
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

revoke all on public.activity_logs, public.chats, public.messages from public, anon, authenticated;
revoke all on sequence public.activity_logs_id_seq from public, anon;
grant select, insert on public.activity_logs, public.messages to authenticated;
grant select on public.chats to authenticated;
grant usage on sequence public.activity_logs_id_seq to authenticated;

revoke all on function public.get_share_communities(), public.get_share_spaces(),
    public.is_chat_member(uuid), public.messages_touch_chat(), public.messages_fill_receiver(),
    public.get_or_create_chat(uuid) from public, anon;
grant execute on function public.get_share_communities(), public.get_share_spaces(),
    public.is_chat_member(uuid), public.get_or_create_chat(uuid) to authenticated;
revoke execute on function public.messages_touch_chat(), public.messages_fill_receiver()
    from authenticated;
