-- Posts a user hid from their feed, and posts a user saved. Each user sees and changes only
-- their own rows, and only for posts they can read.

create table public.hidden_posts (
    id bigserial primary key,
    user_id uuid not null references auth.users (id) on delete cascade,
    post_id uuid not null references public.posts (id) on delete cascade,
    reason text not null default 'user_choice' check (char_length(reason) <= 200),
    hidden_at timestamptz not null default now(),
    unique (user_id, post_id)
);

create table public.saved_posts (
    id bigserial primary key,
    user_id uuid not null references auth.users (id) on delete cascade,
    post_id uuid not null references public.posts (id) on delete cascade,
    created_at timestamptz not null default now()
);
create index saved_posts_user_post_idx on public.saved_posts (user_id, post_id);

-- A row names a post the user may read; it is checked with the table's own policy.
create function public.post_readable_by_caller(pid uuid) returns boolean
    language sql stable security invoker set search_path = public, pg_temp as $$
    select exists (select 1 from posts p where p.id = pid)
$$;

alter table public.hidden_posts enable row level security;
alter table public.saved_posts enable row level security;

create policy hidden_posts_read_own on public.hidden_posts
    for select to authenticated using (user_id = auth.uid());
create policy hidden_posts_insert_own on public.hidden_posts
    for insert to authenticated
    with check (user_id = auth.uid() and public.post_readable_by_caller(post_id));
create policy hidden_posts_delete_own on public.hidden_posts
    for delete to authenticated using (user_id = auth.uid());

create policy saved_posts_read_own on public.saved_posts
    for select to authenticated using (user_id = auth.uid());
create policy saved_posts_insert_own on public.saved_posts
    for insert to authenticated
    with check (user_id = auth.uid() and public.post_readable_by_caller(post_id));
create policy saved_posts_delete_own on public.saved_posts
    for delete to authenticated using (user_id = auth.uid());

-- Undoes the caller's own hide of one post.
create function public.unhide_post_permanently(post_uuid uuid) returns void
    language plpgsql security invoker set search_path = public, pg_temp as $$
begin
    if auth.uid() is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    delete from hidden_posts where user_id = auth.uid() and post_id = post_uuid;
end
$$;

revoke all on public.hidden_posts, public.saved_posts from anon, authenticated;
revoke all on sequence public.hidden_posts_id_seq, public.saved_posts_id_seq from anon;
grant select, insert, delete on public.hidden_posts, public.saved_posts to authenticated;
grant usage on sequence public.hidden_posts_id_seq, public.saved_posts_id_seq to authenticated;

revoke all on function public.post_readable_by_caller(uuid), public.unhide_post_permanently(uuid)
    from public, anon;
grant execute on function public.post_readable_by_caller(uuid),
    public.unhide_post_permanently(uuid) to authenticated;
