-- Mentions of users in posts and comments. `mentions` is what the writer records;
-- `post_mentions` lists who a post mentions and is what the post shows. A post mention
-- written to `mentions` is copied into `post_mentions` by the trigger below.

create table public.mentions (
    id bigserial primary key,
    mentioned_user_id uuid not null references auth.users (id) on delete cascade,
    post_id uuid references public.posts (id) on delete cascade,
    -- The comments feature owns the comment rows; the id is kept as written.
    comment_id uuid,
    created_by_user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now()
);
create index mentions_mentioned_idx on public.mentions (mentioned_user_id, created_at desc);
create index mentions_post_idx on public.mentions (post_id);

create table public.post_mentions (
    id bigserial primary key,
    post_id uuid not null references public.posts (id) on delete cascade,
    mentioner_id uuid not null references auth.users (id) on delete cascade,
    mentioned_user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now()
);
create index post_mentions_post_idx on public.post_mentions (post_id);

-- Whether the caller may record a mention of `mentioned` on this post: in a post, only its
-- author; in a comment, anyone who can read the post. Nobody mentions across a block.
create function public.can_mention(pid uuid, cid uuid, mentioned uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and not public.is_blocked_between(mentioned, auth.uid())
       and exists (select 1 from posts p
                   where p.id = pid
                     and (p.user_id = auth.uid()
                          or (cid is not null and not p.is_anonymous
                              and public.post_visible(p.user_id, p.posts_privacy, p.community_id,
                                                      p.space_id, p.status))))
$$;

-- Runs with the writer's rights, so the copy passes the same checks as the mention.
create function public.mentions_copy_to_post() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.created_at := now();
    end if;
    if new.post_id is not null and new.comment_id is null then
        insert into post_mentions (post_id, mentioner_id, mentioned_user_id)
        select new.post_id, new.created_by_user_id, new.mentioned_user_id
        where not exists (select 1 from post_mentions m
                          where m.post_id = new.post_id
                            and m.mentioned_user_id = new.mentioned_user_id);
    end if;
    return new;
end
$$;

create trigger mentions_copy_to_post
    before insert on public.mentions
    for each row execute function public.mentions_copy_to_post();

alter table public.mentions enable row level security;
alter table public.post_mentions enable row level security;

create policy mentions_read_involved on public.mentions
    for select to authenticated using (auth.uid() in (mentioned_user_id, created_by_user_id));
create policy mentions_insert_own on public.mentions
    for insert to authenticated
    with check (created_by_user_id = auth.uid() and post_id is not null
                and public.can_mention(post_id, comment_id, mentioned_user_id));
create policy mentions_delete_own on public.mentions
    for delete to authenticated using (created_by_user_id = auth.uid());

create policy post_mentions_read on public.post_mentions
    for select to authenticated using (public.post_readable_by_caller(post_id));
create policy post_mentions_insert_own on public.post_mentions
    for insert to authenticated
    with check (mentioner_id = auth.uid() and public.can_mention(post_id, null, mentioned_user_id));
create policy post_mentions_delete_own on public.post_mentions
    for delete to authenticated using (mentioner_id = auth.uid());

revoke all on public.mentions, public.post_mentions from anon, authenticated;
revoke all on sequence public.mentions_id_seq, public.post_mentions_id_seq from anon;
grant select, insert, delete on public.mentions, public.post_mentions to authenticated;
grant usage on sequence public.mentions_id_seq, public.post_mentions_id_seq to authenticated;

revoke all on function public.can_mention(uuid, uuid, uuid) from public, anon;
grant execute on function public.can_mention(uuid, uuid, uuid) to authenticated;
