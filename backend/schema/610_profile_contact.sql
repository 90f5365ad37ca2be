-- The phone number of a profile, kept beside the e-mail address in profile_private (only the
-- owner reads that table), and shown to another reader through get_profile_contact only while
-- the owner's show_phone_number is on. A profile locked for the reader gives nothing at all.

alter table public.profile_private
    add column phone text check (phone is null or char_length(phone) <= 40);

-- The owner keeps their own number; the e-mail stays the account's (120).
create policy profile_private_update_own on public.profile_private
    for update to authenticated using (id = auth.uid()) with check (id = auth.uid());
grant update (phone) on public.profile_private to authenticated;

create or replace function public.get_profile_contact(p_user_id uuid)
    returns jsonb
    language sql stable security definer set search_path = public, pg_temp as $$
    select case
               when p_user_id = auth.uid() then
                   jsonb_build_object('email', v.email, 'birth_date', v.birth_date,
                                      'phone', v.phone)
               when public.profile_is_locked(p_user_id) then '{}'::jsonb
               else jsonb_build_object(
                   'email', case when coalesce(s.show_email, false) then v.email end,
                   'birth_date', case when p.show_birth_date then v.birth_date end,
                   'phone', case when coalesce(s.show_phone_number, true) then v.phone end)
           end
      from profile_private v
      join profiles p on p.id = v.id
      left join user_settings s on s.user_id = v.id
     where v.id = p_user_id and auth.uid() is not null
       and not public.is_blocked_between(p_user_id, auth.uid())
$$;

revoke all on function public.get_profile_contact(uuid) from public, anon;
grant execute on function public.get_profile_contact(uuid) to authenticated;
