-- Community pictures live in the bucket community-images, one folder per community:
-- "<community id>/avatar_<ms>.<ext>" and "<community id>/cover_<ms>.<ext>". Only the community's
-- owner adds files there, never replaces one (every upload is a new name), and only pictures of
-- the allowed types within the bucket's size limit are stored. The community's deletion empties
-- the folder: the files stay the owner's, who removes them.

update storage.buckets
   set file_size_limit = 104857600,
       allowed_mime_types = array['image/jpeg', 'image/png', 'image/webp', 'image/gif']
 where id = 'community-images';

-- Whether the caller owns the community whose folder the object name opens, and the name has
-- the picture shape.
create function private.community_image_writable(object_name text) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    cid uuid;
begin
    if auth.uid() is null or object_name is null
       or object_name !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/(avatar|cover)_[0-9]{1,16}\.(jpg|png|webp|gif)$' then
        return false;
    end if;
    cid := split_part(object_name, '/', 1)::uuid;
    return exists (select 1 from communities c where c.id = cid and c.owner_id = auth.uid());
exception when invalid_text_representation then
    return false;
end
$$;
revoke all on function private.community_image_writable(text) from public, anon;
grant execute on function private.community_image_writable(text) to authenticated;

create policy objects_insert_community_image on storage.objects
    as restrictive for insert to authenticated
    with check (bucket_id <> 'community-images' or private.community_image_writable(name));
-- No overwrite and no rename inside the bucket.
create policy objects_update_community_image on storage.objects
    as restrictive for update to authenticated
    using (bucket_id <> 'community-images');

-- Whether the caller may upload: advisory (the policies above decide), and only about the
-- caller itself.
create function public.check_storage_permission(p_user_id uuid, p_operation text)
    returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and p_user_id is not distinct from auth.uid()
       and p_operation = 'upload'
       and public.is_account_active()
$$;
revoke all on function public.check_storage_permission(uuid, text) from public, anon;
grant execute on function public.check_storage_permission(uuid, text) to authenticated;
