-- Functions and tables for the calling conventions, write answers and query grammar tests.
-- Rows live under each test's own tag.

-- Arguments of a fixed-length type keep every character and bit.
create function public.rc_codes(code character, flags bit) returns text
    language sql immutable as $$ select code || ':' || flags::text $$;

-- INOUT arguments are results too; they make a row, one alone as well.
create function public.rc_inout(inout n int, out doubled int)
    language sql immutable as $$ select n + 1, n * 2 $$;
create function public.rc_inout_one(inout n int)
    language sql immutable as $$ select n + 1 $$;

-- Column names with a dash and a space.
create table public.rc_odd (
    id bigserial primary key,
    tag text not null,
    "first-name" text,
    "last name" text,
    data jsonb not null default '{}'
);

-- Rows with a composite column, walked by arrows.
create type public.rc_pair as (x int, label text);
create function public.rc_pairs() returns table (id int, pair public.rc_pair)
    language sql immutable as $$ select 1, row(2, 'two')::public.rc_pair $$;

-- An argument with a default, for columns= on a call.
create function public.rc_join(a text, b text default 'dflt') returns text
    language sql immutable as $$ select a || '-' || coalesce(b, 'null') $$;
