-- Sums of the studio's events per creator, kept by triggers on the event tables: one row per
-- quarter hour, and one per instant for the cut quarter hours at a window's ends. The counts,
-- audience, traffic, hour and weekday queries over a long window read a few thousand sums
-- instead of every event on the creator's posts, and answer what the events give.

create table private.studio_event_buckets (
    creator uuid not null references auth.users (id) on delete cascade,
    kind text not null,
    bucket timestamptz not null,
    gender text,
    age_group text,
    country text,
    source text,
    cnt integer not null,
    constraint studio_event_buckets_key unique nulls not distinct
        (creator, kind, bucket, gender, age_group, country, source)
);
create table private.studio_event_times (
    creator uuid not null references auth.users (id) on delete cascade,
    kind text not null,
    at timestamptz not null,
    gender text,
    age_group text,
    country text,
    source text,
    cnt integer not null,
    constraint studio_event_times_key unique nulls not distinct
        (creator, kind, at, gender, age_group, country, source)
);
revoke all on private.studio_event_buckets, private.studio_event_times
    from public, anon, authenticated;

create function private.studio_quarter(p_at timestamptz) returns timestamptz
    language sql immutable as $$
    select date_bin(interval '15 minutes', p_at, timestamptz '2000-01-01 00:00:00+00')
$$;

create function private.studio_bucket_add(p_creator uuid, p_kind text, p_at timestamptz,
                                          p_gender text, p_age text, p_country text,
                                          p_source text, p_delta integer)
    returns void language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if p_creator is null then
        return;
    end if;
    insert into private.studio_event_buckets as b
        (creator, kind, bucket, gender, age_group, country, source, cnt)
    values (p_creator, p_kind, private.studio_quarter(p_at), p_gender, p_age, p_country,
            p_source, p_delta)
    on conflict on constraint studio_event_buckets_key do update set cnt = b.cnt + excluded.cnt;
    insert into private.studio_event_times as t
        (creator, kind, at, gender, age_group, country, source, cnt)
    values (p_creator, p_kind, p_at, p_gender, p_age, p_country, p_source, p_delta)
    on conflict on constraint studio_event_times_key do update set cnt = t.cnt + excluded.cnt;
end
$$;

-- One trigger for the four event tables; the view rows carry the viewer's columns.
create function private.studio_on_event_bucket() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    kind text := case tg_table_name when 'post_views' then 'views' when 'post_likes' then 'likes'
                                    when 'post_comments' then 'comments' else 'shares' end;
    o jsonb;
    n jsonb;
begin
    if tg_op in ('UPDATE', 'DELETE') then
        o := to_jsonb(old);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        n := to_jsonb(new);
    end if;
    if o is not null and n is not null
       and o -> 'post_id' = n -> 'post_id' and o -> 'created_at' = n -> 'created_at'
       and o -> 'viewer_gender' is not distinct from n -> 'viewer_gender'
       and o -> 'viewer_age_group' is not distinct from n -> 'viewer_age_group'
       and o -> 'viewer_country' is not distinct from n -> 'viewer_country'
       and o -> 'source' is not distinct from n -> 'source' then
        return null;
    end if;
    if o is not null then
        perform private.studio_bucket_add(private.post_author((o ->> 'post_id')::uuid), kind,
                                          (o ->> 'created_at')::timestamptz,
                                          o ->> 'viewer_gender', o ->> 'viewer_age_group',
                                          o ->> 'viewer_country', o ->> 'source', -1);
    end if;
    if n is not null then
        perform private.studio_bucket_add(private.post_author((n ->> 'post_id')::uuid), kind,
                                          (n ->> 'created_at')::timestamptz,
                                          n ->> 'viewer_gender', n ->> 'viewer_age_group',
                                          n ->> 'viewer_country', n ->> 'source', 1);
    end if;
    return null;
end
$$;

create trigger studio_event_buckets after insert or update or delete on public.post_views
    for each row execute function private.studio_on_event_bucket();
create trigger studio_event_buckets after insert or update or delete on public.post_likes
    for each row execute function private.studio_on_event_bucket();
create trigger studio_event_buckets after insert or update or delete on public.post_comments
    for each row execute function private.studio_on_event_bucket();
create trigger studio_event_buckets after insert or update or delete on public.post_shares
    for each row execute function private.studio_on_event_bucket();

-- Every event of one post, with the view's own columns.
create function private.studio_post_events(p_post uuid)
    returns table (kind text, created_at timestamptz, gender text, age_group text,
                   country text, source text)
    language sql stable as $$
    select 'views', v.created_at, v.viewer_gender, v.viewer_age_group, v.viewer_country, v.source
      from public.post_views v where v.post_id = p_post
    union all
    select 'likes', l.created_at, null, null, null, null
      from public.post_likes l where l.post_id = p_post
    union all
    select 'comments', c.created_at, null, null, null, null
      from public.post_comments c where c.post_id = p_post
    union all
    select 'shares', s.created_at, null, null, null, null
      from public.post_shares s where s.post_id = p_post
$$;

-- Every event of one post added to (or taken from) a creator's sums.
create function private.studio_bucket_post(p_post uuid, p_creator uuid, p_sign integer)
    returns void language plpgsql security definer set search_path = public, pg_temp as $$
declare
    r record;
begin
    for r in select e.kind, e.created_at, e.gender, e.age_group, e.country, e.source,
                    count(*)::integer as n
               from private.studio_post_events(p_post) e group by 1, 2, 3, 4, 5, 6 loop
        perform private.studio_bucket_add(p_creator, r.kind, r.created_at, r.gender,
                                          r.age_group, r.country, r.source, p_sign * r.n);
    end loop;
end
$$;

-- A deleted post takes its events along before the cascade removes them (by then the post,
-- and so its creator, is gone and the event triggers add nothing); a post given to another
-- user moves its events with it.
create function private.studio_on_post_bucket() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'DELETE' then
        perform private.studio_bucket_post(old.id, old.user_id, -1);
        return old;
    end if;
    if new.user_id is distinct from old.user_id then
        perform private.studio_bucket_post(new.id, old.user_id, -1);
        perform private.studio_bucket_post(new.id, new.user_id, 1);
    end if;
    return null;
end
$$;
create trigger studio_event_buckets_gone before delete on public.posts
    for each row execute function private.studio_on_post_bucket();
create trigger studio_event_buckets_moved after update of user_id on public.posts
    for each row execute function private.studio_on_post_bucket();

with e as materialized (
    select p.user_id as creator, e.kind, e.created_at, e.gender, e.age_group, e.country,
           e.source
      from public.posts p, private.studio_post_events(p.id) e
     where p.user_id is not null
), quarters as (
    insert into private.studio_event_buckets
        (creator, kind, bucket, gender, age_group, country, source, cnt)
    select creator, kind, private.studio_quarter(created_at), gender, age_group, country,
           source, count(*)::integer
      from e group by 1, 2, 3, 4, 5, 6, 7
)
insert into private.studio_event_times
    (creator, kind, at, gender, age_group, country, source, cnt)
select creator, kind, created_at, gender, age_group, country, source, count(*)::integer
  from e group by 1, 2, 3, 4, 5, 6, 7;

-- The creator's events of [p_from, p_to] by their instant.
create function private.studio_event_rows(p_creator uuid, p_from timestamptz, p_to timestamptz,
                                          p_kinds text[])
    returns table (at timestamptz, last_at timestamptz, gender text, age_group text,
                   country text, source text, cnt bigint)
    language sql stable as $$
    select t.at, t.at, t.gender, t.age_group, t.country, t.source, t.cnt::bigint
      from private.studio_event_times t
     where t.creator = p_creator and t.kind = any (p_kinds) and t.at between p_from and p_to
$$;

-- The events of [p_from, p_to] as counted pieces: the quarter hours lying wholly inside
-- (stamped with their first and last instant) and the single events of the cut quarter hours
-- at both ends. A window shorter than a quarter hour is all single events.
create function private.studio_event_pieces(p_creator uuid, p_from timestamptz,
                                            p_to timestamptz, p_kinds text[])
    returns table (at timestamptz, last_at timestamptz, gender text, age_group text,
                   country text, source text, cnt bigint)
    language sql stable as $$
    with w as (
        select lo, hi, lo < hi as whole
          from (select case when private.studio_quarter(p_from) = p_from then p_from
                            else private.studio_quarter(p_from) + interval '15 minutes' end as lo,
                       private.studio_quarter(p_to + interval '1 microsecond') as hi) q
    )
    select b.bucket, b.bucket + interval '15 minutes' - interval '1 microsecond', b.gender,
           b.age_group, b.country, b.source, b.cnt::bigint
      from private.studio_event_buckets b, w
     where w.whole and b.creator = p_creator and b.kind = any (p_kinds)
       and b.bucket >= w.lo and b.bucket < w.hi
    union all
    select e.* from w, private.studio_event_rows(
        p_creator, p_from,
        case when w.whole then w.lo - interval '1 microsecond' else p_to end, p_kinds) e
    union all
    select e.* from w, private.studio_event_rows(
        p_creator, case when w.whole then w.hi else 'infinity'::timestamptz end, p_to,
        p_kinds) e
$$;

create function private.studio_kinds(p_source text) returns text[]
    language sql immutable as $$
    select case when p_source = 'all' then array['views', 'likes', 'comments', 'shares']
                else array[p_source] end
$$;

revoke all on function private.studio_quarter(timestamptz),
    private.studio_bucket_add(uuid, text, timestamptz, text, text, text, text, integer),
    private.studio_on_event_bucket(), private.studio_post_events(uuid),
    private.studio_bucket_post(uuid, uuid, integer),
    private.studio_on_post_bucket(),
    private.studio_event_rows(uuid, timestamptz, timestamptz, text[]),
    private.studio_event_pieces(uuid, timestamptz, timestamptz, text[]),
    private.studio_kinds(text)
    from public, anon, authenticated;

-- ---- The named queries on the sums ----

create or replace function public.get_analytics_event_count(p_user_id text, p_from timestamptz,
                                                            p_to timestamptz, p_source text)
    returns table (cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    src text := private.studio_source(p_source, false);
begin
    return query select coalesce(sum(e.cnt), 0)::bigint
      from private.studio_event_pieces(me, p_from, p_to, private.studio_kinds(src)) e;
end
$$;

create or replace function public.get_analytics_traffic_sources(p_user_id text,
                                                                p_from timestamptz,
                                                                p_to timestamptz)
    returns table (label text, cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
begin
    return query
    select coalesce(e.source, 'أخرى'), sum(e.cnt)::bigint
      from private.studio_event_pieces(me, p_from, p_to, array['views']) e
     group by 1 having sum(e.cnt) > 0 order by 2 desc, 1 limit 6;
end
$$;

create or replace function public.get_analytics_audience(p_user_id text, p_from timestamptz,
                                                         p_to timestamptz, p_dimension text,
                                                         p_source text)
    returns table (label text, cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
begin
    if p_dimension not in ('gender', 'age', 'country') then
        raise exception 'unknown dimension' using errcode = '22023';
    end if;
    if p_source = 'view_columns' then
        return query
        select coalesce(case p_dimension when 'gender' then e.gender
                                         when 'age' then e.age_group
                                         else e.country end, 'غير معروف'), sum(e.cnt)::bigint
          from private.studio_event_pieces(me, p_from, p_to, array['views']) e
         group by 1 having sum(e.cnt) > 0 order by 2 desc, 1
         limit case when p_dimension = 'country' then 6 end;
        return;
    end if;
    -- Profiles are read through their public row: a hidden birth date is not known here.
    return query
    select coalesce(case p_dimension
                        when 'gender' then nullif(btrim(pr.gender), '')
                        when 'age' then private.age_band(
                            extract(year from age(current_date, pr.birth_date))::integer)
                        else nullif(btrim(pr.country), '') end, 'غير معروف'), count(*)
      from private.studio_events(me, p_from, p_to, private.studio_source(p_source, true)) e
      join profiles pr on pr.id = e.person
     group by 1 order by 2 desc, 1
     limit case when p_dimension = 'country' then 6 end;
end
$$;

-- Hours or weekdays (`p_field` as date_part names it) from the sums when every quarter hour
-- lies within one local hour of the zone (true of every zone whose offsets are whole quarter
-- hours); otherwise from the events.
create function private.studio_time_slots(p_creator uuid, p_from timestamptz, p_to timestamptz,
                                          p_source text, p_zone text, p_field text)
    returns table (slot integer, cnt bigint)
    language sql stable as $$
    with g as materialized (
        select date_part(p_field, e.at at time zone p_zone)::integer as s,
               sum(e.cnt)::bigint as n,
               bool_or(date_trunc('hour', e.at at time zone p_zone)
                       <> date_trunc('hour', e.last_at at time zone p_zone)) as uneven
          from private.studio_event_pieces(p_creator, p_from, p_to,
                                           private.studio_kinds(p_source)) e
         group by 1
    ), odd as (select coalesce(bool_or(g.uneven), false) as yes from g)
    select g.s, g.n from g, odd where not odd.yes and g.n > 0
    union all
    select r.s, r.n from odd, lateral (
        select date_part(p_field, e.created_at at time zone p_zone)::integer as s,
               count(*) as n
          from private.studio_events(p_creator, p_from, p_to, p_source) e
         where odd.yes group by 1) r
$$;
revoke all on function private.studio_time_slots(uuid, timestamptz, timestamptz, text, text, text)
    from public, anon, authenticated;

create or replace function public.get_analytics_active_hours(p_user_id text, p_from timestamptz,
                                                             p_to timestamptz, p_source text,
                                                             p_time_zone text default 'UTC')
    returns table (hr integer, cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    src text := private.studio_source(p_source, true);
    zone text := private.studio_zone(p_time_zone);
begin
    return query select t.slot, t.cnt
      from private.studio_time_slots(me, p_from, p_to, src, zone, 'hour') t order by 1;
end
$$;

create or replace function public.get_analytics_active_weekdays(p_user_id text,
                                                                p_from timestamptz,
                                                                p_to timestamptz,
                                                                p_source text,
                                                                p_time_zone text default 'UTC')
    returns table (dow integer, cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    src text := private.studio_source(p_source, true);
    zone text := private.studio_zone(p_time_zone);
begin
    return query select t.slot, t.cnt
      from private.studio_time_slots(me, p_from, p_to, src, zone, 'dow') t order by 1;
end
$$;
