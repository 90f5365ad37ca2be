-- A relation whose read stays on the server for a while: a query (not a function call) that a
-- client can go away from before the answer.
create view public.rt_slow_rows with (security_invoker = true) as
    select public.rt_slow_read(1500) as n;

grant select on public.rt_slow_rows to anon, authenticated;
