-- Functions and views for the answers that used to change data or results silently. Rows
-- live in rd_items / rd_nodes under each test's own tag.

-- Changes every row of a tag and returns them: a `.single()` call must not keep the change
-- when more than one row comes back.
create function public.rd_bump(p_tag text) returns setof public.rd_items
    language sql volatile as
    $$ update public.rd_items set qty = qty + 1 where tag = p_tag returning * $$;

create function public.rd_bump_count(p_tag text) returns int
    language sql volatile as
    $$ with u as (update public.rd_items set qty = qty + 1 where tag = p_tag returning 1)
       select count(*)::int from u $$;

-- Arguments named like the columns of the rows it returns.
create function public.rd_find(tag text, name text default null) returns setof public.rd_items
    language sql stable as
    $$ select * from public.rd_items i where i.tag = rd_find.tag
         and (rd_find.name is null or i.name = rd_find.name) $$;

-- Rows of a domain over a table's row type still embed like the table.
create domain public.rd_node_row as public.rd_nodes;
create function public.rd_nodes_as_domain(p_tag text) returns setof public.rd_node_row
    language sql stable as
    $$ select n::public.rd_node_row from public.rd_nodes n where n.tag = p_tag $$;

-- A view with a default of its own for a column.
create view public.rd_items_view as select id, tag, name, qty, note from public.rd_items;
alter view public.rd_items_view alter column note set default 'from the view';

-- Only a key and defaulted columns: an upsert may name just the key.
create table public.rd_keys (
    id bigint primary key,
    tag text not null default '',
    hits int not null default 0
);


-- Parts of an item, for embeds that only filter.
create table public.rd_item_parts (
    id bigserial primary key,
    item_id bigint not null references public.rd_items (id) on delete cascade,
    label text not null
);
