-- Videos: one view per user and video (the post_views rows of add_post_view, so a video seen in
-- the feed and in the videos tab counts once), recommendations over what the caller may read,
-- and the number of savers of a video without anyone's rows. Every function works for
-- auth.uid(); a passed user id is ignored.

create function public.add_video_view(p_post_id uuid, p_user_id uuid default null)
    returns boolean
    language plpgsql security invoker set search_path = public, pg_temp as $$
declare
    fresh boolean;
begin
    if auth.uid() is null then
        raise exception 'a view needs a signed-in user' using errcode = '42501';
    end if;
    select v.is_new_view into fresh from public.add_post_view(p_post_id, null) v;
    return coalesce(fresh, false);
end
$$;

-- Whether a posts_feed row is a video: its type, or its media address's ending.
create function public.feed_row_is_video(p_type text, p_media_url text) returns boolean
    language sql immutable set search_path = public, pg_temp as $$
    select p_type = 'video' or p_media_url like '%.mp4' or p_media_url like '%.mov'
           or p_media_url like '%.avi'
$$;

-- Up to p_limit (at most 20) readable videos to follow the seed: the seed's author first, then
-- the most liked and newest. {"data": [{"id": ...}, ...]}.
create function public.recommend_videos_for_user(p_seed_post_id uuid, p_limit integer default 6,
                                                 p_user_id uuid default null)
    returns jsonb
    language sql stable security invoker set search_path = public, pg_temp as $$
    with seed as (select f.user_id from public.posts_feed f where f.id = p_seed_post_id)
    select jsonb_build_object('data', coalesce(jsonb_agg(jsonb_build_object('id', r.id)
                                                         order by r.rank), '[]'::jsonb))
    from (select f.id,
                 row_number() over (order by (f.user_id is not null
                                              and f.user_id = (select user_id from seed)) desc,
                                    f.likes_count desc, f.created_at desc, f.id) as rank
          from public.posts_feed f
          where public.feed_row_is_video(f.type, f.media_url)
            and f.id is distinct from p_seed_post_id
          order by rank
          limit greatest(0, least(coalesce(p_limit, 6), 20))) r
$$;

-- How many users keep a video to watch later; 0 for a post the caller may not read.
create function public.video_watch_later_count(p_post_id uuid) returns integer
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null
       or not exists (select 1 from public.posts_feed f where f.id = p_post_id) then
        return 0;
    end if;
    return (select count(*)::integer from public.video_watch_later w where w.post_id = p_post_id);
end
$$;

revoke all on function public.add_video_view(uuid, uuid),
    public.feed_row_is_video(text, text),
    public.recommend_videos_for_user(uuid, integer, uuid),
    public.video_watch_later_count(uuid) from public, anon;
grant execute on function public.add_video_view(uuid, uuid),
    public.feed_row_is_video(text, text),
    public.recommend_videos_for_user(uuid, integer, uuid),
    public.video_watch_later_count(uuid) to authenticated;

-- A second device of the same user sees the watch-later list change live; others' rows never
-- reach it (the stream reads each row with the subscriber's rights).
select realtime.enable('public.video_watch_later');
