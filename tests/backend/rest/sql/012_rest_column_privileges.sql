-- Writers who may read only some columns of the rows they write, a table without a primary
-- key, functions of a row standing for relationships and a set of a fixed row estimate. Rows
-- live under each test's own tag.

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

-- A set of at most one row (ROWS 1): a computed relationship to one row.
create function public.rx_last_follower(public.rx_users) returns setof public.rx_users
    language sql stable rows 1 as $$
    select u.* from public.rx_users u join public.rx_follows f on f.follower_id = u.id
    where f.followed_id = $1.id order by u.name desc limit 1 $$;

-- Books on shelves, and a function of a book's row named like the shelves table: it takes the
-- place of the foreign key (the hidden shelf is no shelf). The two shelves are only read.
create table public.rp_shelves (
    id bigint primary key,
    name text not null
);
insert into public.rp_shelves values (1, 'hidden'), (2, 'top');
create table public.rp_books (
    id bigserial primary key,
    tag text not null,
    shelf_id bigint references public.rp_shelves (id)
);
create function public.rp_shelves(public.rp_books) returns setof public.rp_shelves
    language sql stable rows 1 as $$
    select s.* from public.rp_shelves s where s.id = $1.shelf_id and s.name <> 'hidden' $$;

-- A set the planner expects two rows of, whatever it returns.
create function public.rp_series(n int) returns setof int
    language plpgsql stable rows 2 as $$
    begin
        return query select generate_series(1, n);
    end $$;
