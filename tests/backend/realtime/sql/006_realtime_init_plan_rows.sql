-- Rows under a policy whose subquery PostgreSQL evaluates once per statement (an InitPlan), the
-- usual way of asking for the caller once: a read of many subscribers in one statement would
-- answer every one of them with the first one's claims.
create table public.rt_init_plan (
    id bigserial primary key,
    readers uuid[] not null,
    fails_for uuid[] not null default '{}',
    body text not null default ''
);
alter table public.rt_init_plan enable row level security;
create policy rt_init_plan_read on public.rt_init_plan for select to authenticated
    using ((select auth.uid()) = any(readers));
create policy rt_init_plan_write on public.rt_init_plan for insert to authenticated
    with check (auth.uid() = any(readers));
grant select, insert on public.rt_init_plan to authenticated;
grant usage on sequence public.rt_init_plan_id_seq to authenticated;
alter publication supabase_realtime add table public.rt_init_plan;
