-- Posts. The author writes and changes only their own rows; the server keeps the creation
-- time, the counters, the source type and the denormalised names of the place. Readers see a
-- post unless a block stands between them, it is for followers and they do not follow, or it
-- sits in a place they cannot read. Another reader never receives an anonymous post from this
-- table: it reaches them only through posts_feed, without its author.

alter table public.profiles
    add column posts_privacy text not null default 'everyone'
        check (posts_privacy in ('everyone', 'followers'));

create table public.posts (
    id uuid primary key default gen_random_uuid(),
    -- Named posts_user_id_fkey: readers embed the author through it.
    user_id uuid not null references public.profiles (id) on delete cascade,
    content text not null default '' check (char_length(content) <= 20000),
    type text not null default 'text' check (char_length(type) between 1 and 30),
    media_type text check (media_type is null or char_length(media_type) <= 30),
    media_url text check (media_url is null or char_length(media_url) <= 2048),
    media_urls jsonb check (media_urls is null or jsonb_typeof(media_urls) = 'array'
                            and jsonb_array_length(media_urls) <= 50),
    link_url text check (link_url is null or char_length(link_url) <= 2048),
    link_meta jsonb check (link_meta is null or jsonb_typeof(link_meta) = 'object'
                           and octet_length(link_meta::text) <= 65536),
    bg_color text check (bg_color is null or char_length(bg_color) <= 20),
    gradient_colors text check (gradient_colors is null or char_length(gradient_colors) <= 1000),
    pattern text check (pattern is null or char_length(pattern) <= 1000),
    custom_text text check (custom_text is null or char_length(custom_text) <= 20000),
    custom_background_color text check (custom_background_color is null or char_length(custom_background_color) <= 20),
    custom_text_color text check (custom_text_color is null or char_length(custom_text_color) <= 20),
    shared_post_id uuid references public.posts (id) on delete set null,
    -- The other names of the shared original follow shared_post_id.
    original_post_id uuid generated always as (shared_post_id) stored,
    is_shared boolean generated always as (shared_post_id is not null) stored,
    posts_privacy text not null default 'everyone' check (posts_privacy in ('everyone', 'followers')),
    comment_permission text not null default 'everyone'
        check (comment_permission in ('everyone', 'followers', 'none')),
    is_ai_content boolean not null default false,
    community_id uuid references public.communities (id) on delete cascade,
    community_name text,
    community_avatar text,
    space_id uuid references public.spaces (id) on delete cascade,
    space_name text,
    space_avatar text,
    post_source_type text not null default 'user_post'
        check (post_source_type in ('user_post', 'space_post', 'community_post')),
    -- A community post awaiting a moderator's approval is 'pending'.
    status text not null default 'published' check (status in ('published', 'pending', 'rejected')),
    post_context_text text check (post_context_text is null or char_length(post_context_text) <= 500),
    before_image text check (before_image is null or char_length(before_image) <= 2048),
    after_image text check (after_image is null or char_length(after_image) <= 2048),
    is_before_after boolean not null default false,
    slider_images jsonb check (slider_images is null or jsonb_typeof(slider_images) = 'array'
                               and jsonb_array_length(slider_images) <= 50),
    is_slider boolean not null default false,
    is_anonymous boolean not null default false,
    anonymous_name text check (anonymous_name is null or char_length(anonymous_name) <= 100),
    is_sensitive boolean not null default false,
    sensitivity_title text check (sensitivity_title is null or char_length(sensitivity_title) <= 200),
    sensitivity_description text
        check (sensitivity_description is null or char_length(sensitivity_description) <= 2000),
    reaction_id integer,
    reaction_text text check (reaction_text is null or char_length(reaction_text) <= 200),
    is_pinned boolean not null default false,
    pinned boolean not null default false,
    location_id text check (location_id is null or char_length(location_id) <= 200),
    location_name text check (location_name is null or char_length(location_name) <= 500),
    location_latitude double precision check (location_latitude is null or location_latitude between -90 and 90),
    location_longitude double precision
        check (location_longitude is null or location_longitude between -180 and 180),
    story_media text check (story_media is null or char_length(story_media) <= 2048),
    is_story boolean not null default false,
    story_duration integer,
    likes_count integer not null default 0,
    dislikes_count integer not null default 0,
    comments_count integer not null default 0,
    shares_count integer not null default 0,
    views_count integer not null default 0,
    copies_count integer not null default 0,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);

create index posts_created_idx on public.posts (created_at desc, id desc);
create index posts_user_created_idx on public.posts (user_id, created_at desc);
create index posts_community_created_idx on public.posts (community_id, created_at desc)
    where community_id is not null;
create index posts_space_created_idx on public.posts (space_id, created_at desc)
    where space_id is not null;
create index posts_shared_idx on public.posts (shared_post_id) where shared_post_id is not null;

-- Fills what the server decides on a new post and keeps it on later changes. Writes made by
-- the server's own functions (run as the owner) keep their values, so counters can move.
-- Runs with the writer's rights: current_user tells a client's write from the server's.
create function public.posts_server_columns() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
declare
    by_client boolean := current_user in ('anon', 'authenticated');
    c record;
    s record;
begin
    if new.type = 'liveEnded' then
        new.type := 'live_ended';
    end if;
    if new.media_type is null then
        new.media_type := case when new.type in ('image', 'video', 'audio', 'voice') then new.type
                               when new.media_url is not null and new.media_url <> '' then 'image'
                               else 'text' end;
    end if;

    if tg_op = 'UPDATE' then
        if by_client then
            new.id := old.id;
            new.user_id := old.user_id;
            new.created_at := old.created_at;
            new.likes_count := old.likes_count;
            new.dislikes_count := old.dislikes_count;
            new.comments_count := old.comments_count;
            new.shares_count := old.shares_count;
            new.views_count := old.views_count;
            new.copies_count := old.copies_count;
            new.community_id := old.community_id;
            new.space_id := old.space_id;
            new.community_name := old.community_name;
            new.community_avatar := old.community_avatar;
            new.space_name := old.space_name;
            new.space_avatar := old.space_avatar;
            new.post_source_type := old.post_source_type;
            new.shared_post_id := old.shared_post_id;
            new.status := old.status;
        end if;
        new.updated_at := now();
        return new;
    end if;

    if by_client then
        new.created_at := now();
        new.updated_at := new.created_at;
        new.likes_count := 0;
        new.dislikes_count := 0;
        new.comments_count := 0;
        new.shares_count := 0;
        new.views_count := 0;
        new.copies_count := 0;
        new.status := 'published';
    end if;
    new.post_source_type := 'user_post';
    new.space_name := null;
    new.space_avatar := null;
    new.community_name := null;
    new.community_avatar := null;
    if new.space_id is not null then
        select sp.name, coalesce(sp.avatar_url, sp.profile_image) as avatar into s
          from spaces sp where sp.id = new.space_id;
        new.space_name := s.name;
        new.space_avatar := s.avatar;
        new.post_source_type := 'space_post';
    end if;
    if new.community_id is not null then
        select cm.name, cm.avatar_url, cm.requires_approval into c
          from communities cm where cm.id = new.community_id;
        new.community_name := c.name;
        new.community_avatar := c.avatar_url;
        new.post_source_type := 'community_post';
        if by_client and c.requires_approval
           and coalesce(public.community_role(new.community_id, new.user_id), '')
               not in ('owner', 'admin', 'moderator') then
            new.status := 'pending';
        end if;
    end if;
    return new;
end
$$;

create trigger posts_10_server_columns
    before insert or update on public.posts
    for each row execute function public.posts_server_columns();

-- A re-share counts on its original.
create function public.posts_count_shares() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' and new.shared_post_id is not null then
        update posts set shares_count = shares_count + 1 where id = new.shared_post_id;
    elsif tg_op = 'DELETE' and old.shared_post_id is not null then
        update posts set shares_count = greatest(shares_count - 1, 0) where id = old.shared_post_id;
    end if;
    return null;
end
$$;

create trigger posts_count_shares
    after insert or delete on public.posts
    for each row execute function public.posts_count_shares();

-- Whether the caller may read a post with these properties (its anonymity aside). Shared by
-- the table's policy, posts_feed and the procedures.
create function public.post_visible(author uuid, privacy text, cid uuid, sid uuid, post_status text)
    returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null and (
        author = auth.uid()
        or (not public.is_blocked_between(author, auth.uid())
            and (post_status = 'published'
                 or (cid is not null and public.community_role(cid) in ('owner', 'admin', 'moderator')))
            and (cid is null or public.can_read_community(cid))
            and (sid is null or public.can_read_space(sid))
            and ((privacy is distinct from 'followers'
                  and (cid is not null or sid is not null
                       or coalesce((select p.posts_privacy from profiles p where p.id = author),
                                   'everyone') <> 'followers'))
                 or public.is_follower(author, auth.uid()))))
$$;

alter table public.posts enable row level security;

create policy posts_read on public.posts
    for select to authenticated
    using (user_id = auth.uid()
           or (not is_anonymous and public.post_visible(user_id, posts_privacy, community_id,
                                                        space_id, status)));
create policy posts_insert_own on public.posts
    for insert to authenticated
    with check (user_id = auth.uid() and public.is_account_active()
                and (community_id is null or public.can_post_in_community(community_id))
                and (space_id is null or public.can_post_in_space(space_id))
                and (shared_post_id is null
                     or exists (select 1 from public.posts o where o.id = shared_post_id)));
create policy posts_update_own on public.posts
    for update to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid() and public.is_account_active());
create policy posts_delete_own on public.posts
    for delete to authenticated using (user_id = auth.uid());

revoke all on public.posts from anon, authenticated;
grant select, insert, update, delete on public.posts to authenticated;

revoke all on function public.post_visible(uuid, text, uuid, uuid, text) from public, anon;
grant execute on function public.post_visible(uuid, text, uuid, uuid, text) to authenticated;

select realtime.enable('public.posts');
