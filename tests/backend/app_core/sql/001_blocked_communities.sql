-- The blocked-communities table the session listener reloads, until the community migrations
-- create the real one.
-- A stand-in must never meet the real table: once a feature migration creates it, this file
-- stops the fixture so that it is removed.
do $$
declare t text;
begin
    foreach t in array array['blocked_communities'] loop
        if to_regclass('public.' || t) is not null then
            raise exception 'public.% exists: remove the test stand-in tests/backend/app_core/sql/001_blocked_communities.sql', t;
        end if;
    end loop;
end $$;

create table public.blocked_communities (
    id bigserial primary key,
    user_id uuid not null,
    community_id text not null,
    created_at timestamptz not null default now()
);

alter table public.blocked_communities enable row level security;

do $$
begin
    if not exists (select 1 from pg_policies where tablename = 'blocked_communities'
                   and policyname = 'blocked_communities_app_core_read') then
        create policy blocked_communities_app_core_read on public.blocked_communities
            for select to authenticated using (user_id = auth.uid());
    end if;
end $$;

grant select on public.blocked_communities to authenticated;
