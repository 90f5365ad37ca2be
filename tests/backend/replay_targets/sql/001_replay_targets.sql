-- A minimal shares table (reactions and comments have their real tables) for the replay-queue tests, kept only while the feature
-- migrations have not created the real one.
-- A stand-in must never meet the real table: once a feature migration creates it, this file
-- stops the fixture so that it is removed.
do $$
declare t text;
begin
    foreach t in array array['shares'] loop
        if to_regclass('public.' || t) is not null then
            raise exception 'public.% exists: remove the test stand-in tests/backend/replay_targets/sql/001_replay_targets.sql', t;
        end if;
    end loop;
end $$;

create table public.shares (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null,
    post_id text not null,
    created_at timestamptz not null default now()
);
do $$
declare t text;
begin
    foreach t in array array['shares'] loop
        execute format('alter table public.%I enable row level security', t);
        if not exists (select 1 from pg_policies where tablename = t and policyname = t || '_replay_own') then
            execute format('create policy %I on public.%I for all to authenticated '
                           'using (user_id = auth.uid()) with check (user_id = auth.uid())',
                           t || '_replay_own', t);
        end if;
        execute format('grant select, insert, update, delete on public.%I to authenticated', t);
    end loop;
end $$;
