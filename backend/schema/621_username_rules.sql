-- User names the router keeps for itself are never given: a path like "/settings" or "/post"
-- must open that screen, not somebody's profile. Checked on every new or changed name (names
-- held before stay), and the sign-up pick skips them too. The pattern, the length and the
-- case-insensitive uniqueness are profiles' own constraints (100, 121).

create function public.is_reserved_username(candidate text) returns boolean
    language sql immutable set search_path = public, pg_temp as $$
    select lower(candidate) = any (array[
        'apk', 'privacy-policy', 'terms', 'morvex-terms', 'dmca', 'contact-us', 'report-problem',
        'delete-account', 'help-center', 'faq', 'our-values', 'about-us', 'security-privacy',
        'login', 'signup', 'forgot-password', 'reset', 'post', 'video', 'user', 'space',
        'settings'])
$$;

create function public.profiles_username_not_reserved() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if new.username is not null
       and (tg_op = 'INSERT' or new.username is distinct from old.username)
       and is_reserved_username(new.username) then
        raise exception 'this user name is reserved'
            using errcode = 'check_violation', constraint = 'profiles_username_reserved';
    end if;
    return new;
end
$$;

create trigger profiles_15_username_not_reserved
    before insert or update of username on public.profiles
    for each row execute function public.profiles_username_not_reserved();

create or replace function public.usable_username(candidate text) returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select case
        when candidate is null then null
        when char_length(candidate) not between 3 and 30 then null
        when candidate !~ '^[A-Za-z0-9_.]+$' then null
        when is_reserved_username(candidate) then null
        when exists (select 1 from profiles where lower(username) = lower(candidate)) then null
        else candidate
    end
$$;

revoke all on function public.is_reserved_username(text) from public, anon, authenticated;
revoke all on function public.profiles_username_not_reserved() from public, anon, authenticated;
