-- Stories, as far as the rings around avatars need them: who posted one and when it expires.
-- A story is read by signed-in users outside a block with its author; only its author writes it.

create table public.stories (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    expires_at timestamptz not null default now() + interval '24 hours',
    check (expires_at > created_at)
);

create index stories_user_expiry on public.stories (user_id, expires_at);

alter table public.stories enable row level security;

create policy stories_read_unblocked on public.stories
    for select to authenticated
    using (user_id = auth.uid() or not public.is_blocked_between(user_id));
create policy stories_insert_own on public.stories
    for insert to authenticated with check (user_id = auth.uid());
create policy stories_delete_own on public.stories
    for delete to authenticated using (user_id = auth.uid());

revoke all on public.stories from public, anon, authenticated;
grant select, insert, delete on public.stories to authenticated;
