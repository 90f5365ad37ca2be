-- Live broadcasts: one row per broadcast, written and read by its broadcaster alone, ended with
-- ended_at; the chat beside a live room is a private broadcast topic for signed-in users; an
-- end-of-live post keeps the length of its recording.

create table public.live_streams (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    room_name text not null check (length(room_name) between 1 and 200),
    started_at timestamptz not null default now(),
    ended_at timestamptz,
    status text not null default 'active' check (status in ('active', 'ended')),
    viewer_count integer not null default 0 check (viewer_count >= 0)
);
create index live_streams_user_idx on public.live_streams (user_id, started_at desc);

-- The server's clock decides when a broadcast started; an end is stamped once, never undone.
create function public.live_streams_server_times() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        new.started_at := now();
        new.ended_at := null;
        new.status := 'active';
        return new;
    end if;
    new.user_id := old.user_id;
    new.room_name := old.room_name;
    new.started_at := old.started_at;
    if old.ended_at is not null then
        new.ended_at := old.ended_at;
        new.status := 'ended';
    elsif new.ended_at is not null or new.status = 'ended' then
        new.ended_at := now();
        new.status := 'ended';
    end if;
    return new;
end
$$;
create trigger live_streams_server_times before insert or update on public.live_streams
    for each row execute function public.live_streams_server_times();

alter table public.live_streams enable row level security;
create policy live_streams_own_read on public.live_streams for select to authenticated
    using (user_id = auth.uid());
create policy live_streams_own_insert on public.live_streams for insert to authenticated
    with check (user_id = auth.uid());
create policy live_streams_own_update on public.live_streams for update to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());

revoke all on public.live_streams from public, anon, authenticated;
grant select, insert, update on public.live_streams to authenticated;
revoke all on function public.live_streams_server_times() from public, anon, authenticated;

create trigger zz_insert_row_cap after insert on public.live_streams
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);

-- The chat of a live room ("live_chat:" and the room's name): any signed-in user may listen
-- and write; the server stamps each message with its sender.
create policy live_chat_read on realtime.messages for select to authenticated
    using (extension = 'broadcast' and realtime.topic() like 'live\_chat:%');
create policy live_chat_send on realtime.messages for insert to authenticated
    with check (extension = 'broadcast' and realtime.topic() like 'live\_chat:%');

-- The length in whole seconds of the recording an end-of-live post carries.
alter table public.posts
    add column duration integer check (duration is null or duration between 0 and 86400);
