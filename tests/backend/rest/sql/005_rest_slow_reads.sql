-- Reads that stay on the server for a while, so that a client can go away before the answer.
-- One name per test that looks for its own cancelled requests by path.
create function public.rt_slow_read(ms int) returns int
    language plpgsql volatile as $$
begin
    perform pg_sleep(least(greatest(ms, 0), 5000) / 1000.0);
    return 1;
end $$;

create function public.rt_slow_read_raw(ms int) returns int
    language sql volatile as $$ select public.rt_slow_read(ms) $$;

grant execute on function public.rt_slow_read(int), public.rt_slow_read_raw(int)
    to anon, authenticated;
