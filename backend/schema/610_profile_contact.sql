-- The contact details of a profile (e-mail address and phone number) as one reader may see
-- them. Both live in profile_private, which only the owner reads; another signed-in user gets
-- each one only while the owner's settings show it, never across a block and never while the
-- profile is locked for them.

alter table public.profile_private
    add column phone text check (phone is null or char_length(phone) <= 40);

-- The owner keeps their own number; the e-mail stays the account's (120).
create policy profile_private_update_own on public.profile_private
    for update to authenticated using (id = auth.uid()) with check (id = auth.uid());
grant update (phone) on public.profile_private to authenticated;

create function public.get_profile_contact(p_user_id uuid)
    returns table (email text, phone text)
    language sql stable security definer set search_path = public, pg_temp as $$
    select case when own or (open_to_reader and coalesce(s.show_email, false)) then v.email end,
           case when own or (open_to_reader and coalesce(s.show_phone_number, true)) then v.phone end
    from profile_private v
    left join user_settings s on s.user_id = v.id
    cross join lateral (
        select auth.uid() is not null and v.id = auth.uid() as own,
               auth.uid() is not null
                   and not public.is_blocked_between(v.id, auth.uid())
                   and not public.profile_is_locked(v.id)
                   and coalesce((select p.status = 'active' from profiles p where p.id = v.id),
                                false) as open_to_reader
    ) k
    where v.id = p_user_id and auth.uid() is not null
$$;

revoke all on function public.get_profile_contact(uuid) from public, anon;
grant execute on function public.get_profile_contact(uuid) to authenticated;
