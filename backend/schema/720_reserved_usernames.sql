-- The first path segments the client's router keeps for itself, as rows both sides read: the
-- name rules below check against them and the client compares its own route words with them.
-- Lower case; a candidate matches in any letter case.

create table public.reserved_usernames (
    word text primary key check (word = lower(word) and char_length(word) between 1 and 64)
);

insert into public.reserved_usernames (word) values
    ('apk'), ('privacy-policy'), ('terms'), ('morvex-terms'), ('dmca'), ('contact-us'),
    ('report-problem'), ('delete-account'), ('help-center'), ('faq'), ('our-values'),
    ('about-us'), ('security-privacy'), ('login'), ('signup'), ('forgot-password'), ('reset'),
    ('post'), ('video'), ('user'), ('space'), ('settings');

alter table public.reserved_usernames enable row level security;

create policy reserved_usernames_read on public.reserved_usernames
    for select to anon, authenticated using (true);

revoke all on public.reserved_usernames from public, anon, authenticated;
grant select on public.reserved_usernames to anon, authenticated;

create or replace function public.is_reserved_username(candidate text) returns boolean
    language sql stable set search_path = public, pg_temp as $$
    select exists (select 1 from reserved_usernames where word = lower(candidate))
$$;

revoke all on function public.is_reserved_username(text) from public, anon, authenticated;
