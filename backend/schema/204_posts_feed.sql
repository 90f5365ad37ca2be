-- The feed's view of posts: one row per post the caller may read, with the author's, the
-- space's and the community's names and pictures, leaving out posts the caller hid and
-- authors the caller muted. An anonymous post reaches other readers without its author's id,
-- name or avatar. The view runs with its owner's rights and decides visibility itself with
-- the same test as the table's policy.

create view public.posts_feed as
select p.id,
       case when p.is_anonymous and p.user_id is distinct from auth.uid() then null else p.user_id end as user_id,
       case when p.is_anonymous and p.user_id is distinct from auth.uid() then null else pr.name end as name,
       case when p.is_anonymous and p.user_id is distinct from auth.uid() then null else pr.avatar_url end
           as avatar_url,
       p.content, p.created_at, p.updated_at, p.type, p.media_type, p.media_url, p.media_urls,
       p.link_url, p.link_meta, p.bg_color, p.gradient_colors, p.pattern,
       p.likes_count, p.dislikes_count, p.comments_count, p.shares_count, p.views_count,
       p.copies_count,
       p.community_id, p.community_name, p.community_avatar,
       p.space_id, p.space_name, p.space_avatar, p.post_source_type,
       case when p.post_source_type = 'user_post' or (p.is_anonymous and p.user_id is distinct from auth.uid())
            then null else pr.name end as author_name,
       case when p.post_source_type = 'user_post' or (p.is_anonymous and p.user_id is distinct from auth.uid())
            then null else pr.avatar_url end as author_avatar,
       case when p.post_source_type = 'user_post' or (p.is_anonymous and p.user_id is distinct from auth.uid())
            then null else pr.is_verified end as author_is_verified,
       p.post_context_text,
       case when p.is_anonymous and p.user_id is distinct from auth.uid() then false else pr.is_verified end
           as is_verified,
       case when p.is_anonymous and p.user_id is distinct from auth.uid() then false else pr.is_gold_verified end
           as is_gold_verified,
       p.is_anonymous, p.anonymous_name, p.is_sensitive, p.sensitivity_title,
       p.sensitivity_description, p.posts_privacy, p.comment_permission, p.shared_post_id,
       p.story_media, p.is_story, p.story_duration, p.custom_text, p.custom_background_color,
       p.custom_text_color, p.before_image, p.after_image, p.is_before_after, p.slider_images,
       p.is_slider, p.location_id, p.location_name, p.location_latitude, p.location_longitude,
       p.reaction_id, p.reaction_text, p.is_pinned, p.pinned
from public.posts p
join public.profiles pr on pr.id = p.user_id
where public.post_visible(p.user_id, p.posts_privacy, p.community_id, p.space_id, p.status)
  and not exists (select 1 from public.hidden_posts h
                  where h.user_id = auth.uid() and h.post_id = p.id)
  and (p.user_id = auth.uid() or not public.is_post_author_muted(p.user_id, auth.uid()));

revoke all on public.posts_feed from anon, authenticated;
grant select on public.posts_feed to authenticated;

-- Pages of the feed for the caller. 'following' keeps the authors the caller follows (and the
-- caller's own posts); every other filter gives the newest posts.
create function public.get_posts_with_filter(filter_type text default 'newest',
                                             limit_count integer default 20,
                                             offset_count integer default 0)
    returns setof public.posts_feed
    language sql stable security invoker set search_path = public, pg_temp as $$
    select f.*
    from posts_feed f
    where filter_type is distinct from 'following'
       or f.user_id = auth.uid()
       or (f.user_id is not null and public.is_follower(f.user_id, auth.uid()))
    order by created_at desc, id desc
    limit least(greatest(coalesce(limit_count, 20), 0), 200)
    offset greatest(coalesce(offset_count, 0), 0)
$$;

revoke all on function public.get_posts_with_filter(text, integer, integer) from public, anon;
grant execute on function public.get_posts_with_filter(text, integer, integer) to authenticated;
