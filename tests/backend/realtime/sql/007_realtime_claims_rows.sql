-- Rows under policies that read the caller's claims as a whole, and that look for what a read
-- of many subscribers in one statement was handed: each reader must find its own claims and
-- none of the others'.
create table public.rt_claims_read (
    id bigserial primary key,
    readers uuid[] not null,
    fails_for uuid[] not null default '{}',
    body text not null default ''
);
alter table public.rt_claims_read enable row level security;
create policy rt_claims_read_read on public.rt_claims_read for select to authenticated
    using ((auth.jwt() ->> 'sub')::uuid = any(readers)
           and auth.jwt() ->> 'role' = 'authenticated');
create policy rt_claims_read_write on public.rt_claims_read for insert to authenticated
    with check (auth.uid() = any(readers));
grant select, insert on public.rt_claims_read to authenticated;
grant usage on sequence public.rt_claims_read_id_seq to authenticated;
alter publication supabase_realtime add table public.rt_claims_read;

create table public.rt_entries_hidden (
    id bigserial primary key,
    readers uuid[] not null,
    fails_for uuid[] not null default '{}',
    body text not null default ''
);
alter table public.rt_entries_hidden enable row level security;
create policy rt_entries_hidden_read on public.rt_entries_hidden for select to authenticated
    using (auth.uid() = any(readers)
           and coalesce(current_setting('realtime.read_back_entries', true), '') = '');
create policy rt_entries_hidden_write on public.rt_entries_hidden for insert to authenticated
    with check (auth.uid() = any(readers));
grant select, insert on public.rt_entries_hidden to authenticated;
grant usage on sequence public.rt_entries_hidden_id_seq to authenticated;
alter publication supabase_realtime add table public.rt_entries_hidden;
