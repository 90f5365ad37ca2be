-- How many users saved a post, as a number only: the saved_posts rows of others stay unreadable
-- (read-own policy), so the count is taken for the caller without handing out any row. A post
-- the caller may not read counts 0.

create function public.post_savers_count(p_post_id uuid) returns integer
    language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null
       or not exists (select 1 from public.posts_feed f where f.id = p_post_id) then
        return 0;
    end if;
    return (select count(distinct s.user_id)::integer from public.saved_posts s
            where s.post_id = p_post_id);
end
$$;

revoke all on function public.post_savers_count(uuid) from public, anon;
grant execute on function public.post_savers_count(uuid) to authenticated;
