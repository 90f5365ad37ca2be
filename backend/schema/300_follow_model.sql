-- The follow model: procedures that change and read follow relations for the caller, the
-- counters, and the row rules that keep one user's relations from everyone else.

-- A declined request stays as a row the asker sees as "rejected" until they ask again.
alter table public.follows drop constraint follows_status_check;
alter table public.follows
    add constraint follows_status_check check (status in ('pending', 'accepted', 'rejected'));

-- A follow row belongs to the two people it joins. Anyone's follower lists come from the
-- plain pairs, which show active follows only (ended ones stay as history for statistics).
drop policy follows_read on public.follows;
create policy follows_read on public.follows
    for select to authenticated using (auth.uid() in (follower_id, following_id));

drop policy followers_read on public.followers;
create policy followers_read on public.followers
    for select to authenticated
    using (unfollowed_at is null and deleted_at is null
           and not public.is_blocked_between(follower_id)
           and not public.is_blocked_between(following_id));

-- Blocked pairs do not see each other's profile row.
drop policy profiles_read on public.profiles;
create policy profiles_read on public.profiles
    for select to authenticated using (id = auth.uid() or not public.is_blocked_between(id));

-- Whether the user keeps the profile locked (either of the two places the switch writes).
create function public.profile_is_locked(uid uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select p.profile_locked from profiles p where p.id = uid), false)
        or coalesce((select s.profile_locked from user_settings s where s.user_id = uid), false)
$$;

-- The counters on the profile rows follow the accepted follows.
create function public.follows_keep_counts() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    u uuid;
begin
    foreach u in array array[coalesce(new.follower_id, old.follower_id),
                             coalesce(new.following_id, old.following_id),
                             old.follower_id, old.following_id] loop
        continue when u is null;
        update profiles p
           set followers_count = (select count(*) from follows f
                                   where f.following_id = u and f.status = 'accepted'),
               following_count = (select count(*) from follows f
                                   where f.follower_id = u and f.status = 'accepted')
         where p.id = u;
    end loop;
    return null;
end
$$;

create trigger follows_keep_counts
    after insert or update or delete on public.follows
    for each row execute function public.follows_keep_counts();

create function public.follow_answer(ok boolean, message text, status text default null)
    returns jsonb
    language sql immutable as $$
    select jsonb_strip_nulls(jsonb_build_object('success', ok, 'message', message,
                                                'status', status))
$$;

-- A follow of a locked profile waits for its owner; of an open one it holds at once.
create function public.send_follow_request(p_following_id uuid) returns jsonb
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    current_status text;
    new_status text;
begin
    if me is null then
        return follow_answer(false, 'يجب تسجيل الدخول أولاً');
    end if;
    if p_following_id is null or p_following_id = me then
        return follow_answer(false, 'لا يمكنك متابعة نفسك');
    end if;
    if not is_account_active(me) then
        return follow_answer(false, 'حسابك غير نشط');
    end if;
    if not exists (select 1 from profiles p where p.id = p_following_id)
       or is_blocked_between(p_following_id, me) then
        return follow_answer(false, 'لا يمكن متابعة هذا المستخدم');
    end if;
    select f.status into current_status from follows f
     where f.follower_id = me and f.following_id = p_following_id;
    if current_status = 'accepted' then
        return follow_answer(true, 'أنت تتابع هذا المستخدم بالفعل', 'accepted');
    elsif current_status = 'pending' then
        return follow_answer(true, 'طلب المتابعة مرسل بالفعل', 'pending');
    end if;
    new_status := case when profile_is_locked(p_following_id) then 'pending' else 'accepted' end;
    insert into follows (follower_id, following_id, status)
    values (me, p_following_id, new_status)
    on conflict (follower_id, following_id)
        do update set status = excluded.status, created_at = now(), updated_at = now();
    return follow_answer(true,
                         case when new_status = 'pending' then 'تم إرسال طلب المتابعة'
                              else 'تمت المتابعة بنجاح' end,
                         new_status);
end
$$;

-- Withdraws a waiting request or ends a follow: whatever row the caller has towards the user.
create function public.cancel_follow(p_following_id uuid) returns jsonb
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    old_status text;
begin
    if me is null then
        return follow_answer(false, 'يجب تسجيل الدخول أولاً');
    end if;
    delete from follows f where f.follower_id = me and f.following_id = p_following_id
    returning f.status into old_status;
    if old_status is null then
        return follow_answer(false, 'لا توجد متابعة لإلغائها', 'not_following');
    end if;
    return follow_answer(true,
                         case when old_status = 'accepted' then 'تم إلغاء المتابعة'
                              else 'تم إلغاء طلب المتابعة' end,
                         'not_following');
end
$$;

-- The followed user answers a request waiting for them.
create function public.respond_to_follow_request(p_follower_id uuid, p_action text) returns jsonb
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    answered uuid;
begin
    if me is null then
        return follow_answer(false, 'يجب تسجيل الدخول أولاً');
    end if;
    if p_action is null or p_action not in ('accept', 'reject') then
        return follow_answer(false, 'إجراء غير صالح');
    end if;
    update follows f
       set status = case when p_action = 'accept' then 'accepted' else 'rejected' end,
           updated_at = now()
     where f.follower_id = p_follower_id and f.following_id = me and f.status = 'pending'
    returning f.follower_id into answered;
    if answered is null then
        return follow_answer(false, 'لا يوجد طلب متابعة معلق');
    end if;
    return follow_answer(true,
                         case when p_action = 'accept' then 'تم قبول طلب المتابعة'
                              else 'تم رفض طلب المتابعة' end,
                         case when p_action = 'accept' then 'accepted' else 'rejected' end);
end
$$;

-- The caller's relation towards another user.
create function public.get_follow_status(p_user_id uuid) returns text
    language sql stable security definer set search_path = public, pg_temp as $$
    select case
        when auth.uid() is null then 'not_following'
        when p_user_id = auth.uid() then 'self'
        else coalesce((select f.status from follows f
                        where f.follower_id = auth.uid() and f.following_id = p_user_id),
                      'not_following')
    end
$$;

-- Whether the caller follows the user (accepted).
create function public.is_following(p_user_id uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select auth.uid() is not null and public.is_follower(p_user_id, auth.uid())
$$;

-- Asked of the recipient's own settings, which the caller never reads.
create function public.can_message_user(p_recipient_id uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    rule text;
begin
    if me is null or p_recipient_id is null or p_recipient_id = me
       or not exists (select 1 from profiles p where p.id = p_recipient_id)
       or is_blocked_between(p_recipient_id, me) then
        return false;
    end if;
    select coalesce(s.privacy_messages, 'everyone') into rule
      from user_settings s where s.user_id = p_recipient_id;
    rule := coalesce(rule, 'everyone');
    if rule in ('none', 'nobody') then
        return false;
    elsif rule = 'followers' then
        return is_follower(p_recipient_id, me);
    end if;
    return true;
end
$$;

create function public.can_comment_on_any_post(p_post_author_id uuid) returns boolean
    language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    me constant uuid := auth.uid();
    rule text;
begin
    if me is null or p_post_author_id is null then
        return false;
    end if;
    if p_post_author_id = me then
        return true;
    end if;
    if is_blocked_between(p_post_author_id, me) then
        return false;
    end if;
    select coalesce(s.privacy_comments, 'everyone') into rule
      from user_settings s where s.user_id = p_post_author_id;
    rule := coalesce(rule, 'everyone');
    if rule in ('none', 'nobody') then
        return false;
    elsif rule = 'followers' then
        return is_follower(p_post_author_id, me);
    end if;
    return true;
end
$$;

-- Requests waiting for the caller's answer, newest first.
create function public.get_pending_follow_requests()
    returns table (follower_id uuid, created_at timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select f.follower_id, f.created_at from follows f
     where f.following_id = auth.uid() and f.status = 'pending'
       and not is_blocked_between(f.follower_id, auth.uid())
     order by f.created_at desc, f.id desc
$$;

-- The caller's followers, newest first.
create function public.get_accepted_followers()
    returns table (follower_id uuid, created_at timestamptz)
    language sql stable security definer set search_path = public, pg_temp as $$
    select f.follower_id, f.created_at from follows f
     where f.following_id = auth.uid() and f.status = 'accepted'
       and not is_blocked_between(f.follower_id, auth.uid())
     order by f.created_at desc, f.id desc
$$;

-- Counters of one user; the number of waiting requests only for the user themself.
create view public.follow_stats with (security_barrier) as
    select p.id as user_id,
           (select count(*) from follows f
             where f.following_id = p.id and f.status = 'accepted')::integer as followers_count,
           (select count(*) from follows f
             where f.follower_id = p.id and f.status = 'accepted')::integer as following_count,
           case when p.id = auth.uid() then
               (select count(*) from follows f
                 where f.following_id = p.id and f.status = 'pending')::integer
           else 0 end as pending_requests_count
      from profiles p
     where auth.uid() is not null and (p.id = auth.uid() or not is_blocked_between(p.id));

-- The caller's own relations, one row per user they follow or asked to.
create view public.follow_status with (security_invoker = true) as
    select f.following_id as user_id, f.status, f.created_at
      from follows f where f.follower_id = auth.uid();

revoke all on public.follow_stats, public.follow_status from anon, authenticated;
grant select on public.follow_stats, public.follow_status to authenticated;

revoke all on function public.profile_is_locked(uuid), public.follows_keep_counts(),
    public.follow_answer(boolean, text, text), public.send_follow_request(uuid),
    public.cancel_follow(uuid), public.respond_to_follow_request(uuid, text),
    public.get_follow_status(uuid), public.is_following(uuid), public.can_message_user(uuid),
    public.can_comment_on_any_post(uuid), public.get_pending_follow_requests(),
    public.get_accepted_followers() from public, anon, authenticated;
grant execute on function public.send_follow_request(uuid), public.cancel_follow(uuid),
    public.respond_to_follow_request(uuid, text), public.get_follow_status(uuid),
    public.is_following(uuid), public.can_message_user(uuid),
    public.can_comment_on_any_post(uuid), public.get_pending_follow_requests(),
    public.get_accepted_followers() to authenticated;

-- Request lists follow the table live; the server delivers a change only to a subscriber
-- who may read the row, so only the two people of a follow hear of it.
select realtime.enable('public.follows');
