-- What hangs on a comment: one reaction per user, the hiding of a comment by a reader, reports
-- (seen only by their reporter), and listens of a voice comment (one per user, counted on the
-- comment by the server). Procedures act for the caller; a user id parameter is kept for the
-- wire format and must be the caller.

create table public.comment_reactions (
    id bigserial primary key,
    comment_id uuid not null references public.comments (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    type text not null check (char_length(type) between 1 and 50),
    created_at timestamptz not null default now(),
    unique (comment_id, user_id)
);

create table public.comment_reports (
    id bigserial primary key,
    comment_id uuid not null references public.comments (id) on delete cascade,
    reporter_id uuid not null references auth.users (id) on delete cascade,
    reason text not null check (char_length(reason) between 1 and 500),
    status text not null default 'open' check (status in ('open', 'reviewed', 'dismissed')),
    created_at timestamptz not null default now()
);
create index comment_reports_comment_idx on public.comment_reports (comment_id);

create table public.audio_listens (
    id bigserial primary key,
    comment_id uuid not null references public.comments (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (comment_id, user_id)
);

-- Client writes keep the row's owner and comment, and take the server's time.
create function public.comment_side_rows_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user in ('anon', 'authenticated') then
        if tg_op = 'UPDATE' then
            new.comment_id := old.comment_id;
            new.user_id := old.user_id;
        end if;
        new.created_at := now();
    end if;
    return new;
end
$$;

create trigger comment_reactions_guard
    before insert or update on public.comment_reactions
    for each row execute function public.comment_side_rows_guard();

create function public.hidden_comments_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.hidden_at := now();
    end if;
    return new;
end
$$;

create trigger hidden_comments_guard
    before insert on public.hidden_comments
    for each row execute function public.hidden_comments_guard();

create function public.comment_reports_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.created_at := now();
        new.status := 'open';
    end if;
    return new;
end
$$;

create trigger comment_reports_guard
    before insert on public.comment_reports
    for each row execute function public.comment_reports_guard();

create function public.audio_listens_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.created_at := now();
    end if;
    return new;
end
$$;

create trigger audio_listens_guard
    before insert on public.audio_listens
    for each row execute function public.audio_listens_guard();

-- listen_count follows the listen rows.
create function public.audio_listens_keep_count() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    cid constant uuid := case when tg_op = 'DELETE' then old.comment_id else new.comment_id end;
begin
    update comments c
       set listen_count = (select count(*) from audio_listens a where a.comment_id = cid)
     where c.id = cid;
    return null;
end
$$;

create trigger audio_listens_keep_count
    after insert or delete on public.audio_listens
    for each row execute function public.audio_listens_keep_count();

alter table public.hidden_comments enable row level security;
alter table public.comment_reactions enable row level security;
alter table public.comment_reports enable row level security;
alter table public.audio_listens enable row level security;

create policy hidden_comments_read_own on public.hidden_comments
    for select to authenticated using (user_id = auth.uid());
create policy hidden_comments_insert_own on public.hidden_comments
    for insert to authenticated
    with check (user_id = auth.uid() and public.comment_readable_by_caller(comment_id));
create policy hidden_comments_delete_own on public.hidden_comments
    for delete to authenticated using (user_id = auth.uid());

create policy comment_reactions_read on public.comment_reactions
    for select to authenticated
    using (public.comment_readable_by_caller(comment_id)
           and (user_id = auth.uid() or not public.is_blocked_between(user_id, auth.uid())));
create policy comment_reactions_insert_own on public.comment_reactions
    for insert to authenticated
    with check (user_id = auth.uid() and public.is_account_active()
                and public.comment_readable_by_caller(comment_id));
create policy comment_reactions_update_own on public.comment_reactions
    for update to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy comment_reactions_delete_own on public.comment_reactions
    for delete to authenticated using (user_id = auth.uid());

-- A report is the reporter's alone: the reported author never reads who reported.
create policy comment_reports_read_own on public.comment_reports
    for select to authenticated using (reporter_id = auth.uid());
create policy comment_reports_insert_own on public.comment_reports
    for insert to authenticated
    with check (reporter_id = auth.uid() and public.comment_readable_by_caller(comment_id));

create policy audio_listens_read_own on public.audio_listens
    for select to authenticated using (user_id = auth.uid());
create policy audio_listens_insert_own on public.audio_listens
    for insert to authenticated
    with check (user_id = auth.uid() and public.comment_readable_by_caller(comment_id));

-- Hides the comment from the caller; true when it is hidden for the caller afterwards.
create function public.hide_comment(p_comment_id uuid, p_user_id uuid,
                                    p_reason text default 'user_hidden')
    returns boolean
    language plpgsql security invoker set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        raise exception 'a comment may only be hidden for the signed-in user' using errcode = '42501';
    end if;
    if exists (select 1 from hidden_comments h
               where h.comment_id = p_comment_id and h.user_id = auth.uid()) then
        return true;
    end if;
    if not public.comment_readable_by_caller(p_comment_id) then
        return false;
    end if;
    insert into hidden_comments (comment_id, user_id, reason)
    values (p_comment_id, auth.uid(), coalesce(nullif(btrim(p_reason), ''), 'user_hidden'))
    on conflict (comment_id, user_id) do nothing;
    return true;
end
$$;

-- Who reacted to a comment, per stored kind, most reactions first; people in a block with
-- the caller are neither listed nor counted.
create function public.get_comment_reactions(p_comment_id uuid)
    returns table (reaction_type text, reaction_count integer, users jsonb)
    language sql stable security invoker set search_path = public, pg_temp as $$
    select r.type, count(*)::integer,
           jsonb_agg(jsonb_build_object('user_id', r.user_id, 'name', coalesce(p.name, ''),
                                        'avatar_url', p.avatar_url)
                     order by r.created_at desc, r.id desc)
      from comment_reactions r left join profiles p on p.id = r.user_id
     where r.comment_id = p_comment_id
     group by r.type
     order by count(*) desc, r.type
$$;

-- Counts the caller's listen of a voice comment, once per user; true when it was counted now.
create function public.record_audio_listen(p_comment_id uuid, p_user_id uuid)
    returns boolean
    language plpgsql security invoker set search_path = public, pg_temp as $$
declare
    added integer;
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        raise exception 'a listen may only be counted for the signed-in user' using errcode = '42501';
    end if;
    if not public.comment_readable_by_caller(p_comment_id) then
        return false;
    end if;
    insert into audio_listens (comment_id, user_id) values (p_comment_id, auth.uid())
    on conflict (comment_id, user_id) do nothing;
    get diagnostics added = row_count;
    return added > 0;
end
$$;

-- The comments the caller hid, newest hiding first, with what the hidden comments page shows.
-- Definer rights: the hidden rows are no longer readable through comments.
create function public.get_user_hidden_comments(p_user_id uuid)
    returns table (comment_id uuid, hidden_at timestamptz, reason text, comment_content text,
                   comment_created_at timestamptz, commenter_name text, commenter_avatar text,
                   post_id uuid)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        raise exception 'hidden comments are listed for the signed-in user only'
            using errcode = '42501';
    end if;
    return query
    select h.comment_id, h.hidden_at, h.reason, c.content, c.created_at, p.name, p.avatar_url,
           c.post_id
      from hidden_comments h
      join comments c on c.id = h.comment_id and not c.is_deleted
      left join profiles p on p.id = c.user_id
     where h.user_id = auth.uid()
     order by h.hidden_at desc, h.id desc;
end
$$;

revoke all on public.hidden_comments, public.comment_reactions, public.comment_reports,
    public.audio_listens from public, anon, authenticated;
revoke all on sequence public.hidden_comments_id_seq, public.comment_reactions_id_seq,
    public.comment_reports_id_seq, public.audio_listens_id_seq from public, anon, authenticated;
grant select, insert, delete on public.hidden_comments to authenticated;
grant select, insert, update, delete on public.comment_reactions to authenticated;
grant select, insert on public.comment_reports, public.audio_listens to authenticated;
grant usage on sequence public.hidden_comments_id_seq, public.comment_reactions_id_seq,
    public.comment_reports_id_seq, public.audio_listens_id_seq to authenticated;

revoke all on function public.comment_side_rows_guard(), public.hidden_comments_guard(),
    public.comment_reports_guard(), public.audio_listens_guard(),
    public.audio_listens_keep_count(), public.hide_comment(uuid, uuid, text),
    public.get_comment_reactions(uuid), public.record_audio_listen(uuid, uuid),
    public.get_user_hidden_comments(uuid) from public, anon, authenticated;
grant execute on function public.hide_comment(uuid, uuid, text), public.get_comment_reactions(uuid),
    public.record_audio_listen(uuid, uuid), public.get_user_hidden_comments(uuid)
    to authenticated;
