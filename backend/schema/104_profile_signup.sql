-- The profile row is created with the account, so it exists even while the address awaits
-- confirmation, and its private e-mail follows the account's address.

-- A user name from sign-up data that the profile can hold, or null when it is unusable or taken.
create function public.usable_username(candidate text) returns text
    language sql stable security definer set search_path = public as $$
    select case
        when candidate is null then null
        when char_length(candidate) not between 3 and 30 then null
        when candidate !~ '^[A-Za-z0-9_.]+$' then null
        when exists (select 1 from profiles where username = candidate) then null
        else candidate
    end
$$;

create function public.handle_new_user() returns trigger
    language plpgsql security definer set search_path = public as $$
declare
    meta jsonb := coalesce(new.raw_user_meta_data, '{}'::jsonb);
    given_name text := btrim(regexp_replace(coalesce(meta ->> 'name', ''), '[\x01-\x1f\x7f]', '', 'g'));
begin
    if given_name = '' then
        given_name := 'مستخدم';
    end if;
    insert into profiles (id, name, username, avatar_url, email)
    values (new.id, left(given_name, 100), usable_username(meta ->> 'username'),
            case when char_length(meta ->> 'avatar_url') <= 2048 then meta ->> 'avatar_url' else '' end,
            new.email)
    on conflict (id) do nothing;
    return new;
end
$$;

create trigger on_auth_user_created
    after insert on auth.users
    for each row execute function public.handle_new_user();

create function public.handle_user_email_change() returns trigger
    language plpgsql security definer set search_path = public as $$
begin
    insert into profile_private (id, email) values (new.id, new.email)
    on conflict (id) do update set email = excluded.email;
    return new;
end
$$;

create trigger on_auth_user_email_changed
    after update of email on auth.users
    for each row when (new.email is distinct from old.email)
    execute function public.handle_user_email_change();
