-- The creator studio's statistics: event tables and daily sums kept by the server from
-- reactions, comments, posts, views and follows, read only by the creator they describe and
-- only through the named queries below, which answer for auth.uid() alone. The users' own
-- activity log gains the delete of one's own rows.

-- ---- Activity log: own rows may go ----
create policy activity_logs_delete_own on public.activity_logs
    for delete to authenticated using (user_id = auth.uid());
grant delete on public.activity_logs to authenticated;

-- ---- Posts: the title and picture the top-content list shows ----
alter table public.posts
    add column title text check (title is null or char_length(title) <= 300),
    add column thumbnail_url text check (thumbnail_url is null or char_length(thumbnail_url) <= 2000);

-- ---- Event tables (written by triggers only) ----
create table public.post_likes (
    id bigserial primary key,
    post_id uuid not null references public.posts (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (post_id, user_id)
);
create table public.post_comments (
    id bigserial primary key,
    post_id uuid not null references public.posts (id) on delete cascade,
    comment_id uuid not null unique references public.comments (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now()
);
create table public.post_shares (
    id bigserial primary key,
    post_id uuid not null references public.posts (id) on delete cascade,
    share_post_id uuid not null unique references public.posts (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now()
);
create table public.follow_events (
    id bigserial primary key,
    follower_id uuid not null references auth.users (id) on delete cascade,
    following_id uuid not null references auth.users (id) on delete cascade,
    action text not null check (action in ('follow', 'unfollow')),
    created_at timestamptz not null default now(),
    unique (follower_id, following_id, action, created_at)
);
create index post_likes_post_idx on public.post_likes (post_id, created_at);
create index post_comments_post_idx on public.post_comments (post_id, created_at);
create index post_shares_post_idx on public.post_shares (post_id, created_at);
create index post_views_post_time_idx on public.post_views (post_id, created_at);
create index follow_events_following_idx on public.follow_events (following_id, created_at);

-- Daily sums per creator; the day is the UTC day of the event.
create table public.user_daily_metrics (
    user_id uuid not null references auth.users (id) on delete cascade,
    day date not null,
    views integer not null default 0,
    likes integer not null default 0,
    comments integer not null default 0,
    followers_gained integer not null default 0,
    followers_lost integer not null default 0,
    primary key (user_id, day)
);
-- Daily sums per post of a creator.
create table public.content_performance (
    user_id uuid not null references auth.users (id) on delete cascade,
    content_id uuid not null references public.posts (id) on delete cascade,
    date date not null,
    title text,
    thumbnail_url text,
    views integer not null default 0,
    likes integer not null default 0,
    comments integer not null default 0,
    shares integer not null default 0,
    followers_gained integer not null default 0,
    followers_lost integer not null default 0,
    primary key (user_id, content_id, date)
);

alter table public.post_likes enable row level security;
alter table public.post_comments enable row level security;
alter table public.post_shares enable row level security;
alter table public.follow_events enable row level security;
alter table public.user_daily_metrics enable row level security;
alter table public.content_performance enable row level security;

create policy post_likes_read_creator on public.post_likes for select to authenticated
    using (exists (select 1 from public.posts p where p.id = post_id and p.user_id = auth.uid()));
create policy post_comments_read_creator on public.post_comments for select to authenticated
    using (exists (select 1 from public.posts p where p.id = post_id and p.user_id = auth.uid()));
create policy post_shares_read_creator on public.post_shares for select to authenticated
    using (exists (select 1 from public.posts p where p.id = post_id and p.user_id = auth.uid()));
create policy follow_events_read_followed on public.follow_events for select to authenticated
    using (following_id = auth.uid());
create policy user_daily_metrics_read_own on public.user_daily_metrics for select to authenticated
    using (user_id = auth.uid());
create policy content_performance_read_own on public.content_performance for select to authenticated
    using (user_id = auth.uid());

revoke all on public.post_likes, public.post_comments, public.post_shares, public.follow_events,
    public.user_daily_metrics, public.content_performance from public, anon, authenticated;
revoke all on sequence public.post_likes_id_seq, public.post_comments_id_seq,
    public.post_shares_id_seq, public.follow_events_id_seq from public, anon, authenticated;
grant select on public.post_likes, public.post_comments, public.post_shares, public.follow_events,
    public.user_daily_metrics, public.content_performance to authenticated;

-- ---- Keeping the sums ----
create function private.studio_bump(p_creator uuid, p_post uuid, p_at timestamptz,
                                    p_column text, p_delta integer)
    returns void language plpgsql security definer set search_path = public, pg_temp as $$
declare
    d date := (p_at at time zone 'UTC')::date;
begin
    if p_creator is null then
        return;
    end if;
    insert into user_daily_metrics (user_id, day) values (p_creator, d) on conflict do nothing;
    update user_daily_metrics set
        views = views + case when p_column = 'views' then p_delta else 0 end,
        likes = likes + case when p_column = 'likes' then p_delta else 0 end,
        comments = comments + case when p_column = 'comments' then p_delta else 0 end,
        followers_gained = followers_gained + case when p_column = 'followers_gained' then p_delta else 0 end,
        followers_lost = followers_lost + case when p_column = 'followers_lost' then p_delta else 0 end
     where user_id = p_creator and day = d;
    if p_post is null then
        return;
    end if;
    insert into content_performance (user_id, content_id, date, title, thumbnail_url)
    select p_creator, p.id, d, p.title, p.thumbnail_url from posts p where p.id = p_post
    on conflict do nothing;
    update content_performance set
        views = views + case when p_column = 'views' then p_delta else 0 end,
        likes = likes + case when p_column = 'likes' then p_delta else 0 end,
        comments = comments + case when p_column = 'comments' then p_delta else 0 end,
        shares = shares + case when p_column = 'shares' then p_delta else 0 end
     where user_id = p_creator and content_id = p_post and date = d;
end
$$;

create function private.post_author(p_post uuid) returns uuid
    language sql stable security definer set search_path = public, pg_temp as $$
    select user_id from posts where id = p_post
$$;

create function public.studio_on_reaction() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    gone timestamptz;
begin
    if tg_op = 'INSERT' then
        insert into post_likes (post_id, user_id, created_at)
        values (new.post_id, new.user_id, new.created_at) on conflict do nothing;
        if found then
            perform private.studio_bump(private.post_author(new.post_id), new.post_id,
                                        new.created_at, 'likes', 1);
        end if;
    else
        delete from post_likes where post_id = old.post_id and user_id = old.user_id
        returning created_at into gone;
        if gone is not null then
            perform private.studio_bump(private.post_author(old.post_id), old.post_id, gone,
                                        'likes', -1);
        end if;
    end if;
    return null;
end
$$;
create trigger studio_on_reaction after insert or delete on public.reactions
    for each row execute function public.studio_on_reaction();

create function public.studio_on_comment() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    gone timestamptz;
begin
    if tg_op = 'INSERT' then
        insert into post_comments (post_id, comment_id, user_id, created_at)
        values (new.post_id, new.id, new.user_id, new.created_at);
        perform private.studio_bump(private.post_author(new.post_id), new.post_id,
                                    new.created_at, 'comments', 1);
    else
        delete from post_comments where comment_id = old.id returning created_at into gone;
        if gone is not null then
            perform private.studio_bump(private.post_author(old.post_id), old.post_id, gone,
                                        'comments', -1);
        end if;
    end if;
    return null;
end
$$;
create trigger studio_on_comment after insert or delete on public.comments
    for each row execute function public.studio_on_comment();

create function public.studio_on_share() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if new.shared_post_id is null then
        return null;
    end if;
    insert into post_shares (post_id, share_post_id, user_id, created_at)
    values (new.shared_post_id, new.id, new.user_id, new.created_at) on conflict do nothing;
    perform private.studio_bump(private.post_author(new.shared_post_id), new.shared_post_id,
                                new.created_at, 'shares', 1);
    return null;
end
$$;
create trigger studio_on_share after insert on public.posts
    for each row execute function public.studio_on_share();

-- The viewer columns come from the viewer's public profile, never from the client; the source
-- is kept only when it is one of the known places a view comes from.
create function public.post_views_fill_viewer() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    prof record;
    age integer;
begin
    select gender, country, birth_date into prof from profiles where id = new.user_id;
    new.viewer_gender := nullif(btrim(prof.gender), '');
    new.viewer_country := nullif(btrim(prof.country), '');
    if prof.birth_date is null then
        new.viewer_age_group := null;
    else
        age := extract(year from age(current_date, prof.birth_date))::integer;
        new.viewer_age_group := private.age_band(age);
    end if;
    if new.source is not null and new.source not in
        ('feed', 'profile', 'search', 'hashtag', 'share', 'notification', 'video', 'direct') then
        new.source := null;
    end if;
    return new;
end
$$;

create function private.age_band(p_age integer) returns text
    language sql immutable as $$
    select case
        when p_age is null then 'غير معروف'
        when p_age < 13 then 'أقل من 13'
        when p_age <= 17 then '13-17'
        when p_age <= 24 then '18-24'
        when p_age <= 34 then '25-34'
        when p_age <= 44 then '35-44'
        when p_age <= 54 then '45-54'
        when p_age <= 64 then '55-64'
        else '65+' end
$$;

create trigger post_views_fill_viewer before insert on public.post_views
    for each row execute function public.post_views_fill_viewer();

create function public.studio_on_view() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform private.studio_bump(private.post_author(new.post_id), new.post_id, new.created_at,
                                'views', 1);
    return null;
end
$$;
create trigger studio_on_view after insert on public.post_views
    for each row execute function public.studio_on_view();

-- Follow events from the follower pairs: a new pair is a follow at its created_at, an ended
-- pair an unfollow at its unfollowed_at, so the backfill finds the same events again.
create function public.studio_on_follower() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        insert into follow_events (follower_id, following_id, action, created_at)
        values (new.follower_id, new.following_id, 'follow', new.created_at)
        on conflict do nothing;
        perform private.studio_bump(new.following_id, null, new.created_at, 'followers_gained', 1);
    elsif old.unfollowed_at is null and new.unfollowed_at is not null then
        insert into follow_events (follower_id, following_id, action, created_at)
        values (new.follower_id, new.following_id, 'unfollow', new.unfollowed_at)
        on conflict do nothing;
        perform private.studio_bump(new.following_id, null, new.unfollowed_at, 'followers_lost', 1);
    end if;
    return null;
end
$$;
create trigger studio_on_follower after insert or update on public.followers
    for each row execute function public.studio_on_follower();

-- ---- The named queries ----

-- The caller, when `p_user_id` names them; anything else is refused.
create function private.studio_caller(p_user_id text) returns uuid
    language plpgsql stable as $$
begin
    if auth.uid() is null or p_user_id is null or p_user_id !~* '^[0-9a-f-]{36}$'
       or p_user_id::uuid is distinct from auth.uid() then
        raise exception 'statistics are only given for the signed-in user' using errcode = '42501';
    end if;
    return auth.uid();
end
$$;

create function private.studio_zone(p_time_zone text) returns text
    language plpgsql stable as $$
begin
    if p_time_zone is null then
        return 'UTC';
    end if;
    begin
        perform now() at time zone p_time_zone;
    exception when others then
        raise exception 'unknown time zone' using errcode = '22023';
    end;
    return p_time_zone;
end
$$;

create function private.studio_source(p_source text, p_all boolean) returns text
    language plpgsql immutable as $$
begin
    if p_source in ('views', 'likes', 'comments', 'shares') or (p_all and p_source = 'all') then
        return p_source;
    end if;
    raise exception 'unknown source' using errcode = '22023';
end
$$;

-- Every event on the creator's posts in [p_from, p_to]: kind, post, person, time.
create function private.studio_events(p_creator uuid, p_from timestamptz, p_to timestamptz,
                                      p_source text)
    returns table (kind text, post_id uuid, person uuid, created_at timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select 'views', v.post_id, v.user_id, v.created_at from post_views v
      join posts p on p.id = v.post_id
     where p_source in ('views', 'all') and p.user_id = p_creator
       and v.created_at between p_from and p_to
    union all
    select 'likes', l.post_id, l.user_id, l.created_at from post_likes l
      join posts p on p.id = l.post_id
     where p_source in ('likes', 'all') and p.user_id = p_creator
       and l.created_at between p_from and p_to
    union all
    select 'comments', c.post_id, c.user_id, c.created_at from post_comments c
      join posts p on p.id = c.post_id
     where p_source in ('comments', 'all') and p.user_id = p_creator
       and c.created_at between p_from and p_to
    union all
    select 'shares', s.post_id, s.user_id, s.created_at from post_shares s
      join posts p on p.id = s.post_id
     where p_source in ('shares', 'all') and p.user_id = p_creator
       and s.created_at between p_from and p_to
$$;

-- Whole local days [p_from, p_to] of a zone as instants.
create function private.studio_day_start(p_day date, p_zone text) returns timestamptz
    language sql stable as $$
    select (p_day::timestamp) at time zone p_zone
$$;

create function public.get_analytics_event_count(p_user_id text, p_from timestamptz,
                                                 p_to timestamptz, p_source text)
    returns table (cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    src text := private.studio_source(p_source, false);
begin
    return query select count(*) from private.studio_events(me, p_from, p_to, src);
end
$$;

create function public.get_analytics_daily_counts(p_user_id text, p_from date, p_to date,
                                                  p_source text, p_time_zone text default 'UTC')
    returns table (day text, cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    src text := private.studio_source(p_source, false);
    zone text := private.studio_zone(p_time_zone);
begin
    return query
    select to_char((e.created_at at time zone zone)::date, 'YYYY-MM-DD'), count(*)
      from private.studio_events(me, private.studio_day_start(p_from, zone),
                                 private.studio_day_start(p_to + 1, zone) - interval '1 microsecond',
                                 src) e
     group by 1 order by 1;
end
$$;

create function private.studio_followers_net(p_creator uuid, p_from timestamptz,
                                             p_to timestamptz, p_method text)
    returns table (happened timestamptz, delta integer)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    if p_method = 'events' then
        return query select e.created_at, case e.action when 'follow' then 1 else -1 end
          from follow_events e
         where e.following_id = p_creator and e.created_at between p_from and p_to;
    elsif p_method in ('followers_unfollowed', 'followers_deleted') then
        return query
        select f.created_at, 1 from followers f
         where f.following_id = p_creator and f.created_at between p_from and p_to
        union all
        select case when p_method = 'followers_unfollowed' then f.unfollowed_at else f.deleted_at end, -1
          from followers f
         where f.following_id = p_creator
           and (case when p_method = 'followers_unfollowed' then f.unfollowed_at
                     else f.deleted_at end) between p_from and p_to;
    elsif p_method = 'follows_created' then
        return query select f.created_at, 1 from follows f
         where f.following_id = p_creator and f.created_at between p_from and p_to;
    elsif p_method = 'followers_created' then
        return query select f.created_at, 1 from followers f
         where f.following_id = p_creator and f.created_at between p_from and p_to;
    else
        raise exception 'unknown method' using errcode = '22023';
    end if;
end
$$;

create function public.get_analytics_followers_net(p_user_id text, p_from timestamptz,
                                                   p_to timestamptz, p_method text)
    returns table (cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
begin
    return query select coalesce(sum(n.delta), 0)::bigint
      from private.studio_followers_net(me, p_from, p_to, p_method) n;
end
$$;

create function public.get_analytics_followers_net_daily(p_user_id text, p_from date, p_to date,
                                                         p_method text,
                                                         p_time_zone text default 'UTC')
    returns table (day text, net bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    zone text := private.studio_zone(p_time_zone);
begin
    if p_method not in ('events', 'followers_unfollowed', 'followers_deleted') then
        raise exception 'unknown method' using errcode = '22023';
    end if;
    return query
    select to_char((n.happened at time zone zone)::date, 'YYYY-MM-DD'), sum(n.delta)::bigint
      from private.studio_followers_net(me, private.studio_day_start(p_from, zone),
                                        private.studio_day_start(p_to + 1, zone) - interval '1 microsecond',
                                        p_method) n
     group by 1 order by 1;
end
$$;

-- Writes the follow events the follower pairs imply; an event already there is not repeated.
create function public.backfill_follow_events(p_user_id text, p_column text)
    returns table (added bigint)
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    n bigint;
begin
    if p_column not in ('created_at', 'unfollowed_at', 'deleted_at') then
        raise exception 'unknown column' using errcode = '22023';
    end if;
    insert into follow_events (follower_id, following_id, action, created_at)
    select f.follower_id, f.following_id,
           case when p_column = 'created_at' then 'follow' else 'unfollow' end,
           case p_column when 'created_at' then f.created_at
                         when 'unfollowed_at' then f.unfollowed_at else f.deleted_at end
      from followers f
     where f.following_id = me
       and (case p_column when 'created_at' then f.created_at
                          when 'unfollowed_at' then f.unfollowed_at else f.deleted_at end) is not null
    on conflict do nothing;
    get diagnostics n = row_count;
    return query select n;
end
$$;

create function public.get_analytics_audience(p_user_id text, p_from timestamptz, p_to timestamptz,
                                              p_dimension text, p_source text)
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
        select coalesce(case p_dimension when 'gender' then v.viewer_gender
                                         when 'age' then v.viewer_age_group
                                         else v.viewer_country end, 'غير معروف'), count(*)
          from post_views v join posts p on p.id = v.post_id
         where p.user_id = me and v.created_at between p_from and p_to
         group by 1 order by 2 desc, 1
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

create function public.get_analytics_active_hours(p_user_id text, p_from timestamptz,
                                                  p_to timestamptz, p_source text,
                                                  p_time_zone text default 'UTC')
    returns table (hr integer, cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    src text := private.studio_source(p_source, true);
    zone text := private.studio_zone(p_time_zone);
begin
    return query
    select extract(hour from e.created_at at time zone zone)::integer, count(*)
      from private.studio_events(me, p_from, p_to, src) e group by 1 order by 1;
end
$$;

create function public.get_analytics_active_weekdays(p_user_id text, p_from timestamptz,
                                                     p_to timestamptz, p_source text,
                                                     p_time_zone text default 'UTC')
    returns table (dow integer, cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    src text := private.studio_source(p_source, true);
    zone text := private.studio_zone(p_time_zone);
begin
    return query
    select extract(dow from e.created_at at time zone zone)::integer, count(*)
      from private.studio_events(me, p_from, p_to, src) e group by 1 order by 1;
end
$$;

create function public.get_analytics_traffic_sources(p_user_id text, p_from timestamptz,
                                                     p_to timestamptz)
    returns table (label text, cnt bigint)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
begin
    return query
    select coalesce(v.source, 'أخرى'), count(*)
      from post_views v join posts p on p.id = v.post_id
     where p.user_id = me and v.created_at between p_from and p_to
     group by 1 order by 2 desc, 1 limit 6;
end
$$;

create function public.get_analytics_top_content(p_user_id text, p_from date, p_to date,
                                                 p_time_zone text default 'UTC')
    returns table (content_id text, title text, thumbnail_url text, views bigint, likes bigint,
                   comments bigint, shares bigint, date timestamptz)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me uuid := private.studio_caller(p_user_id);
    zone text := private.studio_zone(p_time_zone);
    t0 timestamptz := private.studio_day_start(p_from, zone);
    t1 timestamptz := private.studio_day_start(p_to + 1, zone) - interval '1 microsecond';
begin
    return query
    select p.id::text, p.title, p.thumbnail_url,
           (select count(*) from post_views v where v.post_id = p.id and v.created_at between t0 and t1),
           (select count(*) from post_likes l where l.post_id = p.id and l.created_at between t0 and t1),
           (select count(*) from post_comments c where c.post_id = p.id and c.created_at between t0 and t1),
           (select count(*) from post_shares s where s.post_id = p.id and s.created_at between t0 and t1),
           p.created_at
      from posts p where p.user_id = me
     order by 4 desc, p.created_at desc limit 20;
end
$$;

revoke all on function private.studio_bump(uuid, uuid, timestamptz, text, integer),
    private.post_author(uuid), private.age_band(integer), private.studio_caller(text),
    private.studio_zone(text), private.studio_source(text, boolean),
    private.studio_events(uuid, timestamptz, timestamptz, text),
    private.studio_day_start(date, text),
    private.studio_followers_net(uuid, timestamptz, timestamptz, text),
    public.studio_on_reaction(), public.studio_on_comment(), public.studio_on_share(),
    public.post_views_fill_viewer(), public.studio_on_view(), public.studio_on_follower()
    from public, anon, authenticated;
revoke all on function public.get_analytics_event_count(text, timestamptz, timestamptz, text),
    public.get_analytics_daily_counts(text, date, date, text, text),
    public.get_analytics_followers_net(text, timestamptz, timestamptz, text),
    public.get_analytics_followers_net_daily(text, date, date, text, text),
    public.backfill_follow_events(text, text),
    public.get_analytics_audience(text, timestamptz, timestamptz, text, text),
    public.get_analytics_active_hours(text, timestamptz, timestamptz, text, text),
    public.get_analytics_active_weekdays(text, timestamptz, timestamptz, text, text),
    public.get_analytics_traffic_sources(text, timestamptz, timestamptz),
    public.get_analytics_top_content(text, date, date, text)
    from public, anon;
grant execute on function public.get_analytics_event_count(text, timestamptz, timestamptz, text),
    public.get_analytics_daily_counts(text, date, date, text, text),
    public.get_analytics_followers_net(text, timestamptz, timestamptz, text),
    public.get_analytics_followers_net_daily(text, date, date, text, text),
    public.backfill_follow_events(text, text),
    public.get_analytics_audience(text, timestamptz, timestamptz, text, text),
    public.get_analytics_active_hours(text, timestamptz, timestamptz, text, text),
    public.get_analytics_active_weekdays(text, timestamptz, timestamptz, text, text),
    public.get_analytics_traffic_sources(text, timestamptz, timestamptz),
    public.get_analytics_top_content(text, date, date, text)
    to authenticated;
