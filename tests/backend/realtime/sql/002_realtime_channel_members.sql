-- Private topics for the realtime tests: members may read a topic, writers may also send.
create table public.rt_channel_members (
    topic text not null,
    user_id uuid not null,
    can_write boolean not null default true,
    primary key (topic, user_id)
);
alter table public.rt_channel_members enable row level security;
create policy rt_channel_members_own on public.rt_channel_members for select to authenticated
    using (user_id = auth.uid());
revoke all on public.rt_channel_members from anon, authenticated;
grant select on public.rt_channel_members to authenticated;
grant all on public.rt_channel_members to service_role;

create policy rt_members_read on realtime.messages for select to authenticated
    using (exists (select 1 from public.rt_channel_members m
                   where m.topic = realtime.topic() and m.user_id = auth.uid()));
create policy rt_members_write on realtime.messages for insert to authenticated
    with check (exists (select 1 from public.rt_channel_members m
                        where m.topic = realtime.topic() and m.user_id = auth.uid()
                          and m.can_write));
