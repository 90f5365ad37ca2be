-- User names are handles: "ALICE" and "alice" are one name. Unique without case, and the
-- availability check and the sign-up name pick compare the same way.

-- Names that already collide keep the oldest holder; the others get a short suffix of
-- their id so that nothing is lost and the index can be built.
with ranked as (
    select id, username,
           row_number() over (partition by lower(username) order by created_at, id) as n
    from public.profiles where username is not null
)
update public.profiles p
set username = left(r.username, 25) || '_' || substr(replace(p.id::text, '-', ''), 1, 4)
from ranked r
where r.id = p.id and r.n > 1;

drop index if exists public.profiles_username_lower_idx;
create unique index profiles_username_lower_key on public.profiles (lower(username));

create or replace function public.usable_username(candidate text) returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select case
        when candidate is null then null
        when char_length(candidate) not between 3 and 30 then null
        when candidate !~ '^[A-Za-z0-9_.]+$' then null
        when exists (select 1 from profiles where lower(username) = lower(candidate)) then null
        else candidate
    end
$$;

create or replace function public.is_username_available(p_username text) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce(p_username, '') <> ''
       and not exists (select 1 from profiles where lower(username) = lower(p_username))
$$;
