-- Feed interaction counters for analytics, and the event rows written when the counter call
-- cannot be used. A user writes only events of their own and reads none of others.

create table public.analytics_counters (
    counter_key text primary key check (char_length(counter_key) between 1 and 100),
    value bigint not null default 0,
    updated_at timestamptz not null default now()
);

create table public.feed_events (
    id bigserial primary key,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    event_key text not null check (char_length(event_key) between 1 and 100),
    meta jsonb not null default '{}' check (octet_length(meta::text) <= 8192),
    created_at timestamptz not null default now()
);
create index feed_events_key_idx on public.feed_events (event_key, created_at desc);

alter table public.analytics_counters enable row level security;
alter table public.feed_events enable row level security;

create policy feed_events_read_own on public.feed_events
    for select to authenticated using (user_id = auth.uid());
create policy feed_events_insert_own on public.feed_events
    for insert to authenticated with check (user_id = auth.uid());

-- Adds one interaction (or a small batch) to a counter.
create function public.increment_analytics_counter(counter_key text, "by" integer default 1)
    returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    if counter_key is null or char_length(counter_key) not between 1 and 100
       or "by" is null or "by" not between 1 and 100 then
        raise exception 'invalid counter step' using errcode = '22023';
    end if;
    insert into analytics_counters as a (counter_key, value)
    values (increment_analytics_counter.counter_key, "by")
    on conflict on constraint analytics_counters_pkey
    do update set value = a.value + excluded.value, updated_at = now();
end
$$;

revoke all on public.analytics_counters, public.feed_events from anon, authenticated;
revoke all on sequence public.feed_events_id_seq from anon;
grant select, insert on public.feed_events to authenticated;
grant usage on sequence public.feed_events_id_seq to authenticated;

revoke all on function public.increment_analytics_counter(text, integer) from public, anon;
grant execute on function public.increment_analytics_counter(text, integer) to authenticated;
