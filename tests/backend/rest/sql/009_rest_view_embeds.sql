-- Views over tables of a schema that is not served, with renamed key columns, a view over a
-- view, a materialized view and a one-to-one link. Rows live under each test's own tag.
create schema rv_private;
create table rv_private.clients (
    id bigserial primary key,
    tag text not null,
    name text not null
);
create table rv_private.projects (
    id bigserial primary key,
    client_id bigint not null,
    name text not null,
    constraint client foreign key (client_id) references rv_private.clients (id)
);
create table rv_private.passports (
    client_id bigint primary key references rv_private.clients (id),
    number text not null
);

create view public.rv_clients as select id as client_key, tag, name from rv_private.clients;
create view public.rv_projects as select id, client_id as owner, name from rv_private.projects;
create view public.rv_projects_again as select id, owner, name from public.rv_projects;
create view public.rv_passports as select client_id as holder, number from rv_private.passports;

-- A snapshot of the project of one fixed client.
insert into rv_private.clients (tag, name) values ('rv-fixed', 'fixed client');
insert into rv_private.projects (client_id, name)
    select id, 'fixed project' from rv_private.clients where tag = 'rv-fixed';
create materialized view public.rv_projects_snapshot as
    select p.id, p.client_id as owner, p.name from rv_private.projects p
    join rv_private.clients c on c.id = p.client_id where c.tag = 'rv-fixed';

grant select, insert, update, delete on public.rv_clients, public.rv_projects,
    public.rv_projects_again, public.rv_passports to anon, authenticated, service_role;
grant select on public.rv_projects_snapshot to anon, authenticated, service_role;
-- Defaults run as the caller: the keys' sequences.
grant usage on schema rv_private to anon, authenticated, service_role;
grant usage on all sequences in schema rv_private to anon, authenticated, service_role;
