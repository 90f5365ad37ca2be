-- Every kind a user may write names a fact of the sender's towards the receiver: a like or a
-- comment of the receiver's post, a reply to the receiver's comment, a reaction to it, a chat
-- both are in, a follow of the receiver's space, an interest in or a favourite of the receiver's
-- item, or news of the sender's own new row to a follower. A kind without such a fact is never
-- stored from a user.

create or replace function private.notification_fact_holds(t text, sender uuid, receiver uuid,
                                                           ref text)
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
        when t in ('like', 'space_reaction', 'community_reaction') then exists (
            select 1 from posts p where p.id = r and p.user_id = receiver
              and (exists (select 1 from reactions x where x.post_id = p.id
                                                       and x.user_id = sender)
                   or exists (select 1 from post_likes l where l.post_id = p.id
                                                           and l.user_id = sender)))
        when t in ('comment', 'space_comment', 'community_comment') then exists (
            select 1 from posts p where p.id = r and p.user_id = receiver
              and exists (select 1 from comments c where c.post_id = p.id
                                                     and c.user_id = sender))
        when t = 'reply' then exists (
            select 1 from comments c join comments parent on parent.id = c.parent_id
            where c.post_id = r and c.user_id = sender and parent.user_id = receiver)
        when t = 'comment_reaction' then exists (
            select 1 from comment_reactions x join comments c on c.id = x.comment_id
            where x.comment_id = r and x.user_id = sender and c.user_id = receiver)
        when t = 'chat' then exists (
            select 1 from chats c
            where c.id = r and ((c.user1 = sender and c.user2 = receiver)
                                or (c.user1 = receiver and c.user2 = sender)))
        when t = 'space_follow' then exists (
            select 1 from space_followers f join spaces s on s.id = f.space_id
            where f.space_id = r and f.follower_id = sender and s.owner_id = receiver)
        when t = 'charity_interest' then exists (
            select 1 from charity_interests x join charity_items i on i.id = x.item_id
            where x.item_id = r and x.user_id = sender and i.user_id = receiver)
        when t = 'marketplace_favorite' then exists (
            select 1 from product_favorites f join marketplace_products p on p.id = f.product_id
            where f.product_id = r and f.user_id = sender and p.user_id = receiver)
        -- News of the sender's own new row, to those who follow the sender.
        when t in ('new_post', 'new_video') then private.is_follower(sender, receiver)
            and exists (select 1 from posts p where p.id = r and p.user_id = sender)
        when t = 'new_marriage_post' then private.is_follower(sender, receiver)
            and exists (select 1 from marriage_profiles m where m.id = r and m.user_id = sender)
        when t = 'new_charity_post' then private.is_follower(sender, receiver)
            and exists (select 1 from charity_items i where i.id = r and i.user_id = sender)
        when t = 'new_marketplace_product' then private.is_follower(sender, receiver)
            and exists (select 1 from marketplace_products p where p.id = r
                                                               and p.user_id = sender)
        when t = 'new_job_seeker_post' then private.is_follower(sender, receiver)
            and exists (select 1 from professional_profiles p where p.id = r
                                                                and p.user_id = sender)
        when t = 'new_property' then private.is_follower(sender, receiver)
            and exists (select 1 from real_estate_properties p where p.id = r
                                                                 and p.user_id = sender)
        else false
    end;
end
$$;
