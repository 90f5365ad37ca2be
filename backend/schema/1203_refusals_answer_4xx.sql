-- Refusals the caller can act on answer 4xx, with the codes the client words them by: a row
-- cap and a sender's flood limit 413/429, the daily contact-request limit 429, the refused new
-- chat 403. Raised as the REST protocol's own error answer (sqlstate PGRST), so monitoring does
-- not count them as faults and no retry repeats them.
create function private.refuse(code text, message text, status integer) returns void
    language plpgsql as $$
begin
    raise sqlstate 'PGRST' using
        message = json_build_object('code', code, 'message', message)::text,
        detail = json_build_object('status', status, 'headers', json_build_object())::text;
end
$$;

revoke all on function private.refuse(text, text, integer) from public;
grant execute on function private.refuse(text, text, integer) to anon, authenticated;


create or replace function private.insert_row_cap() returns trigger
    language plpgsql as $$
declare
    cap constant integer := tg_argv[0]::integer;
begin
    if current_user in ('anon', 'authenticated')
       and (select count(*) from (select 1 from new_rows limit cap + 1) x) > cap then
        perform private.refuse('54000', format('at most %s rows per insert', cap), 413);
    end if;
    return null;
end
$$;

create or replace function public.send_support_message(page text, sender_name text, sender_email text,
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
        perform private.refuse('54000', 'too many messages', 429);
    end if;
    delete from public.support_message_senders s where s.sent_at < now() - interval '1 day';
    insert into public.support_message_senders (caller) values (key);
    insert into public.support_messages (page, sender_name, sender_email, content)
    values (page, nullif(sender_name, ''), nullif(sender_email, ''), content);
end
$$;

create or replace function public.contact_requests_marriage_insert() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    sent integer;
begin
    if new.kind is null and new.sender_id is not null then
        new.kind := 'marriage';
    end if;
    if new.kind is distinct from 'marriage' then
        return new;
    end if;
    new.status := 'pending';
    new.sent_at := now();
    new.responded_at := null;
    if new.sender_id is distinct from auth.uid() then
        -- The row policy refuses it; nothing is counted for someone else.
        return new;
    end if;
    if not private.has_marriage_profile(new.receiver_id) then
        raise exception 'the receiver has no marriage profile' using errcode = '23503';
    end if;
    insert into public.daily_contact_limits as l (user_id, date, requests_sent)
    values (new.sender_id, private.marriage_today(), 1)
    on conflict (user_id, date) do update set requests_sent = l.requests_sent + 1
    returning l.requests_sent into sent;
    if sent > 3 then
        perform private.refuse('HV429', 'daily contact request limit reached', 429);
    end if;
    return new;
end
$$;

create or replace function public.get_or_create_chat(p_other_user_id uuid) returns uuid
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    found uuid;
    rule text;
begin
    if me is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    if p_other_user_id is null or p_other_user_id = me
       or not exists (select 1 from profiles p where p.id = p_other_user_id) then
        perform private.refuse('HV001', 'no such user', 403);
    end if;
    select c.id into found from chats c
    where least(c.user1, c.user2) = least(me, p_other_user_id)
      and greatest(c.user1, c.user2) = greatest(me, p_other_user_id);
    if found is not null then
        if private.is_blocked_between(me, p_other_user_id) then
            perform private.refuse('HV001', 'messages are not allowed', 403);
        end if;
        return found;
    end if;
    if not public.can_message_user(p_other_user_id)
       or coalesce((select s.allow_direct_messages from user_settings s
                    where s.user_id = p_other_user_id), true) = false then
        select coalesce(s.privacy_messages, 'everyone') into rule
          from user_settings s where s.user_id = p_other_user_id;
        if rule = 'followers' and not private.is_blocked_between(me, p_other_user_id)
           and coalesce((select s.allow_direct_messages from user_settings s
                         where s.user_id = p_other_user_id), true) then
            perform private.refuse('HV002', 'followers only', 403);
        end if;
        perform private.refuse('HV001', 'no direct messages', 403);
    end if;
    -- Two first messages at once make one chat.
    insert into chats (user1, user2) values (me, p_other_user_id)
        on conflict ((least(user1, user2)), (greatest(user1, user2))) do nothing
        returning id into found;
    if found is null then
        select c.id into found from chats c
        where least(c.user1, c.user2) = least(me, p_other_user_id)
          and greatest(c.user1, c.user2) = greatest(me, p_other_user_id);
    end if;
    return found;
end
$$;
