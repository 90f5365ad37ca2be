-- Rows several users read under a plain policy, for changes read back for many subscribers in
-- one pass: a non-reader between readers, who each get the row whole.
create table public.rt_one_pass (
    id bigserial primary key,
    readers uuid[] not null,
    fails_for uuid[] not null default '{}',
    body text not null default ''
);
alter table public.rt_one_pass enable row level security;
create policy rt_one_pass_read on public.rt_one_pass for select to authenticated
    using (auth.uid() = any(readers));
create policy rt_one_pass_write on public.rt_one_pass for insert to authenticated
    with check (auth.uid() = any(readers));
grant select, insert on public.rt_one_pass to authenticated;
grant usage on sequence public.rt_one_pass_id_seq to authenticated;
alter publication supabase_realtime add table public.rt_one_pass;
