-- The feelings and activities an author can attach to a post. Read by every signed-in user;
-- the catalogue is kept by the project (service role), never by a client. An empty table
-- makes the client fall back on its built-in list.

create table public.reactions_catalog (
    id integer primary key check (id > 0),
    category text not null default 'default' check (char_length(category) between 1 and 50),
    title text not null default '' check (char_length(title) <= 200),
    icon text check (icon is null or char_length(icon) <= 2048),
    type text check (type is null or char_length(type) <= 50),
    created_at timestamptz not null default now()
);

alter table public.reactions_catalog enable row level security;

create policy reactions_catalog_read on public.reactions_catalog
    for select to authenticated using (true);

revoke all on public.reactions_catalog from public, anon, authenticated;
grant select on public.reactions_catalog to authenticated;
