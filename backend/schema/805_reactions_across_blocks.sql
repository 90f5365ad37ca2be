-- Post reactions are not read across a block, as comment reactions already are: the post test
-- alone showed a blocked user's reactions (and the blocker's) to the other.

drop policy reactions_read on public.reactions;
create policy reactions_read on public.reactions
    for select to authenticated
    using (public.post_readable_by_caller(post_id)
           and (user_id = auth.uid() or not private.is_blocked_between(user_id, auth.uid())));
