-- Only administrators put files into official_updates, and no object changes bucket once
-- stored: the update policies pinned the owner and the path but not the bucket, so an object
-- could be moved into the private bucket and handed out from there.

drop policy objects_insert_own on storage.objects;
create policy objects_insert_own on storage.objects for insert to authenticated
    with check (bucket_id in ('media', 'community-images', 'official_updates', 'videos')
                and (bucket_id <> 'official_updates' or public.is_administrator())
                and owner = auth.uid() and storage.path_allows(name, auth.uid()));

create function storage.objects_keep_bucket() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') and new.bucket_id is distinct from old.bucket_id then
        raise exception 'an object stays in its bucket' using errcode = '42501';
    end if;
    return new;
end
$$;

revoke all on function storage.objects_keep_bucket() from public, anon, authenticated;

create trigger objects_keep_bucket
    before update on storage.objects
    for each row execute function storage.objects_keep_bucket();
