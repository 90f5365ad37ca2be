-- Blocks end the follows between the two people; the caller's block list; follow suggestions
-- for a signed-in user and the small public list shown during registration.

-- At most one user block per pair, so a repeated block is one row and an unblock lifts it.
create unique index blocks_one_user_pair on public.blocks (user_id, blocked_user_id);

-- A user block removes the follows of both directions (the pairs in followers end with them).
create function public.blocks_end_follows() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if new.blocked_type = 'user' and new.blocked_user_id is not null then
        delete from follows f
         where (f.follower_id = new.blocker_id and f.following_id = new.blocked_user_id)
            or (f.follower_id = new.blocked_user_id and f.following_id = new.blocker_id);
    end if;
    return null;
end
$$;

create trigger blocks_end_follows
    after insert on public.blocks
    for each row execute function public.blocks_end_follows();

-- The people the caller blocked, with the name and picture the caller can no longer read.
create function public.get_my_blocked_users()
    returns table (blocked_user_id uuid, name text, avatar_url text, created_at timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select distinct on (b.blocked_user_id) b.blocked_user_id, p.name, p.avatar_url, b.created_at
      from blocks b left join profiles p on p.id = b.blocked_user_id
     where b.blocker_id = auth.uid() and b.blocked_type = 'user' and b.blocked_user_id is not null
     order by b.blocked_user_id, b.created_at desc
$$;

-- People the caller may know: followed by the people the caller follows first, then the
-- newest members; never the caller, people already followed or asked, or blocked pairs.
create function public.suggest_follows(p_user uuid, p_limit integer default 10)
    returns table (id uuid, name text, username text, avatar_url text, bio text,
                   created_at timestamptz, is_verified boolean, is_gold_verified boolean,
                   is_following boolean, mutual_followers integer)
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    -- The id parameter is kept for the wire format; it may only name the caller.
    if auth.uid() is null or p_user is distinct from auth.uid() then
        raise exception 'suggestions are only for the signed-in user' using errcode = '42501';
    end if;
    return query
    select p.id, p.name, p.username, p.avatar_url, p.bio, p.created_at, p.is_verified,
           p.is_gold_verified, false,
           (select count(*) from follows mine join follows theirs
                on theirs.follower_id = mine.following_id
             where mine.follower_id = auth.uid() and mine.status = 'accepted'
               and theirs.following_id = p.id and theirs.status = 'accepted')::integer
      from profiles p
     where p.id <> auth.uid()
       and coalesce(p.status, 'active') = 'active'
       and not exists (select 1 from follows f
                        where f.follower_id = auth.uid() and f.following_id = p.id
                          and f.status in ('pending', 'accepted'))
       and not is_blocked_between(p.id, auth.uid())
     order by 10 desc, p.created_at desc, p.id
     limit least(greatest(coalesce(p_limit, 10), 1), 50);
end
$$;

-- Before sign-up: a few open profiles, newest first, with their real counters. Nothing else
-- of the profiles is open to signed-out readers.
create function public.suggest_follows_for_new_user(p_limit integer default 50)
    returns table (id uuid, name text, username text, avatar_url text, is_verified boolean,
                   is_gold_verified boolean, followers_count integer, posts_count integer,
                   created_at timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select p.id, p.name, coalesce(p.username, ''), p.avatar_url, p.is_verified,
           p.is_gold_verified, p.followers_count,
           (select count(*) from posts x
             where x.user_id = p.id and not x.is_anonymous and x.status = 'published')::integer, p.created_at
      from profiles p
     where coalesce(p.status, 'active') = 'active'
       and not profile_is_locked(p.id)
       and (auth.uid() is null or (p.id <> auth.uid() and not is_blocked_between(p.id, auth.uid())))
     order by p.created_at desc, p.id
     limit least(greatest(coalesce(p_limit, 50), 1), 50)
$$;

revoke all on function public.blocks_end_follows(), public.get_my_blocked_users(),
    public.suggest_follows(uuid, integer), public.suggest_follows_for_new_user(integer)
    from public, anon, authenticated;
grant execute on function public.get_my_blocked_users(), public.suggest_follows(uuid, integer)
    to authenticated;
grant execute on function public.suggest_follows_for_new_user(integer) to anon, authenticated;
