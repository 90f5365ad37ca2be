-- Profile visits: one row each time a signed-in user opens someone else's profile (repeats within
-- a minute count once). Only the profile's owner reads them; visits are written only through
-- record_profile_visit, which records the caller and refuses a visit across a block.

create table public.profile_visits (
    id bigserial primary key,
    profile_owner_id uuid not null references auth.users (id) on delete cascade,
    visitor_id uuid not null references auth.users (id) on delete cascade,
    visited_at timestamptz not null default now(),
    check (profile_owner_id <> visitor_id)
);
create index profile_visits_owner_idx on public.profile_visits (profile_owner_id, visited_at desc);
create index profile_visits_pair_idx
    on public.profile_visits (profile_owner_id, visitor_id, visited_at desc);

alter table public.profile_visits enable row level security;

create policy profile_visits_read_owner on public.profile_visits
    for select to authenticated using (profile_owner_id = auth.uid());

revoke all on public.profile_visits from anon, authenticated;
grant select on public.profile_visits to authenticated;
revoke all on sequence public.profile_visits_id_seq from anon, authenticated;

create function public.record_profile_visit(p_profile_owner_id uuid)
    returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
begin
    if me is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    if p_profile_owner_id is null or p_profile_owner_id = me then
        return;
    end if;
    if not exists (select 1 from profiles p where p.id = p_profile_owner_id) then
        raise exception 'no such profile' using errcode = 'P0002';
    end if;
    if public.is_blocked_between(p_profile_owner_id, me) then
        raise exception 'blocked' using errcode = '42501';
    end if;
    -- Serialises two calls of one visitor so the one-minute rule holds under concurrency.
    perform pg_advisory_xact_lock(hashtextextended(p_profile_owner_id::text || me::text, 600));
    if exists (select 1 from profile_visits v
               where v.profile_owner_id = p_profile_owner_id and v.visitor_id = me
                 and v.visited_at > now() - interval '1 minute') then
        return;
    end if;
    insert into profile_visits (profile_owner_id, visitor_id) values (p_profile_owner_id, me);
end
$$;

-- The four counters of the owner's visitors: distinct visitors overall, visits overall, and
-- distinct visitors since the start of today and within the last seven days (server time).
create function public.get_profile_visitor_stats(p_profile_owner_id uuid)
    returns jsonb
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
    answer jsonb;
begin
    if me is null or p_profile_owner_id is distinct from me then
        raise exception 'only the owner reads these' using errcode = '42501';
    end if;
    select jsonb_build_object(
               'total_visitors', count(distinct v.visitor_id),
               'total_visits', count(*),
               'today_visitors',
               count(distinct v.visitor_id) filter (where v.visited_at >= date_trunc('day', now())),
               'week_visitors',
               count(distinct v.visitor_id) filter (where v.visited_at >= now() - interval '7 days'))
      into answer
      from profile_visits v
     where v.profile_owner_id = me;
    return answer;
end
$$;

revoke all on function public.record_profile_visit(uuid) from public, anon;
grant execute on function public.record_profile_visit(uuid) to authenticated;
revoke all on function public.get_profile_visitor_stats(uuid) from public, anon;
grant execute on function public.get_profile_visitor_stats(uuid) to authenticated;

-- The private profile fields another user may see: the e-mail address while the owner's
-- show_email is on, the birth date while show_birth_date is on; nothing across a block. The
-- owner gets both.
create function public.get_profile_contact(p_user_id uuid)
    returns jsonb
    language sql stable security definer set search_path = public, pg_temp as $$
    select jsonb_build_object(
               'email', case when p_user_id = auth.uid()
                                  or coalesce((select s.show_email from user_settings s
                                               where s.user_id = p_user_id), false)
                             then v.email end,
               'birth_date', case when p_user_id = auth.uid() or p.show_birth_date
                                  then v.birth_date end)
      from profile_private v
      join profiles p on p.id = v.id
     where v.id = p_user_id and auth.uid() is not null
       and not public.is_blocked_between(p_user_id, auth.uid())
$$;

revoke all on function public.get_profile_contact(uuid) from public, anon;
grant execute on function public.get_profile_contact(uuid) to authenticated;
