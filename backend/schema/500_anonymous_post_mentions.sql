-- Mentions in an anonymous post. The mention row and its notification would otherwise name
-- the author the post hides, so for such a post both are written here with no sender: the
-- caller must be the post's author and the post anonymous; blocked pairs, the author and
-- unknown users are left out.

alter table public.post_mentions alter column mentioner_id drop not null;

create function public.create_anonymous_post_mentions(p_post_id uuid, p_user_ids uuid[])
    returns integer
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
    n integer;
begin
    if me is null then
        raise exception 'a signed-in user is required' using errcode = '42501';
    end if;
    if not exists (select 1 from posts p
                   where p.id = p_post_id and p.user_id = me and p.is_anonymous) then
        raise exception 'not an anonymous post of the caller' using errcode = '42501';
    end if;
    if cardinality(p_user_ids) > 100 then
        raise exception 'at most 100 mentions per post' using errcode = '22023';
    end if;
    with targets as (
        select distinct r as id
        from unnest(p_user_ids) as r
        where r is not null and r <> me
          and exists (select 1 from profiles pr where pr.id = r)
          and not public.is_blocked_between(r, me)
          and not exists (select 1 from post_mentions m
                          where m.post_id = p_post_id and m.mentioned_user_id = r)
    ), rows as (
        insert into post_mentions (post_id, mentioner_id, mentioned_user_id)
        select p_post_id, null, t.id from targets t
        returning mentioned_user_id
    )
    insert into notifications (receiver_id, sender_id, type, ref_id, data)
    select r.mentioned_user_id, null, 'mention', p_post_id::text,
           jsonb_build_object('post_id', p_post_id, 'anonymous', true)
    from rows r;
    get diagnostics n = row_count;
    return n;
end
$$;

revoke all on function public.create_anonymous_post_mentions(uuid, uuid[]) from public, anon;
grant execute on function public.create_anonymous_post_mentions(uuid, uuid[]) to authenticated;
