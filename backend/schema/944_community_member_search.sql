-- Members of a community whose name or user name holds the search text, matched literally
-- (no character of the text is a pattern), case-insensitively, for a caller who may read the
-- community: everybody signed in for a public one, its members for a private one.
create function public.search_community_members(p_community_id uuid, p_query text)
    returns table (user_id uuid, name text, username text, avatar_url text,
                   is_verified boolean, role text, joined_at timestamptz)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    q text := lower(btrim(coalesce(p_query, '')));
begin
    if auth.uid() is null or not public.can_read_community(p_community_id) then
        raise exception 'لا يمكنك البحث في أعضاء هذا المجتمع' using errcode = '42501';
    end if;
    if q = '' or char_length(q) > 200 then
        return;
    end if;
    return query
        select p.id, p.name, p.username, p.avatar_url, coalesce(p.is_verified, false),
               case when c.owner_id = p.id then 'admin' else m.role end, m.joined_at
          from community_members m
          join communities c on c.id = m.community_id
          join profiles p on p.id = m.user_id
         where m.community_id = p_community_id
           and m.status in ('approved', 'active')
           and (strpos(lower(coalesce(p.name, '')), q) > 0
                or strpos(lower(coalesce(p.username, '')), q) > 0)
         order by (c.owner_id = p.id) desc, m.joined_at
         limit 200;
end
$$;
revoke all on function public.search_community_members(uuid, text) from public, anon;
grant execute on function public.search_community_members(uuid, text) to authenticated;
