-- Views of posts: at most one row per post and user, written through add_post_view, which
-- also counts the view on the post. No client writes views_count.

create table public.post_views (
    id bigserial primary key,
    post_id uuid not null references public.posts (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    -- The same user under the name the studio reads.
    viewer_id uuid generated always as (user_id) stored,
    viewed_at timestamptz not null default now(),
    source text check (source is null or char_length(source) <= 50),
    viewer_gender text check (viewer_gender is null or char_length(viewer_gender) <= 50),
    viewer_age_group text check (viewer_age_group is null or char_length(viewer_age_group) <= 50),
    viewer_country text check (viewer_country is null or char_length(viewer_country) <= 200),
    created_at timestamptz not null default now(),
    unique (post_id, user_id)
);

create function public.post_views_guard() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.viewed_at := now();
        new.created_at := now();
    end if;
    return new;
end
$$;

create trigger post_views_guard
    before insert on public.post_views
    for each row execute function public.post_views_guard();

-- A view row inserted by the client itself (older path) is counted too.
create function public.post_views_count() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update posts set views_count = views_count + 1 where id = new.post_id;
    return null;
end
$$;

create trigger post_views_count
    after insert on public.post_views
    for each row execute function public.post_views_count();

alter table public.post_views enable row level security;

-- A viewer sees their own views; an author sees the views of their posts.
create policy post_views_read on public.post_views
    for select to authenticated
    using (user_id = auth.uid()
           or exists (select 1 from public.posts p where p.id = post_id and p.user_id = auth.uid()));
create policy post_views_insert_own on public.post_views
    for insert to authenticated
    with check (user_id = auth.uid() and public.post_readable_by_caller(post_id));

-- Records one view of a post by the caller; answers whether it was new. The user parameter
-- stays for the wire format and must be the caller.
create function public.add_post_view(p_post_id uuid, p_user_id uuid default null)
    returns table (is_new_view boolean)
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    inserted integer;
begin
    if auth.uid() is null or (p_user_id is not null and p_user_id is distinct from auth.uid()) then
        raise exception 'a view may only be recorded for the signed-in user' using errcode = '42501';
    end if;
    if not exists (select 1 from posts p
                   where p.id = p_post_id
                     and (p.user_id = auth.uid()
                          or public.post_visible(p.user_id, p.posts_privacy, p.community_id,
                                                 p.space_id, p.status))) then
        raise exception 'post not found' using errcode = 'P0002';
    end if;
    insert into post_views (post_id, user_id) values (p_post_id, auth.uid())
    on conflict (post_id, user_id) do nothing;
    get diagnostics inserted = row_count;
    return query select inserted > 0;
end
$$;

-- Kept for callers of the older path: the counter is recounted from the view rows.
create function public.increment_post_views(p_post_id uuid) returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    update posts p set views_count = (select count(*) from post_views v where v.post_id = p_post_id)
     where p.id = p_post_id;
end
$$;

revoke all on public.post_views from anon, authenticated;
revoke all on sequence public.post_views_id_seq from anon;
grant select, insert on public.post_views to authenticated;
grant usage on sequence public.post_views_id_seq to authenticated;

revoke all on function public.add_post_view(uuid, uuid), public.increment_post_views(uuid)
    from public, anon;
grant execute on function public.add_post_view(uuid, uuid), public.increment_post_views(uuid)
    to authenticated;
