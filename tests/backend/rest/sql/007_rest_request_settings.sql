-- Functions that read the request's settings back and set the answer's, and names a function
-- leaves unqualified, resolved by the request's search_path.

create function public.rs_request() returns json
    language sql stable as $$
    select json_build_object(
        'method', current_setting('request.method', true),
        'path', current_setting('request.path', true),
        'trace', current_setting('request.headers', true)::json ->> 'x-trace',
        'flavour', current_setting('request.cookies', true)::json ->> 'flavour',
        'role', current_setting('request.jwt.claims', true)::json ->> 'role',
        'search_path', current_setting('search_path')) $$;

create function public.rs_respond(p_status text default null, p_headers text default null)
    returns json language plpgsql volatile as $$
begin
    if p_status is not null then
        perform set_config('response.status', p_status, true);
    end if;
    if p_headers is not null then
        perform set_config('response.headers', p_headers, true);
    end if;
    return json_build_object('done', true);
end $$;

-- The same name in both schemas: the request's own schema comes first.
create table public.rs_here (id int primary key, label text not null);
insert into public.rs_here values (1, 'public');
create table rf_second.rs_here (id int primary key, label text not null);
insert into rf_second.rs_here values (1, 'second');
-- Only in public: found through the extra search path.
create table public.rs_public_only (id int primary key, label text not null);
insert into public.rs_public_only values (1, 'extra');

-- plpgsql resolves its names when it runs, under the caller's search_path.
create function rf_second.rs_label() returns text
    language plpgsql stable as $$ begin return (select label from rs_here where id = 1); end $$;
create function rf_second.rs_extra_label() returns text
    language plpgsql stable as
    $$ begin return (select label from rs_public_only where id = 1); end $$;
create function public.rs_label() returns text
    language plpgsql stable as $$ begin return (select label from rs_here where id = 1); end $$;

grant select on public.rs_here, rf_second.rs_here, public.rs_public_only
    to anon, authenticated, service_role;
grant execute on function rf_second.rs_label(), rf_second.rs_extra_label()
    to anon, authenticated, service_role;

-- A schema named in Arabic, served too.
create schema "رف_ثالث";
grant usage on schema "رف_ثالث" to anon, authenticated, service_role;
create table "رف_ثالث"."عناصر" (id int primary key, "اسم" text not null);
insert into "رف_ثالث"."عناصر" values (1, 'واحد');
grant select on "رف_ثالث"."عناصر" to anon, authenticated, service_role;
