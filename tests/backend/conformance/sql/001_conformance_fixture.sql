-- Test-only tables and functions for the official-client conformance run: public authors,
-- notes that only their owner sees, a scalar and a set-returning function.
create table public.conf_authors (
    id bigserial primary key,
    name text not null unique,
    owner uuid not null default auth.uid()
);
create table public.conf_notes (
    id bigserial primary key,
    author_id bigint not null references public.conf_authors (id) on delete cascade,
    owner uuid not null default auth.uid(),
    title text not null,
    rank int not null default 0
);
alter table public.conf_authors enable row level security;
alter table public.conf_notes enable row level security;
create policy conf_authors_read on public.conf_authors for select using (true);
create policy conf_authors_write on public.conf_authors for all to authenticated
    using (owner = auth.uid()) with check (owner = auth.uid());
create policy conf_notes_own on public.conf_notes for all to authenticated
    using (owner = auth.uid()) with check (owner = auth.uid());
grant all on public.conf_authors, public.conf_notes to anon, authenticated, service_role;
grant all on sequence public.conf_authors_id_seq, public.conf_notes_id_seq
    to anon, authenticated, service_role;
alter publication supabase_realtime add table public.conf_notes;

create function public.conf_note_count(p_min int) returns int
    language sql stable as $$ select count(*)::int from public.conf_notes where rank >= p_min $$;
create function public.conf_notes_ranked(p_min int) returns setof public.conf_notes
    language sql stable as $$ select * from public.conf_notes where rank >= p_min $$;
