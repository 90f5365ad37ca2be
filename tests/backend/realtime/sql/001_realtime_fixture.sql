-- A small private table for the realtime tests: each row is visible to its owner only.
create table public.rt_notes (
    id bigserial primary key,
    owner uuid not null default auth.uid(),
    room int not null default 1,
    body text not null default ''
);
alter table public.rt_notes enable row level security;
create policy rt_notes_own_read on public.rt_notes for select to authenticated
    using (owner = auth.uid());
create policy rt_notes_own_write on public.rt_notes for all to authenticated
    using (owner = auth.uid()) with check (owner = auth.uid());
grant all on public.rt_notes to anon, authenticated, service_role;
grant all on sequence public.rt_notes_id_seq to anon, authenticated, service_role;
alter publication supabase_realtime add table public.rt_notes;
