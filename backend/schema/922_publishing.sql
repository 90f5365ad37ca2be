-- Publishing from the main composer: the colour palettes it offers, a publish key that lets a
-- retried publish find the post its first try already made, the space post counter call kept
-- for the wire format, and who may store files in the folders of each publishing target.

-- ---- Colour palettes: read by everyone, written by no client ----

create table public.color_palettes (
    id bigserial primary key,
    name text not null check (char_length(name) between 1 and 100),
    hex text not null check (char_length(hex) between 1 and 20),
    category text check (category is null or char_length(category) <= 50),
    sort_order integer not null default 0
);
create index color_palettes_order_idx on public.color_palettes (sort_order);

insert into public.color_palettes (name, hex, category, sort_order) values
    ('أحمر مرجاني', '#FF6B6B', 'warm', 1),
    ('فيروزي', '#4ECDC4', 'cool', 2),
    ('أزرق سماوي', '#45B7D1', 'cool', 3),
    ('أخضر نعناعي', '#96CEB4', 'cool', 4),
    ('أصفر ليموني', '#FFEAA7', 'warm', 5),
    ('بنفسجي', '#9775FA', 'cool', 6),
    ('برتقالي', '#FF9F43', 'warm', 7),
    ('أزرق', '#1E88E5', 'cool', 8),
    ('أخضر', '#4CAF50', 'cool', 9),
    ('بني', '#795548', 'neutral', 10),
    ('رمادي داكن', '#424242', 'neutral', 11),
    ('وردي', '#F093FB', 'warm', 12);

alter table public.color_palettes enable row level security;
create policy color_palettes_read on public.color_palettes
    for select to anon, authenticated using (true);

revoke all on public.color_palettes from public, anon, authenticated;
revoke all on sequence public.color_palettes_id_seq from public, anon, authenticated;
grant select on public.color_palettes to anon, authenticated;

-- ---- Publish key ----

-- The composer draws one key per publish and sends it with every try; a try whose answer was
-- lost meets the key of its first post and reads that post instead of making a second one.
alter table public.posts
    add column publish_key text check (publish_key is null or char_length(publish_key) between 8 and 100);
alter table public.posts add constraint posts_publish_key_unique unique (user_id, publish_key);

-- ---- The space's post counter ----

-- The count follows posts by trigger; this call is what clients send after a space post and
-- changes nothing, so a post is never counted twice.
create function public.increment_space_posts(space_id uuid) returns void
    language plpgsql stable set search_path = public, pg_temp as $$
begin
    perform space_id;
end
$$;

-- ---- Storage folders of the targets ----

create function private.uuid_or_null(t text) returns uuid
    language sql immutable as $$
    select case when t ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                then t::uuid end
$$;

-- Whether the caller may store `name` in the bucket `media`: space_posts/<space>/… for who may
-- post in that space, community_posts/<community>/… for who may post in that community, and
-- posts_files/<user>/<post>/… only for the author of that post (a folder that names no post
-- stays the user's own, as the user-folder rule says). Other shapes are left to the other rules.
create function private.publishing_path_allowed(name text) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select case split_part(name, '/', 1)
        when 'space_posts' then
            array_length(string_to_array(name, '/'), 1) >= 3
            and coalesce(public.can_post_in_space(private.uuid_or_null(split_part(name, '/', 2))),
                         false)
        when 'community_posts' then
            array_length(string_to_array(name, '/'), 1) >= 3
            and coalesce(public.can_post_in_community(
                             private.uuid_or_null(split_part(name, '/', 2))), false)
        when 'posts_files' then
            split_part(name, '/', 2) = auth.uid()::text
            and (private.uuid_or_null(split_part(name, '/', 3)) is null
                 or exists (select 1 from posts p
                            where p.id = private.uuid_or_null(split_part(name, '/', 3))
                              and p.user_id = auth.uid()))
        else true
    end
$$;

create policy objects_publishing_folders_insert on storage.objects as restrictive
    for insert to authenticated
    with check (bucket_id <> 'media' or private.publishing_path_allowed(name));
create policy objects_publishing_folders_update on storage.objects as restrictive
    for update to authenticated
    with check (bucket_id <> 'media' or private.publishing_path_allowed(name));

revoke all on function public.increment_space_posts(uuid) from public, anon;
revoke all on function private.uuid_or_null(text) from public, anon;
revoke all on function private.publishing_path_allowed(text) from public, anon;
grant execute on function public.increment_space_posts(uuid) to authenticated;
grant execute on function private.uuid_or_null(text) to authenticated;
grant execute on function private.publishing_path_allowed(text) to authenticated;
