-- The owner's list of visitors: one row per visitor with the first and last visit and how
-- often they came, newest visit first. Only the owner gets it; a visitor on either side of a
-- block is left out.

create function public.get_profile_visitors(p_profile_owner_id uuid)
    returns table (visitor_id uuid, visitor_name text, visitor_avatar text,
                   visitor_verified boolean, first_visit_at timestamptz,
                   last_visit_at timestamptz, visit_count integer)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
begin
    if me is null or p_profile_owner_id is distinct from me then
        raise exception 'only the owner reads these' using errcode = '42501';
    end if;
    return query
        select v.visitor_id, p.name, p.avatar_url, p.is_verified, min(v.visited_at),
               max(v.visited_at), count(*)::integer
          from profile_visits v
          join profiles p on p.id = v.visitor_id
         where v.profile_owner_id = me
           and not public.is_blocked_between(me, v.visitor_id)
         group by v.visitor_id, p.name, p.avatar_url, p.is_verified
         order by max(v.visited_at) desc
         limit 500;
end
$$;

revoke all on function public.get_profile_visitors(uuid) from public, anon;
grant execute on function public.get_profile_visitors(uuid) to authenticated;
