-- The private e-mail of a profile is the account's proven address and nothing else: a value
-- written into profiles.email by the profile's user is dropped, and only the auth account
-- (its insert and its address-change trigger) sets profile_private.email. Otherwise anyone
-- could claim another person's address and take over find_profile_by_email.

create or replace function public.profiles_split_private() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    kept_birth date;
begin
    if tg_op = 'INSERT' then
        insert into profile_private (id, email, birth_date)
        values (new.id, (select u.email from auth.users u where u.id = new.id), new.birth_date)
        on conflict (id) do update
            set email = excluded.email,
                birth_date = coalesce(excluded.birth_date, profile_private.birth_date);
    elsif new.birth_date is distinct from old.birth_date then
        insert into profile_private (id, birth_date) values (new.id, new.birth_date)
        on conflict (id) do update set birth_date = excluded.birth_date;
    end if;
    select birth_date into kept_birth from profile_private where id = new.id;
    new.email := null;
    new.birth_date := case when new.show_birth_date then kept_birth end;
    return new;
end
$$;

-- Addresses written before this rule are put back to the account's.
update public.profile_private v set email = u.email
from auth.users u
where u.id = v.id and v.email is distinct from u.email;
