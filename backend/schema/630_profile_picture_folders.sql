-- Profile pictures and covers: every published picture is an object of its own in the owner's
-- folder, avatars/<user id>/<name>.<ext> and covers/<user id>/<name>.<ext>, so announcement
-- posts keep the picture they announced. These policies add that shape to the flat
-- avatars/<user id>.<ext> of the storage rules: only that user adds objects in the folder, and
-- replacing or deleting an object stays with its owner (objects_update_own, objects_delete_own).

create policy objects_insert_profile_picture on storage.objects for insert to authenticated
    with check (bucket_id = 'media'
                and owner = auth.uid()
                and array_length(storage.foldername(name), 1) = 2
                and (storage.foldername(name))[1] in ('avatars', 'covers')
                and (storage.foldername(name))[2] = auth.uid()::text
                and storage.filename(name) <> '');

-- An upsert of the owner's own picture updates the row: the new values must keep the shape.
create policy objects_update_profile_picture on storage.objects for update to authenticated
    using (owner = auth.uid())
    with check (bucket_id = 'media'
                and owner = auth.uid()
                and array_length(storage.foldername(name), 1) = 2
                and (storage.foldername(name))[1] in ('avatars', 'covers')
                and (storage.foldername(name))[2] = auth.uid()::text);
