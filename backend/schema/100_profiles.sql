-- Profiles: one row per user, the shared public description of that user.
--
-- Readable by every signed-in user. The e-mail address and a hidden birth date never sit in
-- this table: they live in profile_private (101), which only the owner reads. Only the owner
-- inserts or changes their own row; account state and server-kept columns are guarded by
-- triggers (102).

create table public.profiles (
    id uuid primary key references auth.users (id) on delete cascade,
    name text not null default 'مستخدم',
    -- full_name and display_name always equal name (kept by profiles_display_name).
    full_name text,
    display_name text,
    username text unique,
    avatar_url text default '',
    cover_url text,
    bio text,
    -- Always null here; the owner's address is in profile_private.
    email text,
    website text,
    gender text,
    country text,
    city text,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    followers_count integer not null default 0,
    following_count integer not null default 0,
    is_verified boolean not null default false,
    is_gold_verified boolean not null default false,
    is_admin boolean not null default false,
    verification_status text,
    verification_requested_at timestamptz,
    gold_verification_status text,
    gold_verification_requested_at timestamptz,
    -- The public copy: null while show_birth_date is false; the value is in profile_private.
    birth_date date,
    marital_status text,
    education text,
    work text,
    facebook_url text,
    twitter_url text,
    linkedin_url text,
    instagram_url text,
    tiktok_url text,
    pinterest_url text,
    other_links jsonb,
    profile_category text,
    interests text[],
    languages text[],
    profile_locked boolean not null default false,
    show_birth_date boolean not null default true,
    last_active_at timestamptz,
    last_seen_at timestamptz,
    last_online_at timestamptz,
    last_activity_at timestamptz,
    -- Account state.
    status text not null default 'active'
        check (status in ('active', 'deactivated', 'pending_delete')),
    deactivated_at timestamptz,
    deactivated_until timestamptz,
    deactivation_duration_days integer,
    deleted_at timestamptz,
    delete_requested_at timestamptz,
    delete_delay_days integer,

    constraint profiles_name_valid
        check (char_length(name) between 1 and 100 and name !~ '[\x01-\x1f\x7f]'),
    constraint profiles_username_valid
        check (username is null
               or (char_length(username) between 3 and 30 and username ~ '^[A-Za-z0-9_.]+$')),
    constraint profiles_bio_size check (bio is null or char_length(bio) <= 5000),
    constraint profiles_text_sizes check (
        coalesce(char_length(avatar_url), 0) <= 2048 and coalesce(char_length(cover_url), 0) <= 2048
        and coalesce(char_length(website), 0) <= 2048
        and coalesce(char_length(gender), 0) <= 50 and coalesce(char_length(country), 0) <= 200
        and coalesce(char_length(city), 0) <= 200
        and coalesce(char_length(marital_status), 0) <= 100
        and coalesce(char_length(education), 0) <= 500 and coalesce(char_length(work), 0) <= 500
        and coalesce(char_length(facebook_url), 0) <= 2048
        and coalesce(char_length(twitter_url), 0) <= 2048
        and coalesce(char_length(linkedin_url), 0) <= 2048
        and coalesce(char_length(instagram_url), 0) <= 2048
        and coalesce(char_length(tiktok_url), 0) <= 2048
        and coalesce(char_length(pinterest_url), 0) <= 2048
        and coalesce(char_length(profile_category), 0) <= 200
        and coalesce(octet_length(other_links::text), 0) <= 65536
        and coalesce(cardinality(interests), 0) <= 100 and coalesce(cardinality(languages), 0) <= 100)
);

create index profiles_username_lower_idx on public.profiles (lower(username));

-- name is the one written name; full_name and display_name follow it. A writer that only sets
-- full_name or display_name still renames the user.
create function public.profiles_display_name() returns trigger
    language plpgsql as $$
begin
    if tg_op = 'INSERT' then
        if new.name is null or btrim(new.name) = '' then
            new.name := coalesce(nullif(btrim(new.full_name), ''), nullif(btrim(new.display_name), ''),
                                 'مستخدم');
        end if;
    elsif new.name is not distinct from old.name then
        if new.full_name is distinct from old.full_name and nullif(btrim(new.full_name), '') is not null then
            new.name := new.full_name;
        elsif new.display_name is distinct from old.display_name
              and nullif(btrim(new.display_name), '') is not null then
            new.name := new.display_name;
        end if;
    end if;
    new.full_name := new.name;
    new.display_name := new.name;
    if tg_op = 'UPDATE' then
        new.updated_at := now();
    end if;
    return new;
end
$$;

create trigger profiles_20_display_name
    before insert or update on public.profiles
    for each row execute function public.profiles_display_name();

alter table public.profiles enable row level security;

create policy profiles_read on public.profiles
    for select to authenticated using (true);
create policy profiles_insert_own on public.profiles
    for insert to authenticated with check (id = auth.uid());
create policy profiles_update_own on public.profiles
    for update to authenticated using (id = auth.uid()) with check (id = auth.uid());

revoke all on public.profiles from anon;
grant select, insert, update on public.profiles to authenticated;
