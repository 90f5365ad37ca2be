-- The studio's event rows as a plain SQL function: without security definer and its own search
-- path the planner inlines it into each named query, so a count or a grouping reads the rows
-- it needs instead of a full copy of every event in the window. Every caller is a security
-- definer function of the studio already; the body names its tables by schema.
create or replace function private.studio_events(p_creator uuid, p_from timestamptz,
                                                 p_to timestamptz, p_source text)
    returns table (kind text, post_id uuid, person uuid, created_at timestamptz)
    language sql stable as $$
    select 'views', v.post_id, v.user_id, v.created_at from public.post_views v
      join public.posts p on p.id = v.post_id
     where p_source in ('views', 'all') and p.user_id = p_creator
       and v.created_at between p_from and p_to
    union all
    select 'likes', l.post_id, l.user_id, l.created_at from public.post_likes l
      join public.posts p on p.id = l.post_id
     where p_source in ('likes', 'all') and p.user_id = p_creator
       and l.created_at between p_from and p_to
    union all
    select 'comments', c.post_id, c.user_id, c.created_at from public.post_comments c
      join public.posts p on p.id = c.post_id
     where p_source in ('comments', 'all') and p.user_id = p_creator
       and c.created_at between p_from and p_to
    union all
    select 'shares', s.post_id, s.user_id, s.created_at from public.post_shares s
      join public.posts p on p.id = s.post_id
     where p_source in ('shares', 'all') and p.user_id = p_creator
       and s.created_at between p_from and p_to
$$;

revoke all on function private.studio_events(uuid, timestamptz, timestamptz, text)
    from public, anon, authenticated;
