-- A follow of a locked profile waits for its owner whichever of the two places holds the lock:
-- the policy asks the same test as send_follow_request, where it read only the profile row.

drop policy follows_insert_own on public.follows;
create policy follows_insert_own on public.follows
    for insert to authenticated
    with check (follower_id = auth.uid() and private.is_account_active()
                and not private.is_blocked_between(following_id)
                and (status = 'pending' or not private.profile_is_locked(following_id)));
