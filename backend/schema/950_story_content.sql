-- What a story shows (its kind, text, picture or video and their styles), who saw and liked it,
-- and the clicks on its links. Others read a story only while it is active and outside a block;
-- its author reads all of theirs. The lists of viewers and likers go to the author alone.

alter table public.stories
    add column type text not null default 'text' check (type in ('text', 'image', 'video')),
    add column text text check (char_length(text) <= 5000),
    add column media_url text check (char_length(media_url) <= 2048),
    add column bg_color text check (char_length(bg_color) <= 16),
    add column text_color text check (char_length(text_color) <= 16),
    add column font_family text check (char_length(font_family) <= 64),
    add column font_weight text check (char_length(font_weight) <= 32),
    add column font_size double precision check (font_size between 1 and 200),
    add column gradient_colors text check (char_length(gradient_colors) <= 256),
    add column pattern text check (char_length(pattern) <= 64),
    add column overlay_text text check (char_length(overlay_text) <= 1000),
    add column overlay_link text check (char_length(overlay_link) <= 2048),
    add column overlay_position text check (overlay_position in ('top', 'center', 'bottom')),
    add column overlay_x double precision check (overlay_x between 0 and 1),
    add column overlay_y double precision check (overlay_y between 0 and 1),
    add column effect text check (effect in ('grayscale', 'sepia', 'saturate'));

-- The author's profile embeds through this key (profiles!stories_user_id_fkey); a profile goes
-- with its user, so deleting the user still removes the stories.
alter table public.stories drop constraint stories_user_id_fkey;
alter table public.stories add constraint stories_user_id_fkey
    foreign key (user_id) references public.profiles (id) on delete cascade;

create index stories_active on public.stories (expires_at desc, created_at desc);

drop policy stories_read_unblocked on public.stories;
create policy stories_read_active on public.stories
    for select to authenticated
    using (user_id = auth.uid()
           or (expires_at > now() and not public.is_blocked_between(user_id)));

select realtime.enable('public.stories');

-- A view by the caller, once per user and story; only on a story the caller may read.
create function public.increment_story_view(p_story_id uuid, p_user_id uuid default null)
    returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or (p_user_id is not null and p_user_id <> auth.uid()) then
        raise exception 'not allowed' using errcode = '42501';
    end if;
    if not exists (select 1 from stories s
                   where s.id = p_story_id
                     and (s.user_id = auth.uid()
                          or (s.expires_at > now() and not is_blocked_between(s.user_id)))) then
        raise exception 'story not found' using errcode = 'P0002';
    end if;
    insert into story_views (story_id, user_id) values (p_story_id, auth.uid())
        on conflict (story_id, user_id) do nothing;
end
$$;

-- Likes the story for the caller, or takes the like back.
create function public.toggle_story_reaction(p_story_id uuid, p_user_id uuid default null,
                                             p_type text default 'like')
    returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or (p_user_id is not null and p_user_id <> auth.uid()) then
        raise exception 'not allowed' using errcode = '42501';
    end if;
    if coalesce(p_type, 'like') <> 'like' then
        raise exception 'unknown reaction' using errcode = '22023';
    end if;
    if not exists (select 1 from stories s
                   where s.id = p_story_id
                     and (s.user_id = auth.uid()
                          or (s.expires_at > now() and not is_blocked_between(s.user_id)))) then
        raise exception 'story not found' using errcode = 'P0002';
    end if;
    delete from story_reactions
     where story_id = p_story_id and user_id = auth.uid() and type = 'like';
    if not found then
        insert into story_reactions (story_id, user_id, type) values (p_story_id, auth.uid(), 'like');
    end if;
end
$$;

-- Who viewed the caller's own story, newest first; nothing for anyone else's.
create function public.get_story_viewers(p_story_id uuid, p_limit integer default 200,
                                         p_offset integer default 0)
    returns table (visitor_id uuid, visitor_name text, visitor_avatar text,
                   viewed_at timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select v.user_id, p.name, p.avatar_url, v.created_at
      from story_views v
      join stories s on s.id = v.story_id
      left join profiles p on p.id = v.user_id
     where v.story_id = p_story_id and s.user_id = auth.uid()
     order by v.created_at desc, v.id desc
     limit least(greatest(coalesce(p_limit, 200), 0), 200)
    offset greatest(coalesce(p_offset, 0), 0);
$$;

-- Who liked the caller's own story, newest first; nothing for anyone else's.
create function public.get_story_reactions(p_story_id uuid, p_type text default 'like',
                                           p_limit integer default 200, p_offset integer default 0)
    returns table (user_id uuid, user_name text, user_avatar text, type text,
                   reacted_at timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select r.user_id, p.name, p.avatar_url, r.type, r.created_at
      from story_reactions r
      join stories s on s.id = r.story_id
      left join profiles p on p.id = r.user_id
     where r.story_id = p_story_id and s.user_id = auth.uid()
       and (p_type is null or r.type = p_type)
     order by r.created_at desc, r.id desc
     limit least(greatest(coalesce(p_limit, 200), 0), 200)
    offset greatest(coalesce(p_offset, 0), 0);
$$;

revoke all on function public.increment_story_view(uuid, uuid) from public, anon;
revoke all on function public.toggle_story_reaction(uuid, uuid, text) from public, anon;
revoke all on function public.get_story_viewers(uuid, integer, integer) from public, anon;
revoke all on function public.get_story_reactions(uuid, text, integer, integer) from public, anon;
grant execute on function public.increment_story_view(uuid, uuid) to authenticated;
grant execute on function public.toggle_story_reaction(uuid, uuid, text) to authenticated;
grant execute on function public.get_story_viewers(uuid, integer, integer) to authenticated;
grant execute on function public.get_story_reactions(uuid, text, integer, integer) to authenticated;

-- Clicks on story links: written by signed-in users, read by nobody through the interface.
create table public.link_clicks (
    id bigserial primary key,
    tag text not null check (char_length(tag) between 1 and 2048),
    clicked_at timestamptz not null default now()
);

create function public.link_clicks_server_time() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.clicked_at := now();
    end if;
    return new;
end
$$;

revoke all on function public.link_clicks_server_time() from public, anon, authenticated;

create trigger link_clicks_server_time
    before insert on public.link_clicks
    for each row execute function public.link_clicks_server_time();

alter table public.link_clicks enable row level security;
create policy link_clicks_insert on public.link_clicks
    for insert to authenticated with check (true);

revoke all on public.link_clicks from public, anon, authenticated;
grant insert on public.link_clicks to authenticated;
grant usage on sequence public.link_clicks_id_seq to authenticated;

-- Story pictures and videos: stories/<uploader>/<file>.
create or replace function storage.path_allows(name text, uid uuid) returns boolean
    language sql immutable
    as $$
    select case split_part(name, '/', 1)
        when 'avatars' then array_length(string_to_array(name, '/'), 1) = 2
                            and split_part(split_part(name, '/', 2), '.', 1) = uid::text
        when 'covers' then array_length(string_to_array(name, '/'), 1) = 2
                           and split_part(split_part(name, '/', 2), '.', 1) = uid::text
        when 'live_streams' then split_part(split_part(name, '/', 2), '_', 1) = uid::text
        when 'camera' then split_part(name, '/', 2) = uid::text
        when 'audio' then split_part(name, '/', 2) = uid::text
        when 'posts_stories' then split_part(name, '/', 2) = uid::text
        when 'posts_files' then split_part(name, '/', 2) = uid::text
        when 'stories' then array_length(string_to_array(name, '/'), 1) = 3
                            and split_part(name, '/', 2) = uid::text
        else true
    end
$$;
