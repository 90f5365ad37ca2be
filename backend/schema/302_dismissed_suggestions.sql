-- Suggestions a user dismissed, so the people they waved away stay away on every device they
-- sign in on. A dismissal belongs to the one who made it: nobody else reads or changes it.

create table public.dismissed_suggestions (
    id bigserial primary key,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    dismissed_user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (user_id, dismissed_user_id),
    check (user_id <> dismissed_user_id)
);

alter table public.dismissed_suggestions enable row level security;

create policy dismissed_suggestions_read_own on public.dismissed_suggestions
    for select to authenticated using (user_id = auth.uid());
create policy dismissed_suggestions_insert_own on public.dismissed_suggestions
    for insert to authenticated with check (user_id = auth.uid());
create policy dismissed_suggestions_delete_own on public.dismissed_suggestions
    for delete to authenticated using (user_id = auth.uid());

revoke all on public.dismissed_suggestions from public, anon, authenticated;
revoke all on sequence public.dismissed_suggestions_id_seq from public, anon, authenticated;
grant select, insert, delete on public.dismissed_suggestions to authenticated;
grant usage on sequence public.dismissed_suggestions_id_seq to authenticated;
