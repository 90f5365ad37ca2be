-- What the chats tab asks of the backend beyond the chats themselves: who is online now (by the
-- backend's clock, never across a block, honouring show_online_status), marking one
-- conversation unread (its newest message from the other member, nothing more), and the user
-- an identifier names (a user name, or an e-mail address its owner shows), answering an id only.

create function public.get_online_users()
    returns table (user_id uuid, name text, avatar_url text, last_activity timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select p.user_id, coalesce(nullif(f.name, ''), f.full_name), f.avatar_url, p.last_activity
    from user_presence p
    join profiles f on f.id = p.user_id
    left join user_settings s on s.user_id = p.user_id
    where auth.uid() is not null and p.user_id <> auth.uid()
      and p.is_online and p.last_activity > now() - interval '300 seconds'
      and coalesce(s.show_online_status, true)
      and not private.is_blocked_between(p.user_id, auth.uid())
    order by p.last_activity desc
    limit 100
$$;

-- Clears the read mark of the newest message the other member sent the caller in the chat.
create function public.mark_chat_unread(p_chat_id uuid) returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
begin
    if me is null or not public.is_chat_member(p_chat_id) then
        raise exception 'not a member of this chat' using errcode = '42501';
    end if;
    update messages set read_at = null
    where id = (select m.id from messages m
                where m.chat_id = p_chat_id and m.receiver_id = me and m.sender_id <> me
                order by m.created_at desc, m.id desc limit 1);
end
$$;

create function public.resolve_user_identifier(_identifier text) returns uuid
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce(
        (select p.id from profiles p
         where auth.uid() is not null and btrim(coalesce(_identifier, '')) <> ''
           and lower(p.username) = lower(btrim(_identifier))
           and not private.is_blocked_between(p.id, auth.uid())
         limit 1),
        (select e.id from public.find_profile_by_email(_identifier) e limit 1))
$$;

revoke all on function public.get_online_users(), public.mark_chat_unread(uuid),
    public.resolve_user_identifier(text) from public, anon;
grant execute on function public.get_online_users(), public.mark_chat_unread(uuid),
    public.resolve_user_identifier(text) to authenticated;
