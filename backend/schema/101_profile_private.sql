-- The private half of a profile: the e-mail address and the birth date. Only the owner reads
-- it. Writes of profiles.email and profiles.birth_date land here; the public row keeps no
-- e-mail and shows the birth date only while show_birth_date is true.

create table public.profile_private (
    id uuid primary key references auth.users (id) on delete cascade,
    email text check (email is null or char_length(email) <= 320),
    birth_date date
);

alter table public.profile_private enable row level security;

create policy profile_private_read_own on public.profile_private
    for select to authenticated using (id = auth.uid());

revoke all on public.profile_private from anon, authenticated;
grant select on public.profile_private to authenticated;

create function public.profiles_split_private() returns trigger
    language plpgsql security definer set search_path = public as $$
declare
    kept_birth date;
begin
    if tg_op = 'INSERT' then
        insert into profile_private (id, email, birth_date)
        values (new.id, new.email, new.birth_date)
        on conflict (id) do update
            set email = coalesce(excluded.email, profile_private.email),
                birth_date = coalesce(excluded.birth_date, profile_private.birth_date);
    else
        -- The public copy of the e-mail is always null, so any value given is a new address.
        if new.email is not null then
            insert into profile_private (id, email) values (new.id, new.email)
            on conflict (id) do update set email = excluded.email;
        end if;
        if new.birth_date is distinct from old.birth_date then
            insert into profile_private (id, birth_date) values (new.id, new.birth_date)
            on conflict (id) do update set birth_date = excluded.birth_date;
        end if;
    end if;
    select birth_date into kept_birth from profile_private where id = new.id;
    new.email := null;
    new.birth_date := case when new.show_birth_date then kept_birth end;
    return new;
end
$$;

create trigger profiles_30_private
    before insert or update on public.profiles
    for each row execute function public.profiles_split_private();
