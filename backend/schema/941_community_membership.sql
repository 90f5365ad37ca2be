-- Membership is written by the backend alone: a community and its creator's row in one
-- procedure, joining through join_community (which enforces the join type), invitations
-- answered through their procedures. Clients only leave, and managers change roles and remove
-- members within their authority.

drop policy communities_insert_own on public.communities;
drop policy communities_delete_owner on public.communities;
drop policy community_members_read on public.community_members;
drop policy community_members_join on public.community_members;
drop policy community_members_update_staff on public.community_members;
drop policy community_members_leave on public.community_members;

revoke insert, update, delete on public.communities from authenticated;
-- The owner edits the record; the counters, keys and owner stay the backend's.
grant update (name, description, category, cover_url, avatar_url, is_private, is_archived,
              is_disabled, allow_member_posts, require_approval, allow_comments, allow_invites,
              post_permission, join_type) on public.communities to authenticated;

create function public.communities_touch() returns trigger
    language plpgsql as $$
begin
    new.updated_at := now();
    return new;
end
$$;
create trigger communities_touch
    before update on public.communities
    for each row execute function public.communities_touch();

revoke insert, update on public.community_members from authenticated;
grant update (role) on public.community_members to authenticated;

-- A member sees the members of a community it can read, and its own row (a pending request).
create policy community_members_read on public.community_members
    for select to authenticated
    using (user_id = auth.uid() or public.can_read_community(community_id));
-- Managers change the role of complete members other than themselves and the owner; only the
-- owner hands out "admin" or changes an admin.
create policy community_members_update_staff on public.community_members
    for update to authenticated
    using (public.can_manage_community_members(community_id)
           and user_id <> auth.uid()
           and status in ('approved', 'active')
           and user_id is distinct from (select c.owner_id from communities c
                                         where c.id = community_id)
           and (role <> 'admin' or private.community_role(community_id) = 'owner'))
    with check (public.can_manage_community_members(community_id)
                and (role <> 'admin' or private.community_role(community_id) = 'owner'));
-- A member leaves (the owner cannot); managers remove others within their authority.
create policy community_members_leave on public.community_members
    for delete to authenticated
    using ((user_id = auth.uid()
            and user_id is distinct from (select c.owner_id from communities c
                                          where c.id = community_id))
           or (public.can_manage_community_members(community_id)
               and user_id <> auth.uid()
               and user_id is distinct from (select c.owner_id from communities c
                                             where c.id = community_id)
               and (role <> 'admin' or private.community_role(community_id) = 'owner')));

-- Creates a community and its creator's membership. A retry with the same key gives the
-- community the first call made.
create function public.create_community(p_name text, p_description text default '',
                                        p_category text default '',
                                        p_is_private boolean default false,
                                        p_allow_member_posts boolean default true,
                                        p_require_approval boolean default false,
                                        p_allow_comments boolean default true,
                                        p_post_permission text default 'members',
                                        p_join_type text default 'open',
                                        p_creation_key uuid default null)
    returns uuid
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    cid uuid;
    n text := btrim(coalesce(p_name, ''));
begin
    if me is null then
        raise exception 'a signed-in user is required' using errcode = '42501';
    end if;
    if not private.is_account_active(me) then
        raise exception 'the account is not active' using errcode = '42501';
    end if;
    if n = '' or char_length(n) > 200 then
        raise exception 'a community name has 1 to 200 characters' using errcode = '22023';
    end if;
    if p_creation_key is not null then
        select c.id into cid from communities c
         where c.owner_id = me and c.creation_key = p_creation_key;
        if found then
            return cid;
        end if;
    end if;
    insert into communities (owner_id, name, description, category, is_private,
                             allow_member_posts, require_approval, allow_comments, allow_invites,
                             post_permission, join_type, creation_key)
    values (me, n, btrim(coalesce(p_description, '')), btrim(coalesce(p_category, '')),
            coalesce(p_is_private, false), coalesce(p_allow_member_posts, true),
            coalesce(p_require_approval, false), coalesce(p_allow_comments, true), true,
            coalesce(p_post_permission, 'members'), coalesce(p_join_type, 'open'), p_creation_key)
    returning id into cid;
    insert into community_members (community_id, user_id, role, status)
    values (cid, me, 'admin', 'approved');
    return cid;
end
$$;

-- Joins the caller: an open community at once ("joined"), an approval or private one as a
-- request ("pending"), an invite-only one only by accepting the caller's newest pending
-- invitation ("joined"). A complete member gets "member" and nothing changes.
create function public.join_community(p_community_id uuid, p_user_id uuid default null)
    returns text
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    c record;
    m record;
    inv uuid;
begin
    if me is null then
        raise exception 'a signed-in user is required' using errcode = '42501';
    end if;
    select id, owner_id, is_private, join_type, is_archived, is_disabled into c
      from communities where id = p_community_id;
    if not found or c.is_disabled then
        raise exception 'Community not found' using errcode = 'P0002';
    end if;
    if exists (select 1 from blocked_communities b
               where b.user_id = me and b.community_id = p_community_id) then
        raise exception 'Community not found' using errcode = 'P0002';
    end if;
    select status into m from community_members
     where community_id = p_community_id and user_id = me;
    if found then
        if m.status in ('approved', 'active') then
            return 'member';
        end if;
        raise exception 'طلب انضمامك قيد المراجعة' using errcode = 'P0001', hint = 'pending';
    end if;
    if c.owner_id = me then
        insert into community_members (community_id, user_id, role, status)
        values (p_community_id, me, 'admin', 'approved');
        return 'member';
    end if;
    if c.join_type = 'invite_only' then
        select i.id into inv from community_invites i
         where i.community_id = p_community_id and i.invited_user_id = me and i.status = 'pending'
         order by i.created_at desc limit 1;
        if inv is null then
            raise exception 'هذا المجتمع يقبل الانضمام بدعوة فقط' using errcode = 'P0001';
        end if;
        perform public.accept_community_invite(inv);
        return 'joined';
    end if;
    if c.join_type = 'approval' or c.is_private then
        insert into community_members (community_id, user_id, role, status)
        values (p_community_id, me, 'member', 'pending');
        return 'pending';
    end if;
    insert into community_members (community_id, user_id, role, status)
    values (p_community_id, me, 'member', 'approved');
    return 'joined';
end
$$;

-- Deletes the caller's community with everything that refers to it.
create function public.delete_community(p_community_id uuid) returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    owner uuid;
begin
    if auth.uid() is null then
        raise exception 'a signed-in user is required' using errcode = '42501';
    end if;
    select owner_id into owner from communities where id = p_community_id for update;
    if not found then
        raise exception 'المجتمع غير موجود' using errcode = 'P0001';
    end if;
    if owner is distinct from auth.uid() then
        raise exception 'فقط مالك المجتمع يمكنه حذف المجتمع' using errcode = 'P0001';
    end if;
    delete from communities where id = p_community_id;
    return true;
end
$$;
