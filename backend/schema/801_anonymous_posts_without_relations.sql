-- An anonymous post of another author is shown, acted on and commented on without asking any
-- relation between its author and the reader (blocks, mutes, follows) or the author's own
-- switches: each of those is something a reader can set or learn, so toggling them over a set
-- of candidates would tell who wrote the post. What is left decides by the post and its place
-- alone. For the same reason an anonymous post cannot be for followers only, nor take comments
-- from followers only; older rows of that kind are shown to their author alone.

alter table public.posts add constraint posts_anonymous_without_followers_gate
    check (not is_anonymous
           or (posts_privacy <> 'followers' and comment_permission <> 'followers')) not valid;

-- The helpers it calls by name now live in private.
create or replace function public.post_visible(author uuid, privacy text, cid uuid, sid uuid,
                                               post_status text)
    returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null and (
        author = auth.uid()
        or (not private.is_blocked_between(author, auth.uid())
            and ((cid is not null or sid is not null) or not private.profile_is_locked(author))
            and (post_status = 'published'
                 or (cid is not null and private.community_role(cid) in ('owner', 'admin', 'moderator')))
            and (cid is null or public.can_read_community(cid))
            and (sid is null or public.can_read_space(sid))
            and ((privacy is distinct from 'followers'
                  and (cid is not null or sid is not null
                       or coalesce((select p.posts_privacy from profiles p where p.id = author),
                                   'everyone') <> 'followers'))
                 or private.is_follower(author, auth.uid()))))
$$;

-- Whether the caller may read a post, anonymity included: the one test behind the feed, the
-- actions on a post and re-shares.
create function public.post_seen_by_caller(author uuid, privacy text, cid uuid, sid uuid,
                                           post_status text, anonymous boolean)
    returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select case
        when auth.uid() is null then false
        when author = auth.uid() or not anonymous
            then public.post_visible(author, privacy, cid, sid, post_status)
        else privacy is distinct from 'followers'
             and (post_status = 'published'
                  or (cid is not null and private.community_role(cid) in ('owner', 'admin', 'moderator')))
             and (cid is null or public.can_read_community(cid))
             and (sid is null or public.can_read_space(sid))
    end
$$;

revoke all on function public.post_seen_by_caller(uuid, text, uuid, uuid, text, boolean)
    from public, anon;
grant execute on function public.post_seen_by_caller(uuid, text, uuid, uuid, text, boolean)
    to authenticated;

create or replace function public.post_actionable_by_caller(pid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (
        select 1 from posts p
        where p.id = pid
          and public.post_seen_by_caller(p.user_id, p.posts_privacy, p.community_id, p.space_id,
                                         p.status, p.is_anonymous))
$$;

create or replace function public.post_shareable(pid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (
        select 1 from posts o
        where o.id = pid
          and public.post_seen_by_caller(o.user_id, o.posts_privacy, o.community_id, o.space_id,
                                         o.status, o.is_anonymous))
$$;

-- Comments: an anonymous post's "followers" rule (older rows only) lets no one but its author.
create or replace function public.can_comment_on_post(pid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    p record;
    rule text;
begin
    if me is null or pid is null or not private.is_account_active() then
        return false;
    end if;
    select x.user_id, x.community_id, x.space_id, x.comment_permission, x.is_anonymous into p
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
        return not p.is_anonymous and private.is_follower(p.user_id, me);
    end if;
    return true;
end
$$;

create or replace view public.posts_feed as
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
where public.post_seen_by_caller(p.user_id, p.posts_privacy, p.community_id, p.space_id, p.status,
                                 p.is_anonymous)
  and not exists (select 1 from public.hidden_posts h
                  where h.user_id = auth.uid() and h.post_id = p.id)
  and (p.user_id = auth.uid() or p.is_anonymous
       or not private.is_post_author_muted(p.user_id, auth.uid()));
