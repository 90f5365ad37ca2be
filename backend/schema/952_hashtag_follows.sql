-- Who follows which hashtag, and the hashtags most written: counted from the rows the reader
-- may see, so a post hidden from the reader adds nothing to a tag's count.

create table public.hashtag_follows (
    id bigserial primary key,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    -- The tag as hashtags.name keeps it: without "#", lower-cased and trimmed.
    hashtag_name text not null
        check (char_length(hashtag_name) between 1 and 200
               and hashtag_name = lower(btrim(hashtag_name))),
    created_at timestamptz not null default now(),
    unique (user_id, hashtag_name)
);
create index hashtag_follows_name_idx on public.hashtag_follows (hashtag_name);

alter table public.hashtag_follows enable row level security;

-- A tag's followers are counted by everyone; each user writes only their own rows.
create policy hashtag_follows_read on public.hashtag_follows
    for select to authenticated using (true);
create policy hashtag_follows_insert_own on public.hashtag_follows
    for insert to authenticated with check (user_id = auth.uid());
create policy hashtag_follows_delete_own on public.hashtag_follows
    for delete to authenticated using (user_id = auth.uid());

create trigger zz_insert_row_cap after insert on public.hashtag_follows
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);

-- The tags with the most distinct posts the caller can read, then by name.
create function public.get_popular_hashtags(limit_count integer default 10)
    returns table (hashtag_name text, posts_count bigint, followers_count bigint)
    language sql stable security invoker set search_path = public, pg_temp as $$
    select h.name, count(distinct h.post_id),
           (select count(*) from hashtag_follows f where f.hashtag_name = h.name)
      from hashtags h
     group by h.name
     order by count(distinct h.post_id) desc, h.name
     limit least(greatest(coalesce(limit_count, 10), 0), 100)
$$;

revoke all on public.hashtag_follows from public, anon, authenticated;
revoke all on sequence public.hashtag_follows_id_seq from public, anon;
grant select, insert, delete on public.hashtag_follows to authenticated;
grant usage on sequence public.hashtag_follows_id_seq to authenticated;

revoke all on function public.get_popular_hashtags(integer) from public, anon;
grant execute on function public.get_popular_hashtags(integer) to authenticated;
