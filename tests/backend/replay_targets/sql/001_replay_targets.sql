-- Minimal like/comment/share tables for the replay-queue tests, kept only where the feature
-- migrations have not created the real ones.
create table if not exists public.reactions (
    id bigserial primary key,
    user_id uuid not null,
    post_id text not null,
    type text not null,
    unique (user_id, post_id)
);
create table if not exists public.comments (
    id bigserial primary key,
    user_id uuid not null,
    post_id text not null,
    content text not null,
    created_at timestamptz not null default now()
);
create table if not exists public.shares (
    id bigserial primary key,
    user_id uuid not null,
    post_id text not null,
    created_at timestamptz not null default now()
);
do $$
declare t text;
begin
    foreach t in array array['reactions', 'comments', 'shares'] loop
        execute format('alter table public.%I enable row level security', t);
        if not exists (select 1 from pg_policies where tablename = t and policyname = t || '_replay_own') then
            execute format('create policy %I on public.%I for all to authenticated '
                           'using (user_id = auth.uid()) with check (user_id = auth.uid())',
                           t || '_replay_own', t);
        end if;
        execute format('grant select, insert, update, delete on public.%I to authenticated', t);
        execute format('grant usage on sequence public.%I to authenticated', t || '_id_seq');
    end loop;
end $$;
