-- A muted hashtag takes its posts out of the muter's home feed and search; the hashtag's own
-- page still lists them (it reads posts_feed). A post carries a tag when a row of hashtags
-- names it for that post, whether the author's or a commenter's.

create index if not exists hashtags_post_idx on public.hashtags (post_id);

-- Whether the caller muted a tag that `pid` carries; under the caller's rights, which read
-- the caller's own mutes and the tags of the posts the caller may read.
create function private.carries_muted_hashtag(pid uuid) returns boolean
    language sql stable security invoker set search_path = public, pg_temp as $$
    select exists (select 1
                     from hashtags h
                     join hashtag_mutes m on m.hashtag_name = h.name
                    where h.post_id = pid and m.user_id = auth.uid())
$$;

-- The home feed: posts_feed without the posts of the caller's muted tags.
create view public.home_feed as
select f.*
  from public.posts_feed f
 where not private.carries_muted_hashtag(f.id);

-- Of `p_post_ids`, those that carry a tag the caller muted (the search leaves them out).
create function public.posts_with_muted_hashtags(p_post_ids uuid[])
    returns table (post_id uuid)
    language sql stable security invoker set search_path = public, pg_temp as $$
    select distinct h.post_id
      from hashtags h
      join hashtag_mutes m on m.hashtag_name = h.name and m.user_id = auth.uid()
     where h.post_id = any (coalesce(p_post_ids[1:500], '{}'))
$$;

revoke all on function private.carries_muted_hashtag(uuid) from public, anon, authenticated;
grant execute on function private.carries_muted_hashtag(uuid) to authenticated;
revoke all on public.home_feed from public, anon, authenticated;
grant select on public.home_feed to authenticated;
revoke all on function public.posts_with_muted_hashtags(uuid[]) from public, anon, authenticated;
grant execute on function public.posts_with_muted_hashtags(uuid[]) to authenticated;
