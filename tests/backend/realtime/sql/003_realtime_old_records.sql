-- Tables for the old record of updates and deletes: logged whole (REPLICA IDENTITY FULL) or
-- by key, with and without row-level security.
create table public.rt_full_open (
    id bigserial primary key,
    body text not null default '',
    mood text
);
alter table public.rt_full_open replica identity full;

create table public.rt_keyed_open (
    id bigserial primary key,
    body text not null default '',
    mood text
);

create table public.rt_full_private (
    id bigserial primary key,
    owner uuid not null default auth.uid(),
    body text not null default '',
    mood text
);
alter table public.rt_full_private replica identity full;
alter table public.rt_full_private enable row level security;
create policy rt_full_private_own on public.rt_full_private for all to authenticated
    using (owner = auth.uid()) with check (owner = auth.uid());

grant all on public.rt_full_open, public.rt_keyed_open, public.rt_full_private
    to anon, authenticated, service_role;
grant all on sequence public.rt_full_open_id_seq, public.rt_keyed_open_id_seq,
    public.rt_full_private_id_seq to anon, authenticated, service_role;
alter publication supabase_realtime add table public.rt_full_open, public.rt_keyed_open,
    public.rt_full_private;
