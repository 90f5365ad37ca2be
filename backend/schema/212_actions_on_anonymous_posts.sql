-- Readers act on the anonymous posts the feed shows them: they react to, hide, save, view and
-- report them. The write policies of 203, 206, 207 and 209 asked whether the caller can read
-- the post from posts, which never holds another author's anonymous post, so every such
-- action was refused. The reads keep the older test: the rows beside a post (files, mentions,
-- reactions) name its author, which an anonymous post must not give away.

create function public.post_actionable_by_caller(pid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (
        select 1 from posts p
        where p.id = pid
          and (p.user_id = auth.uid()
               or public.post_visible(p.user_id, p.posts_privacy, p.community_id, p.space_id,
                                      p.status)))
$$;

revoke all on function public.post_actionable_by_caller(uuid) from public, anon;
grant execute on function public.post_actionable_by_caller(uuid) to authenticated;

drop policy hidden_posts_insert_own on public.hidden_posts;
create policy hidden_posts_insert_own on public.hidden_posts
    for insert to authenticated
    with check (user_id = auth.uid() and public.post_actionable_by_caller(post_id));

drop policy saved_posts_insert_own on public.saved_posts;
create policy saved_posts_insert_own on public.saved_posts
    for insert to authenticated
    with check (user_id = auth.uid() and public.post_actionable_by_caller(post_id));

drop policy reactions_insert_own on public.reactions;
create policy reactions_insert_own on public.reactions
    for insert to authenticated
    with check (user_id = auth.uid() and public.is_account_active()
                and public.post_actionable_by_caller(post_id));

drop policy post_views_insert_own on public.post_views;
create policy post_views_insert_own on public.post_views
    for insert to authenticated
    with check (user_id = auth.uid() and public.post_actionable_by_caller(post_id));

drop policy post_reports_insert_own on public.post_reports;
create policy post_reports_insert_own on public.post_reports
    for insert to authenticated
    with check (reporter_id = auth.uid() and status = 'open'
                and public.post_actionable_by_caller(post_id));
