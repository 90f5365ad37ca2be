-- Backend-side application settings that row-level policies read. The official account id lives
-- here so that administration rights are enforced by the backend, not only hidden in the client.

create table public.app_settings (
    key text primary key check (char_length(key) between 1 and 100),
    value text check (value is null or char_length(value) <= 4000),
    updated_at timestamptz not null default now()
);

alter table public.app_settings enable row level security;

-- Nobody but the service role writes settings; authenticated users may read them (the client
-- shows administration entries from the same value).
create policy app_settings_read on public.app_settings
    for select to authenticated using (true);

revoke all on public.app_settings from anon, authenticated;
grant select on public.app_settings to authenticated;

insert into public.app_settings (key, value) values ('official_user_id', null)
    on conflict (key) do nothing;

-- True when the caller is the configured official account or a profile marked administrator.
create function public.is_administrator() returns boolean
    language sql stable security definer set search_path = public as $$
    select auth.uid() is not null and (
        exists (select 1 from public.app_settings s
                 where s.key = 'official_user_id' and s.value is not null
                   and s.value = auth.uid()::text)
        or exists (select 1 from public.profiles p where p.id = auth.uid() and p.is_admin)
    );
$$;

revoke all on function public.is_administrator() from public;
grant execute on function public.is_administrator() to authenticated;
