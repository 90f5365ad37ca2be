-- A story reaches the audience its author chose in `privacy_stories`: everyone, the accepted
-- followers, or nobody but the author. Reads, views and likes all ask the same question.
create function private.story_audience_allows(author uuid, viewer uuid default auth.uid())
    returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    audience text := (select s.privacy_stories from user_settings s where s.user_id = author);
begin
    if viewer is null then
        return false;
    end if;
    if author = viewer then
        return true;
    end if;
    return case coalesce(audience, 'everyone')
               when 'none' then false
               when 'followers' then private.is_follower(author, viewer)
               else true
           end;
end
$$;

revoke all on function private.story_audience_allows(uuid, uuid) from public, anon;
grant execute on function private.story_audience_allows(uuid, uuid) to authenticated;

create or replace function public.story_readable_by_caller(p_story_id uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from stories s
                   where s.id = p_story_id
                     and (s.user_id = auth.uid()
                          or (s.expires_at > now() and not is_blocked_between(s.user_id)
                              and private.story_audience_allows(s.user_id))));
$$;

drop policy stories_read_active on public.stories;
create policy stories_read_active on public.stories
    for select to authenticated
    using (user_id = auth.uid()
           or (expires_at > now() and not public.is_blocked_between(user_id)
               and private.story_audience_allows(user_id)));

create or replace function public.increment_story_view(p_story_id uuid, p_user_id uuid default null)
    returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or (p_user_id is not null and p_user_id <> auth.uid()) then
        raise exception 'not allowed' using errcode = '42501';
    end if;
    if not story_readable_by_caller(p_story_id) then
        raise exception 'story not found' using errcode = 'P0002';
    end if;
    insert into story_views (story_id, user_id) values (p_story_id, auth.uid())
        on conflict (story_id, user_id) do nothing;
end
$$;

create or replace function public.toggle_story_reaction(p_story_id uuid, p_user_id uuid default null,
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
    if not story_readable_by_caller(p_story_id) then
        raise exception 'story not found' using errcode = 'P0002';
    end if;
    delete from story_reactions
     where story_id = p_story_id and user_id = auth.uid() and type = 'like';
    if not found then
        insert into story_reactions (story_id, user_id, type) values (p_story_id, auth.uid(), 'like');
    end if;
end
$$;
