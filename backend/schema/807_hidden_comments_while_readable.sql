-- The list of comments a user hid gives a comment's text, author and post only while the
-- comment is still readable to that user apart from the hiding itself: after its author
-- blocks them, or once the post is gone from their reach, the row stays (so it can be shown
-- again) with those left empty.

create or replace function public.get_user_hidden_comments(p_user_id uuid)
    returns table (comment_id uuid, hidden_at timestamptz, reason text, comment_content text,
                   comment_created_at timestamptz, commenter_name text, commenter_avatar text,
                   post_id uuid)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        raise exception 'hidden comments are listed for the signed-in user only'
            using errcode = '42501';
    end if;
    return query
    select h.comment_id, h.hidden_at, h.reason,
           case when r.readable then c.content end,
           case when r.readable then c.created_at end,
           case when r.readable then p.name end,
           case when r.readable then p.avatar_url end,
           case when r.readable then c.post_id end
      from hidden_comments h
      join comments c on c.id = h.comment_id and not c.is_deleted
      left join profiles p on p.id = c.user_id
      cross join lateral (
          select public.post_actionable_by_caller(c.post_id)
                 and (c.user_id = auth.uid()
                      or not private.is_blocked_between(c.user_id, auth.uid())) as readable) r
     where h.user_id = auth.uid()
     order by h.hidden_at desc, h.id desc;
end
$$;
