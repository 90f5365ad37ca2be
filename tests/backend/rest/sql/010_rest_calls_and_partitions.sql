-- Records of no declared type, bodies taken whole by one unnamed parameter, a function's own
-- error answers after it wrote, and many-to-many through partitioned tables. Rows live under
-- each test's own tag.

create function public.rx_records(n int) returns setof record
    language sql stable as $$ select g as id, 'r' || g as label from generate_series(1, n) g $$;
create function public.rx_record() returns record
    language sql stable as $$ select 1 as id, 'one'::text as label $$;

-- One name, taken by its named argument or else by the body's own type.
create function public.rx_raw(a int) returns text
    language sql immutable as $$ select 'named:' || a $$;
create function public.rx_raw(json) returns text
    language sql immutable as $$ select 'json:' || $1::text $$;
create function public.rx_raw(text) returns text
    language sql immutable as $$ select 'text:' || $1 $$;
create function public.rx_raw(xml) returns text
    language sql immutable as $$ select 'xml:' || $1::text $$;
create function public.rx_raw(bytea) returns text
    language sql immutable as $$ select 'bytes:' || length($1) $$;
-- Named arguments only: no body reaches it whole.
create function public.rx_named(a int) returns int language sql immutable as $$ select a $$;

-- Writes a row, then answers with an error of its own making: the row must not stay.
create function public.rx_raise(p_tag text, p_message text, p_detail text default null)
    returns void language plpgsql as $$
begin
    insert into public.rd_items (tag, name) values (p_tag, 'raised');
    if p_detail is null then
        raise sqlstate 'PGRST' using message = p_message;
    end if;
    raise sqlstate 'PGRST' using message = p_message, detail = p_detail;
end $$;

-- A junction partitioned by hash, and a partitioned table it points at: the keys PostgreSQL
-- copies onto each partition are no further relationships.
create table public.rx_people (
    id bigserial primary key,
    tag text not null,
    name text not null
);
create table public.rx_groups (
    id bigint not null,
    name text not null,
    primary key (id)
) partition by hash (id);
create table public.rx_groups_0 partition of public.rx_groups
    for values with (modulus 2, remainder 0);
create table public.rx_groups_1 partition of public.rx_groups
    for values with (modulus 2, remainder 1);
create table public.rx_members (
    person_id bigint not null references public.rx_people (id),
    group_id bigint not null references public.rx_groups (id),
    primary key (person_id, group_id)
) partition by hash (person_id);
create table public.rx_members_0 partition of public.rx_members
    for values with (modulus 2, remainder 0);
create table public.rx_members_1 partition of public.rx_members
    for values with (modulus 2, remainder 1);

grant select, insert, update, delete on public.rx_people, public.rx_groups, public.rx_members
    to anon, authenticated, service_role;
grant usage on all sequences in schema public to anon, authenticated, service_role;

-- Users following users through a junction both ways: embedded through functions of the row,
-- or through the junction with one of its keys as the hint.
create table public.rx_users (
    id bigserial primary key,
    tag text not null,
    name text not null
);
create table public.rx_follows (
    follower_id bigint not null references public.rx_users (id),
    followed_id bigint not null references public.rx_users (id),
    primary key (follower_id, followed_id)
);
create function public.rx_followers(public.rx_users) returns setof public.rx_users
    language sql stable as $$
    select u.* from public.rx_users u join public.rx_follows f on f.follower_id = u.id
    where f.followed_id = $1.id $$;
create function public.rx_following(public.rx_users) returns setof public.rx_users
    language sql stable as $$
    select u.* from public.rx_users u join public.rx_follows f on f.followed_id = u.id
    where f.follower_id = $1.id $$;
create function public.rx_first_follower(public.rx_users) returns public.rx_users
    language sql stable as $$
    select u.* from public.rx_users u join public.rx_follows f on f.follower_id = u.id
    where f.followed_id = $1.id order by u.name limit 1 $$;
grant select, insert, update, delete on public.rx_users, public.rx_follows
    to anon, authenticated, service_role;
grant usage on all sequences in schema public to anon, authenticated, service_role;
