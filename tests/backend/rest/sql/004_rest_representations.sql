-- A colour kept as an integer and shown, written and filtered as "#rrggbb" text: the casts of
-- its domain to json, from json and from text say how.
create domain public.rf_colour as integer check (value between 0 and 16777215);

create function public.rf_colour_shown(public.rf_colour) returns json
    language sql immutable as $$ select to_json('#' || lpad(to_hex($1::int), 6, '0')) $$;
create function public.rf_colour_read(json) returns public.rf_colour
    language sql immutable as
    $$ select ('x' || lpad(ltrim($1 #>> '{}', '#'), 8, '0'))::bit(32)::int $$;
create function public.rf_colour_parsed(text) returns public.rf_colour
    language sql immutable as $$ select ('x' || lpad(ltrim($1, '#'), 8, '0'))::bit(32)::int $$;

-- PostgreSQL warns that it never applies casts of a domain; the REST layer does.
set client_min_messages = error;
create cast (public.rf_colour as json) with function public.rf_colour_shown(public.rf_colour);
create cast (json as public.rf_colour) with function public.rf_colour_read(json);
create cast (text as public.rf_colour) with function public.rf_colour_parsed(text);
reset client_min_messages;

create table public.rf_swatches (
    id bigserial primary key,
    tag text not null,
    name text not null,
    person_id bigint references public.rf_people (id) on delete cascade,
    colour public.rf_colour,
    spare public.rf_colour default 255
);

-- Links between the default schema and the second one, both ways.
create table rf_second.rf_labels (
    id bigserial primary key,
    person_id bigint not null references public.rf_people (id) on delete cascade,
    label text not null
);
create table public.rf_thing_links (
    id bigserial primary key,
    thing_id bigint not null references rf_second.rf_things (id) on delete cascade,
    note text not null
);
grant all on rf_second.rf_labels to anon, authenticated, service_role;
grant all on sequence rf_second.rf_labels_id_seq to anon, authenticated, service_role;

-- A schema the server does not expose, linked to the default one all the same.
create schema rf_hidden;
grant usage on schema rf_hidden to anon, authenticated, service_role;
create table rf_hidden.rf_secrets (
    id bigserial primary key,
    person_id bigint not null references public.rf_people (id) on delete cascade,
    secret text not null
);
grant all on rf_hidden.rf_secrets to anon, authenticated, service_role;
