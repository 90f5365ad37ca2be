-- Who may use each object of public, stated per object and role. Nothing else reaches anon
-- or authenticated: whatever earlier migrations left (blanket or default grants, PUBLIC's
-- execute on functions) is taken back first. Functions run by triggers only, and helpers of
-- SECURITY DEFINER functions, are executable by nobody but their owner and the service role.

do $$
declare
    r record;
begin
    for r in select c.oid::regclass as rel from pg_class c
             join pg_namespace n on n.oid = c.relnamespace
             where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'f', 'S') loop
        execute format('revoke all on %s from public, anon, authenticated', r.rel);
    end loop;
    for r in select p.oid::regprocedure as fn, p.prosecdef from pg_proc p
             join pg_namespace n on n.oid = p.pronamespace
             where n.nspname = 'public' and p.prokind in ('f', 'p') loop
        execute format('revoke all on function %s from public, anon, authenticated', r.fn);
        -- A definer function resolves names in public and never in a caller's temp schema.
        if r.prosecdef then
            execute format('alter function %s set search_path = public, pg_temp', r.fn);
        end if;
    end loop;
end
$$;

grant select, insert, update on public.profiles to authenticated;
grant select on public.profile_private to authenticated;
grant select, insert, update on public.user_settings to authenticated;
grant select on public.app_settings to authenticated;
grant select, insert, update, delete on public.linked_apps to authenticated;
grant usage on sequence public.linked_apps_id_seq to authenticated;
grant select, insert, update, delete on public.user_presence to authenticated;
-- push_outbox: the service role only.

grant execute on function public.is_account_active(uuid) to authenticated;
grant execute on function public.get_user_settings(uuid) to authenticated;
grant execute on function public.is_username_available(text) to anon, authenticated;
grant execute on function public.find_profile_by_email(text) to authenticated;
grant execute on function public.is_administrator() to authenticated;
grant execute on function public.update_user_presence(uuid, boolean, jsonb) to authenticated;
