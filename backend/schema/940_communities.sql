-- The whole community record: description, category, pictures, the archive and disable switches,
-- the posting and joining rules, and a member count the backend keeps. A member row carries one
-- of seven roles ("owner" is never stored: the owner is communities.owner_id) and a status;
-- "approved" and "active" are complete memberships, "pending" a join request.

alter table public.communities rename column requires_approval to require_approval;

alter table public.communities
    add column description text check (description is null or char_length(description) <= 5000),
    add column category text check (category is null or char_length(category) <= 200),
    add column cover_url text check (cover_url is null or char_length(cover_url) <= 2048),
    add column is_archived boolean not null default false,
    add column is_disabled boolean not null default false,
    add column allow_member_posts boolean not null default true,
    add column allow_invites boolean not null default true,
    add column join_type text not null default 'open'
        check (join_type in ('open', 'approval', 'invite_only')),
    add column members_count integer not null default 0,
    add column updated_at timestamptz not null default now(),
    -- The creator's key of one creation, so that a retried creation finds the first community.
    add column creation_key uuid;

alter table public.communities drop constraint communities_post_permission_check;
alter table public.communities add constraint communities_post_permission_check
    check (post_permission in ('all', 'members', 'admins'));
create unique index communities_creation_key_idx on public.communities (owner_id, creation_key)
    where creation_key is not null;
create index communities_listed_idx on public.communities (created_at desc)
    where not is_archived and not is_disabled;

update public.community_members set role = 'admin' where role = 'owner';
alter table public.community_members drop constraint community_members_role_check;
alter table public.community_members add constraint community_members_role_check
    check (role in ('admin', 'manager', 'editor', 'author', 'moderator', 'analyst', 'member'));
alter table public.community_members drop constraint community_members_status_check;
alter table public.community_members add constraint community_members_status_check
    check (status in ('approved', 'active', 'pending'));
alter table public.community_members add column joined_at timestamptz not null default now();
update public.community_members set joined_at = created_at;

-- The member count of the record: complete memberships.
create function public.community_members_count() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    cid uuid := coalesce(new.community_id, old.community_id);
begin
    update communities c
       set members_count = (select count(*) from community_members m
                            where m.community_id = c.id and m.status in ('approved', 'active'))
     where c.id = cid;
    if tg_op = 'UPDATE' and old.community_id is distinct from new.community_id then
        update communities c
           set members_count = (select count(*) from community_members m
                                where m.community_id = c.id and m.status in ('approved', 'active'))
         where c.id = old.community_id;
    end if;
    return null;
end
$$;

create trigger community_members_count
    after insert or update or delete on public.community_members
    for each row execute function public.community_members_count();

update public.communities c
   set members_count = (select count(*) from public.community_members m
                        where m.community_id = c.id and m.status in ('approved', 'active'));

-- A member's role in a community, for the policies: "owner" for the owner, else the role of a
-- complete membership; null otherwise.
create or replace function private.community_role(cid uuid, uid uuid default auth.uid())
    returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select case when c.owner_id = uid then 'owner'
                else (select m.role from community_members m
                      where m.community_id = cid and m.user_id = uid
                        and m.status in ('approved', 'active')) end
    from communities c where c.id = cid
$$;

-- Who may publish: nobody in an archived or disabled community; the staff always; otherwise
-- members (or, for "all", every reader) while members may post at all.
create or replace function public.can_post_in_community(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select case
                         when c.is_archived or c.is_disabled then false
                         when private.community_role(cid) in ('owner', 'admin', 'manager', 'moderator')
                             then true
                         when not c.allow_member_posts or c.post_permission = 'admins' then false
                         when c.post_permission = 'all' then public.can_read_community(cid)
                         else private.community_role(cid) is not null end
                     from communities c where c.id = cid), false)
$$;

create or replace function public.can_read_community(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select not c.is_private or private.community_role(cid) is not null
                     from communities c where c.id = cid), false)
$$;

-- The caller may manage the members (roles, removals): the owner, an admin or a manager.
create function public.can_manage_community_members(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and coalesce(private.community_role(cid) in ('owner', 'admin', 'manager'), false)
$$;

-- The caller may invite into the community: the owner and its staff, and complete members
-- while the community lets members invite.
create function public.can_invite_to_community(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null and coalesce((
        select case when private.community_role(cid) in ('owner', 'admin', 'manager', 'moderator')
                        then true
                    when c.is_archived or c.is_disabled then false
                    else private.community_role(cid) is not null and c.allow_invites end
        from communities c where c.id = cid), false)
$$;

-- How much authority a role carries, for what an invitation may offer.
create function public.community_role_rank(r text) returns integer
    language sql immutable as $$
    select case coalesce(r, 'member') when 'owner' then 4 when 'admin' then 3
                                      when 'manager' then 2 when 'member' then 0 else 1 end
$$;

-- The shares list counts complete memberships and carries the whole record's required fields.
drop function public.get_share_communities();
create function public.get_share_communities()
    returns table (id uuid, owner_id uuid, name text, avatar_url text, created_at timestamptz,
                   members_count bigint)
    language sql stable security definer set search_path = public, pg_temp as $$
    select c.id, c.owner_id, c.name, c.avatar_url, c.created_at,
           (select count(*) from community_members m
            where m.community_id = c.id and m.status in ('approved', 'active'))
    from communities c
    where auth.uid() is not null
      and (c.owner_id = auth.uid()
           or exists (select 1 from community_members m
                      where m.community_id = c.id and m.user_id = auth.uid()
                        and m.status in ('approved', 'active')))
      and public.can_post_in_community(c.id)
    order by (c.owner_id = auth.uid()), c.name
$$;
revoke all on function public.get_share_communities() from public, anon;
grant execute on function public.get_share_communities() to authenticated;

-- A new post of a community that wants approval waits unless its author is staff.
-- Runs with the writer's rights: current_user tells a client's write from the server's.
create or replace function public.posts_server_columns() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
declare
    by_client boolean := current_user in ('anon', 'authenticated');
    c record;
    s record;
begin
    if new.type = 'liveEnded' then
        new.type := 'live_ended';
    end if;
    if new.media_type is null then
        new.media_type := case when new.type in ('image', 'video', 'audio', 'voice') then new.type
                               when new.media_url is not null and new.media_url <> '' then 'image'
                               else 'text' end;
    end if;

    if tg_op = 'UPDATE' then
        if by_client then
            new.id := old.id;
            new.user_id := old.user_id;
            new.created_at := old.created_at;
            new.likes_count := old.likes_count;
            new.dislikes_count := old.dislikes_count;
            new.comments_count := old.comments_count;
            new.shares_count := old.shares_count;
            new.views_count := old.views_count;
            new.copies_count := old.copies_count;
            new.community_id := old.community_id;
            new.space_id := old.space_id;
            new.community_name := old.community_name;
            new.community_avatar := old.community_avatar;
            new.space_name := old.space_name;
            new.space_avatar := old.space_avatar;
            new.post_source_type := old.post_source_type;
            new.shared_post_id := old.shared_post_id;
            new.status := old.status;
        end if;
        new.updated_at := now();
        return new;
    end if;

    if by_client then
        new.created_at := now();
        new.updated_at := new.created_at;
        new.likes_count := 0;
        new.dislikes_count := 0;
        new.comments_count := 0;
        new.shares_count := 0;
        new.views_count := 0;
        new.copies_count := 0;
        new.status := 'published';
    end if;
    new.post_source_type := 'user_post';
    new.space_name := null;
    new.space_avatar := null;
    new.community_name := null;
    new.community_avatar := null;
    if new.space_id is not null then
        select sp.name, coalesce(sp.avatar_url, sp.profile_image) as avatar into s
          from spaces sp where sp.id = new.space_id;
        new.space_name := s.name;
        new.space_avatar := s.avatar;
        new.post_source_type := 'space_post';
    end if;
    if new.community_id is not null then
        select cm.name, cm.avatar_url, cm.require_approval into c
          from communities cm where cm.id = new.community_id;
        new.community_name := c.name;
        new.community_avatar := c.avatar_url;
        new.post_source_type := 'community_post';
        if by_client and c.require_approval
           and coalesce(public.community_role(new.community_id, new.user_id), '')
               not in ('owner', 'admin', 'moderator') then
            new.status := 'pending';
        end if;
    end if;
    return new;
end
$$;
