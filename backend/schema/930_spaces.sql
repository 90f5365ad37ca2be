-- Spaces: owner-run pages that other users follow. `privacy` is the truth about the audience
-- (is_private follows it); followers, role holders, views and both kinds of invitation live in
-- tables of their own. Counters are kept by triggers only; clients never write them. Roles are
-- granted only by accepting an invitation through accept_space_invitation, and space_members is
-- kept in step with roles and follows for the readers that still use it.

alter table public.spaces
    add column owner_name text not null default '' check (char_length(owner_name) <= 200),
    add column description text not null default '' check (char_length(description) <= 5000),
    add column goal text check (goal is null or char_length(goal) <= 1000),
    add column username text check (username is null or username ~ '^[a-z0-9_]{3,30}$'),
    add column category text not null default 'other'
        check (category in ('business', 'education', 'health', 'technology', 'art', 'sports',
                            'food', 'travel', 'fashion', 'entertainment', 'news', 'nonprofit',
                            'personal', 'other')),
    add column profession text check (profession is null or char_length(profession) <= 200),
    add column status text not null default 'active'
        check (status in ('active', 'inactive', 'suspended')),
    add column privacy text not null default 'public'
        check (privacy in ('public', 'private', 'followers')),
    add column cover_image text check (cover_image is null or char_length(cover_image) <= 2048),
    add column phone_number text check (phone_number is null or char_length(phone_number) <= 50),
    add column email text check (email is null or char_length(email) <= 320),
    add column website text check (website is null or char_length(website) <= 2048),
    add column social_links jsonb not null default '{}'::jsonb
        check (jsonb_typeof(social_links) = 'object' and octet_length(social_links::text) <= 8192),
    add column websites jsonb not null default '[]'::jsonb
        check (jsonb_typeof(websites) = 'array' and octet_length(websites::text) <= 32768),
    add column followers_count integer not null default 0,
    add column posts_count integer not null default 0,
    add column views_count integer not null default 0,
    add column updated_at timestamptz not null default now(),
    -- The creation wizard's content switches: which kinds of post the owner allows, and
    -- whether followers hear of new posts.
    add column allow_text boolean not null default true,
    add column allow_images boolean not null default true,
    add column allow_video boolean not null default true,
    add column notify_new_posts boolean not null default true,
    add column is_verified boolean not null default false,
    add column is_gold_verified boolean not null default false;

-- User names are unique whatever their letter case.
create unique index spaces_username_lower_idx on public.spaces (lower(username))
    where username is not null;
create index spaces_owner_idx on public.spaces (owner_id, created_at desc);

-- A link the application may open: http or https with a host.
create function private.space_link_ok(u text) returns boolean
    language sql immutable set search_path = pg_catalog, pg_temp as $$
    select u ~* '^https?://[^[:space:]/?#]+[^[:space:]]*$' and char_length(u) <= 2048
$$;

-- The managed websites list: at most 50 objects with a short name and an openable url.
create function private.space_websites_ok(w jsonb) returns boolean
    language sql immutable set search_path = pg_catalog, pg_temp as $$
    select jsonb_typeof(w) = 'array' and jsonb_array_length(w) <= 50
       and not exists (select 1 from jsonb_array_elements(w) e
                       where jsonb_typeof(e) <> 'object'
                          or jsonb_typeof(e -> 'name') is distinct from 'string'
                          or jsonb_typeof(e -> 'url') is distinct from 'string'
                          or char_length(e ->> 'name') not between 1 and 200
                          or not private.space_link_ok(e ->> 'url'))
$$;

alter table public.spaces
    add constraint spaces_websites_valid check (private.space_websites_ok(websites)),
    add constraint spaces_website_valid check (website is null or website = ''
                                               or private.space_link_ok(website));

-- is_private follows privacy; the old policies that read it go first.
drop policy space_members_join on public.space_members;
drop policy space_members_update_staff on public.space_members;
drop policy space_members_leave on public.space_members;
alter table public.spaces drop column is_private;
alter table public.spaces
    add column is_private boolean generated always as (privacy = 'private') stored;

create table public.space_followers (
    id bigserial primary key,
    space_id uuid not null references public.spaces (id) on delete cascade,
    follower_id uuid not null references auth.users (id) on delete cascade,
    followed_at timestamptz not null default now(),
    unique (space_id, follower_id)
);
create index space_followers_follower_idx on public.space_followers (follower_id, followed_at desc);

create table public.space_roles (
    id bigserial primary key,
    space_id uuid not null references public.spaces (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    role text not null check (role in ('manager', 'editor', 'author', 'moderator', 'analyst')),
    created_at timestamptz not null default now(),
    unique (space_id, user_id)
);
create index space_roles_user_idx on public.space_roles (user_id);

create table public.space_views (
    id bigserial primary key,
    space_id uuid not null references public.spaces (id) on delete cascade,
    viewer_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    created_at timestamptz not null default now()
);
create index space_views_space_idx on public.space_views (space_id, created_at desc);

create table public.space_follow_invites (
    id uuid primary key default gen_random_uuid(),
    space_id uuid not null references public.spaces (id) on delete cascade,
    invited_user_id uuid not null references auth.users (id) on delete cascade,
    invited_by_user_id uuid references auth.users (id) on delete set null,
    status text not null default 'pending' check (status in ('pending', 'accepted', 'declined')),
    created_at timestamptz not null default now(),
    responded_at timestamptz
);
create unique index space_follow_invites_pending_idx
    on public.space_follow_invites (space_id, invited_user_id) where status = 'pending';
create index space_follow_invites_user_idx on public.space_follow_invites (invited_user_id);

create table public.space_invitations (
    id uuid primary key default gen_random_uuid(),
    space_id uuid not null references public.spaces (id) on delete cascade,
    inviter_id uuid references auth.users (id) on delete set null,
    invitee_id uuid references auth.users (id) on delete cascade,
    invitee_email text check (invitee_email is null or char_length(invitee_email) <= 320),
    role text not null check (role in ('manager', 'editor', 'author', 'moderator', 'analyst')),
    token text not null unique,
    status text not null default 'pending' check (status in ('pending', 'accepted', 'declined')),
    expires_at timestamptz not null default now() + interval '14 days',
    created_at timestamptz not null default now()
);
create index space_invitations_space_idx on public.space_invitations (space_id);
create index space_invitations_invitee_idx on public.space_invitations (invitee_id);

-- ---- Who is what in a space (definer rights: policies must not recurse) ----

create or replace function private.space_role(sid uuid, uid uuid default auth.uid()) returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select case when s.owner_id = uid then 'owner'
                else (select r.role from space_roles r where r.space_id = sid and r.user_id = uid)
           end
    from spaces s where s.id = sid
$$;

create function private.space_follows(sid uuid, uid uuid default auth.uid()) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from space_followers f where f.space_id = sid and f.follower_id = uid)
$$;

-- Whether the caller sees the space's row: every space but a private one, which shows only to
-- its owner, role holders, followers and the users invited to follow it.
create function private.space_visible(sid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select s.privacy <> 'private'
                            or private.space_role(sid) is not null
                            or private.space_follows(sid)
                            or exists (select 1 from space_follow_invites i
                                       where i.space_id = sid and i.invited_user_id = auth.uid()
                                         and i.status = 'pending')
                     from spaces s where s.id = sid), false)
$$;

-- Whether the caller reads the space's posts: public spaces for everyone, the others for the
-- owner, role holders and followers.
create or replace function public.can_read_space(sid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select s.privacy = 'public'
                            or private.space_role(sid) is not null
                            or private.space_follows(sid)
                     from spaces s where s.id = sid), false)
$$;

-- Who publishes: the owner and the editing roles. The same rule decides the posts policy, the
-- share targets and the page's create-post entry (can_post of the space reads).
create or replace function public.can_post_in_space(sid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce(private.space_role(sid) in ('owner', 'manager', 'editor', 'author'), false)
$$;

-- Who runs invitations and roles: the owner and managers.
create function private.space_staff(sid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce(private.space_role(sid) in ('owner', 'manager'), false)
$$;

-- ---- The spaces row ----

-- What a client may not set: the owner, counters, moderation state and badges, the times.
create function public.spaces_guard() returns trigger
    language plpgsql as $$
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    if tg_op = 'INSERT' then
        new.followers_count := 0;
        new.posts_count := 0;
        new.views_count := 0;
        new.status := 'active';
        new.is_verified := false;
        new.is_gold_verified := false;
        new.created_at := now();
        new.owner_name := coalesce((select coalesce(nullif(btrim(p.name), ''),
                                                    nullif(btrim(p.username), ''), 'مستخدم')
                                    from public.profiles p where p.id = new.owner_id), 'مستخدم');
    else
        new.owner_id := old.owner_id;
        new.owner_name := old.owner_name;
        new.followers_count := old.followers_count;
        new.posts_count := old.posts_count;
        new.views_count := old.views_count;
        new.status := old.status;
        new.is_verified := old.is_verified;
        new.is_gold_verified := old.is_gold_verified;
        new.created_at := old.created_at;
    end if;
    new.updated_at := now();
    return new;
end
$$;
create trigger spaces_guard before insert or update on public.spaces
    for each row execute function public.spaces_guard();

drop policy spaces_read on public.spaces;
-- The row's own columns first: a row being written is not yet visible to a lookup.
create policy spaces_read on public.spaces
    for select to authenticated
    using (privacy <> 'private' or owner_id = auth.uid() or private.space_visible(id));

-- ---- Counters ----

create function public.space_followers_count() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        update spaces set followers_count = followers_count + 1 where id = new.space_id;
    else
        update spaces set followers_count = greatest(followers_count - 1, 0)
        where id = old.space_id;
    end if;
    return null;
end
$$;
create trigger space_followers_count after insert or delete on public.space_followers
    for each row execute function public.space_followers_count();

create function public.space_views_count() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update spaces set views_count = views_count + 1 where id = new.space_id;
    return null;
end
$$;
create trigger space_views_count after insert on public.space_views
    for each row execute function public.space_views_count();

create function public.space_posts_count() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' and new.space_id is not null then
        update spaces set posts_count = posts_count + 1 where id = new.space_id;
    elsif tg_op = 'DELETE' and old.space_id is not null then
        update spaces set posts_count = greatest(posts_count - 1, 0) where id = old.space_id;
    end if;
    return null;
end
$$;
create trigger space_posts_count after insert or delete on public.posts
    for each row execute function public.space_posts_count();

-- ---- space_members in step with roles and follows ----

create function private.space_member_sync(sid uuid, uid uuid) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    r text;
    follows boolean;
begin
    select role into r from space_roles where space_id = sid and user_id = uid;
    select exists (select 1 from space_followers where space_id = sid and follower_id = uid)
        into follows;
    if r is null and not follows then
        delete from space_members where space_id = sid and user_id = uid;
        return;
    end if;
    insert into space_members (space_id, user_id, role)
    values (sid, uid, case when r = 'manager' then 'admin'
                           when r is not null then 'moderator' else 'member' end)
    on conflict (space_id, user_id) do update set role = excluded.role;
end
$$;

create function public.space_members_follow() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_table_name = 'space_roles' then
        if tg_op <> 'INSERT' then
            perform private.space_member_sync(old.space_id, old.user_id);
        end if;
        if tg_op <> 'DELETE' then
            perform private.space_member_sync(new.space_id, new.user_id);
        end if;
    else
        if tg_op = 'DELETE' then
            perform private.space_member_sync(old.space_id, old.follower_id);
        else
            perform private.space_member_sync(new.space_id, new.follower_id);
        end if;
    end if;
    return null;
end
$$;
create trigger space_roles_members after insert or update or delete on public.space_roles
    for each row execute function public.space_members_follow();
create trigger space_followers_members after insert or delete on public.space_followers
    for each row execute function public.space_members_follow();

-- The members table is read only; the triggers above write it.
revoke insert, update, delete on public.space_members from authenticated;
revoke usage on sequence public.space_members_id_seq from authenticated;

-- ---- Follows, views, roles ----

alter table public.space_followers enable row level security;
alter table public.space_roles enable row level security;
alter table public.space_views enable row level security;
alter table public.space_follow_invites enable row level security;
alter table public.space_invitations enable row level security;

create function public.space_rows_server_time() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') then
        if tg_table_name = 'space_followers' then
            new.followed_at := now();
        else
            new.created_at := now();
        end if;
    end if;
    return new;
end
$$;
create trigger space_followers_time before insert on public.space_followers
    for each row execute function public.space_rows_server_time();
create trigger space_views_time before insert on public.space_views
    for each row execute function public.space_rows_server_time();

create policy space_followers_read on public.space_followers
    for select to authenticated
    using (follower_id = auth.uid() or private.space_visible(space_id));
-- A user follows as themself a space they see; a private one only through an invitation.
create policy space_followers_follow on public.space_followers
    for insert to authenticated
    with check (follower_id = auth.uid()
                and exists (select 1 from public.spaces s
                            where s.id = space_id and s.status = 'active'
                              and (s.privacy <> 'private'
                                   or private.space_role(s.id) is not null)));
create policy space_followers_unfollow on public.space_followers
    for delete to authenticated
    using (follower_id = auth.uid() or private.space_staff(space_id));

create policy space_roles_read on public.space_roles
    for select to authenticated
    using (user_id = auth.uid() or private.space_staff(space_id));
create policy space_roles_change on public.space_roles
    for update to authenticated
    using (private.space_staff(space_id) and user_id <> auth.uid())
    with check (private.space_staff(space_id) and user_id <> auth.uid());
create policy space_roles_remove on public.space_roles
    for delete to authenticated
    using (user_id = auth.uid() or private.space_staff(space_id));

create policy space_views_own on public.space_views
    for insert to authenticated
    with check (viewer_id = auth.uid() and private.space_visible(space_id));
create policy space_views_read on public.space_views
    for select to authenticated
    using (viewer_id = auth.uid() or private.space_role(space_id) is not null);

-- ---- Follow invitations ----

create function public.space_follow_invites_guard() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.status := 'pending';
        new.created_at := now();
        new.responded_at := null;
    end if;
    return new;
end
$$;
create trigger space_follow_invites_guard before insert on public.space_follow_invites
    for each row execute function public.space_follow_invites_guard();

-- Staff invite people who do not follow yet, never themselves.
create policy space_follow_invites_send on public.space_follow_invites
    for insert to authenticated
    with check (invited_by_user_id = auth.uid() and invited_user_id <> auth.uid()
                and private.space_staff(space_id)
                and not private.space_follows(space_id, invited_user_id));
create policy space_follow_invites_read on public.space_follow_invites
    for select to authenticated
    using (invited_user_id = auth.uid() or invited_by_user_id = auth.uid()
           or private.space_staff(space_id));

-- The invitee's notification, from the backend: the client creates none.
create function public.space_follow_invite_notify() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    s record;
begin
    select name, coalesce(nullif(profile_image, ''), avatar_url) as avatar into s
    from spaces where id = new.space_id;
    insert into notifications (receiver_id, sender_id, type, ref_id, data)
    values (new.invited_user_id, new.invited_by_user_id, 'space_follow_invite', new.id::text,
            jsonb_strip_nulls(jsonb_build_object('invite_id', new.id, 'space_id', new.space_id,
                                                 'space_name', s.name,
                                                 'space_avatar', s.avatar)));
    return null;
end
$$;
create trigger space_follow_invite_notify after insert on public.space_follow_invites
    for each row execute function public.space_follow_invite_notify();

-- Only the invitee answers, once. p_user_id is kept for the wire format and must be the caller.
create function public.accept_space_follow_invite(p_invite_id uuid, p_user_id uuid default null)
    returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    inv space_follow_invites;
begin
    if auth.uid() is null or (p_user_id is not null and p_user_id <> auth.uid()) then
        raise exception 'only the invited user answers' using errcode = '42501';
    end if;
    select * into inv from space_follow_invites where id = p_invite_id for update;
    if not found or inv.invited_user_id is distinct from auth.uid() then
        raise exception 'no such invitation for this user' using errcode = '42501';
    end if;
    if inv.status <> 'pending' then
        raise exception 'the invitation was answered already' using errcode = '22023';
    end if;
    insert into space_followers (space_id, follower_id) values (inv.space_id, auth.uid())
    on conflict (space_id, follower_id) do nothing;
    update space_follow_invites set status = 'accepted', responded_at = now() where id = inv.id;
    return true;
end
$$;

create function public.decline_space_follow_invite(p_invite_id uuid, p_user_id uuid default null)
    returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    inv space_follow_invites;
begin
    if auth.uid() is null or (p_user_id is not null and p_user_id <> auth.uid()) then
        raise exception 'only the invited user answers' using errcode = '42501';
    end if;
    select * into inv from space_follow_invites where id = p_invite_id for update;
    if not found or inv.invited_user_id is distinct from auth.uid() then
        raise exception 'no such invitation for this user' using errcode = '42501';
    end if;
    if inv.status <> 'pending' then
        raise exception 'the invitation was answered already' using errcode = '22023';
    end if;
    update space_follow_invites set status = 'declined', responded_at = now() where id = inv.id;
    return true;
end
$$;

-- ---- Role invitations ----

-- The backend draws the token and the expiry; an invitee found by id needs no address.
create function public.space_invitations_guard() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.token := replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', '');
        new.status := 'pending';
        new.created_at := now();
        new.expires_at := now() + interval '14 days';
        if new.invitee_id is not null then
            new.invitee_email := null;
        end if;
    end if;
    return new;
end
$$;
create trigger space_invitations_guard before insert on public.space_invitations
    for each row execute function public.space_invitations_guard();

create policy space_invitations_send on public.space_invitations
    for insert to authenticated
    with check (inviter_id = auth.uid() and private.space_staff(space_id)
                and (invitee_id is not null or btrim(coalesce(invitee_email, '')) <> ''));
create policy space_invitations_read on public.space_invitations
    for select to authenticated
    using (invitee_id = auth.uid() or inviter_id = auth.uid() or private.space_staff(space_id));

-- The invitation the caller may answer: pending, addressed to them by id or, unmatched, by the
-- account's e-mail address.
create function private.space_invitation_for_caller(p_token text) returns space_invitations
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    inv space_invitations;
    mail text;
begin
    if auth.uid() is null then
        raise exception 'sign in first' using errcode = '42501';
    end if;
    select * into inv from space_invitations where token = p_token for update;
    if not found then
        raise exception 'no such invitation' using errcode = '22023';
    end if;
    select email into mail from auth.users where id = auth.uid();
    if not coalesce(inv.invitee_id = auth.uid()
                    or (inv.invitee_id is null and inv.invitee_email is not null
                        and lower(btrim(inv.invitee_email)) = lower(mail)), false) then
        raise exception 'the invitation is meant for another user' using errcode = '42501';
    end if;
    if inv.status <> 'pending' then
        raise exception 'the invitation was answered already' using errcode = '22023';
    end if;
    return inv;
end
$$;

create function public.accept_space_invitation(p_token text) returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    inv space_invitations;
begin
    inv := private.space_invitation_for_caller(p_token);
    if inv.expires_at <= now() then
        raise exception 'the invitation has expired' using errcode = '22023';
    end if;
    if (select owner_id from spaces where id = inv.space_id) = auth.uid() then
        raise exception 'the owner holds no role' using errcode = '22023';
    end if;
    insert into space_roles (space_id, user_id, role) values (inv.space_id, auth.uid(), inv.role)
    on conflict (space_id, user_id) do update set role = excluded.role;
    update space_invitations set status = 'accepted' where id = inv.id;
    return true;
end
$$;

-- Declining is allowed after the expiry too.
create function public.decline_space_invitation(p_token text) returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    inv space_invitations;
begin
    inv := private.space_invitation_for_caller(p_token);
    update space_invitations set status = 'declined' where id = inv.id;
    return true;
end
$$;

-- The spaces the caller may publish into: owned first, then those their role lets them
-- publish in; the followers counter as kept by its trigger.
create or replace function public.get_share_spaces()
    returns table (id uuid, name text, profile_image text, followers_count bigint)
    language sql stable security definer set search_path = public, pg_temp as $$
    select s.id, s.name, coalesce(nullif(s.profile_image, ''), s.avatar_url),
           s.followers_count::bigint
    from spaces s
    where auth.uid() is not null and s.status = 'active' and public.can_post_in_space(s.id)
    order by (s.owner_id is distinct from auth.uid()), s.name
$$;

-- ---- Grants ----

revoke all on public.space_followers, public.space_roles, public.space_views,
    public.space_follow_invites, public.space_invitations from anon, authenticated;
revoke all on sequence public.space_followers_id_seq, public.space_roles_id_seq,
    public.space_views_id_seq from anon, authenticated;
grant select, insert, delete on public.space_followers to authenticated;
grant usage on sequence public.space_followers_id_seq to authenticated;
grant select, delete on public.space_roles to authenticated;
grant update (role) on public.space_roles to authenticated;
grant select, insert on public.space_views to authenticated;
grant usage on sequence public.space_views_id_seq to authenticated;
grant select, insert on public.space_follow_invites to authenticated;
grant select, insert on public.space_invitations to authenticated;

revoke all on function private.space_link_ok(text), private.space_websites_ok(jsonb),
    private.space_follows(uuid, uuid), private.space_visible(uuid), private.space_staff(uuid),
    private.space_member_sync(uuid, uuid), private.space_invitation_for_caller(text)
    from public, anon, authenticated;
grant execute on function private.space_link_ok(text), private.space_websites_ok(jsonb),
    private.space_follows(uuid, uuid), private.space_visible(uuid), private.space_staff(uuid)
    to authenticated;
-- The value checks of spaces hold for every writer, the backend's own role included.
grant usage on schema private to service_role;
grant execute on function private.space_link_ok(text), private.space_websites_ok(jsonb)
    to service_role;
revoke all on function public.spaces_guard(), public.space_followers_count(),
    public.space_views_count(), public.space_posts_count(), public.space_members_follow(),
    public.space_rows_server_time(), public.space_follow_invites_guard(),
    public.space_follow_invite_notify(), public.space_invitations_guard()
    from public, anon, authenticated;
revoke all on function public.accept_space_follow_invite(uuid, uuid),
    public.decline_space_follow_invite(uuid, uuid), public.accept_space_invitation(text),
    public.decline_space_invitation(text) from public, anon;
grant execute on function public.accept_space_follow_invite(uuid, uuid),
    public.decline_space_follow_invite(uuid, uuid), public.accept_space_invitation(text),
    public.decline_space_invitation(text) to authenticated;
