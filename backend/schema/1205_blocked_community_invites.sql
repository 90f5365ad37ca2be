-- A community the user blocked cannot invite them: refused with the words of a blocked user,
-- so the inviter learns nothing more. A refused invitation may still be sent again.
create or replace function private.community_invite_refusal(cid uuid, invited uuid) returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select case
        when invited = auth.uid() then 'لا يمكنك إرسال دعوة لنفسك'
        when exists (select 1 from community_members m
                     where m.community_id = cid and m.user_id = invited)
             or exists (select 1 from communities c where c.id = cid and c.owner_id = invited)
            then 'المستخدم عضو بالفعل في المجتمع'
        when exists (select 1 from community_invites i
                     where i.community_id = cid and i.invited_user_id = invited
                       and i.status = 'pending')
            then 'تم إرسال دعوة مسبقاً لهذا المستخدم'
        when private.is_blocked_between(auth.uid(), invited)
             or exists (select 1 from blocked_communities b
                        where b.user_id = invited and b.community_id = cid)
            then 'لم يتم العثور على مستخدم بهذا المعرف'
    end
$$;
