-- Account security: the devices each user signed in from, the history of sign-ins (written by
-- the backend for every new session), the two alert switches, and the procedures behind the
-- security screens. Every procedure acts for auth.uid(); an id parameter naming another user
-- is refused. "This session" is the session id of the caller's token.

alter table public.user_settings
    add column if not exists login_alerts_enabled boolean,
    add column if not exists suspicious_alerts_enabled boolean;

-- The address and program of a session, as the hosted auth service keeps them.
alter table auth.sessions
    add column if not exists ip inet,
    add column if not exists user_agent text;

create table public.known_devices (
    user_id uuid not null references auth.users (id) on delete cascade,
    device_id text not null check (char_length(device_id) between 1 and 100),
    device_name text check (device_name is null or char_length(device_name) <= 200),
    last_active timestamptz not null default now(),
    is_trusted boolean not null default false,
    -- The sessions that reported from this device; signing the device out ends them.
    session_ids uuid[] not null default '{}',
    created_at timestamptz not null default now(),
    primary key (user_id, device_id)
);

alter table public.known_devices enable row level security;
create policy known_devices_read_own on public.known_devices
    for select to authenticated using (user_id = auth.uid());

create table public.login_history (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    session_id uuid,
    device_id text,
    device_name text,
    ip_address text,
    user_agent text,
    location text,
    is_suspicious boolean not null default false,
    created_at timestamptz not null default now()
);
create index login_history_user_idx on public.login_history (user_id, created_at desc);
create index login_history_session_idx on public.login_history (session_id);

alter table public.login_history enable row level security;
create policy login_history_read_own on public.login_history
    for select to authenticated using (user_id = auth.uid());

create table public.session_revocation_requests (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    device_id text,
    revoke_all_except boolean not null default false,
    created_at timestamptz not null default now()
);

alter table public.session_revocation_requests enable row level security;
create policy session_revocation_requests_read_own on public.session_revocation_requests
    for select to authenticated using (user_id = auth.uid());

-- Messages to the support inbox (the account deletion request among them). Anyone may send;
-- the sender is taken from the session, never from the row; only administrators read them.
create table public.support_messages (
    id uuid primary key default gen_random_uuid(),
    space_id uuid,
    page text not null check (char_length(page) between 1 and 100),
    sender_id uuid references auth.users (id) on delete set null default auth.uid(),
    sender_name text check (sender_name is null or char_length(sender_name) <= 200),
    sender_email text check (sender_email is null or char_length(sender_email) <= 320),
    content text not null check (char_length(content) between 1 and 10000),
    status text not null default 'new' check (status in ('new', 'read', 'closed')),
    created_at timestamptz not null default now()
);
create index support_messages_sender_idx on public.support_messages (sender_id, created_at desc);

alter table public.support_messages enable row level security;
create policy support_messages_insert on public.support_messages
    for insert to anon, authenticated
    with check (status = 'new' and sender_id is not distinct from auth.uid());
create policy support_messages_read_admin on public.support_messages
    for select to authenticated using (public.is_administrator());

-- The server's clock and the session's user; a sender sends at most 5 messages a page per hour.
create function public.support_messages_guard() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    new.created_at := now();
    new.sender_id := auth.uid();
    new.status := 'new';
    new.space_id := (select s.value::uuid from public.app_settings s
                      where s.key = 'official_user_id'
                        and s.value ~ '^[0-9a-fA-F-]{36}$');
    if new.sender_id is not null and (
        select count(*) from public.support_messages m
         where m.sender_id = new.sender_id and m.page = new.page
           and m.created_at > now() - interval '1 hour') >= 5 then
        raise exception 'too many messages' using errcode = '54000';
    end if;
    return new;
end
$$;
create trigger support_messages_guard
    before insert on public.support_messages
    for each row execute function public.support_messages_guard();

-- Every new session gets its history row; the device names itself later on it.
create function public.login_history_for_session() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    insert into public.login_history (user_id, session_id, ip_address, user_agent)
    values (new.user_id, new.id, host(new.ip), new.user_agent);
    return new;
end
$$;
create trigger login_history_for_session
    after insert on auth.sessions
    for each row execute function public.login_history_for_session();

-- The session of the caller's token; none for a token without one.
create function public.current_session_id() returns uuid
    language sql stable security definer set search_path = public, pg_temp as $$
    select case when (current_setting('request.jwt.claims', true)::jsonb ->> 'session_id')
                     ~ '^[0-9a-fA-F-]{36}$'
                then (current_setting('request.jwt.claims', true)::jsonb ->> 'session_id')::uuid
           end
$$;

create function public.security_caller(p_user_id uuid) returns uuid
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        raise exception 'only for the signed-in user' using errcode = '42501';
    end if;
    return auth.uid();
end
$$;

-- Names the device on this session's history row and keeps it among the known devices. The
-- first device of a user is trusted; a session of an untrusted device raises one "login_alert"
-- (unless the user turned alerts off), naming the device, and counts as suspicious when its
-- address was never seen for the user before.
create function public.record_login_attempt(p_user_id uuid, p_ip text, p_device_name text,
                                            p_device_id text, p_user_agent jsonb default null,
                                            p_location text default null)
    returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    uid uuid := public.security_caller(p_user_id);
    sid uuid := public.current_session_id();
    device public.known_devices;
    first_device boolean;
    new_session boolean;
    address text;
    seen_before boolean;
    alerts boolean;
begin
    if p_device_id is null or char_length(p_device_id) not between 1 and 100 then
        raise exception 'device id required' using errcode = '22023';
    end if;
    select not exists (select 1 from public.known_devices k where k.user_id = uid)
      into first_device;
    insert into public.known_devices as k (user_id, device_id, device_name, last_active,
                                           is_trusted, session_ids)
    values (uid, p_device_id, left(p_device_name, 200), now(), first_device,
            case when sid is null then '{}' else array[sid] end)
    on conflict (user_id, device_id) do update
        set device_name = excluded.device_name,
            last_active = now(),
            session_ids = case when sid is null or sid = any (k.session_ids) then k.session_ids
                               else k.session_ids || sid end
    returning * into device;
    new_session := sid is not null and not exists (
        select 1 from public.login_history h
         where h.session_id = sid and h.device_id is not null);
    select h.ip_address into address from public.login_history h
     where h.session_id = sid limit 1;
    update public.login_history h
       set device_id = p_device_id,
           device_name = left(p_device_name, 200),
           location = coalesce(h.location, left(p_location, 200))
     where h.session_id = sid and h.user_id = uid;
    if not found and sid is not null then
        insert into public.login_history (user_id, session_id, device_id, device_name, location)
        values (uid, sid, p_device_id, left(p_device_name, 200), left(p_location, 200));
        new_session := true;
    end if;
    if not new_session or device.is_trusted then
        return;
    end if;
    select exists (select 1 from public.login_history h
                    where h.user_id = uid and h.session_id is distinct from sid
                      and address is not null and h.ip_address = address)
      into seen_before;
    if not seen_before then
        update public.login_history h set is_suspicious = true where h.session_id = sid;
    end if;
    select coalesce(s.login_alerts_enabled, true) into alerts
      from public.user_settings s where s.user_id = uid;
    if coalesce(alerts, true) then
        insert into public.notifications (receiver_id, sender_id, type, ref_id, data)
        values (uid, uid, 'login_alert', p_device_id,
                jsonb_build_object('device_id', p_device_id, 'device_name', device.device_name,
                                   'ip', address, 'session_id', sid));
    end if;
end
$$;

-- "It was me": the device the alert names becomes trusted.
create function public.trust_device(p_device_id text) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null then
        raise exception 'sign-in required' using errcode = '42501';
    end if;
    update public.known_devices set is_trusted = true, last_active = now()
     where user_id = auth.uid() and device_id = p_device_id;
    if not found then
        raise exception 'no such device' using errcode = 'P0002';
    end if;
end
$$;

-- Signs a device out: its sessions end on the server, and the row goes.
create function public.revoke_device(p_device_id text) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    ended uuid[];
begin
    if auth.uid() is null then
        raise exception 'sign-in required' using errcode = '42501';
    end if;
    delete from public.known_devices
     where user_id = auth.uid() and device_id = p_device_id
    returning session_ids into ended;
    if not found then
        raise exception 'no such device' using errcode = 'P0002';
    end if;
    delete from auth.sessions s where s.user_id = auth.uid() and s.id = any (ended);
end
$$;

-- Ends every other session of the caller (the device id names the caller's own device).
create function public.revoke_other_devices(p_user_id uuid, p_device_id text) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    uid uuid := public.security_caller(p_user_id);
    sid uuid := public.current_session_id();
begin
    delete from auth.sessions s where s.user_id = uid and s.id is distinct from sid;
    update public.known_devices k
       set session_ids = case when sid is not null and sid = any (k.session_ids) then array[sid]
                              else '{}' end
     where k.user_id = uid;
end
$$;

create function public.create_session_revocation_request(p_user_id uuid, p_device_id text,
                                                         p_revoke_all_except boolean)
    returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    uid uuid := public.security_caller(p_user_id);
begin
    insert into public.session_revocation_requests (user_id, device_id, revoke_all_except)
    values (uid, left(p_device_id, 100), coalesce(p_revoke_all_except, false));
end
$$;

-- "Not me": the other sessions end at once; the reset e-mail follows from the client.
create function public.force_password_reset_for_user(p_user_id uuid) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    uid uuid := public.security_caller(p_user_id);
    sid uuid := public.current_session_id();
begin
    delete from auth.sessions s where s.user_id = uid and s.id is distinct from sid;
    insert into public.session_revocation_requests (user_id, device_id, revoke_all_except)
    values (uid, null, true);
end
$$;

revoke all on public.known_devices, public.login_history, public.session_revocation_requests,
    public.support_messages from public, anon, authenticated;
grant select on public.known_devices to authenticated;
grant select on public.login_history to authenticated;
grant select on public.session_revocation_requests to authenticated;
grant insert on public.support_messages to anon, authenticated;
grant select on public.support_messages to authenticated;

revoke all on function public.support_messages_guard(), public.login_history_for_session(),
    public.current_session_id(), public.security_caller(uuid),
    public.record_login_attempt(uuid, text, text, text, jsonb, text), public.trust_device(text),
    public.revoke_device(text), public.revoke_other_devices(uuid, text),
    public.create_session_revocation_request(uuid, text, boolean),
    public.force_password_reset_for_user(uuid)
    from public, anon, authenticated;
grant execute on function public.record_login_attempt(uuid, text, text, text, jsonb, text),
    public.trust_device(text), public.revoke_device(text), public.revoke_other_devices(uuid, text),
    public.create_session_revocation_request(uuid, text, boolean),
    public.force_password_reset_for_user(uuid)
    to authenticated;
