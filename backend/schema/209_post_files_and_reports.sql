-- Files attached to posts, and reports of posts. Files are listed to whoever can read the
-- post and written by its author; a report is seen only by its reporter.

create table public.post_files (
    id bigserial primary key,
    post_id uuid not null references public.posts (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    file_name text not null check (char_length(file_name) between 1 and 500),
    file_type text check (file_type is null or char_length(file_type) <= 200),
    file_size bigint check (file_size is null or file_size >= 0),
    file_url text not null check (char_length(file_url) <= 2048),
    created_at timestamptz not null default now()
);
create index post_files_post_idx on public.post_files (post_id, created_at);
create index post_files_user_idx on public.post_files (user_id, created_at desc);

create table public.post_reports (
    id bigserial primary key,
    post_id uuid not null references public.posts (id) on delete cascade,
    reporter_id uuid not null references auth.users (id) on delete cascade,
    reason text not null check (char_length(reason) between 1 and 500),
    description text check (description is null or char_length(description) <= 5000),
    status text not null default 'open' check (status in ('open', 'reviewed', 'dismissed')),
    created_at timestamptz not null default now()
);

alter table public.post_files enable row level security;
alter table public.post_reports enable row level security;

create policy post_files_read on public.post_files
    for select to authenticated using (public.post_readable_by_caller(post_id));
create policy post_files_insert_own on public.post_files
    for insert to authenticated
    with check (user_id = auth.uid()
                and exists (select 1 from public.posts p where p.id = post_id and p.user_id = auth.uid()));
create policy post_files_delete_own on public.post_files
    for delete to authenticated using (user_id = auth.uid());

create policy post_reports_read_own on public.post_reports
    for select to authenticated using (reporter_id = auth.uid());
create policy post_reports_insert_own on public.post_reports
    for insert to authenticated
    with check (reporter_id = auth.uid() and status = 'open'
                and public.post_readable_by_caller(post_id));

revoke all on public.post_files, public.post_reports from anon, authenticated;
revoke all on sequence public.post_files_id_seq, public.post_reports_id_seq from anon;
grant select, insert, delete on public.post_files to authenticated;
grant select, insert on public.post_reports to authenticated;
grant usage on sequence public.post_files_id_seq, public.post_reports_id_seq to authenticated;
