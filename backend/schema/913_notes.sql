-- Personal notes, tasks, reminders and journal entries: each row is its owner's alone. No role,
-- administrators included, reads another user's notes. The server keeps the ids, the owner and
-- the times; the client's values for them are ignored.

create table public.notes (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    title text not null check (char_length(title) <= 20000),
    content text not null default '' check (char_length(content) <= 2000000),
    html_content text check (char_length(html_content) <= 4000000),
    type text not null default 'note'
        check (type in ('note', 'task', 'reminder', 'journal')),
    category text not null default 'other'
        check (category in ('work', 'personal', 'goals', 'daily', 'study', 'health', 'finance',
                            'travel', 'other')),
    task_status text
        check (task_status in ('pending', 'inProgress', 'completed', 'cancelled')),
    tags text[] not null default '{}' check (cardinality(tags) <= 500),
    is_pinned boolean not null default false,
    is_public boolean not null default false,
    is_archived boolean not null default false,
    reminder_date timestamptz,
    due_date timestamptz,
    word_count integer not null default 0 check (word_count >= 0),
    character_count integer not null default 0 check (character_count >= 0),
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);
create index notes_owner_lists_idx
    on public.notes (user_id, is_archived, is_pinned, updated_at);

create function public.notes_server_times() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        new.id := gen_random_uuid();
        new.created_at := now();
    else
        new.id := old.id;
        new.user_id := old.user_id;
        new.created_at := old.created_at;
    end if;
    -- clock_timestamp: two changes in one transaction still order.
    new.updated_at := clock_timestamp();
    return new;
end
$$;
create trigger notes_server_times before insert or update on public.notes
    for each row execute function public.notes_server_times();

alter table public.notes enable row level security;

create policy notes_select_own on public.notes
    for select to authenticated using (user_id = auth.uid());
create policy notes_insert_own on public.notes
    for insert to authenticated with check (user_id = auth.uid());
create policy notes_update_own on public.notes
    for update to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy notes_delete_own on public.notes
    for delete to authenticated using (user_id = auth.uid());

-- An import is one statement of up to 5,000 notes.
create trigger zz_insert_row_cap after insert on public.notes
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(5000);

-- One statement flips the flag, so two quick toggles end as two flips; none for another's note.
create function public.toggle_note_pin(note_id uuid) returns setof public.notes
    language sql volatile security invoker set search_path = public, pg_temp as $$
    update notes set is_pinned = not is_pinned
     where id = note_id and user_id = auth.uid()
    returning *
$$;
create function public.toggle_note_archive(note_id uuid) returns setof public.notes
    language sql volatile security invoker set search_path = public, pg_temp as $$
    update notes set is_archived = not is_archived
     where id = note_id and user_id = auth.uid()
    returning *
$$;

revoke all on public.notes from public, anon, authenticated;
grant select, insert, update, delete on public.notes to authenticated;
revoke all on function public.notes_server_times() from public, anon, authenticated;
revoke all on function public.toggle_note_pin(uuid) from public, anon;
revoke all on function public.toggle_note_archive(uuid) from public, anon;
grant execute on function public.toggle_note_pin(uuid) to authenticated;
grant execute on function public.toggle_note_archive(uuid) to authenticated;

-- The notes search: the text is a bound value matched as plain text (no pattern characters),
-- in the title or body ignoring case, or as one whole tag; the caller's active notes only.
create function public.search_notes(search_text text) returns setof public.notes
    language sql stable security invoker set search_path = public, pg_temp as $$
    select *
      from notes
     where user_id = auth.uid()
       and not is_archived
       and (strpos(lower(title), lower(coalesce(search_text, ''))) > 0
            or strpos(lower(content), lower(coalesce(search_text, ''))) > 0
            or search_text = any (tags))
     order by updated_at desc
$$;
revoke all on function public.search_notes(text) from public, anon;
grant execute on function public.search_notes(text) to authenticated;
