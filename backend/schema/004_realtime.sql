-- Realtime plumbing: row changes of enabled tables reach the server through NOTIFY on the
-- channel 'realtime_changes'. A notification is small: the server re-reads the row by its
-- primary key as each subscriber, so row-level security decides who sees it. Rows too large
-- for a notification (8000 bytes) wait in realtime.change_spill and travel by id.
--
-- Tables are enabled the way the hosted project does it, so feature migrations deploy
-- unchanged: `alter publication supabase_realtime add table <t>`. An event trigger keeps the
-- change triggers in step with the publication; realtime.enable(<t>) is a shorthand.

create schema if not exists realtime;

create publication supabase_realtime;

create table realtime.change_spill (
    id bigserial primary key,
    payload jsonb not null,
    created_at timestamptz not null default now()
);

create function realtime.notify_change() returns trigger
    language plpgsql security definer set search_path = pg_catalog, pg_temp
    as $$
declare
    msg jsonb;
    txt text;
    spill_id bigint;
begin
    msg := jsonb_build_object(
        'schema', TG_TABLE_SCHEMA,
        'table', TG_TABLE_NAME,
        'type', TG_OP,
        'commit_timestamp', to_char(now() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
        'new', case when TG_OP = 'DELETE' then null else to_jsonb(NEW) end,
        'old', case when TG_OP = 'INSERT' then null else to_jsonb(OLD) end);
    txt := msg::text;
    if octet_length(txt) > 7900 then
        insert into realtime.change_spill (payload) values (msg) returning id into spill_id;
        txt := jsonb_build_object('spill', spill_id)::text;
    end if;
    perform pg_notify('realtime_changes', txt);
    return null;
end
$$;

-- Installs the change trigger on every table of the publication and removes it from tables
-- that left it.
create function realtime.sync_triggers() returns void
    language plpgsql security definer set search_path = pg_catalog, pg_temp
    as $$
declare
    r record;
begin
    for r in
        select c.oid::regclass as tbl
        from pg_publication_tables p
        join pg_namespace n on n.nspname = p.schemaname
        join pg_class c on c.relnamespace = n.oid and c.relname = p.tablename
        where p.pubname = 'supabase_realtime'
          and not exists (select 1 from pg_trigger t
                          where t.tgrelid = c.oid and t.tgname = 'realtime_changes')
    loop
        execute format('create trigger realtime_changes after insert or update or delete on %s '
                       'for each row execute function realtime.notify_change()', r.tbl);
    end loop;
    for r in
        select t.tgrelid::regclass as tbl
        from pg_trigger t
        join pg_class c on c.oid = t.tgrelid
        join pg_namespace n on n.oid = c.relnamespace
        where t.tgname = 'realtime_changes'
          and not exists (select 1 from pg_publication_tables p
                          where p.pubname = 'supabase_realtime'
                            and p.schemaname = n.nspname and p.tablename = c.relname)
    loop
        execute format('drop trigger realtime_changes on %s', r.tbl);
    end loop;
end
$$;

create function realtime.on_publication_change() returns event_trigger
    language plpgsql
    as $$
begin
    perform realtime.sync_triggers();
end
$$;

create event trigger realtime_publication_sync on ddl_command_end
    when tag in ('ALTER PUBLICATION', 'CREATE PUBLICATION')
    execute function realtime.on_publication_change();

create function realtime.enable(tbl regclass) returns void
    language plpgsql
    as $$
begin
    if not exists (select 1 from pg_publication_rel r join pg_publication p on p.oid = r.prpubid
                   where p.pubname = 'supabase_realtime' and r.prrelid = tbl) then
        execute format('alter publication supabase_realtime add table %s', tbl);
    end if;
    perform realtime.sync_triggers();
end
$$;

-- Private channels are authorised the way the hosted project does it: policies on
-- realtime.messages, checked as the caller, decide who may read (join, receive) and write
-- (broadcast, track) a topic. realtime.topic() is the topic being checked, without the
-- "realtime:" prefix; `extension` is 'broadcast' or 'presence'. Without a policy a private
-- topic is closed to everyone but the service key.
create table realtime.messages (
    id bigserial primary key,
    topic text not null,
    extension text not null check (extension in ('broadcast', 'presence')),
    event text,
    payload jsonb,
    private boolean not null default true,
    inserted_at timestamptz not null default now()
);
alter table realtime.messages enable row level security;

create function realtime.topic() returns text
    language sql stable
    as $$ select nullif(current_setting('realtime.topic', true), '') $$;

-- The row a read check looks for; only ever written inside a transaction the server rolls
-- back.
create function realtime.probe_message(p_topic text, p_extension text) returns bigint
    language sql security definer set search_path = pg_catalog, pg_temp
    as $$
    insert into realtime.messages (topic, extension) values (p_topic, p_extension) returning id
$$;

-- What the caller's policies allow on one topic and extension. Runs as the caller.
create function realtime.authorize(p_topic text, p_extension text,
                                   out can_read boolean, out can_write boolean)
    language plpgsql set search_path = pg_catalog, pg_temp
    as $$
declare
    probe bigint;
begin
    perform set_config('realtime.topic', p_topic, true);
    probe := realtime.probe_message(p_topic, p_extension);
    select exists (select 1 from realtime.messages m where m.id = probe) into can_read;
    begin
        insert into realtime.messages (topic, extension) values (p_topic, p_extension);
        can_write := true;
    exception when insufficient_privilege then
        can_write := false;
    end;
end
$$;

revoke all on schema realtime from public;
revoke all on all functions in schema realtime from public;
revoke all on table realtime.messages from public, anon, authenticated;
grant usage on schema realtime to anon, authenticated, service_role;
grant select, insert on table realtime.messages to anon, authenticated, service_role;
grant usage on sequence realtime.messages_id_seq to anon, authenticated, service_role;
grant execute on function realtime.topic(), realtime.probe_message(text, text),
    realtime.authorize(text, text) to anon, authenticated, service_role;
