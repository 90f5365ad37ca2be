-- Embeds whose target is a key column while views also show the key it references, views that
-- show one composite key twice, a view over two tables written through its trigger, and a
-- document vector under a domain. Rows live under each test's own tag.
create table public.re_clients (
    id bigserial primary key,
    tag text not null,
    name text not null
);
create table public.re_projects (
    id bigserial primary key,
    client_id bigint references public.re_clients (id),
    name text not null
);
-- Each shows the client's key beside the project, so each carries the projects' key to it.
create view public.re_alpha_projects as
    select p.id, p.name, c.id as client_id from public.re_projects p
    join public.re_clients c on c.id = p.client_id;
create view public.re_zeta_projects as
    select p.id, p.name, c.id as client_id from public.re_projects p
    join public.re_clients c on c.id = p.client_id;

-- A composite key, and views on both sides; the sites' view shows the key twice.
create table public.re_sites (
    region text not null,
    code int not null,
    name text not null,
    primary key (region, code)
);
create table public.re_visits (
    id bigserial primary key,
    tag text not null,
    region text not null,
    code int not null,
    foreign key (region, code) references public.re_sites (region, code)
);
create view public.re_visits_view as select id, tag, region, code from public.re_visits;
create view public.re_site_twice as
    select region, code, name, region as home_region, code as home_code from public.re_sites;

grant select, insert, update, delete on public.re_clients, public.re_projects, public.re_sites,
    public.re_visits to anon, authenticated, service_role;
grant select on public.re_alpha_projects, public.re_zeta_projects, public.re_visits_view,
    public.re_site_twice to anon, authenticated, service_role;
grant usage on sequence public.re_clients_id_seq, public.re_projects_id_seq,
    public.re_visits_id_seq to anon, authenticated, service_role;

-- A view over two tables, written through its trigger: its key is both tables' keys.
create view public.re_project_rows as
    select p.id, p.name, c.id as client_id from public.re_projects p
    left join public.re_clients c on c.id = p.client_id;
create function public.re_project_rows_insert() returns trigger
    language plpgsql as $$
begin
    insert into public.re_projects (id, client_id, name)
        values (coalesce(new.id, nextval('public.re_projects_id_seq')), new.client_id, new.name)
        returning id into new.id;
    return new;
end $$;
create trigger re_project_rows_insert instead of insert on public.re_project_rows
    for each row execute function public.re_project_rows_insert();
grant select, insert on public.re_project_rows to anon, authenticated, service_role;

-- Two keys to the clients, the second unique: many-to-one and one-to-one.
create table public.re_transfers (
    id bigserial primary key,
    from_client bigint references public.re_clients (id),
    to_client bigint unique references public.re_clients (id)
);
grant select on public.re_transfers to anon, authenticated, service_role;

-- A document vector under a domain of its own.
create domain public.re_words as tsvector;
create view public.re_people_words as
    select id, tag, name, to_tsvector('english', coalesce(bio, ''))::public.re_words as words
    from public.rf_people;
grant select on public.re_people_words to anon, authenticated, service_role;

-- The one key pointing at the projects' id.
create table public.re_tasks (
    id bigserial primary key,
    project_id bigint not null references public.re_projects (id),
    name text not null
);
grant select, insert on public.re_tasks to anon, authenticated, service_role;
grant usage on sequence public.re_tasks_id_seq to anon, authenticated, service_role;
