-- The composer's second source of trending tags, read when the procedure answers nothing:
-- each tag with the number of different posts carrying it. It reads `hashtags` as the caller,
-- so a tag counts only the posts the caller may read.

create view public.trending_hashtags with (security_invoker = true) as
    select h.name, count(distinct h.post_id) as post_count
      from public.hashtags h
     group by h.name;

revoke all on public.trending_hashtags from public, anon, authenticated;
grant select on public.trending_hashtags to authenticated;
