-- Medals, medal requests and verification requests. The catalogue of eight medals is fixed
-- here; a user asks for one of the six medals with conditions, administrators approve or
-- reject through the two procedures, and an approval is the only writer of user_medals.
-- Verification is asked through request_verification, which decides on the server's own
-- counts and clock; clients write no verification column of their profile.

create table public.medals (
    id integer primary key check (id between 1 and 8),
    key text not null unique,
    name text not null,
    icon text not null
);
insert into public.medals (id, key, name, icon) values
    (1, 'gold', 'الميدالية الذهبية', 'emoji_events'),
    (2, 'silver', 'الميدالية الفضية', 'emoji_events_outlined'),
    (3, 'bronze', 'الميدالية البرونزية', 'military_tech'),
    (4, 'creator', 'ميدالية المبدع', 'star'),
    (5, 'rising', 'ميدالية النجم الصاعد', 'local_fire_department'),
    (6, 'newcomer', 'ميدالية المبتدئ', 'emoji_events'),
    (7, 'manager', 'ميدالية المدير', 'military_tech'),
    (8, 'founder', 'ميدالية المؤسس', 'star');

create table public.medal_requests (
    id bigserial primary key,
    user_id uuid not null default auth.uid() references public.profiles (id) on delete cascade,
    medal_id integer not null references public.medals (id) check (medal_id between 1 and 6),
    status text not null default 'pending' check (status in ('pending', 'approved', 'rejected')),
    requested_at timestamptz not null default now(),
    notes text not null default '' check (char_length(notes) <= 500),
    reason text check (reason is null or char_length(reason) <= 500),
    decided_by uuid references auth.users (id) on delete set null,
    decided_at timestamptz
);
-- One open request per user and medal; a decided one may be asked again.
create unique index medal_requests_one_pending on public.medal_requests (user_id, medal_id)
    where status = 'pending';
create index medal_requests_pending_idx on public.medal_requests (requested_at desc)
    where status = 'pending';

create table public.user_medals (
    user_id uuid not null references public.profiles (id) on delete cascade,
    medal_id integer not null references public.medals (id),
    request_id bigint references public.medal_requests (id) on delete set null,
    granted_at timestamptz not null default now(),
    primary key (user_id, medal_id)
);

alter table public.medals enable row level security;
alter table public.medal_requests enable row level security;
alter table public.user_medals enable row level security;

create policy medals_read on public.medals for select to authenticated using (true);
create policy user_medals_read on public.user_medals for select to authenticated using (true);
create policy medal_requests_read on public.medal_requests for select to authenticated
    using (user_id = auth.uid() or public.is_administrator());
create policy medal_requests_ask on public.medal_requests for insert to authenticated
    with check (user_id = auth.uid() and status = 'pending' and public.is_account_active());

revoke all on public.medals, public.medal_requests, public.user_medals from anon, authenticated;
grant select on public.medals, public.user_medals, public.medal_requests to authenticated;
-- Status, times and the decision are the server's: a request names only its medal and notes.
grant insert (user_id, medal_id, notes) on public.medal_requests to authenticated;
revoke all on sequence public.medal_requests_id_seq from anon, authenticated;
grant usage on sequence public.medal_requests_id_seq to authenticated;

-- Takes a pending request; only administrators decide.
create function private.take_pending_medal_request(p_request_id bigint)
    returns public.medal_requests
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    req medal_requests;
begin
    if not public.is_administrator() then
        raise exception 'only administrators review medal requests' using errcode = '42501';
    end if;
    select * into req from medal_requests where id = p_request_id for update;
    if not found or req.status <> 'pending' then
        raise exception 'no pending medal request' using errcode = 'P0002';
    end if;
    return req;
end
$$;
revoke all on function private.take_pending_medal_request(bigint) from public, anon, authenticated;

create function public.approve_medal_request(p_request_id bigint)
    returns public.medal_requests
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    req medal_requests;
begin
    req := private.take_pending_medal_request(p_request_id);
    update medal_requests set status = 'approved', decided_by = auth.uid(), decided_at = now()
    where id = req.id returning * into req;
    insert into user_medals (user_id, medal_id, request_id)
    values (req.user_id, req.medal_id, req.id)
    on conflict (user_id, medal_id) do nothing;
    return req;
end
$$;
revoke all on function public.approve_medal_request(bigint) from public, anon;
grant execute on function public.approve_medal_request(bigint) to authenticated;

create function public.reject_medal_request(p_request_id bigint, p_reason text default null)
    returns public.medal_requests
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    req medal_requests;
    why text := nullif(btrim(p_reason), '');
begin
    if why is not null and char_length(why) > 500 then
        raise exception 'reason too long' using errcode = '22001';
    end if;
    req := private.take_pending_medal_request(p_request_id);
    update medal_requests
    set status = 'rejected', reason = why, decided_by = auth.uid(), decided_at = now()
    where id = req.id returning * into req;
    return req;
end
$$;
revoke all on function public.reject_medal_request(bigint, text) from public, anon;
grant execute on function public.reject_medal_request(bigint, text) to authenticated;

select realtime.enable('public.medal_requests');

-- The verification columns are written only by the server (request_verification and the
-- reviewers' service role); a client's copy keeps the stored values.
create function public.profiles_verification_guard() returns trigger
    language plpgsql as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    new.verification_status := old.verification_status;
    new.verification_requested_at := old.verification_requested_at;
    new.gold_verification_status := old.gold_verification_status;
    new.gold_verification_requested_at := old.gold_verification_requested_at;
    return new;
end
$$;
revoke all on function public.profiles_verification_guard() from public, anon, authenticated;

create trigger profiles_11_verification_guard
    before update on public.profiles
    for each row execute function public.profiles_verification_guard();

-- Asks for the blue ('blue') or gold ('gold') mark of the caller. Blue needs 10,000 followers;
-- a verified account or one already waiting is refused. Returns the verification columns.
create function public.request_verification(p_kind text) returns jsonb
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me profiles;
begin
    if auth.uid() is null or not public.is_account_active() then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    if p_kind is null or p_kind not in ('blue', 'gold') then
        raise exception 'unknown verification kind' using errcode = '22023';
    end if;
    select * into me from profiles where id = auth.uid() for update;
    if not found then
        raise exception 'no profile' using errcode = 'P0002';
    end if;
    if p_kind = 'blue' then
        if me.is_verified then
            raise exception 'already verified' using errcode = 'P0001';
        elsif me.verification_status = 'pending' then
            raise exception 'already pending' using errcode = 'P0001';
        elsif me.followers_count < 10000 then
            raise exception 'not enough followers' using errcode = 'P0001';
        end if;
        update profiles set verification_status = 'pending', verification_requested_at = now()
        where id = me.id returning * into me;
    else
        if me.is_gold_verified then
            raise exception 'already verified' using errcode = 'P0001';
        elsif me.gold_verification_status = 'pending' then
            raise exception 'already pending' using errcode = 'P0001';
        end if;
        update profiles
        set gold_verification_status = 'pending', gold_verification_requested_at = now()
        where id = me.id returning * into me;
    end if;
    return jsonb_build_object(
        'id', me.id, 'followers_count', me.followers_count,
        'is_verified', me.is_verified, 'verification_status', me.verification_status,
        'verification_requested_at', me.verification_requested_at,
        'is_gold_verified', me.is_gold_verified,
        'gold_verification_status', me.gold_verification_status,
        'gold_verification_requested_at', me.gold_verification_requested_at);
end
$$;
revoke all on function public.request_verification(text) from public, anon;
grant execute on function public.request_verification(text) to authenticated;

-- A user's followers, posts and total views in one call, as the reader may see them. The
-- followers are the profile's count, which the follows triggers keep.
create function public.get_user_level_stats(p_user_id uuid) returns jsonb
    language sql stable security invoker set search_path = public, pg_temp as $$
    select jsonb_build_object(
        'followers', coalesce((select greatest(pr.followers_count, 0) from profiles pr
                               where pr.id = p_user_id), 0),
        'posts', (select count(*) from posts p where p.user_id = p_user_id),
        'views', (select coalesce(sum(p.views_count), 0) from posts p where p.user_id = p_user_id))
$$;
revoke all on function public.get_user_level_stats(uuid) from public, anon;
grant execute on function public.get_user_level_stats(uuid) to authenticated;
