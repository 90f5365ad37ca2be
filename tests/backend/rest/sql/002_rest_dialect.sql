-- Tables and functions for the REST dialect tests. Every test writes rows under a tag of its
-- own, so runs in parallel never see each other's rows.

create table public.rd_items (
    id bigserial primary key,
    tag text not null,
    name text not null,
    qty int not null default 7,
    note text default 'none'
);

-- A tree: parent_id points at the row above.
create table public.rd_nodes (
    id bigserial primary key,
    tag text not null,
    name text not null,
    parent_id bigint references public.rd_nodes (id)
);

create function public.rd_items_of(p_tag text) returns setof public.rd_items
    language sql stable as $$ select * from public.rd_items where tag = p_tag $$;

create function public.rd_item_pairs(p_tag text) returns table (item text, amount int)
    language sql stable as $$ select name, qty from public.rd_items where tag = p_tag $$;

create function public.rd_series(n int) returns setof int
    language sql immutable as $$ select generate_series(1, n) $$;
