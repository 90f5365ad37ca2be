-- The hashtags of posts and of the comments under them: one row per tag and writing, the
-- post of a comment standing for it. The hashtag page lists and counts posts through them.

create table public.hashtags (
    id bigserial primary key,
    -- The tag without its "#", lower-cased and trimmed, as the writer's client stores it.
    name text not null check (char_length(name) between 1 and 200 and name = btrim(name)),
    post_id uuid not null references public.posts (id) on delete cascade,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    created_at timestamptz not null default now()
);
create index hashtags_name_created_idx on public.hashtags (name, created_at desc);

-- Only the author of the post, or someone who commented on it, tags it; never for another
-- user and never a post the writer cannot read.
create function public.hashtag_writable_by_caller(pid uuid) returns boolean
    language sql stable security invoker set search_path = public, pg_temp as $$
    select exists (select 1 from posts p where p.id = pid and p.user_id = auth.uid())
        or exists (select 1 from comments c where c.post_id = pid and c.user_id = auth.uid())
$$;

alter table public.hashtags enable row level security;

-- A row is seen only with its post: the posts' own policy decides.
create policy hashtags_read_with_post on public.hashtags
    for select to authenticated using (public.post_readable_by_caller(post_id));
create policy hashtags_insert_own on public.hashtags
    for insert to authenticated
    with check (user_id = auth.uid() and public.post_readable_by_caller(post_id)
                and public.hashtag_writable_by_caller(post_id));

revoke all on public.hashtags from public, anon, authenticated;
revoke all on sequence public.hashtags_id_seq from public, anon;
revoke all on function public.hashtag_writable_by_caller(uuid) from public, anon;
grant select, insert on public.hashtags to authenticated;
grant usage on sequence public.hashtags_id_seq to authenticated;
grant execute on function public.hashtag_writable_by_caller(uuid) to authenticated;
