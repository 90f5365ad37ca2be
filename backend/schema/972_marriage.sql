-- The marriage area: one profile per user whose name, photo and contact methods reach another
-- user only when the owner shows them or an accepted contact request links the two; contact
-- requests under a daily limit kept here, not by the client; and the chat an accepted request
-- opens, created only by the backend with its first message from the acceptor.

-- ---- Profiles ----

create table public.marriage_profiles (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null unique references auth.users (id) on delete cascade,
    name text not null default '' check (char_length(name) <= 100),
    gender text not null default 'male' check (gender in ('male', 'female')),
    age integer not null check (age between 18 and 100),
    city text not null default '' check (char_length(city) <= 100),
    country text not null default '' check (char_length(country) <= 100),
    profession text not null default '' check (char_length(profession) <= 100),
    marital_status text not null default 'single'
        check (marital_status in ('single', 'divorced', 'widowed')),
    description text not null default '' check (char_length(description) <= 250),
    goal text not null default 'marriage'
        check (goal in ('marriage', 'engagement', 'seriousRelationship')),
    desired_partner_specs text not null default ''
        check (char_length(desired_partner_specs) <= 2000),
    profile_image_url text check (profile_image_url is null
                                  or char_length(profile_image_url) <= 2048),
    hide_image_until_approval boolean not null default true,
    hide_name_until_approval boolean not null default true,
    contact_methods jsonb not null default '{}'::jsonb
        check (jsonb_typeof(contact_methods) = 'object'
               and not jsonb_path_exists(contact_methods, '$.* ? (@.type() != "string")')
               and octet_length(contact_methods::text) <= 2048),
    created_at timestamptz not null default now(),
    updated_at timestamptz,
    is_active boolean not null default true,
    is_verified boolean not null default false,
    received_requests_count integer not null default 0,
    sent_requests_count integer not null default 0
);

create index marriage_profiles_listing on public.marriage_profiles (created_at desc)
    where is_active;

alter table public.marriage_profiles enable row level security;

-- The base table is the owner's; everyone else reads through marriage_profiles_visible.
create policy marriage_profiles_owner_read on public.marriage_profiles
    for select to authenticated using (user_id = auth.uid());
create policy marriage_profiles_owner_insert on public.marriage_profiles
    for insert to authenticated with check (user_id = auth.uid());
create policy marriage_profiles_owner_update on public.marriage_profiles
    for update to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy marriage_profiles_owner_delete on public.marriage_profiles
    for delete to authenticated using (user_id = auth.uid());

revoke all on public.marriage_profiles from public, anon, authenticated;
grant select, delete on public.marriage_profiles to authenticated;
-- Verification, the counters, the owner and the times are the backend's.
grant insert (user_id, name, gender, age, city, country, profession, marital_status,
              description, goal, desired_partner_specs, profile_image_url,
              hide_image_until_approval, hide_name_until_approval, contact_methods, is_active)
    on public.marriage_profiles to authenticated;
grant update (name, gender, age, city, country, profession, marital_status, description, goal,
              desired_partner_specs, profile_image_url, hide_image_until_approval,
              hide_name_until_approval, contact_methods, is_active)
    on public.marriage_profiles to authenticated;

create function public.marriage_profiles_server_times() returns trigger
    language plpgsql as $$
begin
    if tg_op = 'INSERT' then
        new.created_at := now();
        new.updated_at := null;
    else
        new.created_at := old.created_at;
        new.updated_at := now();
    end if;
    return new;
end
$$;
revoke all on function public.marriage_profiles_server_times() from public, anon, authenticated;

create trigger marriage_profiles_server_times
    before insert or update on public.marriage_profiles
    for each row execute function public.marriage_profiles_server_times();

-- ---- Contact requests (the marriage kind of the shared table) ----

-- The table is shared with the jobs area: each area adds its own columns and rules, and rows
-- carry their kind.
create table if not exists public.contact_requests (
    id uuid primary key default gen_random_uuid()
);
alter table public.contact_requests
    add column if not exists kind text,
    add column if not exists sender_id uuid references auth.users (id) on delete cascade,
    add column if not exists receiver_id uuid references auth.users (id) on delete cascade,
    add column if not exists message text,
    add column if not exists status text,
    add column if not exists sent_at timestamptz,
    add column if not exists responded_at timestamptz;

alter table public.contact_requests
    add constraint contact_requests_marriage_shape check (
        kind is distinct from 'marriage'
        or (sender_id is not null and receiver_id is not null and sender_id <> receiver_id
            and status in ('pending', 'accepted', 'rejected') and sent_at is not null
            and (message is null or char_length(message) <= 200)));

create unique index contact_requests_marriage_pair on public.contact_requests
    (sender_id, receiver_id) where kind = 'marriage';
create index contact_requests_marriage_receiver on public.contact_requests
    (receiver_id, sent_at desc) where kind = 'marriage';

alter table public.contact_requests enable row level security;

create policy contact_requests_marriage_read on public.contact_requests
    for select to authenticated
    using (kind = 'marriage' and auth.uid() in (sender_id, receiver_id));
create policy contact_requests_marriage_insert on public.contact_requests
    for insert to authenticated
    with check (kind = 'marriage' and sender_id = auth.uid());
create policy contact_requests_marriage_answer on public.contact_requests
    for update to authenticated
    using (kind = 'marriage' and receiver_id = auth.uid() and status = 'pending')
    with check (kind = 'marriage' and receiver_id = auth.uid()
                and status in ('accepted', 'rejected'));
create policy contact_requests_marriage_withdraw on public.contact_requests
    for delete to authenticated
    using (kind = 'marriage' and sender_id = auth.uid() and status = 'pending');

revoke all on public.contact_requests from anon;
grant select, delete on public.contact_requests to authenticated;
grant insert (sender_id, receiver_id, message) on public.contact_requests to authenticated;
grant update (status) on public.contact_requests to authenticated;

-- ---- The daily limit ----

create table public.daily_contact_limits (
    user_id uuid not null references auth.users (id) on delete cascade,
    date date not null,
    requests_sent integer not null default 0,
    primary key (user_id, date)
);

alter table public.daily_contact_limits enable row level security;
create policy daily_contact_limits_own on public.daily_contact_limits
    for select to authenticated using (user_id = auth.uid());
revoke all on public.daily_contact_limits from public, anon, authenticated;
grant select on public.daily_contact_limits to authenticated;

-- The day of the limit: the server's UTC date, which the client reads the same way.
create function private.marriage_today() returns date
    language sql stable set search_path = pg_catalog, pg_temp as $$
    select (now() at time zone 'utc')::date
$$;
revoke all on function private.marriage_today() from public, anon, authenticated;

-- Whether the caller may send another request today; asked for anyone else it refuses.
create function public.check_daily_limit(p_user_id uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    sent integer;
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        raise exception 'the daily limit is answered for the signed-in user only'
            using errcode = '42501';
    end if;
    select l.requests_sent into sent from public.daily_contact_limits l
     where l.user_id = p_user_id and l.date = private.marriage_today();
    return coalesce(sent, 0) < 3;
end
$$;
revoke all on function public.check_daily_limit(uuid) from public, anon, authenticated;
grant execute on function public.check_daily_limit(uuid) to authenticated;

create function private.has_marriage_profile(who uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from public.marriage_profiles p where p.user_id = who)
$$;
revoke all on function private.has_marriage_profile(uuid) from public, anon, authenticated;

-- A new request: pending at the server's time, to someone with a profile, and counted against
-- the sender's day in the same transaction (a refused insert counts nothing; a withdrawn
-- request gives no slot back).
create function public.contact_requests_marriage_insert() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    sent integer;
begin
    if new.kind is null and new.sender_id is not null then
        new.kind := 'marriage';
    end if;
    if new.kind is distinct from 'marriage' then
        return new;
    end if;
    new.status := 'pending';
    new.sent_at := now();
    new.responded_at := null;
    if new.sender_id is distinct from auth.uid() then
        -- The row policy refuses it; nothing is counted for someone else.
        return new;
    end if;
    if not private.has_marriage_profile(new.receiver_id) then
        raise exception 'the receiver has no marriage profile' using errcode = '23503';
    end if;
    insert into public.daily_contact_limits as l (user_id, date, requests_sent)
    values (new.sender_id, private.marriage_today(), 1)
    on conflict (user_id, date) do update set requests_sent = l.requests_sent + 1
    returning l.requests_sent into sent;
    if sent > 3 then
        raise exception 'daily contact request limit reached' using errcode = 'HV429';
    end if;
    return new;
end
$$;
revoke all on function public.contact_requests_marriage_insert() from public, anon, authenticated;

create trigger contact_requests_marriage_insert
    before insert on public.contact_requests
    for each row execute function public.contact_requests_marriage_insert();

-- ---- Chats and messages ----

create table public.marriage_chats (
    id uuid primary key default gen_random_uuid(),
    -- Kept when the request goes (a deleted profile): the ended chat stays with its members.
    contact_request_id uuid unique references public.contact_requests (id) on delete set null,
    user1_id uuid not null references auth.users (id) on delete cascade,
    user2_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    last_message_at timestamptz not null default now(),
    is_active boolean not null default true,
    last_message text,
    check (user1_id <> user2_id)
);
create index marriage_chats_user1 on public.marriage_chats (user1_id, last_message_at desc);
create index marriage_chats_user2 on public.marriage_chats (user2_id, last_message_at desc);

create table public.marriage_messages (
    id uuid primary key default gen_random_uuid(),
    chat_id uuid not null references public.marriage_chats (id) on delete cascade,
    sender_id uuid not null references auth.users (id) on delete cascade,
    content text not null check (char_length(content) between 1 and 100000),
    message_type text not null default 'text' check (message_type in ('text', 'image', 'file')),
    file_url text check (file_url is null or char_length(file_url) <= 2048),
    created_at timestamptz not null default now(),
    is_read boolean not null default false,
    is_deleted boolean not null default false
);
create index marriage_messages_chat on public.marriage_messages (chat_id, created_at desc);

create function private.is_marriage_member(chat uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from public.marriage_chats c
                    where c.id = chat and auth.uid() in (c.user1_id, c.user2_id))
$$;
create function private.is_active_marriage_member(chat uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from public.marriage_chats c
                    where c.id = chat and c.is_active and auth.uid() in (c.user1_id, c.user2_id))
$$;
-- The row policies below ask them as the requesting user.
revoke all on function private.is_marriage_member(uuid) from public, anon;
revoke all on function private.is_active_marriage_member(uuid) from public, anon;
grant execute on function private.is_marriage_member(uuid) to authenticated;
grant execute on function private.is_active_marriage_member(uuid) to authenticated;

alter table public.marriage_chats enable row level security;
create policy marriage_chats_members_read on public.marriage_chats
    for select to authenticated using (auth.uid() in (user1_id, user2_id));
-- A member may end a chat; nothing reopens one.
create policy marriage_chats_members_end on public.marriage_chats
    for update to authenticated
    using (auth.uid() in (user1_id, user2_id))
    with check (auth.uid() in (user1_id, user2_id) and not is_active);
revoke all on public.marriage_chats from public, anon, authenticated;
grant select on public.marriage_chats to authenticated;
grant update (is_active) on public.marriage_chats to authenticated;

alter table public.marriage_messages enable row level security;
create policy marriage_messages_members_read on public.marriage_messages
    for select to authenticated using (private.is_marriage_member(chat_id));
create policy marriage_messages_member_send on public.marriage_messages
    for insert to authenticated
    with check (sender_id = auth.uid() and message_type = 'text' and file_url is null
                and private.is_active_marriage_member(chat_id));
create policy marriage_messages_other_reads on public.marriage_messages
    for update to authenticated
    using (sender_id <> auth.uid() and private.is_marriage_member(chat_id))
    with check (sender_id <> auth.uid() and private.is_marriage_member(chat_id));
revoke all on public.marriage_messages from public, anon, authenticated;
grant select on public.marriage_messages to authenticated;
grant insert (chat_id, sender_id, content, message_type, file_url)
    on public.marriage_messages to authenticated;
grant update (is_read) on public.marriage_messages to authenticated;

create function public.marriage_messages_server_fields() returns trigger
    language plpgsql as $$
begin
    new.created_at := now();
    new.is_read := false;
    new.is_deleted := false;
    return new;
end
$$;
revoke all on function public.marriage_messages_server_fields() from public, anon, authenticated;
create trigger marriage_messages_server_fields
    before insert on public.marriage_messages
    for each row execute function public.marriage_messages_server_fields();

-- The chat row follows its newest message: its time orders the list, its text is the preview.
create function public.marriage_messages_touch_chat() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update public.marriage_chats
       set last_message_at = new.created_at, updated_at = now(),
           last_message = left(new.content, 200)
     where id = new.chat_id;
    return null;
end
$$;
revoke all on function public.marriage_messages_touch_chat() from public, anon, authenticated;
create trigger marriage_messages_touch_chat
    after insert on public.marriage_messages
    for each row execute function public.marriage_messages_touch_chat();

create function public.marriage_chats_server_times() returns trigger
    language plpgsql as $$
begin
    if new.is_active is distinct from old.is_active then
        new.updated_at := now();
    end if;
    return new;
end
$$;
revoke all on function public.marriage_chats_server_times() from public, anon, authenticated;
create trigger marriage_chats_server_times
    before update on public.marriage_chats
    for each row execute function public.marriage_chats_server_times();

-- The chat of an accepted request, made once with the fixed first message from `actor`.
create function private.ensure_marriage_chat(request uuid, actor uuid)
    returns public.marriage_chats
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    r public.contact_requests;
    c public.marriage_chats;
begin
    select * into r from public.contact_requests q
     where q.id = request and q.kind = 'marriage' and q.status = 'accepted'
       and actor in (q.sender_id, q.receiver_id);
    if not found then
        return null;
    end if;
    select * into c from public.marriage_chats m where m.contact_request_id = request;
    if found then
        return c;
    end if;
    insert into public.marriage_chats (contact_request_id, user1_id, user2_id)
    values (request, r.sender_id, r.receiver_id)
    on conflict (contact_request_id) do nothing
    returning * into c;
    if c.id is null then
        select * into c from public.marriage_chats m where m.contact_request_id = request;
        return c;
    end if;
    insert into public.marriage_messages (chat_id, sender_id, content)
    values (c.id, actor,
            'تم قبول طلب التواصل! يمكنكم الآن التحدث بحرية. نتمنى لكم التوفيق! 💕');
    select * into c from public.marriage_chats m where m.id = c.id;
    return c;
end
$$;
revoke all on function private.ensure_marriage_chat(uuid, uuid) from public, anon, authenticated;

-- The chat of an accepted request for one of its two members, ended or not; none otherwise.
create function public.open_marriage_chat(request_id uuid) returns setof public.marriage_chats
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    c public.marriage_chats;
begin
    if auth.uid() is null then
        return;
    end if;
    c := private.ensure_marriage_chat(request_id, auth.uid());
    if c.id is not null then
        return next c;
    end if;
end
$$;
revoke all on function public.open_marriage_chat(uuid) from public, anon, authenticated;
grant execute on function public.open_marriage_chat(uuid) to authenticated;

-- An answer: only the receiver, only from pending, at the server's time; acceptance opens the
-- chat in the same transaction, so it is never reported without one.
create function public.contact_requests_marriage_answer() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if old.kind is distinct from 'marriage' then
        return new;
    end if;
    if new.sender_id is distinct from old.sender_id or new.receiver_id is distinct from old.receiver_id
       -- The kind follows the job columns (generated): they may not change either.
       or new.profile_id is distinct from old.profile_id
       or new.requester_id is distinct from old.requester_id or new.message is distinct from old.message
       or new.sent_at is distinct from old.sent_at then
        raise exception 'only the answer of a request changes' using errcode = '42501';
    end if;
    if new.status is distinct from old.status then
        if old.status <> 'pending' then
            raise exception 'the request was already answered' using errcode = '42501';
        end if;
        new.responded_at := now();
    else
        new.responded_at := old.responded_at;
    end if;
    return new;
end
$$;
revoke all on function public.contact_requests_marriage_answer() from public, anon, authenticated;
create trigger contact_requests_marriage_answer
    before update on public.contact_requests
    for each row execute function public.contact_requests_marriage_answer();

create function public.contact_requests_marriage_accepted() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if new.kind = 'marriage' and new.status = 'accepted' and old.status <> 'accepted' then
        perform private.ensure_marriage_chat(new.id, new.receiver_id);
    end if;
    return null;
end
$$;
revoke all on function public.contact_requests_marriage_accepted() from public, anon, authenticated;
create trigger contact_requests_marriage_accepted
    after update on public.contact_requests
    for each row execute function public.contact_requests_marriage_accepted();

-- The two counters of the profiles follow the requests.
create function public.contact_requests_marriage_counts() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    step integer := 1;
    r public.contact_requests;
begin
    if tg_op = 'INSERT' then
        r := new;
    else
        r := old;
        step := -1;
    end if;
    if r.kind is distinct from 'marriage' then
        return null;
    end if;
    update public.marriage_profiles
       set sent_requests_count = greatest(sent_requests_count + step, 0)
     where user_id = r.sender_id;
    update public.marriage_profiles
       set received_requests_count = greatest(received_requests_count + step, 0)
     where user_id = r.receiver_id;
    return null;
end
$$;
revoke all on function public.contact_requests_marriage_counts() from public, anon, authenticated;
create trigger contact_requests_marriage_counts
    after insert or delete on public.contact_requests
    for each row execute function public.contact_requests_marriage_counts();

-- A deleted profile takes its requests with it and ends its chats.
create function public.marriage_profiles_removed() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update public.marriage_chats set is_active = false
     where old.user_id in (user1_id, user2_id) and is_active;
    delete from public.contact_requests
     where kind = 'marriage' and old.user_id in (sender_id, receiver_id);
    return null;
end
$$;
revoke all on function public.marriage_profiles_removed() from public, anon, authenticated;
create trigger marriage_profiles_removed
    after delete on public.marriage_profiles
    for each row execute function public.marriage_profiles_removed();

-- ---- What others read ----

-- Profiles as a reader may see them: active ones, the own one, and those an accepted request
-- links to; the hidden fields come as null, so a filter on them finds nothing.
create view public.marriage_profiles_visible with (security_barrier) as
select p.id, p.user_id,
       case when own or linked or not p.hide_name_until_approval then p.name end as name,
       p.gender, p.age, p.city, p.country, p.profession, p.marital_status, p.description,
       p.goal, p.desired_partner_specs,
       case when own or linked or not p.hide_image_until_approval then p.profile_image_url
       end as profile_image_url,
       p.hide_image_until_approval, p.hide_name_until_approval,
       case when own or linked then p.contact_methods end as contact_methods,
       p.created_at, p.updated_at, p.is_active, p.is_verified, p.received_requests_count,
       p.sent_requests_count
  from public.marriage_profiles p
 cross join lateral (
       select p.user_id = auth.uid() as own,
              exists (select 1 from public.contact_requests q
                       where q.kind = 'marriage' and q.status = 'accepted'
                         and ((q.sender_id = auth.uid() and q.receiver_id = p.user_id)
                              or (q.receiver_id = auth.uid() and q.sender_id = p.user_id)))
                  as linked) w
 where auth.uid() is not null and (p.is_active or own or linked);

revoke all on public.marriage_profiles_visible from public, anon, authenticated;
grant select on public.marriage_profiles_visible to authenticated;

-- ---- Reports ----

create table public.marriage_reports (
    id uuid primary key default gen_random_uuid(),
    reporter_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    reported_profile_id uuid not null references public.marriage_profiles (id) on delete cascade,
    reason text not null check (char_length(reason) between 1 and 200),
    details text check (details is null or char_length(details) <= 2000),
    created_at timestamptz not null default now()
);
alter table public.marriage_reports enable row level security;
create policy marriage_reports_insert_own on public.marriage_reports
    for insert to authenticated with check (reporter_id = auth.uid());
create policy marriage_reports_admin_read on public.marriage_reports
    for select to authenticated using (public.is_administrator());
revoke all on public.marriage_reports from public, anon, authenticated;
grant select on public.marriage_reports to authenticated;
grant insert (reporter_id, reported_profile_id, reason, details)
    on public.marriage_reports to authenticated;
