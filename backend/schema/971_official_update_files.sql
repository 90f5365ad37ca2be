-- Official updates. Their files: pictures and videos only, at most 200 MB, each a new flat
-- object under "updates/" put there by the official account or an administrator, never replaced
-- in place. Before, any path and any type went in, and the uploader could overwrite an object an
-- update already names.

update storage.buckets
   set file_size_limit = 209715200,
       allowed_mime_types = array['image/*', 'video/*']
 where id = 'official_updates';

drop policy objects_insert_own on storage.objects;
create policy objects_insert_own on storage.objects for insert to authenticated
    with check (bucket_id in ('media', 'community-images', 'official_updates', 'videos')
                and (bucket_id <> 'official_updates'
                     or (public.is_administrator() and name ~ '^updates/[^/]+$'))
                and owner = auth.uid() and storage.path_allows(name, auth.uid()));

-- An object of an update stays as it was stored: no replacing, no renaming.
create policy objects_official_updates_stay on storage.objects as restrictive for update
    to authenticated
    using (bucket_id <> 'official_updates');

-- An update with a picture or a video may have no text of its own.
alter table public.system_messages drop constraint system_messages_content_check;
alter table public.system_messages add constraint system_messages_content_check
    check (char_length(content) <= 10000
           and (char_length(content) >= 1
                or (type = 'update' and metadata ? 'media_path')));
