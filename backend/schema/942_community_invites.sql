-- Invitations into a community. An invitation offers at most the inviter's own authority, one
-- pending invitation per (community, user), and only to someone without a member row; the
-- backend tells the invited user with a "community_invite" notification. Answers go through
-- the procedures only.

create table public.community_invites (
    id uuid primary key default gen_random_uuid(),
    community_id uuid not null references public.communities (id) on delete cascade,
    invited_user_id uuid not null references auth.users (id) on delete cascade,
    invited_by_user_id uuid references auth.users (id) on delete set null,
    role text not null default 'member'
        check (role in ('admin', 'manager', 'editor', 'author', 'moderator', 'analyst', 'member')),
    status text not null default 'pending' check (status in ('pending', 'accepted', 'declined')),
    created_at timestamptz not null default now(),
    responded_at timestamptz
);
create unique index community_invites_one_pending_idx
    on public.community_invites (community_id, invited_user_id) where status = 'pending';
create index community_invites_invited_idx
    on public.community_invites (invited_user_id, created_at desc);
create index community_invites_community_idx
    on public.community_invites (community_id, created_at desc);

-- The caller may see and cancel the invitations of the community: its owner and staff.
create function public.can_manage_community_invites(cid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null
       and coalesce(private.community_role(cid) in ('owner', 'admin', 'manager', 'moderator'),
                    false)
$$;

-- Why an invitation of the user into the community cannot be sent, or null. It reads other
-- users' rows, so it lives where REST does not serve it.
create function private.community_invite_refusal(cid uuid, invited uuid) returns text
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
            then 'لم يتم العثور على مستخدم بهذا المعرف'
    end
$$;

-- What a client may not decide on a new invitation.
create function public.community_invites_guard() returns trigger
    language plpgsql set search_path = public, pg_temp as $$
declare
    refusal text;
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    new.invited_by_user_id := auth.uid();
    new.status := 'pending';
    new.created_at := now();
    new.responded_at := null;
    refusal := private.community_invite_refusal(new.community_id, new.invited_user_id);
    if refusal is not null then
        raise exception '%', refusal using errcode = 'P0001';
    end if;
    return new;
end
$$;
create trigger community_invites_10_guard
    before insert on public.community_invites
    for each row execute function public.community_invites_guard();

-- The invited user hears of it.
create function public.community_invites_notify() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    c record;
begin
    select id, name, avatar_url into c from communities where id = new.community_id;
    insert into notifications (receiver_id, sender_id, type, ref_id, data)
    values (new.invited_user_id, new.invited_by_user_id, 'community_invite', new.id::text,
            jsonb_build_object('invite_id', new.id, 'community_id', new.community_id,
                               'community_name', c.name, 'community_avatar', c.avatar_url,
                               'role', new.role));
    return null;
end
$$;
create trigger community_invites_20_notify
    after insert on public.community_invites
    for each row execute function public.community_invites_notify();

alter table public.community_invites enable row level security;

create policy community_invites_read on public.community_invites
    for select to authenticated
    using (invited_user_id = auth.uid() or invited_by_user_id = auth.uid()
           or public.can_manage_community_invites(community_id));
create policy community_invites_send on public.community_invites
    for insert to authenticated
    with check (invited_by_user_id = auth.uid()
                and public.can_invite_to_community(community_id)
                and public.community_role_rank(role)
                    <= public.community_role_rank(private.community_role(community_id)));
-- Pending invitations are cancelled by their inviter or the community's staff.
create policy community_invites_cancel on public.community_invites
    for delete to authenticated
    using (status = 'pending'
           and (invited_by_user_id = auth.uid()
                or public.can_manage_community_invites(community_id)));

revoke all on public.community_invites from anon, authenticated;
grant select, insert, delete on public.community_invites to authenticated;

-- The caller's own pending invitation, locked for its answer; refuses any other.
create function private.caller_pending_invite(p_invite_id uuid) returns public.community_invites
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    i community_invites;
begin
    if auth.uid() is null then
        raise exception 'a signed-in user is required' using errcode = '42501';
    end if;
    select * into i from community_invites where id = p_invite_id for update;
    if not found then
        raise exception 'الدعوة غير موجودة' using errcode = 'P0001';
    end if;
    if i.invited_user_id is distinct from auth.uid() then
        raise exception 'لا تملك صلاحية الرد على هذه الدعوة' using errcode = 'P0001';
    end if;
    if i.status <> 'pending' then
        raise exception 'تم التعامل مع هذه الدعوة سابقاً' using errcode = 'P0001';
    end if;
    return i;
end
$$;

-- Accepts the caller's pending invitation: the membership with the invitation's role.
create function public.accept_community_invite(p_invite_id uuid, p_user_id uuid default null)
    returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    i community_invites := private.caller_pending_invite(p_invite_id);
begin
    insert into community_members (community_id, user_id, role, status)
    values (i.community_id, auth.uid(), i.role, 'approved')
    on conflict (community_id, user_id)
        do update set role = excluded.role, status = 'approved';
    update community_invites set status = 'accepted', responded_at = now() where id = i.id;
    return true;
end
$$;

create function public.decline_community_invite(p_invite_id uuid, p_user_id uuid default null)
    returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    i community_invites := private.caller_pending_invite(p_invite_id);
begin
    update community_invites set status = 'declined', responded_at = now() where id = i.id;
    return true;
end
$$;

-- Blocks and reports of communities, each kept once per user and community.
create table public.blocked_communities (
    id bigserial primary key,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    community_id uuid not null references public.communities (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (user_id, community_id)
);

create table public.community_reports (
    id bigserial primary key,
    community_id uuid not null references public.communities (id) on delete cascade,
    reporter_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    reason text not null check (char_length(btrim(reason)) between 1 and 500),
    status text not null default 'open' check (status in ('open', 'reviewed', 'dismissed')),
    created_at timestamptz not null default now(),
    unique (community_id, reporter_id)
);

create function public.community_rows_server_time() returns trigger
    language plpgsql as $$
begin
    new.created_at := now();
    if tg_table_name = 'community_reports' then
        new.status := 'open';
    end if;
    return new;
end
$$;
create trigger blocked_communities_10_server_time
    before insert on public.blocked_communities
    for each row execute function public.community_rows_server_time();
create trigger community_reports_10_server_time
    before insert on public.community_reports
    for each row execute function public.community_rows_server_time();

alter table public.blocked_communities enable row level security;
alter table public.community_reports enable row level security;

create policy blocked_communities_own on public.blocked_communities
    for select to authenticated using (user_id = auth.uid());
create policy blocked_communities_add on public.blocked_communities
    for insert to authenticated with check (user_id = auth.uid());
create policy community_reports_own on public.community_reports
    for select to authenticated using (reporter_id = auth.uid());
create policy community_reports_add on public.community_reports
    for insert to authenticated
    with check (reporter_id = auth.uid() and public.is_account_active());

revoke all on public.blocked_communities, public.community_reports from anon, authenticated;
grant select, insert on public.blocked_communities, public.community_reports to authenticated;
grant usage on sequence public.blocked_communities_id_seq, public.community_reports_id_seq
    to authenticated;

revoke all on function private.community_invite_refusal(uuid, uuid),
    private.caller_pending_invite(uuid) from public, anon, authenticated;
grant execute on function private.community_invite_refusal(uuid, uuid) to authenticated;
revoke all on function public.community_members_count(), public.communities_touch(),
    public.community_invites_guard(), public.community_invites_notify(),
    public.community_rows_server_time() from public, anon, authenticated;
revoke all on function public.can_manage_community_members(uuid),
    public.can_invite_to_community(uuid), public.can_manage_community_invites(uuid),
    public.community_role_rank(text),
    public.create_community(text, text, text, boolean, boolean, boolean, boolean, text, text, uuid),
    public.join_community(uuid, uuid), public.delete_community(uuid),
    public.accept_community_invite(uuid, uuid), public.decline_community_invite(uuid, uuid)
    from public, anon;
grant execute on function public.can_manage_community_members(uuid),
    public.can_invite_to_community(uuid), public.can_manage_community_invites(uuid),
    public.community_role_rank(text),
    public.create_community(text, text, text, boolean, boolean, boolean, boolean, text, text, uuid),
    public.join_community(uuid, uuid), public.delete_community(uuid),
    public.accept_community_invite(uuid, uuid), public.decline_community_invite(uuid, uuid)
    to authenticated;
