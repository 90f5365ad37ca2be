-- Real-estate listings with their photos, favourites, reports, views and the property chat
-- between a buyer and a listing's owner. Only the owner writes a listing or its photo rows; the
-- counters, marks and times are the server's; a hidden listing is read by its owner alone.

create table public.real_estate_properties (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    title text not null check (char_length(title) <= 200),
    description text not null default '' check (char_length(description) <= 5000),
    property_type text not null default 'apartment'
        check (property_type in ('apartment', 'house', 'land', 'shop', 'office', 'villa',
                                 'warehouse', 'farm')),
    purpose text not null default 'sale' check (purpose in ('sale', 'rent', 'exchange')),
    category text not null default 'residential'
        check (category in ('residential', 'commercial', 'land', 'industrial')),
    country text not null default '' check (char_length(country) <= 100),
    city text not null default '' check (char_length(city) <= 100),
    district text check (char_length(district) <= 100),
    address text check (char_length(address) <= 300),
    latitude double precision check (latitude between -90 and 90),
    longitude double precision check (longitude between -180 and 180),
    price double precision not null default 0
        check (price >= 0 and price < 1e15),
    currency text not null default 'USD'
        check (currency in ('USD', 'EUR', 'SAR', 'AED', 'EGP', 'MAD', 'TND', 'DZD')),
    area double precision check (area >= 0 and area < 1e9),
    bedrooms integer not null default 0 check (bedrooms between 0 and 1000),
    bathrooms integer not null default 0 check (bathrooms between 0 and 1000),
    floors integer not null default 1 check (floors between 0 and 1000),
    parking_spaces integer not null default 0 check (parking_spaces between 0 and 1000),
    features text[] not null default '{}' check (cardinality(features) <= 50),
    amenities text[] not null default '{}' check (cardinality(amenities) <= 50),
    -- Digits with an optional leading "+": nothing else reaches a tel: or chat address.
    contact_phone text check (contact_phone ~ '^\+?[0-9]{3,20}$'),
    contact_whatsapp text check (contact_whatsapp ~ '^\+?[0-9]{3,20}$'),
    allow_app_messages boolean not null default true,
    is_active boolean not null default true,
    is_featured boolean not null default false,
    is_verified boolean not null default false,
    views_count integer not null default 0,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    expires_at timestamptz not null default now() + interval '90 days'
);
-- The filtered list: active listings by type and purpose, newest first; one owner's listings.
create index real_estate_properties_list_idx on public.real_estate_properties
    (is_active, property_type, purpose, created_at desc);
create index real_estate_properties_active_idx on public.real_estate_properties
    (is_active, created_at desc);
create index real_estate_properties_user_idx on public.real_estate_properties
    (user_id, created_at desc);

create table public.property_images (
    id uuid primary key default gen_random_uuid(),
    property_id uuid not null references public.real_estate_properties (id) on delete cascade,
    image_url text not null check (char_length(image_url) between 1 and 2000),
    image_order integer not null default 0 check (image_order between 0 and 1000),
    is_main boolean not null default false,
    created_at timestamptz not null default now()
);
create index property_images_property_idx on public.property_images (property_id, image_order);

create table public.property_favorites (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    property_id uuid not null references public.real_estate_properties (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (user_id, property_id)
);
create index property_favorites_user_idx on public.property_favorites (user_id, created_at desc);

create table public.property_reports (
    id uuid primary key default gen_random_uuid(),
    reporter_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    property_id uuid not null references public.real_estate_properties (id) on delete cascade,
    reason text not null check (char_length(reason) between 1 and 100),
    details text check (char_length(details) <= 2000),
    created_at timestamptz not null default now()
);

-- Read for the statistics; no client writes it, so "likes" count what the backend holds.
create table public.property_reactions (
    id uuid primary key default gen_random_uuid(),
    property_id uuid not null references public.real_estate_properties (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    type text not null default 'like',
    created_at timestamptz not null default now(),
    unique (property_id, user_id, type)
);

-- One counted view per viewer and day.
create table public.property_views (
    property_id uuid not null references public.real_estate_properties (id) on delete cascade,
    viewer_id uuid not null references auth.users (id) on delete cascade,
    viewed_on date not null default current_date,
    primary key (property_id, viewer_id, viewed_on)
);

create table public.property_chats (
    id uuid primary key default gen_random_uuid(),
    property_id uuid not null references public.real_estate_properties (id) on delete cascade,
    buyer_id uuid not null references auth.users (id) on delete cascade,
    seller_id uuid not null references auth.users (id) on delete cascade,
    is_active boolean not null default true,
    created_at timestamptz not null default now(),
    unique (property_id, buyer_id, seller_id),
    check (buyer_id <> seller_id)
);
create index property_chats_seller_idx on public.property_chats (seller_id, property_id);

create table public.property_messages (
    id uuid primary key default gen_random_uuid(),
    chat_id uuid not null references public.property_chats (id) on delete cascade,
    -- Filled from the chat, for the listing's message count.
    property_id uuid references public.real_estate_properties (id) on delete cascade,
    sender_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    content text not null check (char_length(content) between 1 and 20000),
    message_type text not null default 'text' check (message_type = 'text'),
    is_read boolean not null default false,
    created_at timestamptz not null default now()
);
create index property_messages_chat_idx on public.property_messages (chat_id, created_at);
create index property_messages_property_idx on public.property_messages (property_id);

alter table public.real_estate_properties enable row level security;
alter table public.property_images enable row level security;
alter table public.property_favorites enable row level security;
alter table public.property_reports enable row level security;
alter table public.property_reactions enable row level security;
alter table public.property_views enable row level security;
alter table public.property_chats enable row level security;
alter table public.property_messages enable row level security;

-- Whether the caller may read the listing: an active one, or their own.
create function private.property_readable(pid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from real_estate_properties p
                   where p.id = pid and (p.is_active or p.user_id = auth.uid()))
$$;

create function private.property_owned(pid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and exists (select 1 from real_estate_properties p
                   where p.id = pid and p.user_id = auth.uid())
$$;

create function public.is_property_chat_member(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and exists (select 1 from property_chats c
                   where c.id = cid and auth.uid() in (c.buyer_id, c.seller_id))
$$;

-- ---- Listings ----
create policy real_estate_properties_read on public.real_estate_properties
    for select to anon, authenticated using (is_active or user_id = auth.uid());
create policy real_estate_properties_insert_own on public.real_estate_properties
    for insert to authenticated
    with check (user_id = auth.uid() and public.is_account_active());
create policy real_estate_properties_update_own on public.real_estate_properties
    for update to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy real_estate_properties_delete_own on public.real_estate_properties
    for delete to authenticated using (user_id = auth.uid());

-- The server's columns keep the server's values, whatever a client sends.
create function public.real_estate_properties_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    if tg_op = 'INSERT' then
        new.views_count := 0;
        new.is_featured := false;
        new.is_verified := false;
        new.created_at := now();
        new.expires_at := now() + interval '90 days';
    else
        new.id := old.id;
        new.user_id := old.user_id;
        new.views_count := old.views_count;
        new.is_featured := old.is_featured;
        new.is_verified := old.is_verified;
        new.created_at := old.created_at;
        new.expires_at := old.expires_at;
    end if;
    new.updated_at := now();
    return new;
end
$$;
create trigger real_estate_properties_guard
    before insert or update on public.real_estate_properties
    for each row execute function public.real_estate_properties_guard();

-- ---- Photos ----
-- Seen with its listing (the listing's own read rule, as the caller).
create policy property_images_read on public.property_images
    for select to anon, authenticated
    using (exists (select 1 from public.real_estate_properties p where p.id = property_id));
create policy property_images_insert_own on public.property_images
    for insert to authenticated with check (private.property_owned(property_id));
create policy property_images_delete_own on public.property_images
    for delete to authenticated using (private.property_owned(property_id));

create function public.property_images_server_time() returns trigger
    language plpgsql as $$
begin
    new.created_at := now();
    return new;
end
$$;
create trigger property_images_server_time
    before insert on public.property_images
    for each row execute function public.property_images_server_time();

-- ---- Favourites ----
create policy property_favorites_own on public.property_favorites
    for select to authenticated using (user_id = auth.uid());
create policy property_favorites_insert_own on public.property_favorites
    for insert to authenticated
    with check (user_id = auth.uid() and private.property_readable(property_id));
create policy property_favorites_delete_own on public.property_favorites
    for delete to authenticated using (user_id = auth.uid());

create function public.property_rows_server_time() returns trigger
    language plpgsql as $$
begin
    new.created_at := now();
    return new;
end
$$;
create trigger property_favorites_server_time
    before insert on public.property_favorites
    for each row execute function public.property_rows_server_time();

-- ---- Reports: filed by readers, read by the administrators ----
create policy property_reports_insert_own on public.property_reports
    for insert to authenticated
    with check (reporter_id = auth.uid() and private.property_readable(property_id));
create policy property_reports_admin_read on public.property_reports
    for select to authenticated using (public.is_administrator());
create trigger property_reports_server_time
    before insert on public.property_reports
    for each row execute function public.property_rows_server_time();

create policy property_reactions_read on public.property_reactions
    for select to authenticated using (private.property_readable(property_id));

-- ---- Views: once per viewer a day, never the owner ----
create function public.increment_property_views(property_uuid uuid) returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    added integer;
begin
    if me is null then
        return;
    end if;
    if not exists (select 1 from real_estate_properties p
                   where p.id = property_uuid and p.is_active and p.user_id <> me) then
        return;
    end if;
    insert into property_views (property_id, viewer_id) values (property_uuid, me)
    on conflict do nothing;
    get diagnostics added = row_count;
    if added > 0 then
        update real_estate_properties set views_count = views_count + 1 where id = property_uuid;
    end if;
end
$$;

-- ---- The property chat ----
create policy property_chats_read_member on public.property_chats
    for select to authenticated using (auth.uid() in (buyer_id, seller_id));
-- A member ends the chat; nothing else of it changes (column grant and guard).
create policy property_chats_end_member on public.property_chats
    for update to authenticated
    using (auth.uid() in (buyer_id, seller_id)) with check (auth.uid() in (buyer_id, seller_id));

create function public.property_chats_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user in ('anon', 'authenticated') and new.is_active and not old.is_active then
        raise exception 'an ended chat stays ended' using errcode = '42501';
    end if;
    return new;
end
$$;
create trigger property_chats_guard
    before update on public.property_chats
    for each row execute function public.property_chats_guard();

-- Whether the caller may write in the chat now: a member, the chat open, no block between them.
create function private.can_write_property_chat(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and exists (select 1 from property_chats c
                   where c.id = cid and c.is_active and auth.uid() in (c.buyer_id, c.seller_id)
                     and not private.is_blocked_between(
                         case when c.buyer_id = auth.uid() then c.seller_id else c.buyer_id end))
$$;

create policy property_messages_read_member on public.property_messages
    for select to authenticated using (public.is_property_chat_member(chat_id));
create policy property_messages_insert_member on public.property_messages
    for insert to authenticated
    with check (sender_id = auth.uid() and public.is_account_active()
                and private.can_write_property_chat(chat_id));
-- The receiver marks read (column grant and guard hold what changes).
create policy property_messages_mark_read on public.property_messages
    for update to authenticated
    using (sender_id <> auth.uid() and public.is_property_chat_member(chat_id))
    with check (sender_id <> auth.uid() and public.is_property_chat_member(chat_id));

create function public.property_messages_guard() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        new.property_id := (select c.property_id from property_chats c where c.id = new.chat_id);
        if current_user in ('anon', 'authenticated') then
            new.created_at := now();
            new.is_read := false;
        end if;
        return new;
    end if;
    -- A read mark is set once and never taken back.
    new.is_read := old.is_read or new.is_read;
    return new;
end
$$;
create trigger property_messages_guard
    before insert or update on public.property_messages
    for each row execute function public.property_messages_guard();

-- The chat of the caller (the buyer) about a listing, made with its greeting when new. The
-- seller comes from the listing; the caller's own, hidden or messages-off listings and blocked
-- pairs are refused.
create function public.get_or_create_property_chat(p_property_id uuid) returns uuid
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    listing record;
    cid uuid;
begin
    if me is null or not private.is_account_active(me) then
        raise exception 'sign in first' using errcode = '42501';
    end if;
    select p.user_id, p.is_active, p.allow_app_messages into listing
      from real_estate_properties p where p.id = p_property_id;
    if not found or not listing.is_active then
        raise exception 'listing not found' using errcode = 'P0002';
    end if;
    if listing.user_id = me then
        raise exception 'own listing' using errcode = 'RE001';
    end if;
    select c.id into cid from property_chats c
     where c.property_id = p_property_id and c.buyer_id = me and c.seller_id = listing.user_id;
    if cid is not null then
        return cid;
    end if;
    if not listing.allow_app_messages then
        raise exception 'messages are off for this listing' using errcode = 'RE002';
    end if;
    if private.is_blocked_between(listing.user_id, me) then
        raise exception 'blocked' using errcode = 'RE003';
    end if;
    insert into property_chats (property_id, buyer_id, seller_id)
    values (p_property_id, me, listing.user_id)
    on conflict (property_id, buyer_id, seller_id) do nothing
    returning id into cid;
    if cid is null then
        select c.id into cid from property_chats c
         where c.property_id = p_property_id and c.buyer_id = me
           and c.seller_id = listing.user_id;
        return cid;
    end if;
    insert into property_messages (chat_id, sender_id, content, message_type)
    values (cid, me,
            'مرحباً، أنا مهتم بهذا العقار. هل يمكنني الحصول على مزيد من المعلومات؟', 'text');
    return cid;
end
$$;

-- ---- Photos in storage: "<uid>/property_<listing>_<ms>_<i>.jpg", the uploader's own folder
-- and listing only ----
create function private.property_photo_path_ok(name text) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select name !~ '^[0-9a-fA-F-]{36}/property_'
        or (split_part(name, '/', 1) = auth.uid()::text
            and name ~ '^[0-9a-fA-F-]{36}/property_[0-9a-fA-F-]{36}_[0-9]+_[0-9]+\.jpg$'
            and private.property_owned(private.uuid_or_null(
                    substr(split_part(name, '/', 2), 10, 36))))
$$;
create policy objects_property_photos_own on storage.objects as restrictive for insert
    to authenticated with check (bucket_id <> 'media' or private.property_photo_path_ok(name));
create policy objects_property_photos_update_own on storage.objects as restrictive for update
    to authenticated with check (bucket_id <> 'media' or private.property_photo_path_ok(name));

-- ---- Row caps, grants, realtime ----
create trigger zz_insert_row_cap after insert on public.real_estate_properties
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);
create trigger zz_insert_row_cap after insert on public.property_images
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);
create trigger zz_insert_row_cap after insert on public.property_favorites
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);
create trigger zz_insert_row_cap after insert on public.property_reports
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);
create trigger zz_insert_row_cap after insert on public.property_messages
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);

revoke all on public.real_estate_properties, public.property_images, public.property_favorites,
    public.property_reports, public.property_reactions, public.property_views,
    public.property_chats, public.property_messages from public, anon, authenticated;
grant select on public.real_estate_properties, public.property_images to anon;
grant select, delete on public.real_estate_properties to authenticated;
grant insert (user_id, title, description, property_type, purpose, category, country, city,
              district, address, latitude, longitude, price, currency, area, bedrooms, bathrooms,
              floors, parking_spaces, features, amenities, contact_phone, contact_whatsapp,
              allow_app_messages, is_active)
    on public.real_estate_properties to authenticated;
grant update (title, description, property_type, purpose, category, country, city, district,
              address, latitude, longitude, price, currency, area, bedrooms, bathrooms, floors,
              parking_spaces, features, amenities, contact_phone, contact_whatsapp,
              allow_app_messages, is_active, updated_at)
    on public.real_estate_properties to authenticated;
grant select, delete on public.property_images to authenticated;
grant insert (property_id, image_url, image_order, is_main) on public.property_images
    to authenticated;
grant select, delete on public.property_favorites to authenticated;
grant insert (user_id, property_id) on public.property_favorites to authenticated;
grant select on public.property_reports to authenticated;
grant insert (reporter_id, property_id, reason, details) on public.property_reports
    to authenticated;
grant select on public.property_reactions to authenticated;
grant select on public.property_chats to authenticated;
grant update (is_active) on public.property_chats to authenticated;
grant select on public.property_messages to authenticated;
grant insert (chat_id, sender_id, content, message_type) on public.property_messages
    to authenticated;
grant update (is_read) on public.property_messages to authenticated;

revoke all on function private.property_readable(uuid), private.property_owned(uuid),
    public.is_property_chat_member(uuid), public.real_estate_properties_guard(),
    public.property_images_server_time(), public.property_rows_server_time(),
    public.increment_property_views(uuid), public.property_chats_guard(),
    private.can_write_property_chat(uuid), public.property_messages_guard(),
    public.get_or_create_property_chat(uuid), private.property_photo_path_ok(text)
    from public, anon, authenticated;
grant execute on function private.property_readable(uuid), private.property_owned(uuid),
    public.is_property_chat_member(uuid), private.can_write_property_chat(uuid),
    private.property_photo_path_ok(text)
    to authenticated;
grant execute on function public.increment_property_views(uuid),
    public.get_or_create_property_chat(uuid) to authenticated;

select realtime.enable('public.property_messages');
