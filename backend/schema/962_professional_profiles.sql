-- Professional profiles of the jobs area: one profile per user, the job categories (read-only to
-- clients), and the job-offer rows of the shared contact_requests table. Other users read
-- profiles only through the two search functions, which return public profiles without the phone
-- or e-mail their owner keeps to themselves; the table itself answers only its owner.

create table public.job_categories (
    id uuid primary key default gen_random_uuid(),
    name_ar text not null check (char_length(name_ar) between 1 and 200),
    name_en text not null default '' check (char_length(name_en) <= 200),
    description text check (char_length(description) <= 1000),
    icon text not null default 'work' check (char_length(icon) <= 50),
    color text not null default '#2196F3' check (color ~ '^#[0-9A-Fa-f]{6}$'),
    is_active boolean not null default true,
    sort_order integer not null default 0,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);

insert into public.job_categories (name_ar, name_en, description, icon, color, sort_order) values
    ('تكنولوجيا المعلومات', 'Information technology', 'برمجة وشبكات ودعم تقني', 'computer',
     '#2196F3', 100),
    ('التسويق والمبيعات', 'Marketing and sales', 'تسويق رقمي ومبيعات', 'trending_up', '#4CAF50',
     90),
    ('المالية والمحاسبة', 'Finance and accounting', 'محاسبة وتدقيق ومصارف', 'account_balance',
     '#FF9800', 80),
    ('الهندسة', 'Engineering', 'هندسة مدنية وكهربائية وميكانيكية', 'engineering', '#795548', 70),
    ('الصحة', 'Health', 'طب وتمريض وصيدلة', 'local_hospital', '#F44336', 60),
    ('التعليم', 'Education', 'تدريس وتدريب', 'school', '#9C27B0', 50),
    ('التصميم', 'Design', 'تصميم جرافيك وواجهات', 'design_services', '#E91E63', 40),
    ('الضيافة والخدمات', 'Hospitality and services', 'فنادق ومطاعم وخدمات', 'room_service',
     '#00BCD4', 30),
    ('النقل والتوصيل', 'Transport and delivery', 'سياقة وتوصيل ولوجستيك', 'local_shipping',
     '#607D8B', 20),
    ('أخرى', 'Other', null, 'work', '#9E9E9E', 0);

create table public.professional_profiles (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null unique references auth.users (id) on delete cascade,
    full_name text not null check (char_length(btrim(full_name)) between 1 and 200),
    job_title text not null check (char_length(btrim(job_title)) between 1 and 200),
    bio text check (char_length(bio) <= 5000),
    phone text check (char_length(phone) <= 50),
    -- One address: nothing that would add recipients or headers to a mail link.
    email text check (char_length(email) <= 254 and email ~ '^[^\s?&@]+@[^\s?&@]+$'),
    location_city text check (char_length(location_city) <= 200),
    location_country text not null default 'المغرب' check (char_length(location_country) <= 100),
    experience_years integer not null default 0 check (experience_years between 0 and 80),
    education_level text check (char_length(education_level) <= 100),
    category_id uuid references public.job_categories (id) on delete set null,
    expected_salary_min double precision check (expected_salary_min >= 0
                                                and expected_salary_min < 1e12),
    expected_salary_max double precision check (expected_salary_max >= 0
                                                and expected_salary_max < 1e12),
    salary_currency text not null default 'MAD' check (char_length(salary_currency) <= 10),
    salary_negotiable boolean not null default true,
    job_type text[] not null default array['دوام كامل'] check (cardinality(job_type) <= 20),
    work_arrangement text[] not null default array['في المكتب']
        check (cardinality(work_arrangement) <= 20),
    cv_url text check (char_length(cv_url) <= 2000),
    portfolio_url text check (char_length(portfolio_url) <= 2000),
    linkedin_url text check (char_length(linkedin_url) <= 2000),
    github_url text check (char_length(github_url) <= 2000),
    website_url text check (char_length(website_url) <= 2000),
    is_available boolean not null default true,
    is_public boolean not null default true,
    profile_views integer not null default 0,
    contact_count integer not null default 0,
    allow_phone_contact boolean not null default true,
    allow_email_contact boolean not null default true,
    allow_chat_contact boolean not null default true,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);
create index professional_profiles_public_idx on public.professional_profiles (created_at desc)
    where is_public;
create index professional_profiles_category_idx on public.professional_profiles (category_id);

-- Job offers (profile_id, requester_id, created_at) and the marriage area's requests (sender_id,
-- receiver_id, sent_at) share this table; `kind` follows the columns filled and each area reads
-- and deletes only its own kind.
create table if not exists public.contact_requests (
    id uuid primary key default gen_random_uuid()
);
alter table public.contact_requests
    add column if not exists profile_id uuid references public.professional_profiles (id)
        on delete cascade,
    add column if not exists requester_id uuid references auth.users (id) on delete cascade,
    add column if not exists sender_id uuid references auth.users (id) on delete cascade,
    add column if not exists receiver_id uuid references auth.users (id) on delete cascade,
    add column if not exists message text not null default ''
        check (char_length(message) <= 5000),
    add column if not exists contact_type text not null default 'job_offer'
        check (char_length(contact_type) <= 50),
    add column if not exists status text not null default 'pending'
        check (char_length(status) <= 50),
    add column if not exists company_name text check (char_length(company_name) <= 200),
    add column if not exists job_title text check (char_length(job_title) <= 200),
    add column if not exists salary_offer double precision,
    add column if not exists response_message text check (char_length(response_message) <= 5000),
    add column if not exists expires_at timestamptz,
    add column if not exists responded_at timestamptz,
    add column if not exists created_at timestamptz not null default now(),
    add column if not exists sent_at timestamptz;
alter table public.contact_requests
    add column if not exists kind text generated always as (
        case when profile_id is not null or requester_id is not null then 'job'
             else 'marriage' end) stored;
create index if not exists contact_requests_profile_idx
    on public.contact_requests (profile_id, created_at desc) where kind = 'job';
create index if not exists contact_requests_requester_idx
    on public.contact_requests (requester_id) where kind = 'job';

-- One count per user, profile and day for views and contacts.
create table private.professional_profile_counts (
    profile_id uuid not null references public.professional_profiles (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    kind text not null check (kind in ('view', 'contact')),
    day date not null,
    primary key (profile_id, user_id, kind, day)
);

alter table public.job_categories enable row level security;
alter table public.professional_profiles enable row level security;
alter table public.contact_requests enable row level security;

create policy job_categories_read on public.job_categories
    for select to authenticated using (true);

create policy professional_profiles_own_read on public.professional_profiles
    for select to authenticated using (user_id = auth.uid());
create policy professional_profiles_own_insert on public.professional_profiles
    for insert to authenticated with check (user_id = auth.uid());
create policy professional_profiles_own_update on public.professional_profiles
    for update to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());

-- Job offers are read by whoever sent them and by the owner of the profile they address; only
-- that owner answers one.
create policy contact_requests_job_read on public.contact_requests
    for select to authenticated
    using (kind = 'job'
           and (requester_id = auth.uid()
                or exists (select 1 from public.professional_profiles p
                            where p.id = profile_id and p.user_id = auth.uid())));
create policy contact_requests_job_answer on public.contact_requests
    for update to authenticated
    using (kind = 'job'
           and exists (select 1 from public.professional_profiles p
                        where p.id = profile_id and p.user_id = auth.uid()))
    with check (kind = 'job' and status in ('accepted', 'declined'));

-- The server's times: created_at stays, updated_at moves on every write (so a row whose two
-- times are equal was just created), and the counters move only through the functions below.
create function public.professional_profiles_server_fields() returns trigger
    language plpgsql as $$
begin
    if tg_op = 'INSERT' then
        new.created_at := now();
        new.updated_at := new.created_at;
        new.profile_views := 0;
        new.contact_count := 0;
    else
        new.id := old.id;
        new.user_id := old.user_id;
        new.created_at := old.created_at;
        new.updated_at := greatest(clock_timestamp(), old.created_at + interval '1 microsecond');
        if current_setting('halvio.profile_counts', true) is distinct from 'on' then
            new.profile_views := old.profile_views;
            new.contact_count := old.contact_count;
        end if;
    end if;
    return new;
end
$$;

create trigger professional_profiles_10_server_fields
    before insert or update on public.professional_profiles
    for each row execute function public.professional_profiles_server_fields();

create function public.contact_requests_answer_time() returns trigger
    language plpgsql as $$
begin
    new.responded_at := now();
    return new;
end
$$;

create trigger contact_requests_10_answer_time
    before update of status on public.contact_requests
    for each row when (old.profile_id is not null or old.requester_id is not null)
    execute function public.contact_requests_answer_time();

create trigger zz_insert_row_cap after insert on public.professional_profiles
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);

-- A profile as other users receive it: its category's name, and no phone or e-mail unless its
-- owner allows that contact.
create function private.professional_profile_public_json(p public.professional_profiles,
                                                         category_name text) returns jsonb
    language sql stable as $$
    select (to_jsonb(p) - 'phone' - 'email')
           || jsonb_build_object(
                  'phone', case when p.allow_phone_contact or p.user_id = auth.uid()
                                then p.phone end,
                  'email', case when p.allow_email_contact or p.user_id = auth.uid()
                                then p.email end,
                  'category_name', category_name)
$$;

-- Public profiles matching every given filter; the query and the city are matched as plain
-- text (no pattern characters), ignoring case. Sorting takes only the listed columns.
create function public.search_professional_profiles(
    availability_filter boolean default null, category_filter text default null,
    city_filter text default null, education_filter text default null,
    job_type_filter text default null, limit_count integer default 20,
    max_experience integer default null, max_salary double precision default null,
    min_experience integer default null, min_salary double precision default null,
    offset_count integer default 0, search_query text default '',
    sort_by text default 'created_at', sort_order text default 'DESC')
    returns jsonb
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    q constant text := lower(btrim(coalesce(search_query, '')));
    city constant text := lower(btrim(coalesce(city_filter, '')));
    descending boolean;
    out jsonb;
begin
    if auth.uid() is null then
        raise exception 'sign in first' using errcode = '42501';
    end if;
    if coalesce(sort_by, 'created_at') not in ('created_at', 'updated_at', 'experience_years',
                                               'profile_views', 'full_name') then
        raise exception 'unknown sort column' using errcode = '22023';
    end if;
    if upper(coalesce(sort_order, 'DESC')) not in ('ASC', 'DESC') then
        raise exception 'unknown sort order' using errcode = '22023';
    end if;
    descending := upper(coalesce(sort_order, 'DESC')) = 'DESC';
    select coalesce(jsonb_agg(r.j order by r.n), '[]'::jsonb) into out
      from (select private.professional_profile_public_json(p, c.name_ar) as j,
                   row_number() over (order by
                       case when descending and sort_by = 'experience_years'
                            then p.experience_years end desc,
                       case when not descending and sort_by = 'experience_years'
                            then p.experience_years end asc,
                       case when descending and sort_by = 'profile_views'
                            then p.profile_views end desc,
                       case when not descending and sort_by = 'profile_views'
                            then p.profile_views end asc,
                       case when descending and sort_by = 'full_name' then p.full_name end desc,
                       case when not descending and sort_by = 'full_name' then p.full_name end asc,
                       case when descending and sort_by = 'updated_at' then p.updated_at end desc,
                       case when not descending and sort_by = 'updated_at'
                            then p.updated_at end asc,
                       case when descending then p.created_at end desc,
                       case when not descending then p.created_at end asc,
                       p.id) as n
              from professional_profiles p
              left join job_categories c on c.id = p.category_id
             where p.is_public
               and (q = '' or strpos(lower(p.full_name), q) > 0
                    or strpos(lower(p.job_title), q) > 0
                    or strpos(lower(coalesce(p.bio, '')), q) > 0
                    or strpos(lower(coalesce(p.location_city, '')), q) > 0
                    or strpos(lower(coalesce(c.name_ar, '')), q) > 0)
               and (availability_filter is null or p.is_available = availability_filter)
               and (category_filter is null or p.category_id::text = category_filter)
               and (city = '' or strpos(lower(coalesce(p.location_city, '')), city) > 0)
               and (education_filter is null or p.education_level = education_filter)
               and (job_type_filter is null or job_type_filter = any (p.job_type))
               and (min_experience is null or p.experience_years >= min_experience)
               and (max_experience is null or p.experience_years <= max_experience)
               and (min_salary is null
                    or coalesce(p.expected_salary_max, p.expected_salary_min) >= min_salary)
               and (max_salary is null
                    or coalesce(p.expected_salary_min, p.expected_salary_max) <= max_salary)
             order by n
             limit least(greatest(coalesce(limit_count, 20), 0), 100)
             offset greatest(coalesce(offset_count, 0), 0)) r;
    return out;
end
$$;

-- The newest public profiles, at most 500: what a device filters on its own when the search
-- function cannot answer.
create function public.get_all_professional_profiles() returns jsonb
    language sql stable security definer set search_path = public, pg_temp as $$
    select case when auth.uid() is null then '[]'::jsonb else
           coalesce((select jsonb_agg(r.j order by r.created_at desc, r.id)
                       from (select private.professional_profile_public_json(p, c.name_ar) as j,
                                    p.created_at, p.id
                               from professional_profiles p
                               left join job_categories c on c.id = p.category_id
                              where p.is_public
                              order by p.created_at desc, p.id
                              limit 500) r), '[]'::jsonb) end
$$;

-- Raises a profile's view or contact counter once per caller and day; the owner's own views and
-- contacts do not count.
create function private.count_professional_profile(profile_uuid uuid, what text) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    owner uuid;
    fresh integer;
begin
    if auth.uid() is null then
        raise exception 'sign in first' using errcode = '42501';
    end if;
    select p.user_id into owner from professional_profiles p
     where p.id = profile_uuid and (p.is_public or p.user_id = auth.uid());
    if owner is null or owner = auth.uid() then
        return;
    end if;
    insert into private.professional_profile_counts (profile_id, user_id, kind, day)
    values (profile_uuid, auth.uid(), what, (now() at time zone 'utc')::date)
    on conflict do nothing;
    get diagnostics fresh = row_count;
    if fresh = 0 then
        return;
    end if;
    perform set_config('halvio.profile_counts', 'on', true);
    if what = 'view' then
        update professional_profiles set profile_views = profile_views + 1
         where id = profile_uuid;
    else
        update professional_profiles set contact_count = contact_count + 1
         where id = profile_uuid;
    end if;
    perform set_config('halvio.profile_counts', 'off', true);
end
$$;

create function public.increment_profile_views(profile_uuid uuid) returns void
    language sql security definer set search_path = public, pg_temp as $$
    select private.count_professional_profile(profile_uuid, 'view')
$$;

create function public.increment_contact_count(profile_uuid uuid) returns void
    language sql security definer set search_path = public, pg_temp as $$
    select private.count_professional_profile(profile_uuid, 'contact')
$$;

-- Removes the caller's profile and the job offers they sent or that address it, in one
-- transaction; marriage rows stay. Returns the removed profile's id, null when there was none.
create function public.delete_professional_profile() returns uuid
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    mine uuid;
begin
    if auth.uid() is null then
        raise exception 'sign in first' using errcode = '42501';
    end if;
    select p.id into mine from professional_profiles p where p.user_id = auth.uid();
    delete from contact_requests r
     where r.kind = 'job'
       and (r.requester_id = auth.uid() or (mine is not null and r.profile_id = mine));
    delete from professional_profiles p where p.user_id = auth.uid();
    return mine;
end
$$;

revoke all on public.job_categories, public.professional_profiles, public.contact_requests
    from public, anon, authenticated;
revoke all on private.professional_profile_counts from public, anon, authenticated;
grant select on public.job_categories to authenticated;
grant select on public.professional_profiles to authenticated;
-- A save writes the editor's columns and the owner; ids, counters and times are the server's.
grant insert (user_id, full_name, job_title, bio, phone, email, location_city, location_country,
              experience_years, education_level, category_id, expected_salary_min,
              expected_salary_max, salary_currency, salary_negotiable, job_type,
              work_arrangement, portfolio_url, linkedin_url, github_url, website_url,
              is_available, is_public, allow_phone_contact, allow_email_contact,
              allow_chat_contact)
    on public.professional_profiles to authenticated;
grant update (user_id, full_name, job_title, bio, phone, email, location_city, location_country,
              experience_years, education_level, category_id, expected_salary_min,
              expected_salary_max, salary_currency, salary_negotiable, job_type,
              work_arrangement, portfolio_url, linkedin_url, github_url, website_url,
              is_available, is_public, allow_phone_contact, allow_email_contact,
              allow_chat_contact)
    on public.professional_profiles to authenticated;
grant select on public.contact_requests to authenticated;
grant update (status, response_message) on public.contact_requests to authenticated;

revoke all on function public.professional_profiles_server_fields(),
    public.contact_requests_answer_time(),
    private.professional_profile_public_json(public.professional_profiles, text),
    public.search_professional_profiles(boolean, text, text, text, text, integer, integer,
                                        double precision, integer, double precision, integer,
                                        text, text, text),
    public.get_all_professional_profiles(),
    private.count_professional_profile(uuid, text),
    public.increment_profile_views(uuid), public.increment_contact_count(uuid),
    public.delete_professional_profile()
    from public, anon, authenticated;
grant execute on function
    public.search_professional_profiles(boolean, text, text, text, text, integer, integer,
                                        double precision, integer, double precision, integer,
                                        text, text, text),
    public.get_all_professional_profiles(),
    public.increment_profile_views(uuid), public.increment_contact_count(uuid),
    public.delete_professional_profile()
    to authenticated;
