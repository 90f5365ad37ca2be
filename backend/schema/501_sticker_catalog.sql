-- The sticker catalogue of the composer: categories and their stickers. Every signed-in user
-- reads it; only the project (service role) fills it, never a client.

create table public.sticker_categories (
    id uuid primary key default gen_random_uuid(),
    name text check (name is null or char_length(name) <= 100),
    icon_url text check (icon_url is null or char_length(icon_url) <= 2048),
    created_at timestamptz not null default now()
);

create table public.stickers (
    id uuid primary key default gen_random_uuid(),
    category_id uuid references public.sticker_categories (id) on delete cascade,
    name text check (name is null or char_length(name) <= 100),
    file_url text check (file_url is null or char_length(file_url) <= 2048),
    url text check (url is null or char_length(url) <= 2048),
    -- "json" for an animation file, anything else for a still picture.
    type text check (type is null or char_length(type) <= 20),
    created_at timestamptz not null default now()
);
create index stickers_category_name_idx on public.stickers (category_id, name);

alter table public.sticker_categories enable row level security;
alter table public.stickers enable row level security;

create policy sticker_categories_read on public.sticker_categories
    for select to authenticated using (true);
create policy stickers_read on public.stickers
    for select to authenticated using (true);

revoke all on public.sticker_categories, public.stickers from public, anon, authenticated;
grant select on public.sticker_categories, public.stickers to authenticated;
