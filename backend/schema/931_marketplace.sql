-- The marketplace: categories (seeded here, read-only to clients), listings, favourites, the
-- once-a-day view count and reports. Everything a client cannot be trusted with is the
-- server's: the seller is the caller, a new listing starts active, the three times and the
-- counters are set here, and a listing's pictures go only into its own folder.

create table public.product_categories (
    id uuid primary key default gen_random_uuid(),
    name_ar text not null check (char_length(name_ar) between 1 and 100),
    name_en text not null default '' check (char_length(name_en) <= 100),
    icon text not null default '' check (char_length(icon) <= 60),
    color text not null default '#2196F3' check (color ~ '^#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$'),
    parent_id uuid references public.product_categories (id) on delete cascade,
    is_active boolean not null default true,
    sort_order integer not null default 0,
    created_at timestamptz not null default now()
);
create unique index product_categories_name_idx on public.product_categories
    (coalesce(parent_id, '00000000-0000-0000-0000-000000000000'::uuid), name_ar);
create index product_categories_parent_idx on public.product_categories (parent_id, sort_order);

create table public.marketplace_products (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    category_id uuid references public.product_categories (id) on delete set null,
    title text not null default '' check (char_length(title) <= 200),
    description text not null default '' check (char_length(description) <= 5000),
    price double precision not null default 0 check (price >= 0 and price < 1e12),
    currency text not null default 'MAD' check (currency ~ '^[A-Z]{3}$'),
    is_negotiable boolean not null default false,
    is_free boolean not null default false,
    is_exchange boolean not null default false,
    city text not null default '' check (char_length(city) <= 100),
    country text not null default 'Morocco' check (char_length(country) <= 100),
    latitude double precision check (latitude between -90 and 90),
    longitude double precision check (longitude between -180 and 180),
    condition text not null default 'used' check (condition in ('new', 'used', 'refurbished')),
    status text not null default 'active'
        check (status in ('active', 'sold', 'reserved', 'inactive')),
    images text[] not null default '{}' check (cardinality(images) <= 6),
    video_url text check (char_length(video_url) <= 2000),
    phone_enabled boolean not null default true,
    whatsapp_enabled boolean not null default true,
    chat_enabled boolean not null default true,
    phone_number text check (char_length(phone_number) <= 30),
    whatsapp_number text check (char_length(whatsapp_number) <= 30),
    views_count integer not null default 0,
    favorites_count integer not null default 0,
    contact_count integer not null default 0,
    custom_fields jsonb not null default '{}' check (jsonb_typeof(custom_fields) = 'object'
                                                     and pg_column_size(custom_fields) <= 8192),
    brand text check (char_length(brand) <= 100),
    address text check (char_length(address) <= 300),
    quantity integer not null default 1 check (quantity between 1 and 100000),
    seller_type text check (char_length(seller_type) <= 60),
    delivery_method text check (char_length(delivery_method) <= 100),
    delivery_cost double precision check (delivery_cost >= 0 and delivery_cost < 1e9),
    payment_methods text[] check (cardinality(payment_methods) <= 10),
    contact_method text check (char_length(contact_method) <= 60),
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    expires_at timestamptz not null default now() + interval '30 days'
);
-- The listing pages and the filtered search: active rows, newest first, by category, city and
-- price.
create index marketplace_products_active_idx on public.marketplace_products
    (created_at desc) where status = 'active';
create index marketplace_products_category_idx on public.marketplace_products
    (category_id, created_at desc) where status = 'active';
create index marketplace_products_city_idx on public.marketplace_products
    (city, created_at desc) where status = 'active';
create index marketplace_products_price_idx on public.marketplace_products
    (price) where status = 'active';
create index marketplace_products_user_idx on public.marketplace_products (user_id);

create table public.product_favorites (
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    product_id uuid not null references public.marketplace_products (id) on delete cascade,
    created_at timestamptz not null default now(),
    primary key (user_id, product_id)
);
create index product_favorites_product_idx on public.product_favorites (product_id);

-- One view per viewer, listing and day; read by nobody but the counting procedure.
create table public.product_views (
    product_id uuid not null references public.marketplace_products (id) on delete cascade,
    viewer_id uuid not null references auth.users (id) on delete cascade,
    day date not null,
    primary key (product_id, viewer_id, day)
);

create table public.product_reports (
    id bigserial primary key,
    product_id uuid not null references public.marketplace_products (id) on delete cascade,
    reporter_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    reason text not null check (reason in ('محتوى مخالف', 'منتج مزيف', 'سعر مضلل',
                                           'صور غير مناسبة', 'احتيال', 'أخرى')),
    details text not null default '' check (char_length(details) <= 1000),
    status text not null default 'pending' check (status in ('pending', 'reviewed', 'dismissed')),
    created_at timestamptz not null default now(),
    unique (product_id, reporter_id)
);

-- ---- Server times and fields no client sets ----

create function public.marketplace_products_server_fields() returns trigger
    language plpgsql as $$
begin
    if tg_op = 'INSERT' then
        new.created_at := now();
        new.updated_at := now();
        new.expires_at := now() + interval '30 days';
        new.views_count := 0;
        new.favorites_count := 0;
        new.contact_count := 0;
        return new;
    end if;
    -- The counters move only through the server's own functions (their owner is not a request
    -- role); a seller's change of the listing moves its time.
    if current_user in ('anon', 'authenticated') then
        new.user_id := old.user_id;
        new.created_at := old.created_at;
        new.expires_at := old.expires_at;
        new.views_count := old.views_count;
        new.favorites_count := old.favorites_count;
        new.contact_count := old.contact_count;
        new.updated_at := now();
    end if;
    return new;
end
$$;
create trigger marketplace_products_10_server_fields
    before insert or update on public.marketplace_products
    for each row execute function public.marketplace_products_server_fields();

create function public.product_reports_server_time() returns trigger
    language plpgsql as $$
begin
    new.created_at := now();
    new.status := 'pending';
    return new;
end
$$;
create trigger product_reports_10_server_time
    before insert on public.product_reports
    for each row execute function public.product_reports_server_time();

create function public.product_favorites_server_time() returns trigger
    language plpgsql as $$
begin
    new.created_at := now();
    return new;
end
$$;
create trigger product_favorites_10_server_time
    before insert on public.product_favorites
    for each row execute function public.product_favorites_server_time();

-- The favourites counter follows the favourite rows.
create function public.product_favorites_count() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        update marketplace_products set favorites_count = favorites_count + 1
         where id = new.product_id;
    else
        update marketplace_products set favorites_count = greatest(favorites_count - 1, 0)
         where id = old.product_id;
    end if;
    return null;
end
$$;
create trigger product_favorites_count
    after insert or delete on public.product_favorites
    for each row execute function public.product_favorites_count();

-- One view of a listing the caller may see, counted once per viewer and day.
create function public.increment_product_views(product_uuid uuid) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    counted integer;
begin
    if auth.uid() is null then
        raise exception 'sign in first' using errcode = '42501';
    end if;
    if not exists (select 1 from marketplace_products p
                    where p.id = product_uuid
                      and (p.status = 'active' or p.user_id = auth.uid())) then
        return;
    end if;
    insert into product_views (product_id, viewer_id, day)
    values (product_uuid, auth.uid(), (now() at time zone 'utc')::date)
    on conflict do nothing;
    get diagnostics counted = row_count;
    if counted > 0 then
        update marketplace_products set views_count = views_count + 1 where id = product_uuid;
    end if;
end
$$;

-- ---- Row-level security ----

alter table public.product_categories enable row level security;
alter table public.marketplace_products enable row level security;
alter table public.product_favorites enable row level security;
alter table public.product_views enable row level security;
alter table public.product_reports enable row level security;

create policy product_categories_read on public.product_categories
    for select to authenticated using (true);

create policy marketplace_products_read on public.marketplace_products
    for select to authenticated using (status = 'active' or user_id = auth.uid());
create policy marketplace_products_insert_own on public.marketplace_products
    for insert to authenticated
    with check (user_id = auth.uid() and status = 'active' and public.is_account_active());
create policy marketplace_products_update_own on public.marketplace_products
    for update to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy marketplace_products_delete_own on public.marketplace_products
    for delete to authenticated using (user_id = auth.uid());

create policy product_favorites_read_own on public.product_favorites
    for select to authenticated using (user_id = auth.uid());
create policy product_favorites_insert_own on public.product_favorites
    for insert to authenticated
    with check (user_id = auth.uid()
                and exists (select 1 from public.marketplace_products p
                             where p.id = product_id and p.status = 'active'));
create policy product_favorites_delete_own on public.product_favorites
    for delete to authenticated using (user_id = auth.uid());

-- Reports are read as post reports are: by their reporter and the moderators.
create policy product_reports_read on public.product_reports
    for select to authenticated using (reporter_id = auth.uid() or public.is_administrator());
create policy product_reports_insert_own on public.product_reports
    for insert to authenticated
    with check (reporter_id = auth.uid()
                and exists (select 1 from public.marketplace_products p
                             where p.id = product_id));

create trigger zz_insert_row_cap after insert on public.marketplace_products
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);
create trigger zz_insert_row_cap after insert on public.product_favorites
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);
create trigger zz_insert_row_cap after insert on public.product_reports
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);

revoke all on public.product_categories, public.marketplace_products, public.product_favorites,
    public.product_views, public.product_reports from public, anon, authenticated;
revoke all on sequence public.product_reports_id_seq from public, anon, authenticated;
grant select on public.product_categories to authenticated;
grant select, delete on public.marketplace_products to authenticated;
grant insert (id, user_id, category_id, title, description, price, currency, is_negotiable,
              is_free, is_exchange, city, country, latitude, longitude, condition, status, images,
              video_url, phone_enabled, whatsapp_enabled, chat_enabled, phone_number,
              whatsapp_number, custom_fields, brand, address, quantity, seller_type,
              delivery_method, delivery_cost, payment_methods, contact_method)
    on public.marketplace_products to authenticated;
grant update (category_id, title, description, price, currency, is_negotiable, is_free,
              is_exchange, city, country, latitude, longitude, condition, status, images,
              video_url, phone_enabled, whatsapp_enabled, chat_enabled, phone_number,
              whatsapp_number, custom_fields, brand, address, quantity, seller_type,
              delivery_method, delivery_cost, payment_methods, contact_method)
    on public.marketplace_products to authenticated;
grant select, delete on public.product_favorites to authenticated;
grant insert (user_id, product_id) on public.product_favorites to authenticated;
grant select on public.product_reports to authenticated;
grant insert (product_id, reporter_id, reason, details) on public.product_reports
    to authenticated;
grant usage on sequence public.product_reports_id_seq to authenticated;

revoke all on function public.marketplace_products_server_fields(),
    public.product_reports_server_time(), public.product_favorites_server_time(),
    public.product_favorites_count(), public.increment_product_views(uuid)
    from public, anon, authenticated;
grant execute on function public.increment_product_views(uuid) to authenticated;

-- ---- Pictures: "marketplace_images/<listing id>/<n>.<ext>" or "<ms>_<n>.<ext>" ----

-- Whether the caller owns the listing whose folder the name opens and the name has the picture
-- shape; other names are not this folder's business.
create function private.marketplace_image_writable(object_name text) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    if object_name is null or object_name not like 'marketplace\_images/%' then
        return true;
    end if;
    if auth.uid() is null
       or object_name !~ '^marketplace_images/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/([0-9]{1,16}_)?[0-9]{1,2}\.(jpg|png|webp)$' then
        return false;
    end if;
    return exists (select 1 from marketplace_products p
                    where p.id = split_part(object_name, '/', 2)::uuid
                      and p.user_id = auth.uid());
end
$$;
revoke all on function private.marketplace_image_writable(text) from public, anon;
grant execute on function private.marketplace_image_writable(text) to authenticated;

create policy objects_marketplace_images_insert on storage.objects as restrictive
    for insert to authenticated
    with check (bucket_id <> 'media' or name not like 'marketplace\_images/%'
                or (private.marketplace_image_writable(name)
                    and metadata ->> 'mimetype' in ('image/jpeg', 'image/png', 'image/webp')
                    and coalesce((metadata ->> 'size')::bigint, 0) <= 10485760));
-- A stored picture is never replaced or renamed.
create policy objects_marketplace_images_stay on storage.objects as restrictive
    for update to authenticated
    using (bucket_id <> 'media' or name not like 'marketplace\_images/%');

-- ---- The categories ----

insert into public.product_categories (name_ar, name_en, icon, color, sort_order) values
    ('إلكترونيات', 'Electronics', 'devices', '#2196F3', 1),
    ('ملابس وأزياء', 'Clothing', 'checkroom', '#E91E63', 2),
    ('أثاث', 'Furniture', 'chair', '#795548', 3),
    ('أجهزة منزلية', 'Home appliances', 'kitchen', '#009688', 4),
    ('سيارات ومركبات', 'Vehicles', 'directions_car', '#3F51B5', 5),
    ('رياضة', 'Sports', 'sports_tennis', '#4CAF50', 6),
    ('كتب', 'Books', 'menu_book', '#FF9800', 7),
    ('أطعمة', 'Food', 'restaurant', '#F44336', 8),
    ('خدمات وصيانة', 'Services', 'home_repair_service', '#607D8B', 9),
    ('مستلزمات العمل', 'Work', 'work', '#9C27B0', 10),
    ('أخرى', 'Others', 'category', '#757575', 999);

insert into public.product_categories (name_ar, name_en, icon, color, parent_id, sort_order)
select s.name_ar, s.name_en, s.icon, p.color, p.id, s.sort_order
  from (values ('إلكترونيات', 'هواتف', 'Phones', 'smartphone', 1),
               ('إلكترونيات', 'حواسيب', 'Computers', 'computer', 2),
               ('ملابس وأزياء', 'رجال', 'Men', 'man', 1),
               ('ملابس وأزياء', 'نساء', 'Women', 'woman', 2),
               ('ملابس وأزياء', 'أطفال', 'Children', 'child_care', 3))
       as s (parent, name_ar, name_en, icon, sort_order)
  join public.product_categories p on p.name_ar = s.parent and p.parent_id is null;
