-- The blocked-communities table the session listener reloads, kept only where the community
-- migrations have not created the real one.
create table if not exists public.blocked_communities (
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
