-- Files of group messages and group pictures. A group's pictures, files and voice notes live in
-- the private bucket group_media as "groups/<group id>/<ms>.<ext>", written by a member who may
-- write in the group now and read by its members (through signed addresses); the object goes
-- when its message turns into the deleted form. A group's picture is public like profile
-- pictures: "avatars/groups/<group id>.jpg" only by the group's owner or admins, and the
-- picture of a group not yet made, "avatars/groups/new_<ms>.jpg", only by its uploader.

insert into storage.buckets (id, name, public, file_size_limit)
values ('group_media', 'group_media', false, 1048576000)
on conflict (id) do nothing;

create policy objects_group_media_insert on storage.objects for insert to authenticated
    with check (bucket_id = 'group_media' and owner = auth.uid()
                and name ~ '^groups/[0-9a-fA-F-]{36}/[0-9]{1,16}\.[A-Za-z0-9]{1,10}$'
                and private.can_post_in_group(private.group_media_group(name)));
create policy objects_group_media_read on storage.objects for select to authenticated
    using (bucket_id = 'group_media' and private.is_group_member(private.group_media_group(name)));
create policy objects_group_media_no_update on storage.objects as restrictive for update
    to authenticated using (bucket_id <> 'group_media');
-- The public bucket holds no group files: they would be readable by anyone.
create policy objects_media_no_group_files on storage.objects as restrictive for insert
    to authenticated with check (bucket_id <> 'media' or name not like 'groups/%');

-- The group of "avatars/groups/<uuid>.jpg", or null.
create function private.group_picture_group(object_name text) returns uuid
    language plpgsql immutable as $$
begin
    if object_name is null or object_name !~ '^avatars/groups/[0-9a-fA-F-]{36}\.jpg$' then
        return null;
    end if;
    return substr(object_name, 16, 36)::uuid;
exception when invalid_text_representation then
    return null;
end
$$;

create policy objects_insert_group_picture on storage.objects for insert to authenticated
    with check (bucket_id = 'media' and owner = auth.uid()
                and (coalesce(private.is_group_admin(private.group_picture_group(name)), false)
                     or name ~ '^avatars/groups/new_[0-9]{1,16}\.jpg$'));
-- Another manager replaces the group's picture; a new group's picture stays its uploader's.
create policy objects_update_group_picture on storage.objects for update to authenticated
    using (bucket_id = 'media'
           and coalesce(private.is_group_admin(private.group_picture_group(name)), false))
    with check (bucket_id = 'media'
                and coalesce(private.is_group_admin(private.group_picture_group(name)), false));

-- The object goes with its message's deleted form (or the message itself).
create function public.group_messages_drop_file() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if private.group_media_group(old.content) is not null
       and (tg_op = 'DELETE' or new.content is distinct from old.content)
       and not exists (select 1 from group_messages m where m.content = old.content) then
        delete from storage.objects where bucket_id = 'group_media' and name = old.content;
    end if;
    return null;
end
$$;
create trigger group_messages_drop_file
    after update of content or delete on public.group_messages
    for each row execute function public.group_messages_drop_file();

revoke all on function private.group_picture_group(text), public.group_messages_drop_file()
    from public, anon, authenticated;
grant execute on function private.group_picture_group(text) to authenticated;
