-- A notification a user writes says that something happened. For the kinds that name a fact of
-- the sender's (an invitation, an accepted follow, a like of a story, a join, a new marriage
-- profile, a mention) the row its `ref_id` names must be the sender's doing towards the
-- receiver; a row that names nothing is dropped like a blocked one. What every kind carries in
-- `data` is rebuilt from the rows it names (the names of places, the role of an invitation),
-- keeping only the keys the kind shows.

create function private.notification_fact_holds(t text, sender uuid, receiver uuid, ref text)
    returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    r uuid := private.uuid_or_null(ref);
begin
    if sender is null or receiver is null then
        return false;
    end if;
    return case
        when t = 'mention' then exists (
            select 1 from posts p where p.id = r
              and (p.user_id = sender
                   or exists (select 1 from comments c where c.post_id = p.id
                                                         and c.user_id = sender)))
        when t = 'space_invite' then exists (
            select 1 from space_invitations i
            where i.token = ref and i.inviter_id = sender and i.invitee_id = receiver)
        when t = 'community_join' then exists (
            select 1 from community_members m join communities c on c.id = m.community_id
            where m.community_id = r and m.user_id = sender and c.owner_id = receiver)
        when t = 'story_reaction' then exists (
            select 1 from story_reactions x join stories s on s.id = x.story_id
            where x.story_id = r and x.user_id = sender and s.user_id = receiver)
        when t = 'follow_accept' then exists (
            select 1 from follows f where f.follower_id = receiver and f.following_id = sender
                                      and f.status = 'accepted')
        -- News of the sender's own new profile, to those who follow the sender.
        when t = 'new_marriage_post' then private.is_follower(sender, receiver)
            and exists (select 1 from marriage_profiles m where m.id = r and m.user_id = sender)
        else true
    end;
end
$$;

-- The data a user-made row of kind `t` keeps: taken from the rows it names, not from the sender.
create function private.notification_data(t text, ref text, sender uuid, given jsonb)
    returns jsonb
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    r uuid := private.uuid_or_null(ref);
    out jsonb;
    post_row posts%rowtype;
    comment_id uuid;
begin
    if t = 'space_invite' then
        select jsonb_build_object('space_id', i.space_id, 'space_name', s.name, 'role', i.role,
                                  'token', i.token)
          into out
          from space_invitations i join spaces s on s.id = i.space_id
         where i.token = ref;
    elsif t = 'space_follow' then
        select jsonb_build_object('space_name', s.name, 'space_avatar', s.avatar_url)
          into out from spaces s where s.id = r;
    elsif t = 'community_join' then
        select jsonb_build_object('community_name', c.name, 'community_avatar', c.avatar_url)
          into out from communities c where c.id = r;
    elsif t in ('space_comment', 'space_reaction') then
        select jsonb_build_object('space_name', s.name, 'space_avatar', s.avatar_url)
          into out from posts p join spaces s on s.id = p.space_id where p.id = r;
    elsif t in ('community_comment', 'community_reaction') then
        select jsonb_build_object('community_name', c.name, 'community_avatar', c.avatar_url)
          into out from posts p join communities c on c.id = p.community_id where p.id = r;
    elsif t in ('mention', 'comment_reaction') then
        if t = 'comment_reaction' then
            select p.* into post_row from comments c join posts p on p.id = c.post_id
             where c.id = r;
            if post_row.id is null then
                select p.* into post_row from posts p
                 where p.id = private.uuid_or_null(given ->> 'post_id');
            end if;
        else
            select p.* into post_row from posts p where p.id = r;
        end if;
        if post_row.id is not null then
            out := jsonb_build_object(
                'post_id', post_row.id,
                'space_name', (select s.name from spaces s where s.id = post_row.space_id),
                'community_name', (select c.name from communities c
                                   where c.id = post_row.community_id));
        end if;
        if t = 'mention' then
            comment_id := private.uuid_or_null(given ->> 'comment_id');
            if exists (select 1 from comments c where c.id = comment_id
                                                  and c.post_id = post_row.id
                                                  and c.user_id = sender) then
                out := out || jsonb_build_object('comment_id', comment_id);
            end if;
        end if;
    elsif t = 'story_reaction' and char_length(given ->> 'reaction') <= 16 then
        out := jsonb_build_object('reaction', given ->> 'reaction');
    elsif t = 'marketplace_favorite' then
        select jsonb_build_object('product_title', p.title)
          into out from marketplace_products p where p.id = r;
    elsif t = 'charity_interest' then
        select jsonb_build_object('title', i.title) into out from charity_items i where i.id = r;
    elsif t in ('new_post', 'new_video') and given ->> 'post_type' ~ '^[a-z_]{1,30}$' then
        out := jsonb_build_object('post_type', given ->> 'post_type');
    end if;
    return nullif(jsonb_strip_nulls(coalesce(out, '{}'::jsonb)), '{}'::jsonb);
end
$$;

revoke all on function private.notification_fact_holds(text, uuid, uuid, text),
    private.notification_data(text, text, uuid, jsonb) from public, anon;
grant execute on function private.notification_fact_holds(text, uuid, uuid, text),
    private.notification_data(text, text, uuid, jsonb) to authenticated;

create or replace function public.notifications_guard() returns trigger
    language plpgsql as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    -- The row is new and unread, stamped by the backend's clock.
    new.created_at := now();
    new.read := false;
    new.title := null;
    new.message := null;
    -- A row in another's name, to oneself or of a backend kind is left to the insert policy,
    -- which refuses it.
    if new.sender_id is distinct from auth.uid() or new.receiver_id = new.sender_id
       or not public.notification_type_user_made(new.type) then
        return new;
    end if;
    if not private.notification_fact_holds(new.type, new.sender_id, new.receiver_id, new.ref_id)
       or private.notification_dropped(new.receiver_id, new.type, new.ref_id) then
        return null;
    end if;
    new.data := private.notification_data(new.type, new.ref_id, new.sender_id, new.data);
    return new;
end
$$;
