-- Tables, views and functions for the REST feature tests. Every test writes rows under a tag
-- of its own, so runs in parallel never see each other's rows.

create type public.rf_point as (x int, y int);

create table public.rf_people (
    id bigserial primary key,
    tag text not null,
    name text not null,
    first_name text,
    last_name text,
    bio text,
    info jsonb not null default '{}',
    nums int[] not null default '{}',
    spot public.rf_point
);

create table public.rf_groups (
    id bigserial primary key,
    tag text not null,
    title text not null
);

-- A junction: its primary key holds a key to each side, so people and groups are many-to-many.
create table public.rf_memberships (
    person_id bigint not null references public.rf_people (id) on delete cascade,
    group_id bigint not null references public.rf_groups (id) on delete cascade,
    role text not null default 'member',
    primary key (person_id, group_id)
);

-- Two links between people and groups: the owner, and the junction above.
alter table public.rf_groups add column owner_id bigint references public.rf_people (id);

create table public.rf_notes (
    id bigserial primary key,
    person_id bigint not null references public.rf_people (id) on delete cascade,
    body text not null
);

-- Views keep the keys of the tables they select from.
create view public.rf_people_view as select id, tag, name from public.rf_people;
create view public.rf_notes_view as select id, person_id, body from public.rf_notes;

-- Columns computed from the row.
create function public.rf_full_name(public.rf_people) returns text
    language sql stable as $$ select $1.first_name || ' ' || $1.last_name $$;

-- The planner takes the declared row count of a function it cannot look into.
create function public.rf_numbers(n int) returns setof int
    language plpgsql stable rows 5000 as $$ begin return query select generate_series(1, n); end $$;

-- Calling conventions.
create function public.rf_shout(text) returns text
    language sql immutable as $$ select upper($1) $$;
create function public.rf_byte_count(bytea) returns int
    language sql immutable as $$ select length($1) $$;
create function public.rf_sum(variadic v int[]) returns int
    language sql immutable as $$ select coalesce(sum(x), 0)::int from unnest(v) x $$;
create function public.rf_keys(payload jsonb) returns setof text
    language sql immutable as $$ select jsonb_object_keys(payload) order by 1 $$;
create function public.rf_pair(a int, b text) returns table (num int, word text)
    language sql immutable as $$ select a, b $$;
create function public.rf_people_named(p_tag text) returns setof public.rf_people
    language sql stable as $$ select * from public.rf_people where tag = p_tag $$;

-- A second schema, served when a request names it in Accept-Profile / Content-Profile.
create schema rf_second;
grant usage on schema rf_second to anon, authenticated, service_role;
create table rf_second.rf_things (
    id bigserial primary key,
    tag text not null,
    label text not null
);
create table rf_second.rf_parts (
    id bigserial primary key,
    thing_id bigint not null references rf_second.rf_things (id) on delete cascade,
    label text not null
);
create function rf_second.rf_where() returns text
    language sql immutable as $$ select 'second' $$;
grant all on all tables in schema rf_second to anon, authenticated, service_role;
grant all on all sequences in schema rf_second to anon, authenticated, service_role;
grant execute on all functions in schema rf_second to anon, authenticated, service_role;

-- Errors a function raises: a SQLSTATE of the caller's choosing, and the caller's own answer.
create function public.rf_fail_with(state text) returns void
    language plpgsql as $$ begin raise exception 'failed with %', state using errcode = state; end $$;
create function public.rf_raise_answer() returns void
    language plpgsql as $$ begin
        raise sqlstate 'PGRST' using
            message = '{"code":"123","message":"Payment Required","details":"Quota exceeded","hint":"Upgrade"}',
            detail = '{"status":402,"headers":{"X-Powered-By":"Nerds"}}';
    end $$;
create function public.rf_raise_malformed() returns void
    language plpgsql as $$ begin raise sqlstate 'PGRST' using message = 'not json'; end $$;
