-- Platform objects the hosted project already has: the request roles, the login role the
-- server's request connections use, the auth schema with the claim helpers, and the grants
-- every feature migration relies on.

do $$
begin
    if not exists (select 1 from pg_roles where rolname = 'anon') then
        create role anon nologin noinherit;
    end if;
    if not exists (select 1 from pg_roles where rolname = 'authenticated') then
        create role authenticated nologin noinherit;
    end if;
    if not exists (select 1 from pg_roles where rolname = 'service_role') then
        create role service_role nologin noinherit bypassrls;
    end if;
    -- Request connections log in as authenticator and can only switch to the three roles.
    if not exists (select 1 from pg_roles where rolname = 'authenticator') then
        create role authenticator login noinherit;
    end if;
end
$$;

grant anon, authenticated, service_role to authenticator;

create schema if not exists auth;
grant usage on schema auth to anon, authenticated, service_role;

-- The verified token's claims, set per request by the server.
create or replace function auth.jwt() returns jsonb
    language sql stable
as $$
    select coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;

create or replace function auth.uid() returns uuid
    language sql stable
as $$
    select nullif(coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''),
                           auth.jwt() ->> 'sub'), '')::uuid
$$;

create or replace function auth.role() returns text
    language sql stable
as $$
    select coalesce(nullif(current_setting('request.jwt.claim.role', true), ''),
                    auth.jwt() ->> 'role')
$$;

create or replace function auth.email() returns text
    language sql stable
as $$
    select auth.jwt() ->> 'email'
$$;

grant execute on function auth.jwt(), auth.uid(), auth.role(), auth.email()
    to anon, authenticated, service_role;

-- The request roles reach public, but no table, sequence or function in it by default: each
-- migration grants what its objects need, per object and role (so a later "revoke ... from
-- public" is not undone by a blanket grant, and nobody gets TRUNCATE by accident). The
-- service role, which bypasses row-level security anyway, keeps everything.
grant usage on schema public to anon, authenticated, service_role;
grant all on all tables in schema public to service_role;
grant all on all sequences in schema public to service_role;
grant all on all functions in schema public to service_role;
alter default privileges in schema public grant all on tables to service_role;
alter default privileges in schema public grant all on sequences to service_role;
alter default privileges in schema public grant all on functions to service_role;

-- Tell the server to reload its catalogue cache after any DDL.
create schema if not exists halvio_meta;
revoke all on schema halvio_meta from public;

create or replace function halvio_meta.notify_schema_change() returns event_trigger
    language plpgsql
as $$
begin
    perform pg_notify('halvio_schema_reload', '');
end
$$;

drop event trigger if exists halvio_schema_reload;
create event trigger halvio_schema_reload on ddl_command_end
    execute function halvio_meta.notify_schema_change();
