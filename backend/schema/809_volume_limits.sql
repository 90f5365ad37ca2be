-- Volume a user can put on others or on the server. A sender reaches one receiver with at most
-- a budget of notifications an hour whatever their references (a repeat guard alone let one
-- insert of 2,000 rows with made-up references through); every table a user writes takes a
-- bounded number of rows per statement; a mention in a comment names a comment of that post
-- written by the mentioner; and what one user adds to the analytics counters is capped.

-- User-made notifications one sender may leave one receiver in an hour.
create function private.notification_pair_budget() returns integer
    language sql immutable as $$ select 60 $$;

create or replace function private.notification_dropped(receiver uuid, t text, ref text)
    returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
begin
    if me is null or private.is_blocked_between(receiver, me)
       or not private.notification_allowed_by_settings(receiver, t) then
        return true;
    end if;
    -- One lock per pair: the budget and the repeat window are counted by one sender at a time.
    perform pg_advisory_xact_lock(hashtextextended(receiver::text || '/' || me::text, 0));
    if (select count(*) from notifications n
         where n.receiver_id = receiver and n.sender_id = me
           and n.created_at >= now() - interval '1 hour') >= private.notification_pair_budget() then
        return true;
    end if;
    return exists (select 1 from notifications n
                   where n.receiver_id = receiver and n.sender_id = me and n.type = t
                     and n.ref_id is not distinct from ref
                     and n.created_at >= now() - public.notification_repeat_window(t));
end
$$;

-- Rows one client statement may insert; the backend's own functions are not limited.
create function private.insert_row_cap() returns trigger
    language plpgsql as $$
declare
    cap constant integer := tg_argv[0]::integer;
begin
    if current_user in ('anon', 'authenticated')
       and (select count(*) from (select 1 from new_rows limit cap + 1) x) > cap then
        raise exception 'at most % rows per insert', cap using errcode = '54000';
    end if;
    return null;
end
$$;
revoke all on function private.notification_pair_budget(), private.insert_row_cap()
    from public, anon, authenticated;

do $$
declare
    t record;
begin
    for t in select distinct c.relname
               from pg_class c
               join pg_namespace n on n.oid = c.relnamespace
              where n.nspname = 'public' and c.relkind = 'r'
                and has_any_column_privilege('authenticated', c.oid, 'INSERT') loop
        -- notify_users writes its receivers (at most 500) in one statement as the caller.
        execute format('create trigger zz_insert_row_cap after insert on public.%I'
                       ' referencing new table as new_rows for each statement'
                       ' execute function private.insert_row_cap(%s)',
                       t.relname, case when t.relname = 'notifications' then 500 else 100 end);
    end loop;
end
$$;

-- A mention in a comment names a comment of the post that the mentioner wrote.
create or replace function private.can_mention(pid uuid, cid uuid, mentioned uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and not private.is_blocked_between(mentioned, auth.uid())
       and exists (select 1 from profiles r where r.id = mentioned)
       and (cid is null
            or exists (select 1 from comments c
                       where c.id = cid and c.post_id = pid and c.user_id = auth.uid()
                         and not c.is_deleted))
       and exists (select 1 from posts p
                   where p.id = pid
                     and (p.user_id = auth.uid()
                          or (cid is not null and not p.is_anonymous
                              and public.post_visible(p.user_id, p.posts_privacy, p.community_id,
                                                      p.space_id, p.status))))
$$;

-- What each user added to the analytics counters in the current hour.
create table private.analytics_counter_budget (
    user_id uuid not null,
    hour timestamptz not null,
    added integer not null default 0,
    primary key (user_id, hour)
);

create or replace function public.increment_analytics_counter(counter_key text, "by" integer default 1)
    returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    this_hour constant timestamptz := date_trunc('hour', now());
    taken integer;
begin
    if auth.uid() is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    if counter_key is null or char_length(counter_key) not between 1 and 100
       or "by" is null or "by" not between 1 and 100 then
        raise exception 'invalid counter step' using errcode = '22023';
    end if;
    delete from private.analytics_counter_budget b
     where b.user_id = auth.uid() and b.hour < this_hour;
    -- Past 1,000 in an hour a user's steps are dropped without a word, as a lost event would be.
    insert into private.analytics_counter_budget as b (user_id, hour, added)
    values (auth.uid(), this_hour, "by")
    on conflict (user_id, hour) do update set added = b.added + excluded.added
        where b.added + excluded.added <= 1000
    returning b.added into taken;
    if taken is null then
        return;
    end if;
    insert into analytics_counters as a (counter_key, value)
    values (increment_analytics_counter.counter_key, "by")
    on conflict on constraint analytics_counters_pkey
    do update set value = a.value + excluded.value, updated_at = now();
end
$$;
