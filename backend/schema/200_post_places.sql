-- The places a post can be published in besides the main feed: communities and spaces, with
-- their members. Only what posting and the post readers need lives here; the community and
-- space features add their own columns.

create table public.communities (
    id uuid primary key default gen_random_uuid(),
    owner_id uuid references auth.users (id) on delete set null,
    name text not null check (char_length(name) between 1 and 200),
    avatar_url text check (avatar_url is null or char_length(avatar_url) <= 2048),
    is_private boolean not null default false,
    -- New posts of non-moderators wait for approval.
    requires_approval boolean not null default false,
    -- Who may post: every member, or only owners, admins and moderators.
    post_permission text not null default 'members' check (post_permission in ('members', 'admins')),
    created_at timestamptz not null default now()
);

create table public.community_members (
    id bigserial primary key,
    community_id uuid not null references public.communities (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    role text not null default 'member' check (role in ('owner', 'admin', 'moderator', 'member')),
    created_at timestamptz not null default now(),
    unique (community_id, user_id)
);

create table public.spaces (
    id uuid primary key default gen_random_uuid(),
    owner_id uuid references auth.users (id) on delete set null,
    name text not null check (char_length(name) between 1 and 200),
    avatar_url text check (avatar_url is null or char_length(avatar_url) <= 2048),
    profile_image text check (profile_image is null or char_length(profile_image) <= 2048),
    is_private boolean not null default false,
    post_permission text not null default 'admins' check (post_permission in ('members', 'admins')),
    created_at timestamptz not null default now()
);

create table public.space_members (
    id bigserial primary key,
    space_id uuid not null references public.spaces (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    role text not null default 'member' check (role in ('owner', 'admin', 'moderator', 'member')),
    created_at timestamptz not null default now(),
    unique (space_id, user_id)
);

create index community_members_user_idx on public.community_members (user_id);
create index space_members_user_idx on public.space_members (user_id);

-- Membership tests used by the policies of posts; definer rights so that a policy reading the
-- member tables does not recurse into their own policies.
create function public.community_role(cid uuid, uid uuid default auth.uid()) returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select case when c.owner_id = uid then 'owner'
                else (select m.role from community_members m
                      where m.community_id = cid and m.user_id = uid) end
    from communities c where c.id = cid
$$;

create function public.space_role(sid uuid, uid uuid default auth.uid()) returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select case when s.owner_id = uid then 'owner'
                else (select m.role from space_members m
                      where m.space_id = sid and m.user_id = uid) end
    from spaces s where s.id = sid
$$;

-- Whether the caller may publish into the place: a member, and for places that keep posting to
-- their staff, an owner, admin or moderator.
create function public.can_post_in_community(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select case when c.post_permission = 'members'
                                 then public.community_role(cid) is not null
                                 else public.community_role(cid) in ('owner', 'admin', 'moderator') end
                     from communities c where c.id = cid), false)
$$;

create function public.can_post_in_space(sid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select case when s.post_permission = 'members'
                                 then public.space_role(sid) is not null
                                 else public.space_role(sid) in ('owner', 'admin', 'moderator') end
                     from spaces s where s.id = sid), false)
$$;

create function public.can_read_community(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select not c.is_private or public.community_role(cid) is not null
                     from communities c where c.id = cid), false)
$$;

create function public.can_read_space(sid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select not s.is_private or public.space_role(sid) is not null
                     from spaces s where s.id = sid), false)
$$;

alter table public.communities enable row level security;
alter table public.community_members enable row level security;
alter table public.spaces enable row level security;
alter table public.space_members enable row level security;

create policy communities_read on public.communities
    for select to authenticated using (true);
create policy communities_insert_own on public.communities
    for insert to authenticated with check (owner_id = auth.uid() and public.is_account_active());
create policy communities_update_owner on public.communities
    for update to authenticated using (owner_id = auth.uid()) with check (owner_id = auth.uid());
create policy communities_delete_owner on public.communities
    for delete to authenticated using (owner_id = auth.uid());

create policy spaces_read on public.spaces
    for select to authenticated using (true);
create policy spaces_insert_own on public.spaces
    for insert to authenticated with check (owner_id = auth.uid() and public.is_account_active());
create policy spaces_update_owner on public.spaces
    for update to authenticated using (owner_id = auth.uid()) with check (owner_id = auth.uid());
create policy spaces_delete_owner on public.spaces
    for delete to authenticated using (owner_id = auth.uid());

-- Members see the members of places they can read; a user joins or leaves only as themself
-- and only as a plain member; the owner manages roles.
create policy community_members_read on public.community_members
    for select to authenticated using (public.can_read_community(community_id));
create policy community_members_join on public.community_members
    for insert to authenticated
    with check ((user_id = auth.uid() and role = 'member'
                 and not (select c.is_private from public.communities c where c.id = community_id))
                or public.community_role(community_id) in ('owner', 'admin'));
create policy community_members_update_staff on public.community_members
    for update to authenticated
    using (public.community_role(community_id) = 'owner')
    with check (public.community_role(community_id) = 'owner');
create policy community_members_leave on public.community_members
    for delete to authenticated
    using (user_id = auth.uid() or public.community_role(community_id) in ('owner', 'admin'));

create policy space_members_read on public.space_members
    for select to authenticated using (public.can_read_space(space_id));
create policy space_members_join on public.space_members
    for insert to authenticated
    with check ((user_id = auth.uid() and role = 'member'
                 and not (select s.is_private from public.spaces s where s.id = space_id))
                or public.space_role(space_id) in ('owner', 'admin'));
create policy space_members_update_staff on public.space_members
    for update to authenticated
    using (public.space_role(space_id) = 'owner')
    with check (public.space_role(space_id) = 'owner');
create policy space_members_leave on public.space_members
    for delete to authenticated
    using (user_id = auth.uid() or public.space_role(space_id) in ('owner', 'admin'));

revoke all on public.communities, public.community_members, public.spaces, public.space_members
    from anon, authenticated;
revoke all on sequence public.community_members_id_seq, public.space_members_id_seq from anon;
grant select, insert, update, delete on public.communities, public.community_members,
    public.spaces, public.space_members to authenticated;
grant usage on sequence public.community_members_id_seq, public.space_members_id_seq
    to authenticated;

revoke all on function public.community_role(uuid, uuid), public.space_role(uuid, uuid),
    public.can_post_in_community(uuid), public.can_post_in_space(uuid),
    public.can_read_community(uuid), public.can_read_space(uuid) from public, anon;
grant execute on function public.community_role(uuid, uuid), public.space_role(uuid, uuid),
    public.can_post_in_community(uuid), public.can_post_in_space(uuid),
    public.can_read_community(uuid), public.can_read_space(uuid) to authenticated;
