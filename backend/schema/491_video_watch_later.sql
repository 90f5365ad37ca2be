-- The reader's watch-later list: its own membership, kept apart from saved posts.

create table public.video_watch_later (
    id bigserial primary key,
    user_id uuid not null references auth.users (id) on delete cascade,
    post_id uuid not null references public.posts (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (user_id, post_id)
);

alter table public.video_watch_later enable row level security;

create policy video_watch_later_read_own on public.video_watch_later
    for select to authenticated using (user_id = auth.uid());
create policy video_watch_later_insert_own on public.video_watch_later
    for insert to authenticated
    with check (user_id = auth.uid() and public.post_readable_by_caller(post_id));
create policy video_watch_later_delete_own on public.video_watch_later
    for delete to authenticated using (user_id = auth.uid());

revoke all on public.video_watch_later from public, anon, authenticated;
revoke all on sequence public.video_watch_later_id_seq from public, anon;
grant select, insert, delete on public.video_watch_later to authenticated;
grant usage on sequence public.video_watch_later_id_seq to authenticated;
