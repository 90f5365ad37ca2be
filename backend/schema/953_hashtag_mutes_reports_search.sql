-- Muting and reporting hashtags, the hashtags a user follows, and finding hashtags by name.
-- The procedures answer for the signed-in user only; another p_user_id is refused.

create table public.hashtag_mutes (
    id bigserial primary key,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    hashtag_name text not null
        check (char_length(hashtag_name) between 1 and 200
               and hashtag_name = lower(btrim(hashtag_name))),
    created_at timestamptz not null default now(),
    unique (user_id, hashtag_name)
);

create table public.hashtag_reports (
    id bigserial primary key,
    hashtag_name text not null
        check (char_length(hashtag_name) between 1 and 200
               and hashtag_name = lower(btrim(hashtag_name))),
    reported_by uuid not null default auth.uid() references auth.users (id) on delete cascade,
    reason text not null check (reason in ('spam', 'misleading', 'offensive', 'other')),
    description text check (description is null or char_length(description) <= 500),
    created_at timestamptz not null default now(),
    -- One report per user and hashtag: a repeat fails as a duplicate.
    unique (reported_by, hashtag_name)
);

alter table public.hashtag_mutes enable row level security;
alter table public.hashtag_reports enable row level security;

create policy hashtag_mutes_read_own on public.hashtag_mutes
    for select to authenticated using (user_id = auth.uid());

create policy hashtag_reports_insert_own on public.hashtag_reports
    for insert to authenticated with check (reported_by = auth.uid());
create policy hashtag_reports_read_administrators on public.hashtag_reports
    for select to authenticated using (public.is_administrator());

-- A report's time is the server's.
create function public.hashtag_reports_server_time() returns trigger
    language plpgsql as $$
begin
    new.created_at := now();
    return new;
end
$$;

create trigger hashtag_reports_10_server_time
    before insert on public.hashtag_reports
    for each row execute function public.hashtag_reports_server_time();

create trigger zz_insert_row_cap after insert on public.hashtag_reports
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);

-- The tag as the rows keep it: trimmed, lower-cased, without any "#".
create function private.hashtag_key(name text) returns text
    language sql immutable set search_path = pg_catalog, pg_temp as $$
    select btrim(replace(lower(btrim(coalesce(name, ''))), '#', ''))
$$;

create function public.is_hashtag_muted(p_user_id uuid, p_hashtag_name text) returns boolean
    language plpgsql stable security invoker set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        perform private.refuse_other_user();
    end if;
    return exists (select 1 from hashtag_mutes m
                    where m.user_id = auth.uid()
                      and m.hashtag_name = private.hashtag_key(p_hashtag_name));
end
$$;

create function public.mute_hashtag(p_user_id uuid, p_hashtag_name text) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        perform private.refuse_other_user();
    end if;
    insert into hashtag_mutes (user_id, hashtag_name)
    values (auth.uid(), private.hashtag_key(p_hashtag_name))
    on conflict (user_id, hashtag_name) do nothing;
end
$$;

create function public.unmute_hashtag(p_user_id uuid, p_hashtag_name text) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        perform private.refuse_other_user();
    end if;
    delete from hashtag_mutes
     where user_id = auth.uid() and hashtag_name = private.hashtag_key(p_hashtag_name);
end
$$;

-- The caller's followed tags, newest follow first, counted like the popular ones.
create function public.get_user_followed_hashtags(p_user_id uuid, limit_count integer default 10)
    returns table (hashtag_name text, posts_count bigint, followers_count bigint)
    language plpgsql stable security invoker set search_path = public, pg_temp as $$
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        perform private.refuse_other_user();
    end if;
    return query
    select f.hashtag_name,
           (select count(distinct h.post_id) from hashtags h where h.name = f.hashtag_name),
           (select count(*) from hashtag_follows o where o.hashtag_name = f.hashtag_name)
      from hashtag_follows f
     where f.user_id = auth.uid()
     order by f.created_at desc, f.hashtag_name
     limit least(greatest(coalesce(limit_count, 10), 0), 100);
end
$$;

-- Tags whose name holds the query as typed (without "#"; no character is a wildcard): the
-- tag itself first, then those that begin with it, then by posts.
create function public.search_hashtags(search_query text, limit_count integer default 20)
    returns table (hashtag_name text, posts_count bigint, followers_count bigint)
    language sql stable security invoker set search_path = public, pg_temp as $$
    with q as (select left(private.hashtag_key(search_query), 200) as key)
    select h.name, count(distinct h.post_id),
           (select count(*) from hashtag_follows f where f.hashtag_name = h.name)
      from hashtags h, q
     where q.key <> '' and strpos(h.name, q.key) > 0
     group by h.name, q.key
     order by (h.name = q.key) desc, (strpos(h.name, q.key) = 1) desc,
              count(distinct h.post_id) desc, h.name
     limit least(greatest(coalesce(limit_count, 20), 0), 50)
$$;

revoke all on public.hashtag_mutes, public.hashtag_reports from public, anon, authenticated;
revoke all on sequence public.hashtag_mutes_id_seq, public.hashtag_reports_id_seq
    from public, anon, authenticated;
grant select on public.hashtag_mutes to authenticated;
grant select, insert on public.hashtag_reports to authenticated;
grant usage on sequence public.hashtag_reports_id_seq to authenticated;

revoke all on function public.hashtag_reports_server_time(), private.hashtag_key(text),
    public.is_hashtag_muted(uuid, text), public.mute_hashtag(uuid, text),
    public.unmute_hashtag(uuid, text), public.get_user_followed_hashtags(uuid, integer),
    public.search_hashtags(text, integer)
    from public, anon, authenticated;
grant execute on function private.hashtag_key(text), public.is_hashtag_muted(uuid, text),
    public.mute_hashtag(uuid, text), public.unmute_hashtag(uuid, text),
    public.get_user_followed_hashtags(uuid, integer), public.search_hashtags(text, integer)
    to authenticated;
