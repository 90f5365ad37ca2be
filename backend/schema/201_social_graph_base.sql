-- What the post readers need of the social graph: follows (the truth) with the followers
-- pairs kept from it, blocks in both of their row layouts, and the mute lists.

create table public.follows (
    id bigserial primary key,
    follower_id uuid not null references auth.users (id) on delete cascade,
    following_id uuid not null references auth.users (id) on delete cascade,
    status text not null default 'accepted' check (status in ('pending', 'accepted')),
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    unique (follower_id, following_id),
    check (follower_id <> following_id)
);

-- Plain pairs, read by clients, written only by the triggers below: accepted follows, with the
-- end of a follow kept as history.
create table public.followers (
    id bigserial primary key,
    follower_id uuid not null references auth.users (id) on delete cascade,
    following_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    unfollowed_at timestamptz,
    deleted_at timestamptz
);
create unique index followers_active_pair on public.followers (follower_id, following_id)
    where unfollowed_at is null and deleted_at is null;
create index follows_following_idx on public.follows (following_id, status);

create function public.follows_sync_followers() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op in ('UPDATE', 'DELETE') and old.status = 'accepted'
       and (tg_op = 'DELETE' or new.status <> 'accepted') then
        update followers set unfollowed_at = now(), deleted_at = now()
         where follower_id = old.follower_id and following_id = old.following_id
           and unfollowed_at is null and deleted_at is null;
    end if;
    if tg_op in ('INSERT', 'UPDATE') and new.status = 'accepted'
       and (tg_op = 'INSERT' or old.status <> 'accepted') then
        insert into followers (follower_id, following_id, created_at)
        values (new.follower_id, new.following_id, now())
        on conflict do nothing;
    end if;
    return null;
end
$$;

create trigger follows_sync_followers
    after insert or update or delete on public.follows
    for each row execute function public.follows_sync_followers();

-- Whether `viewer` follows `author` (accepted).
create function public.is_follower(author uuid, viewer uuid default auth.uid()) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from follows f
                   where f.follower_id = viewer and f.following_id = author
                     and f.status = 'accepted')
$$;

-- One table, two layouts: typed rows (blocker_id, blocked_id, blocked_type) and the older
-- pairs (user_id, blocked_user_id); a trigger keeps the two in step for user blocks.
create table public.blocks (
    id bigserial primary key,
    blocker_id uuid,
    blocked_id text check (blocked_id is null or char_length(blocked_id) <= 100),
    -- Rows written with only the older pair leave it null; the trigger makes them user blocks.
    blocked_type text default 'user' check (blocked_type in ('user', 'community', 'space', 'page')),
    user_id uuid,
    blocked_user_id uuid,
    created_at timestamptz not null default now()
);
create index blocks_blocker_idx on public.blocks (blocker_id, blocked_type);
create index blocks_blocked_user_idx on public.blocks (blocked_user_id);

create function public.blocks_fill_layouts() returns trigger
    language plpgsql as $$
begin
    new.blocked_type := coalesce(new.blocked_type, 'user');
    new.blocker_id := coalesce(new.blocker_id, new.user_id);
    new.user_id := new.blocker_id;
    if new.blocked_type = 'user' then
        if new.blocked_id is null and new.blocked_user_id is not null then
            new.blocked_id := new.blocked_user_id::text;
        elsif new.blocked_id is not null then
            new.blocked_user_id := new.blocked_id::uuid;
        end if;
    end if;
    if new.blocker_id is null or new.blocked_id is null then
        raise exception 'a block names its blocker and what it blocks' using errcode = '23502';
    end if;
    if current_user in ('anon', 'authenticated') then
        new.created_at := now();
    end if;
    return new;
end
$$;

create trigger blocks_fill_layouts
    before insert or update on public.blocks
    for each row execute function public.blocks_fill_layouts();

-- Whether either of the two users blocked the other.
create function public.is_blocked_between(a uuid, b uuid default auth.uid()) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select a is not null and b is not null and exists (
        select 1 from blocks k
        where k.blocked_type = 'user'
          and ((k.blocker_id = a and k.blocked_user_id = b)
               or (k.blocker_id = b and k.blocked_user_id = a)))
$$;

-- Mutes: of a user as a whole, and of one kind of their content.
create table public.mute_users (
    id bigserial primary key,
    user_id uuid not null references auth.users (id) on delete cascade,
    muted_user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (user_id, muted_user_id)
);
do $$
declare
    t text;
begin
    foreach t in array array['mute_post_users', 'mute_story_users', 'mute_video_users'] loop
        execute format('create table public.%I (
            id bigserial primary key,
            user_id uuid not null references auth.users (id) on delete cascade,
            muted_user_id uuid not null references auth.users (id) on delete cascade,
            created_at timestamptz not null default now(),
            unique (user_id, muted_user_id))', t);
    end loop;
end
$$;

-- Whether the caller muted the author for posts (as a whole or for posts only).
create function public.is_post_author_muted(author uuid, viewer uuid default auth.uid())
    returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from mute_users m where m.user_id = viewer and m.muted_user_id = author)
        or exists (select 1 from mute_post_users m where m.user_id = viewer and m.muted_user_id = author)
$$;

alter table public.follows enable row level security;
alter table public.followers enable row level security;
alter table public.blocks enable row level security;
alter table public.mute_users enable row level security;
alter table public.mute_post_users enable row level security;
alter table public.mute_story_users enable row level security;
alter table public.mute_video_users enable row level security;

-- Follows: both sides see the row; the follower creates and ends it; the followed user
-- accepts (status) or removes it. Blocked pairs cannot follow.
create policy follows_read on public.follows
    for select to authenticated
    using (auth.uid() in (follower_id, following_id)
           or (status = 'accepted' and not public.is_blocked_between(follower_id)
               and not public.is_blocked_between(following_id)));
create policy follows_insert_own on public.follows
    for insert to authenticated
    with check (follower_id = auth.uid() and public.is_account_active()
                and not public.is_blocked_between(following_id)
                and (status = 'pending' or not coalesce((select p.profile_locked from public.profiles p
                                                         where p.id = following_id), false)));
create policy follows_update_followed on public.follows
    for update to authenticated
    using (following_id = auth.uid()) with check (following_id = auth.uid());
create policy follows_delete_either on public.follows
    for delete to authenticated using (auth.uid() in (follower_id, following_id));

create policy followers_read on public.followers
    for select to authenticated
    using (auth.uid() in (follower_id, following_id)
           or (not public.is_blocked_between(follower_id)
               and not public.is_blocked_between(following_id)));

-- Blocks: seen by the blocker and by the blocked user (the client hides both ways); written
-- only by the blocker.
create policy blocks_read on public.blocks
    for select to authenticated using (auth.uid() in (blocker_id, user_id, blocked_user_id));
create policy blocks_insert_own on public.blocks
    for insert to authenticated
    with check (blocker_id = auth.uid() and (user_id is null or user_id = auth.uid()));
create policy blocks_delete_own on public.blocks
    for delete to authenticated using (blocker_id = auth.uid());

create policy mute_users_own on public.mute_users
    for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy mute_post_users_own on public.mute_post_users
    for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy mute_story_users_own on public.mute_story_users
    for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy mute_video_users_own on public.mute_video_users
    for all to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());

revoke all on public.follows, public.followers, public.blocks, public.mute_users,
    public.mute_post_users, public.mute_story_users, public.mute_video_users from anon, authenticated;
revoke all on sequence public.follows_id_seq, public.followers_id_seq, public.blocks_id_seq,
    public.mute_users_id_seq, public.mute_post_users_id_seq, public.mute_story_users_id_seq,
    public.mute_video_users_id_seq from anon;
grant select, insert, delete on public.follows to authenticated;
-- The followed user accepts a request; the pair itself never changes.
grant update (status, updated_at) on public.follows to authenticated;
grant select on public.followers to authenticated;
grant select, insert, delete on public.blocks to authenticated;
grant select, insert, delete on public.mute_users, public.mute_post_users,
    public.mute_story_users, public.mute_video_users to authenticated;
grant usage on sequence public.follows_id_seq, public.blocks_id_seq, public.mute_users_id_seq,
    public.mute_post_users_id_seq, public.mute_story_users_id_seq, public.mute_video_users_id_seq
    to authenticated;

revoke all on function public.is_follower(uuid, uuid), public.is_blocked_between(uuid, uuid),
    public.is_post_author_muted(uuid, uuid) from public, anon;
grant execute on function public.is_follower(uuid, uuid), public.is_blocked_between(uuid, uuid),
    public.is_post_author_muted(uuid, uuid) to authenticated;
