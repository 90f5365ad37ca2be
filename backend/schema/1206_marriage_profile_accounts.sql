-- A marriage profile that hides its name does not give its account away: the account comes
-- back only to the owner and to the other side of an accepted request, and a request names the
-- profile it is for, the backend finding the account behind it.
alter table public.contact_requests
    add column marriage_profile_id uuid references public.marriage_profiles (id) on delete cascade;
grant insert (marriage_profile_id) on public.contact_requests to authenticated;

create or replace view public.marriage_profiles_visible with (security_barrier) as
select p.id, case when own or linked then p.user_id end as user_id,
       case when own or linked or not p.hide_name_until_approval then p.name end as name,
       p.gender, p.age, p.city, p.country, p.profession, p.marital_status, p.description,
       p.goal, p.desired_partner_specs,
       case when own or linked or not p.hide_image_until_approval then p.profile_image_url
       end as profile_image_url,
       p.hide_image_until_approval, p.hide_name_until_approval,
       case when own or linked then p.contact_methods end as contact_methods,
       p.created_at, p.updated_at, p.is_active, p.is_verified, p.received_requests_count,
       p.sent_requests_count
  from public.marriage_profiles p
 cross join lateral (
       select p.user_id = auth.uid() as own,
              exists (select 1 from public.contact_requests q
                       where q.kind = 'marriage' and q.status = 'accepted'
                         and ((q.sender_id = auth.uid() and q.receiver_id = p.user_id)
                              or (q.receiver_id = auth.uid() and q.sender_id = p.user_id)))
                  as linked) w
 where auth.uid() is not null and (p.is_active or own or linked);

create or replace function public.contact_requests_marriage_insert() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    sent integer;
begin
    if new.kind is null and new.sender_id is not null then
        new.kind := 'marriage';
    end if;
    if new.kind is distinct from 'marriage' then
        return new;
    end if;
    new.status := 'pending';
    new.sent_at := now();
    new.responded_at := null;
    if new.sender_id is distinct from auth.uid() then
        -- The row policy refuses it; nothing is counted for someone else.
        return new;
    end if;
    -- The request names a profile; its account is the backend's to know.
    new.receiver_id := (select p.user_id from marriage_profiles p
                         where p.id = new.marriage_profile_id and p.is_active);
    if new.receiver_id is null then
        raise exception 'the receiver has no marriage profile' using errcode = '23503';
    end if;
    insert into public.daily_contact_limits as l (user_id, date, requests_sent)
    values (new.sender_id, private.marriage_today(), 1)
    on conflict (user_id, date) do update set requests_sent = l.requests_sent + 1
    returning l.requests_sent into sent;
    if sent > 3 then
        perform private.refuse('HV429', 'daily contact request limit reached', 429);
    end if;
    return new;
end
$$;
