-- An address resolves to an account only when its owner shows their e-mail to others (and no
-- block stands between the two): an exact match on any address told a caller who is behind
-- it. A caller still finds their own account by their own address.

create or replace function public.find_profile_by_email(p_email text)
    returns table (id uuid, name text, username text, avatar_url text, email text)
    language sql stable security definer set search_path = public, pg_temp as $$
    select p.id, p.name, p.username, p.avatar_url, v.email
    from profile_private v join profiles p on p.id = v.id
    left join user_settings s on s.user_id = p.id
    where auth.uid() is not null and btrim(coalesce(p_email, '')) <> ''
      and lower(v.email) = lower(btrim(p_email))
      and (p.id = auth.uid()
           or (coalesce(s.show_email, false)
               and not private.is_blocked_between(p.id, auth.uid())))
$$;
