-- The feed pages order by created_at descending with nulls last, then id descending (the
-- client sends `created_at.desc.nullslast,id.desc`). PostgreSQL walks an index only in the
-- nulls order it was built with: without this one every feed read sorted all the posts it may
-- see, and took longer with each post written (a quarter of a second at 500 posts, four
-- seconds at 10,000).
create index posts_created_nulls_last_idx on public.posts (created_at desc nulls last, id desc);

-- What the visibility checks of a post really cost per row (each a security-definer function
-- that is never inlined, calling several more): measured at 70 to 400 microseconds, against
-- the planner's default of a quarter of a microsecond. With the default, a table not yet
-- analyzed looks cheaper to filter whole and sort than to walk the index above to its first
-- rows, and the prepared statement keeps that plan as the table grows, until it is next
-- analyzed. A later `create or replace` of one of these without a cost puts the default back.
alter function public.post_visible(uuid, text, uuid, uuid, text) cost 5000;
alter function public.post_seen_by_caller(uuid, text, uuid, uuid, text, boolean) cost 5000;
alter function private.carries_muted_hashtag(uuid) cost 1000;
alter function private.is_post_author_muted(uuid, uuid) cost 500;
