-- A re-share names an original that exists and that its writer may read. The insert policy of
-- 202 asked for "a post whose id is shared_post_id" inside a sub-select on posts, where the
-- bare column named the sub-select's own row, so every re-share was refused. The test runs
-- with definer rights: an anonymous original of another author, which the feed shows without
-- its author, can be re-shared too.

create function public.post_shareable(pid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (
        select 1 from posts o
        where o.id = pid
          and (o.user_id = auth.uid()
               or public.post_visible(o.user_id, o.posts_privacy, o.community_id, o.space_id,
                                      o.status)))
$$;

revoke all on function public.post_shareable(uuid) from public, anon;
grant execute on function public.post_shareable(uuid) to authenticated;

drop policy posts_insert_own on public.posts;
create policy posts_insert_own on public.posts
    for insert to authenticated
    with check (user_id = auth.uid() and public.is_account_active()
                and (community_id is null or public.can_post_in_community(community_id))
                and (space_id is null or public.can_post_in_space(space_id))
                and (shared_post_id is null or public.post_shareable(shared_post_id)));
