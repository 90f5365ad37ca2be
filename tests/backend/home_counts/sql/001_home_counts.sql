-- The rows the home shell's badges and the main menu's update marks count, until the feature
-- migrations create the real tables (posts, followers, notifications and messages have theirs).
-- A stand-in must never meet the real table: once a feature migration creates it, this file
-- stops the fixture so that it is removed.
do $$
declare t text;
begin
    foreach t in array array['videos'] loop
        if to_regclass('public.' || t) is not null then
            raise exception 'public.% exists: remove the test stand-in tests/backend/home_counts/sql/001_home_counts.sql', t;
        end if;
    end loop;
end $$;

create table public.videos (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null,
    created_at timestamptz not null default now()
);

alter table public.videos enable row level security;

do $$
begin
    if not exists (select 1 from pg_policies where tablename = 'videos'
                   and policyname = 'videos_counts_followed') then
        -- Scoped to the reader (own rows, rows of followed authors), never open to everyone: a
        -- test sees only the users it made and followed.
        create policy videos_counts_followed on public.videos for select to authenticated
            using (user_id = auth.uid() or exists (
                select 1 from public.followers f
                where f.follower_id = auth.uid() and f.following_id = videos.user_id));
    end if;
end $$;

grant select on public.videos to authenticated;
