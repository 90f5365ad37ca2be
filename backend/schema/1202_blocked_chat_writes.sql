-- Editing a message and reacting to one are writes into the chat: they pass the same check as
-- a new message (the account active, no block between the two, the receiver's message rules).
create function private.can_write_message(mid uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return public.is_account_active()
        and exists (select 1 from messages m
                    where m.id = mid and private.can_write_in_chat(m.chat_id));
end
$$;

revoke all on function private.can_write_message(uuid) from public, anon;
grant execute on function private.can_write_message(uuid) to authenticated;

-- The receiver still marks read; the sender's change is a write.
drop policy messages_update_own on public.messages;
create policy messages_update_own on public.messages
    for update to authenticated
    using (sender_id = auth.uid() or receiver_id = auth.uid())
    with check (receiver_id = auth.uid()
                or (sender_id = auth.uid() and public.is_account_active()
                    and private.can_write_in_chat(chat_id)));

drop policy message_reactions_insert_own on public.message_reactions;
create policy message_reactions_insert_own on public.message_reactions
    for insert to authenticated
    with check (user_id = auth.uid() and private.can_write_message(message_id));
drop policy message_reactions_update_own on public.message_reactions;
create policy message_reactions_update_own on public.message_reactions
    for update to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and private.can_write_message(message_id));

create or replace function public.toggle_message_reaction(p_message_id uuid, p_user_id uuid,
                                                          p_type text)
    returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    current_type text;
begin
    if me is null or (p_user_id is not null and p_user_id <> me) then
        raise exception 'reactions are made only in the own name' using errcode = '42501';
    end if;
    if not private.can_write_message(p_message_id) then
        raise exception 'not allowed to write in this chat' using errcode = '42501';
    end if;
    select r.type into current_type from message_reactions r
    where r.message_id = p_message_id and r.user_id = me;
    if current_type = p_type then
        delete from message_reactions where message_id = p_message_id and user_id = me;
        return false;
    elsif current_type is not null then
        update message_reactions set type = p_type, created_at = now()
        where message_id = p_message_id and user_id = me;
    else
        insert into message_reactions (message_id, user_id, type) values (p_message_id, me, p_type);
    end if;
    return true;
end
$$;
