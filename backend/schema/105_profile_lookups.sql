-- Narrow lookups that must not go through the public table.

-- Whether a user name is free. The registration runs before any session exists, so this is
-- open to the public key; user names are public handles anyway.
create function public.is_username_available(p_username text) returns boolean
    language sql stable security definer set search_path = public as $$
    select coalesce(p_username, '') <> ''
       and not exists (select 1 from profiles where username = p_username)
$$;

grant execute on function public.is_username_available(text) to anon, authenticated;

-- A user addressed by e-mail (community invitations): an exact, case-insensitive match only,
-- so the private addresses cannot be searched by pattern.
create function public.find_profile_by_email(p_email text)
    returns table (id uuid, name text, username text, avatar_url text, email text)
    language sql stable security definer set search_path = public as $$
    select p.id, p.name, p.username, p.avatar_url, v.email
    from profile_private v join profiles p on p.id = v.id
    where auth.uid() is not null and btrim(coalesce(p_email, '')) <> ''
      and lower(v.email) = lower(btrim(p_email))
$$;

revoke all on function public.find_profile_by_email(text) from public, anon;
grant execute on function public.find_profile_by_email(text) to authenticated;
