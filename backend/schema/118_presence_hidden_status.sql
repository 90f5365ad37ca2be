-- A user who hides the online status shows neither online nor away: the stored row says
-- offline whatever the client sends, and switching the setting off takes a row that still says
-- online or away offline at once (a client in the background writes nothing until it returns).

create or replace function public.user_presence_honour_settings() returns trigger
    language plpgsql security definer set search_path = public as $$
declare
    show_online boolean;
begin
    select s.show_online_status into show_online
      from public.user_settings s where s.user_id = new.user_id;
    if show_online is false then
        new.is_online := false;
        if new.status in ('online', 'away') then
            new.status := 'offline';
        end if;
    end if;
    return new;
end
$$;

create function public.user_settings_hide_presence() returns trigger
    language plpgsql security definer set search_path = public as $$
begin
    if new.show_online_status is false
       and (tg_op = 'INSERT' or old.show_online_status is distinct from false) then
        update public.user_presence p
           set is_online = false,
               status = case when p.status is null then null else 'offline' end,
               updated_at = now()
         where p.user_id = new.user_id
           and (p.is_online or p.status in ('online', 'away'));
    end if;
    return new;
end
$$;

create trigger user_settings_hide_presence
    after insert or update of show_online_status on public.user_settings
    for each row execute function public.user_settings_hide_presence();
