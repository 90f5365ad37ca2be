-- A user who hides the online status leaves no clock in the row that ticks while the user is
-- around: `updated_at` keeps its last value (the row still changes when the user goes offline),
-- and a user who hides the last-seen time keeps the stored `last_seen` and `last_activity`
-- whatever the client sends.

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
        if tg_op = 'UPDATE' then
            new.last_seen := old.last_seen;
            new.last_activity := old.last_activity;
        else
            new.last_seen := null;
            new.last_activity := null;
        end if;
    end if;
    return new;
end
$$;

revoke all on function public.user_presence_honour_settings() from public, anon, authenticated;
