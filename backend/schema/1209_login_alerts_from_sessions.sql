-- A sign-in alert comes from the session's creation, whatever program asked for the session:
-- a session from an address and program the user has not trusted before raises one
-- "login_alert" (unless the user turned alerts off). The places a user trusts are the one of
-- the account's first session and those of the sessions where the user answered "it was me".
-- What a client says about itself afterwards (its device id and name) only names the session;
-- it neither raises nor silences an alert, and no device becomes trusted by being named.

alter table public.login_history
    add column if not exists is_trusted boolean not null default false;

-- Earlier answers keep counting: the sessions of a device the user trusted.
update public.login_history h set is_trusted = true
  from public.known_devices k
 where k.user_id = h.user_id and k.is_trusted and h.session_id = any (k.session_ids);

create or replace function public.login_history_for_session() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    address text := host(new.ip);
    first_session boolean;
    trusted boolean;
    alerts boolean;
begin
    select not exists (select 1 from public.login_history h where h.user_id = new.user_id)
      into first_session;
    trusted := first_session or exists (
        select 1 from public.login_history h
         where h.user_id = new.user_id and h.is_trusted
           and h.ip_address is not distinct from address
           and h.user_agent is not distinct from new.user_agent);
    insert into public.login_history (user_id, session_id, ip_address, user_agent, is_trusted,
                                      is_suspicious)
    values (new.user_id, new.id, address, new.user_agent, trusted,
            not first_session and not exists (
                select 1 from public.login_history h
                 where h.user_id = new.user_id and h.ip_address is not distinct from address));
    if trusted then
        return new;
    end if;
    select coalesce(s.login_alerts_enabled, true) into alerts
      from public.user_settings s where s.user_id = new.user_id;
    if coalesce(alerts, true) then
        insert into public.notifications (receiver_id, sender_id, type, ref_id, data)
        values (new.user_id, new.user_id, 'login_alert', new.id::text,
                jsonb_strip_nulls(jsonb_build_object('ip', address,
                                                     'user_agent', new.user_agent,
                                                     'session_id', new.id)));
    end if;
    return new;
end
$$;

-- The device names the caller's session: on its history row, among the known devices and on
-- the session's own alert, if it raised one.
create or replace function public.record_login_attempt(p_user_id uuid, p_ip text,
                                                       p_device_name text, p_device_id text,
                                                       p_user_agent jsonb default null,
                                                       p_location text default null)
    returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    uid uuid := public.security_caller(p_user_id);
    sid uuid := public.current_session_id();
    name text := left(p_device_name, 200);
begin
    if p_device_id is null or char_length(p_device_id) not between 1 and 100 then
        raise exception 'device id required' using errcode = '22023';
    end if;
    insert into public.known_devices as k (user_id, device_id, device_name, last_active,
                                           session_ids)
    values (uid, p_device_id, name, now(), case when sid is null then '{}' else array[sid] end)
    on conflict (user_id, device_id) do update
        set device_name = excluded.device_name,
            last_active = now(),
            session_ids = case when sid is null or sid = any (k.session_ids) then k.session_ids
                               else k.session_ids || sid end;
    if sid is null then
        return;
    end if;
    update public.login_history h
       set device_id = p_device_id,
           device_name = name,
           location = coalesce(h.location, left(p_location, 200))
     where h.session_id = sid and h.user_id = uid;
    update public.notifications n
       set data = coalesce(n.data, '{}'::jsonb)
                  || jsonb_strip_nulls(jsonb_build_object('device_id', p_device_id,
                                                          'device_name', name))
     where n.receiver_id = uid and n.type = 'login_alert' and n.ref_id = sid::text;
end
$$;

-- "It was me", answered on the device itself: the device becomes trusted, and so does the
-- place (address and program) of the session that answered, so its next sign-ins raise no alert.
create or replace function public.trust_device(p_device_id text) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    uid uuid := auth.uid();
    sid uuid := public.current_session_id();
begin
    if uid is null or sid is null then
        raise exception 'sign-in required' using errcode = '42501';
    end if;
    if p_device_id is null or char_length(p_device_id) not between 1 and 100 then
        raise exception 'device id required' using errcode = '22023';
    end if;
    insert into public.known_devices as k (user_id, device_id, device_name, last_active,
                                           is_trusted, session_ids)
    values (uid, p_device_id,
            (select h.device_name from public.login_history h
              where h.session_id = sid and h.device_id = p_device_id),
            now(), true, array[sid])
    on conflict (user_id, device_id) do update
        set is_trusted = true,
            last_active = now(),
            session_ids = case when sid = any (k.session_ids) then k.session_ids
                               else k.session_ids || sid end;
    update public.login_history h set is_trusted = true
     where h.session_id = sid and h.user_id = uid;
end
$$;
