-- Hiding an author's posts for a while: a posts mute with an end. An ended mute hides nothing
-- and is not read back; hide_author_posts writes or extends one (never shortening a mute).

alter table public.mute_post_users add column expires_at timestamptz;

create or replace function public.is_post_author_muted(author uuid, viewer uuid default auth.uid())
    returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from mute_users m where m.user_id = viewer and m.muted_user_id = author)
        or exists (select 1 from mute_post_users m
                   where m.user_id = viewer and m.muted_user_id = author
                     and (m.expires_at is null or m.expires_at > now()))
$$;

drop policy mute_post_users_own on public.mute_post_users;
create policy mute_post_users_read_own on public.mute_post_users
    for select to authenticated
    using (user_id = auth.uid() and (expires_at is null or expires_at > now()));
create policy mute_post_users_insert_own on public.mute_post_users
    for insert to authenticated with check (user_id = auth.uid());
create policy mute_post_users_delete_own on public.mute_post_users
    for delete to authenticated using (user_id = auth.uid());

-- Hides the author's posts from the caller: for p_days days, or until undone when null.
create function public.hide_author_posts(p_author uuid, p_days integer default null)
    returns timestamptz
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
    ends timestamptz;
begin
    if me is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    if p_author is null or p_author = me then
        raise exception 'invalid author' using errcode = '22023';
    end if;
    if p_days is not null and (p_days < 1 or p_days > 365) then
        raise exception 'invalid duration' using errcode = '22023';
    end if;
    delete from mute_post_users
     where user_id = me and muted_user_id = p_author and expires_at <= now();
    ends := case when p_days is null then null else now() + make_interval(days => p_days) end;
    insert into mute_post_users (user_id, muted_user_id, expires_at)
        values (me, p_author, ends)
        on conflict (user_id, muted_user_id) do update
        set expires_at = case when mute_post_users.expires_at is null or excluded.expires_at is null
                              then null
                              else greatest(mute_post_users.expires_at, excluded.expires_at) end
        returning expires_at into ends;
    return ends;
end
$$;

revoke all on function public.hide_author_posts(uuid, integer) from public, anon;
grant execute on function public.hide_author_posts(uuid, integer) to authenticated;
