-- A user who hides the last-seen time leaves no time in the row for others to read: the stored
-- `last_seen` and `last_activity` are cleared (a frozen old time would still tell when the user
-- was last around), at every write and as soon as the setting is switched off.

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
        if tg_op = 'UPDATE' then
            new.updated_at := old.updated_at;
        end if;
    end if;
    if show_last is false then
        new.last_seen := null;
        new.last_activity := null;
    end if;
    return new;
end
$$;

revoke all on function public.user_presence_honour_settings() from public, anon, authenticated;

create function public.user_settings_hide_last_seen() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if new.show_last_seen is false
       and (tg_op = 'INSERT' or old.show_last_seen is distinct from false) then
        update public.user_presence p
           set last_seen = null, last_activity = null
         where p.user_id = new.user_id
           and (p.last_seen is not null or p.last_activity is not null);
    end if;
    return new;
end
$$;

revoke all on function public.user_settings_hide_last_seen() from public, anon, authenticated;

create trigger user_settings_hide_last_seen
    after insert or update of show_last_seen on public.user_settings
    for each row execute function public.user_settings_hide_last_seen();

-- Rows of users who hid the time before this rule.
update public.user_presence p
   set last_seen = null, last_activity = null
  from public.user_settings s
 where s.user_id = p.user_id and s.show_last_seen is false
   and (p.last_seen is not null or p.last_activity is not null);
