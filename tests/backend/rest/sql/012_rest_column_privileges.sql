-- Writers who may read only some columns of the rows they write, and a table without a
-- primary key. Rows live under each test's own tag.

create table public.rp_folders (
    id bigserial primary key,
    name text not null
);

create table public.rp_notes (
    id bigserial primary key,
    tag text not null,
    body text,
    secret text,
    folder_id bigint references public.rp_folders (id)
);

-- Another fixture's default privileges give anon every table: take them back first.
revoke all on public.rp_notes from anon;
grant select on public.rp_folders to anon;
grant select (id, tag, body, folder_id) on public.rp_notes to anon;
grant insert, update, delete on public.rp_notes to anon;
grant usage on sequence public.rp_notes_id_seq to anon;

create table public.rp_tallies (
    tag text not null,
    name text
);
