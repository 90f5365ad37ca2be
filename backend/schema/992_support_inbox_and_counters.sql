-- The support inbox: messages arrive only through send_support_message, which stamps the
-- owner, the time, the sender and the status itself and keeps floods out; only an
-- administrator reads, counts and marks them. The download counter rises only through
-- increment_counter.

alter table public.support_messages
    add column reply text,
    add column replied_at timestamptz;
alter table public.support_messages
    add constraint support_messages_page_key
        check (page in ('contact', 'support', 'report', 'dmca', 'delete_request'));
create index support_messages_page_idx on public.support_messages (page, created_at desc);
create index support_messages_new_idx on public.support_messages (status) where status = 'new';

-- The server stamps every row; the limits live in send_support_message.
create or replace function public.support_messages_guard() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    new.created_at := now();
    new.sender_id := auth.uid();
    new.status := 'new';
    new.reply := null;
    new.replied_at := null;
    new.space_id := (select s.value::uuid from public.app_settings s
                      where s.key = 'official_user_id'
                        and s.value ~ '^[0-9a-fA-F-]{36}$');
    return new;
end
$$;

drop policy support_messages_insert on public.support_messages;
revoke insert on public.support_messages from anon, authenticated;
create policy support_messages_mark_admin on public.support_messages
    for update to authenticated
    using (public.is_administrator()) with check (public.is_administrator());
grant update (status) on public.support_messages to authenticated;

-- Who sent when, for the flood limit: the user, else the visitor's address as the hosted
-- gateway reports it. Only the functions below touch it.
create table public.support_message_senders (
    caller text not null,
    sent_at timestamptz not null default now()
);
create index support_message_senders_idx on public.support_message_senders (caller, sent_at);
alter table public.support_message_senders enable row level security;
revoke all on public.support_message_senders from public, anon, authenticated;

create function public.request_caller_key() returns text
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    headers jsonb;
    forwarded text;
begin
    if auth.uid() is not null then
        return 'user:' || auth.uid()::text;
    end if;
    begin
        headers := coalesce(nullif(current_setting('request.headers', true), ''), '{}')::jsonb;
    exception when others then
        headers := '{}'::jsonb;
    end;
    forwarded := coalesce(headers ->> 'cf-connecting-ip',
                          -- The nearest proxy appends the address it saw: the last entry.
                          trim(both ' ' from (regexp_split_to_array(
                              headers ->> 'x-forwarded-for', ','))[
                              cardinality(regexp_split_to_array(headers ->> 'x-forwarded-for', ','))]));
    return 'address:' || md5(coalesce(nullif(left(forwarded, 100), ''), 'unknown'));
end
$$;

create function public.send_support_message(page text, sender_name text, sender_email text,
                                            content text)
    returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    key text := public.request_caller_key();
begin
    if page is null or page not in ('contact', 'support', 'report', 'dmca', 'delete_request') then
        raise exception 'unknown page' using errcode = '22023';
    end if;
    if char_length(coalesce(sender_name, '')) > 200
       or char_length(coalesce(sender_email, '')) > 320
       or content is null or char_length(content) not between 1 and 10000 then
        raise exception 'message too long or empty' using errcode = '22001';
    end if;
    -- One sender's messages are counted one at a time.
    perform pg_advisory_xact_lock(hashtext('support:' || key));
    if (select count(*) from public.support_message_senders s
         where s.caller = key and s.sent_at > now() - interval '10 minutes') >= 5 then
        raise exception 'too many messages' using errcode = '54000';
    end if;
    delete from public.support_message_senders s where s.sent_at < now() - interval '1 day';
    insert into public.support_message_senders (caller) values (key);
    insert into public.support_messages (page, sender_name, sender_email, content)
    values (page, nullif(sender_name, ''), nullif(sender_email, ''), content);
end
$$;

-- Named counters; the download page counts its presses here.
create table public.app_counters (
    key text primary key check (char_length(key) between 1 and 100),
    value bigint not null default 0
);
insert into public.app_counters (key, value) values ('downloads', 0) on conflict do nothing;
alter table public.app_counters enable row level security;
create policy app_counters_read on public.app_counters for select to anon, authenticated
    using (true);
revoke all on public.app_counters from public, anon, authenticated;
grant select on public.app_counters to anon, authenticated;

create table public.app_counter_presses (
    counter text not null,
    caller text not null,
    pressed_at timestamptz not null default now(),
    primary key (counter, caller)
);
alter table public.app_counter_presses enable row level security;
revoke all on public.app_counter_presses from public, anon, authenticated;

-- Raises "downloads" by one and answers the new count; a caller counts once a minute (a
-- repeated press answers the count as it stands).
create function public.increment_counter(counter_key text) returns jsonb
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    who text := public.request_caller_key();
    name text := increment_counter.counter_key;
    counted boolean;
    result bigint;
begin
    if name is distinct from 'downloads' then
        raise exception 'unknown counter' using errcode = '22023';
    end if;
    insert into public.app_counter_presses as p (counter, caller, pressed_at)
    values (name, who, now())
    on conflict (counter, caller) do update set pressed_at = now()
        where p.pressed_at <= now() - interval '1 minute'
    returning true into counted;
    if counted then
        update public.app_counters c set value = c.value + 1 where c.key = name
        returning c.value into result;
    else
        select c.value into result from public.app_counters c where c.key = name;
    end if;
    return jsonb_build_object('value', coalesce(result, 0));
end
$$;

revoke all on function public.request_caller_key(), public.send_support_message(text, text, text, text),
    public.increment_counter(text) from public, anon, authenticated;
grant execute on function public.send_support_message(text, text, text, text),
    public.increment_counter(text) to anon, authenticated;
