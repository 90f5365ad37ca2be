-- An expired story is its author's alone: others no longer read its numbers (get_story_stats)
-- nor add views or likes to it by writing the rows themselves. The author keeps both, as the
-- archive shows them.
create or replace function public.story_readable_by_caller(p_story_id uuid) returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from stories s
                   where s.id = p_story_id
                     and (s.user_id = auth.uid()
                          or (s.expires_at > now() and not is_blocked_between(s.user_id))));
$$;
