-- Listing and object info in the public buckets show a caller their own objects and the ones
-- a row they may read points at: the bucket-wide read let anyone list the names of
-- followers-only posts' and locked profiles' files and then fetch them. A public download by
-- its exact address does not come through these policies and keeps working.

-- Whether an address (its query left out) ends in `tail`; compared as text, so no character
-- of a name acts as a pattern.
create function storage.url_names(url text, tail text) returns boolean
    language sql immutable as $$
    select url is not null and right(split_part(url, '?', 1), length(tail)) = tail
$$;

-- Whether a row the caller may read (posts, their files, comments, profiles, communities,
-- spaces, messages) names the object's public address. Runs with the caller's rights, so each
-- table's own policy decides what counts.
create function storage.object_referenced_for_caller(bucket text, object_name text)
    returns boolean
    language plpgsql stable security invoker set search_path = public, pg_temp as $$
declare
    tail text := '/object/public/' || bucket || '/' || object_name;
begin
    if auth.uid() is null then
        return false;
    end if;
    return exists (select 1 from posts p
                   where storage.url_names(p.media_url, tail) or storage.url_names(p.before_image, tail)
                      or storage.url_names(p.after_image, tail) or storage.url_names(p.story_media, tail)
                      or strpos(p.media_urls::text, tail || '"') > 0
                      or strpos(p.slider_images::text, tail || '"') > 0
                      or strpos(p.link_meta::text, tail || '"') > 0)
        or exists (select 1 from posts_feed f
                   where storage.url_names(f.media_url, tail) or storage.url_names(f.before_image, tail)
                      or storage.url_names(f.after_image, tail) or storage.url_names(f.story_media, tail)
                      or strpos(f.media_urls::text, tail || '"') > 0
                      or strpos(f.slider_images::text, tail || '"') > 0)
        or exists (select 1 from post_files x where storage.url_names(x.file_url, tail))
        or exists (select 1 from comments c
                   where storage.url_names(c.media_url, tail) or storage.url_names(c.voice_url, tail))
        or exists (select 1 from profiles r
                   where storage.url_names(r.avatar_url, tail)
                      or storage.url_names(r.cover_url, tail))
        or exists (select 1 from communities m where storage.url_names(m.avatar_url, tail))
        or exists (select 1 from spaces s where storage.url_names(s.avatar_url, tail)
                                             or storage.url_names(s.profile_image, tail))
        or exists (select 1 from messages g where storage.url_names(g.media_url, tail));
end
$$;

revoke all on function storage.object_referenced_for_caller(text, text),
    storage.url_names(text, text) from public, anon;
grant execute on function storage.object_referenced_for_caller(text, text),
    storage.url_names(text, text) to authenticated;

drop policy objects_public_read on storage.objects;
create policy objects_public_read_referenced on storage.objects for select to authenticated
    using (owner is distinct from auth.uid() and storage.is_public_bucket(bucket_id)
           and storage.object_referenced_for_caller(bucket_id, name));
