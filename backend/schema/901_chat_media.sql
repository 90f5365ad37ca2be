-- Chat media: pictures, files and voice notes of direct chats live in the private bucket
-- chat_media as "chat/<chat id>/<name>", written only by a member who may write in that chat.
-- A message names its object by that path; a user reads the object (and so gets a signed
-- address for it) only while a message of one of their chats names it, so a forward keeps
-- working. A path goes into a message only from someone who reads it already, and the object
-- goes once no message names it any more (a delete for everyone clears the name).

insert into storage.buckets (id, name, public, file_size_limit)
values ('chat_media', 'chat_media', false, 1048576000)
on conflict (id) do nothing;

create index messages_media_url_idx on public.messages (media_url) where media_url is not null;

-- The chat of an object name "chat/<uuid>/<file>", or null for any other shape.
create function private.chat_media_chat(object_name text) returns uuid
    language plpgsql immutable as $$
begin
    if object_name is null or object_name !~ '^chat/[0-9a-fA-F-]{36}/[^/]+$' then
        return null;
    end if;
    return split_part(object_name, '/', 2)::uuid;
exception when invalid_text_representation then
    return null;
end
$$;

-- Whether a message of a chat the caller reads names the object.
create function private.chat_media_readable(object_name text) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and exists (select 1 from messages m
                   where m.media_url = object_name and private.can_read_chat(m.chat_id))
$$;

-- Whether any message names the object, whoever may read it.
create function private.chat_media_referenced(object_name text) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from messages m where m.media_url = object_name)
$$;

create policy objects_chat_media_insert on storage.objects for insert to authenticated
    with check (bucket_id = 'chat_media' and owner = auth.uid()
                and private.chat_media_chat(name) is not null
                and private.can_write_in_chat(private.chat_media_chat(name)));
create policy objects_chat_media_read on storage.objects for select to authenticated
    using (bucket_id = 'chat_media' and private.chat_media_readable(name));
-- Nobody replaces or renames a chat object, and its uploader deletes it only while no message
-- names it (a send whose message never got stored).
create policy objects_chat_media_no_update on storage.objects as restrictive for update
    to authenticated using (bucket_id <> 'chat_media');
create policy objects_chat_media_delete on storage.objects as restrictive for delete
    to authenticated
    using (bucket_id <> 'chat_media' or not private.chat_media_referenced(name));

-- A message names a chat object only in that object's own chat (a fresh upload, whose insert
-- the bucket's policy checked) or when the writer reads the object already (a forward).
create function public.messages_chat_media_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    if new.media_url is null or new.media_url not like 'chat/%' then
        return new;
    end if;
    if tg_op = 'UPDATE' and new.media_url is not distinct from old.media_url then
        return new;
    end if;
    if private.chat_media_chat(new.media_url) is null then
        raise exception 'not a chat media path' using errcode = '22023';
    end if;
    if private.chat_media_chat(new.media_url) = new.chat_id
       or private.chat_media_readable(new.media_url) then
        return new;
    end if;
    raise exception 'the media is not readable by the sender' using errcode = '42501';
end
$$;
create trigger messages_chat_media_guard
    before insert or update of media_url on public.messages
    for each row execute function public.messages_chat_media_guard();

-- The object goes with the last message that names it.
create function public.messages_drop_chat_media() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if old.media_url like 'chat/%'
       and (tg_op = 'DELETE' or new.media_url is distinct from old.media_url)
       and not private.chat_media_referenced(old.media_url) then
        delete from storage.objects where bucket_id = 'chat_media' and name = old.media_url;
    end if;
    return null;
end
$$;
create trigger messages_drop_chat_media
    after update of media_url or delete on public.messages
    for each row execute function public.messages_drop_chat_media();

revoke all on function private.chat_media_chat(text), private.chat_media_readable(text),
    private.chat_media_referenced(text), public.messages_chat_media_guard(),
    public.messages_drop_chat_media() from public, anon, authenticated;
grant execute on function private.chat_media_chat(text), private.chat_media_readable(text),
    private.chat_media_referenced(text) to authenticated;
