-- One presence row per user. Every signed-in user reads all rows (the chats list shows who is
-- online); a row is written only by its own user.

create table public.user_presence (
    user_id uuid primary key references auth.users (id) on delete cascade,
    is_online boolean not null default false,
    status text check (status is null or status in ('online', 'away', 'offline')),
    last_seen timestamptz,
    last_activity timestamptz,
    activity text check (activity is null or char_length(activity) <= 200),
    device_data jsonb check (device_data is null or octet_length(device_data::text) <= 4096),
    updated_at timestamptz not null default now()
);

alter table public.user_presence enable row level security;

create policy user_presence_read on public.user_presence
    for select to authenticated using (true);
create policy user_presence_insert_own on public.user_presence
    for insert to authenticated with check (user_id = auth.uid());
create policy user_presence_update_own on public.user_presence
    for update to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy user_presence_delete_own on public.user_presence
    for delete to authenticated using (user_id = auth.uid());

revoke all on public.user_presence from anon;
grant select, insert, update, delete on public.user_presence to authenticated;

-- A user who hides the online status is never stored as online, whatever the client sends.
create function public.user_presence_honour_settings() returns trigger
    language plpgsql security definer set search_path = public as $$
declare
    show_online boolean;
begin
    select s.show_online_status into show_online
      from public.user_settings s where s.user_id = new.user_id;
    if show_online is false then
        new.is_online := false;
        if new.status = 'online' then
            new.status := 'offline';
        end if;
    end if;
    return new;
end
$$;

create trigger user_presence_honour_settings
    before insert or update on public.user_presence
    for each row execute function public.user_presence_honour_settings();

-- Reports the caller's own presence. The user id parameter must be the caller.
create function public.update_user_presence(user_uuid uuid, online_status boolean,
                                            device_data jsonb default null)
    returns void
    language plpgsql security invoker set search_path = public as $$
declare
    now_utc timestamptz := now();
    show_last boolean;
begin
    if auth.uid() is null or user_uuid is distinct from auth.uid() then
        raise exception 'presence may only be reported for the signed-in user'
            using errcode = '42501';
    end if;
    select coalesce(s.show_last_seen, true) into show_last
      from public.user_settings s where s.user_id = user_uuid;
    show_last := coalesce(show_last, true);
    insert into public.user_presence as p
        (user_id, is_online, status, last_seen, last_activity, device_data, updated_at)
    values (user_uuid, coalesce(online_status, false),
            case when coalesce(online_status, false) then 'online' else 'offline' end,
            case when show_last then now_utc end, case when show_last then now_utc end,
            update_user_presence.device_data, now_utc)
    on conflict (user_id) do update
        set is_online = excluded.is_online,
            status = excluded.status,
            last_seen = case when show_last then excluded.last_seen else p.last_seen end,
            last_activity = case when show_last then excluded.last_activity
                                 else p.last_activity end,
            device_data = excluded.device_data,
            updated_at = excluded.updated_at;
end
$$;

revoke all on function public.update_user_presence(uuid, boolean, jsonb) from public;
grant execute on function public.update_user_presence(uuid, boolean, jsonb) to authenticated;

select realtime.enable('public.user_presence');
