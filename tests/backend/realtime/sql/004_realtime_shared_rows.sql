-- Rows several users read, for changes read back for many subscribers at once: a row is seen
-- by its readers, and a reader in fails_for has a policy that fails on it. The policy also
-- fails when it finds what another caller's read left in the transaction.
create function public.rt_shared_visible(readers uuid[], fails_for uuid[]) returns boolean
    language plpgsql volatile
    as $$
begin
    if coalesce(current_setting('rt.shared_reader', true), '') not in ('', auth.uid()::text) then
        raise exception 'a setting of another reader is visible';
    end if;
    perform set_config('rt.shared_reader', auth.uid()::text, true);
    if auth.uid() = any(fails_for) then
        raise exception 'this reader''s policy fails';
    end if;
    return auth.uid() = any(readers);
end
$$;

create table public.rt_shared (
    id bigserial primary key,
    readers uuid[] not null,
    fails_for uuid[] not null default '{}',
    body text not null default ''
);
alter table public.rt_shared enable row level security;
create policy rt_shared_read on public.rt_shared for select to authenticated
    using (public.rt_shared_visible(readers, fails_for));
create policy rt_shared_write on public.rt_shared for insert to authenticated
    with check (auth.uid() = any(readers));
grant select, insert on public.rt_shared to authenticated;
grant usage on sequence public.rt_shared_id_seq to authenticated;
alter publication supabase_realtime add table public.rt_shared;
