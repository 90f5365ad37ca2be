-- Reads that stay on the server for a while for readers a test marks, so that it can close a
-- screen while the screen's reads are still there: the rows of profiles and comments (a
-- restrictive policy that is always true) and a function the feed test reads through. Each test
-- marks users of its own; every other reader passes at the cost of one lookup per request.
create table public.rt_slow_readers (
    user_id uuid primary key,
    ms int not null check (ms between 0 and 5000)
);
alter table public.rt_slow_readers enable row level security;
grant all on public.rt_slow_readers to service_role;

-- Waits `ms` holding a lock named after the reader, so that a test can see the read arrive
-- (locks are seen by others at once, unlike a session's name).
create function public.rt_pause_for(reader uuid, ms int) returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
    perform pg_advisory_xact_lock_shared(4242, hashtext(reader::text));
    perform pg_sleep(least(greatest(ms, 0), 5000) / 1000.0);
end $$;
revoke all on function public.rt_pause_for(uuid, int) from public;

-- Sleeps once per read request (a read-only transaction: not the realtime service's checks)
-- for a marked reader; always true.
create function public.rt_reader_pause() returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    pause int;
begin
    if current_setting('rt.reader_paused', true) = '1'
       or current_setting('transaction_read_only') <> 'on' then
        return true;
    end if;
    perform set_config('rt.reader_paused', '1', true);
    select r.ms into pause from public.rt_slow_readers r where r.user_id = auth.uid();
    if pause is not null then
        perform public.rt_pause_for(auth.uid(), pause);
    end if;
    return true;
end $$;
revoke all on function public.rt_reader_pause() from public;
grant execute on function public.rt_reader_pause() to authenticated;

create policy rt_slow_reader_profiles on public.profiles as restrictive for select
    to authenticated using (public.rt_reader_pause());
create policy rt_slow_reader_comments on public.comments as restrictive for select
    to authenticated using (public.rt_reader_pause());

-- A read the feed test's service makes before each page, slow for every caller.
create function public.rt_slow_feed_read(ms int) returns int
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
    perform public.rt_pause_for(auth.uid(), ms);
    return 1;
end $$;
revoke all on function public.rt_slow_feed_read(int) from public;
grant execute on function public.rt_slow_feed_read(int) to authenticated;

-- How many reads of `reader` are waiting on the server now.
create function public.rt_slow_reads_waiting(reader uuid) returns int
    language sql volatile security definer set search_path = public, pg_temp as $$
    select count(*)::int from pg_locks
    where locktype = 'advisory' and granted and classid = 4242
      and objid = hashtext(reader::text)::oid and objsubid = 2
$$;
revoke all on function public.rt_slow_reads_waiting(uuid) from public;
grant execute on function public.rt_slow_reads_waiting(uuid) to service_role;
