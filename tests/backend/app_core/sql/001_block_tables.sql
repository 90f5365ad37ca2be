-- The block tables the session listener reloads, until the social-graph and
-- community migrations create the real ones. `blocks` carries both of its row
-- layouts: typed rows (blocker_id, blocked_id, blocked_type) and the older pairs
-- (user_id, blocked_user_id).
-- A stand-in must never meet the real table: once a feature migration creates it, this file
-- stops the fixture so that it is removed.
do $$
declare t text;
begin
    foreach t in array array['blocks', 'blocked_communities'] loop
        if to_regclass('public.' || t) is not null then
            raise exception 'public.% exists: remove the test stand-in tests/backend/app_core/sql/001_block_tables.sql', t;
        end if;
    end loop;
end $$;

create table public.blocks (
    id bigserial primary key,
    blocker_id uuid,
    blocked_id text,
    blocked_type text,
    user_id uuid,
    blocked_user_id uuid,
    created_at timestamptz not null default now()
);
create table public.blocked_communities (
    id bigserial primary key,
    user_id uuid not null,
    community_id text not null,
    created_at timestamptz not null default now()
);

alter table public.blocks enable row level security;
alter table public.blocked_communities enable row level security;

do $$
begin
    if not exists (select 1 from pg_policies where tablename = 'blocks'
                   and policyname = 'blocks_app_core_read') then
        create policy blocks_app_core_read on public.blocks for select to authenticated
            using (auth.uid() in (blocker_id, user_id, blocked_user_id));
    end if;
    if not exists (select 1 from pg_policies where tablename = 'blocked_communities'
                   and policyname = 'blocked_communities_app_core_read') then
        create policy blocked_communities_app_core_read on public.blocked_communities
            for select to authenticated using (user_id = auth.uid());
    end if;
end $$;

grant select on public.blocks, public.blocked_communities to authenticated;
