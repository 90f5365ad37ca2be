-- A viewer counts once a day for a space, as a product and a property do: a later view of the
-- same day is dropped without an error, so the page's write still goes through.
create function public.space_views_once_a_day() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform pg_advisory_xact_lock(hashtextextended('space_view/' || new.space_id::text || '/'
                                                   || new.viewer_id::text, 0));
    if exists (select 1 from space_views v
               where v.space_id = new.space_id and v.viewer_id = new.viewer_id
                 and v.created_at >= date_trunc('day', now() at time zone 'UTC') at time zone 'UTC')
    then
        return null;
    end if;
    return new;
end
$$;

revoke all on function public.space_views_once_a_day() from public, anon, authenticated;

create index space_views_viewer_idx on public.space_views (space_id, viewer_id, created_at desc);

-- After space_views_time (alphabetical order), which sets created_at to the server's now.
create trigger space_views_zz_once_a_day before insert on public.space_views
    for each row execute function public.space_views_once_a_day();
