-- Reports of accounts, beside the reports of posts and comments: one per reporter and
-- account, stamped with the server's time whatever the client sends. A report is read by its
-- reporter and the moderators only; the reported user is told nothing.

create table public.reports (
    id bigserial primary key,
    reporter_id uuid not null references auth.users (id) on delete cascade,
    reported_user_id uuid not null references auth.users (id) on delete cascade,
    reason text not null check (char_length(reason) between 1 and 500),
    status text not null default 'open' check (status in ('open', 'reviewed', 'dismissed')),
    created_at timestamptz not null default now(),
    constraint reports_one_per_reporter unique (reporter_id, reported_user_id),
    constraint reports_not_self check (reporter_id <> reported_user_id)
);
create index reports_reported_idx on public.reports (reported_user_id, created_at desc);

create function public.reports_server_time() returns trigger
    language plpgsql as $$
begin
    new.created_at := now();
    return new;
end
$$;

create trigger reports_10_server_time
    before insert on public.reports
    for each row execute function public.reports_server_time();

alter table public.reports enable row level security;

create policy reports_read_own on public.reports
    for select to authenticated using (reporter_id = auth.uid());
create policy reports_read_moderators on public.reports
    for select to authenticated using (public.is_administrator());
create policy reports_insert_own on public.reports
    for insert to authenticated with check (reporter_id = auth.uid() and status = 'open');

revoke all on public.reports from public, anon, authenticated;
revoke all on sequence public.reports_id_seq from public, anon, authenticated;
revoke all on function public.reports_server_time() from public, anon, authenticated;
grant select, insert on public.reports to authenticated;
grant usage on sequence public.reports_id_seq to authenticated;
