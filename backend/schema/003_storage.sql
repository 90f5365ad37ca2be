-- Storage: buckets and objects. The server keeps the bytes on disk under
-- <data dir>/storage/<bucket>/<name>; these tables are the truth of what exists and who
-- may see it. Every object request runs as the caller's role with the caller's claims, so
-- the policies below decide who may insert, read, replace and delete.

create schema if not exists storage;
grant usage on schema storage to anon, authenticated, service_role;

create table storage.buckets (
    id text primary key,
    name text not null unique,
    owner uuid,
    public boolean not null default false,
    type text not null default 'STANDARD',
    file_size_limit bigint,
    allowed_mime_types text[],
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);

create table storage.objects (
    id uuid primary key default gen_random_uuid(),
    bucket_id text not null references storage.buckets (id),
    name text not null,
    -- The uploader, recorded by the server from the verified token, never from the request.
    owner uuid,
    owner_id text,
    metadata jsonb,
    user_metadata jsonb,
    version text,
    path_tokens text[] generated always as (string_to_array(name, '/')) stored,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    last_accessed_at timestamptz not null default now(),
    unique (bucket_id, name)
);
create index objects_bucket_name_pattern on storage.objects (bucket_id, name text_pattern_ops);

-- The helpers policies use on the hosted platform.
create function storage.foldername(name text) returns text[]
    language sql immutable
    as $$ select (string_to_array(name, '/'))[1:greatest(array_length(string_to_array(name, '/'), 1) - 1, 0)] $$;

create function storage.filename(name text) returns text
    language sql immutable
    as $$ select (string_to_array(name, '/'))[array_length(string_to_array(name, '/'), 1)] $$;

create function storage.extension(name text) returns text
    language sql immutable
    as $$ select case when storage.filename(name) like '%.%'
                      then reverse(split_part(reverse(storage.filename(name)), '.', 1))
                      else '' end $$;

-- Whether a bucket is public, readable by policies whatever the caller may see of buckets.
create function storage.is_public_bucket(bucket text) returns boolean
    language sql stable security definer set search_path = storage, pg_temp
    as $$ select coalesce((select public from storage.buckets where id = bucket), false) $$;

alter table storage.buckets enable row level security;
alter table storage.objects enable row level security;

grant select on storage.buckets to anon, authenticated;
grant all on storage.buckets to service_role;
grant select, insert, update, delete on storage.objects to anon, authenticated;
grant all on storage.objects to service_role;

-- Buckets are visible to everyone (the client reads them); only the service role changes them.
create policy buckets_read on storage.buckets for select using (true);

-- Anyone reads the objects of a public bucket; the uploader reads their own everywhere.
create policy objects_public_read on storage.objects for select
    using (storage.is_public_bucket(bucket_id));
create policy objects_owner_read on storage.objects for select to authenticated
    using (owner = auth.uid());
-- The private bucket's files are handed out by signed address: signed-in users may ask for one.
create policy objects_official_updates_read on storage.objects for select to authenticated
    using (bucket_id = 'official_updates');

-- Whether `uid` may hold the object `name`: the path shapes that carry a user id
-- (avatars/<id>.<ext>, covers/<id>.<ext>, live_streams/<id>_<ms>.<ext> and the folders
-- camera/, audio/, posts_stories/ and posts_files/ followed by <id>/) belong to that user
-- alone, so nobody can take a name meant for someone else. Other shapes name no user.
create function storage.path_allows(name text, uid uuid) returns boolean
    language sql immutable
    as $$
    select case split_part(name, '/', 1)
        when 'avatars' then array_length(string_to_array(name, '/'), 1) = 2
                            and split_part(split_part(name, '/', 2), '.', 1) = uid::text
        when 'covers' then array_length(string_to_array(name, '/'), 1) = 2
                           and split_part(split_part(name, '/', 2), '.', 1) = uid::text
        when 'live_streams' then split_part(split_part(name, '/', 2), '_', 1) = uid::text
        when 'camera' then split_part(name, '/', 2) = uid::text
        when 'audio' then split_part(name, '/', 2) = uid::text
        when 'posts_stories' then split_part(name, '/', 2) = uid::text
        when 'posts_files' then split_part(name, '/', 2) = uid::text
        else true
    end
$$;

-- Signed-in users upload into the app's buckets; the row must name them as its owner and
-- a path with a user id must carry theirs.
create policy objects_insert_own on storage.objects for insert to authenticated
    with check (bucket_id in ('media', 'community-images', 'official_updates', 'videos')
                and owner = auth.uid() and storage.path_allows(name, auth.uid()));

-- Only the owner replaces, renames or deletes an object, so no upload overwrites another
-- user's file.
create policy objects_update_own on storage.objects for update to authenticated
    using (owner = auth.uid())
    with check (owner = auth.uid() and storage.path_allows(name, auth.uid()));
create policy objects_delete_own on storage.objects for delete to authenticated
    using (owner = auth.uid());

insert into storage.buckets (id, name, public) values
    ('media', 'media', true),
    ('community-images', 'community-images', true),
    ('official_updates', 'official_updates', false),
    ('videos', 'videos', true);
