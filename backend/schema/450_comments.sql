-- Comments on posts and the replies under them. Who may comment is decided here, for replies
-- as for top-level comments: the post's community may switch comments off, otherwise the
-- post's comment_permission ('everyone', 'followers', 'none'; 'nobody' read as 'none') holds
-- for everyone but the author, a follower being one accepted follows row. Readers never
-- receive rows of people in a block with them, deleted rows, or rows they hid. The server
-- keeps the times and the counters: the post's comments_count and each comment's
-- listen_count follow the rows.

alter table public.communities
    add column allow_comments boolean not null default true;

create table public.comments (
    id uuid primary key default gen_random_uuid(),
    post_id uuid not null references public.posts (id) on delete cascade,
    -- A reply goes with its parent.
    parent_id uuid references public.comments (id) on delete cascade,
    user_id uuid not null references public.profiles (id) on delete cascade,
    content text not null default '' check (char_length(content) <= 10000),
    type text not null default 'text'
        check (type in ('text', 'image', 'video', 'voice', 'sticker', 'file')),
    media_url text check (media_url is null or char_length(media_url) <= 2048),
    voice_url text check (voice_url is null or char_length(voice_url) <= 2048),
    voice_duration integer check (voice_duration is null or voice_duration between 0 and 86400),
    link_url text check (link_url is null or char_length(link_url) <= 2048),
    link_meta jsonb check (link_meta is null or jsonb_typeof(link_meta) = 'object'
                           and octet_length(link_meta::text) <= 65536),
    listen_count integer not null default 0,
    is_deleted boolean not null default false,
    created_at timestamptz not null default now(),
    updated_at timestamptz,
    check (parent_id is distinct from id)
);

-- Comments a user hid from themselves; each user sees and changes only their own rows.
create table public.hidden_comments (
    id bigserial primary key,
    comment_id uuid not null references public.comments (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    reason text not null default 'user_hidden' check (char_length(reason) between 1 and 200),
    hidden_at timestamptz not null default now(),
    unique (comment_id, user_id)
);
create index hidden_comments_user_idx on public.hidden_comments (user_id, hidden_at desc);

create index comments_post_created_idx on public.comments (post_id, created_at desc);
create index comments_parent_idx on public.comments (parent_id) where parent_id is not null;
create index comments_user_idx on public.comments (user_id, created_at desc);

-- What the server decides on a row. Writes of the server's own functions (run as the owner)
-- keep their values, so the counters can move.
create function public.comments_server_columns() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    if tg_op = 'INSERT' then
        new.created_at := now();
        new.updated_at := null;
        new.listen_count := 0;
        new.is_deleted := false;
        return new;
    end if;
    -- An author changes the text (and may mark the row deleted); nothing else moves.
    new.id := old.id;
    new.post_id := old.post_id;
    new.parent_id := old.parent_id;
    new.user_id := old.user_id;
    new.type := old.type;
    new.media_url := old.media_url;
    new.voice_url := old.voice_url;
    new.voice_duration := old.voice_duration;
    new.listen_count := old.listen_count;
    new.created_at := old.created_at;
    new.updated_at := now();
    return new;
end
$$;

create trigger comments_10_server_columns
    before insert or update on public.comments
    for each row execute function public.comments_server_columns();

-- Whether the caller may write a comment (or a reply) on the post.
create function public.can_comment_on_post(pid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    p record;
    rule text;
begin
    if me is null or pid is null or not public.is_account_active() then
        return false;
    end if;
    select x.user_id, x.community_id, x.space_id, x.comment_permission into p
      from posts x where x.id = pid;
    if not found or not public.post_actionable_by_caller(pid) then
        return false;
    end if;
    if p.community_id is not null then
        return coalesce((select c.allow_comments from communities c where c.id = p.community_id),
                        true);
    end if;
    if p.space_id is not null or p.user_id = me then
        return true;
    end if;
    rule := lower(btrim(coalesce(p.comment_permission, 'everyone')));
    if rule in ('none', 'nobody') then
        return false;
    elsif rule = 'followers' then
        return public.is_follower(p.user_id, me);
    end if;
    return true;
end
$$;

-- Whether `parent` is a comment of post `pid` (read past the readers' filters, so that a
-- reply under a comment the caller cannot see is refused by the post check alone).
create function public.comment_parent_on_post(parent uuid, pid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select parent is null
        or exists (select 1 from comments c where c.id = parent and c.post_id = pid
                   and not c.is_deleted)
$$;

-- Whether the caller hid the comment from themselves; read past the policies of
-- hidden_comments so that the two tables' policies never expand into each other.
create function public.comment_hidden_by_caller(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from hidden_comments h where h.comment_id = cid
                   and h.user_id = auth.uid())
$$;

-- The comment as the caller may read it; the rows beside a comment ask this.
create function public.comment_readable_by_caller(cid uuid) returns boolean
    language sql stable security invoker set search_path = public, pg_temp as $$
    select exists (select 1 from comments c where c.id = cid)
$$;

-- The post's counter follows its rows (replies included, deleted rows not).
create function public.recount_post_comments(pid uuid) returns void
    language sql security definer set search_path = public, pg_temp as $$
    update posts p
       set comments_count = (select count(*) from comments c
                             where c.post_id = pid and not c.is_deleted)
     where p.id = pid
$$;

create function public.comments_keep_counters() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op in ('INSERT', 'UPDATE') then
        perform public.recount_post_comments(new.post_id);
    end if;
    if tg_op = 'DELETE' then
        perform public.recount_post_comments(old.post_id);
    end if;
    return null;
end
$$;

create trigger comments_keep_counters
    after insert or delete or update of is_deleted on public.comments
    for each row execute function public.comments_keep_counters();

-- Kept for the wire format of the older writers: the counter is recounted from the rows.
create function public.increment_post_comments(post_id_param uuid) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    if not public.post_actionable_by_caller(post_id_param) then
        return;
    end if;
    perform public.recount_post_comments(post_id_param);
end
$$;

alter table public.comments enable row level security;

create policy comments_read on public.comments
    for select to authenticated
    using (not is_deleted
           and public.post_actionable_by_caller(post_id)
           and (user_id = auth.uid() or not public.is_blocked_between(user_id, auth.uid()))
           and not public.comment_hidden_by_caller(id));
create policy comments_insert_own on public.comments
    for insert to authenticated
    with check (user_id = auth.uid() and public.can_comment_on_post(post_id)
                and public.comment_parent_on_post(parent_id, post_id));
create policy comments_update_own on public.comments
    for update to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid() and public.is_account_active());
create policy comments_delete_own on public.comments
    for delete to authenticated using (user_id = auth.uid());

revoke all on public.comments from public, anon, authenticated;
grant select, insert, update, delete on public.comments to authenticated;

revoke all on function public.comments_server_columns(), public.can_comment_on_post(uuid),
    public.comment_parent_on_post(uuid, uuid), public.comment_hidden_by_caller(uuid),
    public.comment_readable_by_caller(uuid), public.recount_post_comments(uuid),
    public.comments_keep_counters(), public.increment_post_comments(uuid)
    from public, anon, authenticated;
grant execute on function public.can_comment_on_post(uuid), public.comment_parent_on_post(uuid, uuid),
    public.comment_hidden_by_caller(uuid), public.comment_readable_by_caller(uuid),
    public.increment_post_comments(uuid) to authenticated;

-- The comment lists follow the table live; a change reaches a subscriber only when a read as
-- that subscriber would return the row.
select realtime.enable('public.comments');
