-- Small tables for the REST tests and the benchmark (applied with --extra-migrations).

create table public.rt_cities (
    id serial primary key,
    name text not null
);

create table public.rt_profiles (
    id uuid primary key,
    username text not null unique,
    settings jsonb not null default '{}',
    age int,
    city_id int references public.rt_cities (id)
);

create table public.rt_posts (
    id bigserial primary key,
    user_id uuid not null default auth.uid() references public.rt_profiles (id),
    editor_id uuid references public.rt_profiles (id),
    title text,
    body text,
    status text not null default 'draft',
    likes int not null default 0,
    tags text[] not null default '{}',
    is_private boolean not null default false,
    created_at timestamptz not null default now(),
    constraint rt_posts_likes_check check (likes >= 0)
);

create table public.rt_comments (
    id bigserial primary key,
    post_id bigint not null references public.rt_posts (id) on delete cascade,
    user_id uuid references public.rt_profiles (id),
    body text,
    kind text not null default 'text',
    created_at timestamptz not null default now()
);

alter table public.rt_cities enable row level security;
alter table public.rt_profiles enable row level security;
alter table public.rt_posts enable row level security;
alter table public.rt_comments enable row level security;

create policy rt_cities_read on public.rt_cities for select using (true);
create policy rt_profiles_read on public.rt_profiles for select using (true);
create policy rt_profiles_own on public.rt_profiles for all to authenticated
    using (id = auth.uid()) with check (id = auth.uid());

create policy rt_posts_read on public.rt_posts for select
    using (not is_private or user_id = auth.uid());
create policy rt_posts_insert on public.rt_posts for insert to authenticated
    with check (user_id = auth.uid());
create policy rt_posts_update on public.rt_posts for update to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy rt_posts_delete on public.rt_posts for delete to authenticated
    using (user_id = auth.uid());

create policy rt_comments_read on public.rt_comments for select using (true);
create policy rt_comments_write on public.rt_comments for all to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());

create function public.rt_add(a int, b int default 1) returns int
    language sql immutable as $$ select a + b $$;

create function public.rt_posts_by(p_user uuid) returns setof public.rt_posts
    language sql stable as $$ select * from public.rt_posts where user_id = p_user $$;

create function public.rt_whoami() returns text
    language sql stable as $$ select coalesce(auth.uid()::text, auth.role()) $$;

create function public.rt_fail(msg text) returns void
    language plpgsql as $$ begin raise exception '%', msg; end $$;

create function public.rt_touch(p_id bigint) returns void
    language sql as $$ update public.rt_posts set likes = likes + 1 where id = p_id $$;

create function public.rt_echo(payload json) returns json
    language sql immutable as $$ select payload $$;

create function public.rt_overload(x int) returns text language sql as $$ select 'int' $$;
create function public.rt_overload(x text) returns text language sql as $$ select 'text' $$;

-- Write-only for its users: reports are inserted but never read back.
create table public.rt_reports (
    id bigserial primary key,
    reporter_id uuid not null default auth.uid(),
    reason text not null
);
alter table public.rt_reports enable row level security;
create policy rt_reports_insert on public.rt_reports for insert to authenticated
    with check (reporter_id = auth.uid());

create index rt_comments_post_id_idx on public.rt_comments (post_id);
create index rt_posts_user_id_idx on public.rt_posts (user_id);
