-- Messages from the staff to every user or to one user, and each user's read state of them.
-- Only administrators and the official account write or delete messages, through the two
-- procedures below, which also leave a system_message notification for each receiver in one
-- statement. A message for one user is read only by that user and administrators; a user
-- writes only their own read rows, of messages they may read. Every new account gets the
-- welcome message from the backend.

create table public.system_messages (
    id uuid primary key default gen_random_uuid(),
    title text not null default '' check (char_length(title) <= 200),
    content text not null check (char_length(content) between 1 and 10000),
    sender_name text not null default 'فريق هالفيو' check (char_length(sender_name) between 1 and 100),
    sender_avatar text check (sender_avatar is null or char_length(sender_avatar) <= 2048),
    target_user_id uuid references auth.users (id) on delete cascade,
    type text not null default 'general'
        check (type in ('welcome', 'announcement', 'update', 'general')),
    metadata jsonb check (metadata is null or (jsonb_typeof(metadata) = 'object'
                                               and octet_length(metadata::text) <= 8192)),
    created_at timestamptz not null default now()
);
create index system_messages_target_idx on public.system_messages (target_user_id, created_at desc);

create table public.system_message_reads (
    message_id uuid not null references public.system_messages (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    is_read boolean not null default true,
    read_at timestamptz not null default now(),
    primary key (message_id, user_id)
);

alter table public.system_messages enable row level security;
alter table public.system_message_reads enable row level security;

create policy system_messages_read on public.system_messages for select to authenticated
    using (target_user_id is null or target_user_id = auth.uid() or public.is_administrator());

-- The message is one the user may read.
create function private.system_message_readable(m uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from system_messages s
                   where s.id = m and (s.target_user_id is null or s.target_user_id = auth.uid()))
$$;
revoke all on function private.system_message_readable(uuid) from public, anon;
grant execute on function private.system_message_readable(uuid) to authenticated;

create policy system_message_reads_own on public.system_message_reads for select to authenticated
    using (user_id = auth.uid());
create policy system_message_reads_write on public.system_message_reads for insert to authenticated
    with check (user_id = auth.uid() and private.system_message_readable(message_id));
create policy system_message_reads_change on public.system_message_reads for update to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());

revoke all on public.system_messages, public.system_message_reads from anon, authenticated;
grant select on public.system_messages to authenticated;
grant select, insert on public.system_message_reads to authenticated;
grant update (is_read, read_at) on public.system_message_reads to authenticated;

-- A notification's text of a message: the first 100 characters and "...".
create function private.system_message_short(t text) returns text
    language sql immutable as $$
    select case when char_length(t) > 100 then left(t, 100) || '...' else t end
$$;
revoke all on function private.system_message_short(text) from public, anon, authenticated;

-- Stores a message for every user (no target) or for one, and one system_message
-- notification for each receiver, all in one statement each; no cut-off on the receivers.
create function public.send_system_message(p_title text, p_content text,
                                           p_type text default 'general',
                                           p_target_user_id uuid default null,
                                           p_sender_name text default null,
                                           p_sender_avatar text default null,
                                           p_metadata jsonb default null)
    returns public.system_messages
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    msg system_messages;
begin
    if not public.is_administrator() then
        raise exception 'only administrators send system messages' using errcode = '42501';
    end if;
    if p_target_user_id is not null
       and not exists (select 1 from profiles p where p.id = p_target_user_id) then
        raise exception 'no such user' using errcode = 'P0002';
    end if;
    insert into system_messages (title, content, type, target_user_id, sender_name,
                                 sender_avatar, metadata)
    values (coalesce(btrim(p_title), ''), btrim(p_content), coalesce(p_type, 'general'),
            p_target_user_id, coalesce(nullif(btrim(p_sender_name), ''), 'فريق هالفيو'),
            nullif(btrim(p_sender_avatar), ''), p_metadata)
    returning * into msg;
    insert into notifications (receiver_id, sender_id, type, ref_id, title, message)
    select p.id, null, 'system_message', msg.id::text, left(msg.title, 500),
           private.system_message_short(msg.content)
    from profiles p
    where msg.target_user_id is null or p.id = msg.target_user_id;
    return msg;
end
$$;
revoke all on function public.send_system_message(text, text, text, uuid, text, text, jsonb)
    from public, anon;
grant execute on function public.send_system_message(text, text, text, uuid, text, text, jsonb)
    to authenticated;

create function public.delete_system_message(p_id uuid) returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
    if not public.is_administrator() then
        raise exception 'only administrators delete system messages' using errcode = '42501';
    end if;
    delete from system_messages where id = p_id;
    return found;
end
$$;
revoke all on function public.delete_system_message(uuid) from public, anon;
grant execute on function public.delete_system_message(uuid) to authenticated;

-- The welcome message of a new account (its inbox only: a system_message notification is
-- never listed or counted by the notifications tab).
create function private.system_messages_welcome() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    insert into system_messages (title, content, type, target_user_id, sender_name)
    values ('مرحباً بك في هالفيو!',
            E'مرحباً بك في تطبيق هالفيو! 🎉\n\nنحن سعداء لانضمامك إلى مجتمعنا المتنامي.\n\n'
            || E'في هذا التطبيق يمكنك:\n• التواصل مع الأصدقاء والعائلة\n• مشاركة اللحظات المميزة\n'
            || E'• اكتشاف محتوى جديد ومثير\n• الانضمام إلى مجتمعات تهمك\n\n'
            || E'إذا كان لديك أي أسئلة أو تحتاج إلى مساعدة، لا تتردد في التواصل معنا.\n\n'
            || 'مرة أخرى، أهلاً وسهلاً بك! 💙',
            'welcome', new.id, 'فريق هالفيو');
    return null;
end
$$;
revoke all on function private.system_messages_welcome() from public, anon, authenticated;

create trigger system_messages_welcome
    after insert on public.profiles
    for each row execute function private.system_messages_welcome();
