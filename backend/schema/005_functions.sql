-- Local plumbing of the edge functions: `send-push` records each push here instead of
-- reaching devices. Only the server writes it; the service role may read it (tests do).

create table public.push_outbox (
    id bigserial primary key,
    receiver_id uuid not null references auth.users (id) on delete cascade,
    sender_id uuid not null references auth.users (id) on delete cascade,
    type text not null check (char_length(type) between 1 and 100),
    ref_id text,
    data jsonb not null default '{}',
    created_at timestamptz not null default now()
);
create index push_outbox_receiver_idx on public.push_outbox (receiver_id, id desc);

alter table public.push_outbox enable row level security;
revoke all on public.push_outbox from public;
revoke all on sequence public.push_outbox_id_seq from public;
do $$
begin
    if exists (select 1 from pg_roles where rolname = 'anon') then
        revoke all on public.push_outbox from anon;
    end if;
    if exists (select 1 from pg_roles where rolname = 'authenticated') then
        revoke all on public.push_outbox from authenticated;
    end if;
    if exists (select 1 from pg_roles where rolname = 'service_role') then
        grant select on public.push_outbox to service_role;
        create policy push_outbox_service_read on public.push_outbox
            for select to service_role using (true);
    end if;
end
$$;
