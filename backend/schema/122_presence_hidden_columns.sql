-- A user who hides the online status, or the last-seen time, leaves nothing behind for
-- others to read: last_seen and last_activity are cleared, and while the status is hidden
-- updated_at stays where it was and a write that changes nothing visible is skipped, so a
-- heartbeat no longer reaches every subscriber of the table.

create or replace function public.user_presence_honour_settings() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    show_online boolean;
    show_last boolean;
begin
    select s.show_online_status, s.show_last_seen into show_online, show_last
      from public.user_settings s where s.user_id = new.user_id;
    if show_online is false then
        new.is_online := false;
        if new.status in ('online', 'away') then
            new.status := 'offline';
        end if;
    end if;
    if show_online is false or show_last is false then
        new.last_seen := null;
        new.last_activity := null;
    end if;
    if show_online is false and tg_op = 'UPDATE' then
        new.updated_at := old.updated_at;
        if new is not distinct from old then
            return null;
        end if;
    end if;
    return new;
end
$$;

create or replace function public.user_settings_hide_presence() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if (new.show_online_status is false
        and (tg_op = 'INSERT' or old.show_online_status is distinct from false))
       or (new.show_last_seen is false
           and (tg_op = 'INSERT' or old.show_last_seen is distinct from false)) then
        -- The presence trigger applies the settings to the row.
        update public.user_presence p
           set updated_at = now()
         where p.user_id = new.user_id;
    end if;
    return new;
end
$$;

drop trigger if exists user_settings_hide_presence on public.user_settings;
create trigger user_settings_hide_presence
    after insert or update of show_online_status, show_last_seen on public.user_settings
    for each row execute function public.user_settings_hide_presence();

-- Rows written before these rules.
update public.user_presence p set last_seen = null, last_activity = null
from public.user_settings s
where s.user_id = p.user_id and (s.show_online_status is false or s.show_last_seen is false)
  and (p.last_seen is not null or p.last_activity is not null);
