-- Places that posts can carry: one shared table of places and one link per post. A post's
-- place columns (posts.location_*) follow its link, so every post reader (posts_feed with its
-- blocks, hidden posts, privacy and anonymity) lists the places with nothing of its own.

create table public.locations (
    id uuid primary key default gen_random_uuid(),
    name text not null check (char_length(name) between 1 and 300 and name = btrim(name)),
    latitude double precision not null check (latitude between -90 and 90),
    longitude double precision not null check (longitude between -180 and 180),
    created_by uuid default auth.uid() references auth.users (id) on delete set null,
    created_at timestamptz not null default now()
);
-- One row per place: the same name (in any letter case) at the same spot, to about ten metres,
-- is the same place.
create unique index locations_same_place_idx on public.locations
    (lower(name), round(latitude::numeric, 4), round(longitude::numeric, 4));
create index locations_created_idx on public.locations (created_at desc);

create table public.post_locations (
    -- One place per post.
    post_id uuid primary key references public.posts (id) on delete cascade,
    location_id uuid not null references public.locations (id) on delete restrict,
    created_at timestamptz not null default now()
);
create index post_locations_location_idx on public.post_locations (location_id);

alter table public.locations enable row level security;
alter table public.post_locations enable row level security;

create policy locations_read on public.locations for select to authenticated using (true);

-- A link is seen with its post; only the post's author links it.
create policy post_locations_read_with_post on public.post_locations
    for select to authenticated using (public.post_readable_by_caller(post_id));
create policy post_locations_insert_own_post on public.post_locations
    for insert to authenticated
    with check (exists (select 1 from public.posts p
                         where p.id = post_id and p.user_id = auth.uid()));

-- The stored place of a name and spot, made when there is none yet: the one way clients add
-- places, so that a place picked twice is one row.
create function public.create_location(p_name text, p_latitude double precision,
                                       p_longitude double precision) returns uuid
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    clean constant text := btrim(p_name);
    found uuid;
begin
    if auth.uid() is null or not private.is_account_active(auth.uid()) then
        raise exception 'sign in first' using errcode = '42501';
    end if;
    insert into locations (name, latitude, longitude, created_by)
    values (clean, p_latitude, p_longitude, auth.uid())
    on conflict (lower(name), round(latitude::numeric, 4), round(longitude::numeric, 4))
        do nothing
    returning id into found;
    if found is null then
        select l.id into found from locations l
         where lower(l.name) = lower(clean)
           and round(l.latitude::numeric, 4) = round(p_latitude::numeric, 4)
           and round(l.longitude::numeric, 4) = round(p_longitude::numeric, 4);
    end if;
    return found;
end
$$;

-- The link's time is the server's, whatever the client sent.
create function public.post_locations_server_time() returns trigger
    language plpgsql as $$
begin
    new.created_at := now();
    return new;
end
$$;

create trigger post_locations_10_server_time
    before insert on public.post_locations
    for each row execute function public.post_locations_server_time();

-- The post's place columns take the linked place.
create function public.post_locations_copy_to_post() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update posts p
       set location_id = l.id::text, location_name = left(l.name, 500),
           location_latitude = l.latitude, location_longitude = l.longitude
      from locations l
     where l.id = new.location_id and p.id = new.post_id;
    return null;
end
$$;

create trigger post_locations_copy_to_post
    after insert on public.post_locations
    for each row execute function public.post_locations_copy_to_post();

create trigger zz_insert_row_cap after insert on public.post_locations
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);

revoke all on public.locations, public.post_locations from public, anon, authenticated;
grant select on public.locations to authenticated;
grant select, insert on public.post_locations to authenticated;

revoke all on function public.create_location(text, double precision, double precision),
    public.post_locations_server_time(), public.post_locations_copy_to_post()
    from public, anon, authenticated;
grant execute on function public.create_location(text, double precision, double precision)
    to authenticated;
