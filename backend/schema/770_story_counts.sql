-- Who viewed and who liked a story, and the two numbers the story tile of a post card shows.
-- One view and one like at most per user and story; each user writes and takes back only their
-- own rows, on stories they may read. The numbers go to any reader of the story; the rows
-- themselves only to their writer and the story's author.

create table public.story_views (
    id bigserial primary key,
    story_id uuid not null references public.stories (id) on delete cascade,
    user_id uuid not null constraint story_views_user_id_fkey
        references public.profiles (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (story_id, user_id)
);

create table public.story_reactions (
    id bigserial primary key,
    story_id uuid not null references public.stories (id) on delete cascade,
    user_id uuid not null constraint story_reactions_user_id_fkey
        references public.profiles (id) on delete cascade,
    type text not null default 'like' check (type = 'like'),
    created_at timestamptz not null default now(),
    unique (story_id, user_id, type)
);

create index story_reactions_story on public.story_reactions (story_id, type);

-- Whether the caller may read the story: theirs, or not behind a block with its author.
create function public.story_readable_by_caller(p_story_id uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from stories s
                   where s.id = p_story_id
                     and (s.user_id = auth.uid() or not is_blocked_between(s.user_id)));
$$;

-- The insert policies call it as the signed-in user; it answers only about the caller.
revoke all on function public.story_readable_by_caller(uuid) from public, anon;
grant execute on function public.story_readable_by_caller(uuid) to authenticated;

create function public.story_rows_server_time() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.created_at := now();
    end if;
    return new;
end
$$;

revoke all on function public.story_rows_server_time() from public, anon, authenticated;

create trigger story_views_server_time
    before insert on public.story_views
    for each row execute function public.story_rows_server_time();
create trigger story_reactions_server_time
    before insert on public.story_reactions
    for each row execute function public.story_rows_server_time();

alter table public.story_views enable row level security;
alter table public.story_reactions enable row level security;

create policy story_views_read on public.story_views
    for select to authenticated
    using (user_id = auth.uid()
           or exists (select 1 from public.stories s where s.id = story_id and s.user_id = auth.uid()));
create policy story_views_insert_own on public.story_views
    for insert to authenticated
    with check (user_id = auth.uid() and public.story_readable_by_caller(story_id));

create policy story_reactions_read on public.story_reactions
    for select to authenticated
    using (user_id = auth.uid()
           or exists (select 1 from public.stories s where s.id = story_id and s.user_id = auth.uid()));
create policy story_reactions_insert_own on public.story_reactions
    for insert to authenticated
    with check (user_id = auth.uid() and public.story_readable_by_caller(story_id));
create policy story_reactions_delete_own on public.story_reactions
    for delete to authenticated using (user_id = auth.uid());

revoke all on public.story_views, public.story_reactions from public, anon, authenticated;
grant select, insert on public.story_views to authenticated;
grant select, insert, delete on public.story_reactions to authenticated;
grant usage on sequence public.story_views_id_seq, public.story_reactions_id_seq to authenticated;

-- The views and likes of a story the caller may read; no row for any other story.
create function public.get_story_stats(p_story_id uuid)
    returns table (views_count integer, likes_count integer)
    language sql stable security definer set search_path = public, pg_temp as $$
    select (select count(*)::integer from story_views v where v.story_id = p_story_id),
           (select count(*)::integer from story_reactions r
             where r.story_id = p_story_id and r.type = 'like')
     where auth.uid() is not null and story_readable_by_caller(p_story_id);
$$;

revoke all on function public.get_story_stats(uuid) from public, anon;
grant execute on function public.get_story_stats(uuid) to authenticated;
