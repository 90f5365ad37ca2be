-- Reactions on comments reach open comment lists live. A change feed takes one filter on the
-- row's own columns, and a reader follows one post: each reaction carries its comment's post,
-- set by the server from the comment (never by the client). The feed reads every change back
-- as its subscriber, so comment_reactions_read decides who hears of it (a blocked pair never
-- does).

alter table public.comment_reactions add column post_id uuid;

update public.comment_reactions r
   set post_id = c.post_id
  from public.comments c
 where c.id = r.comment_id;

alter table public.comment_reactions alter column post_id set not null;

create function private.comment_reactions_post() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    select c.post_id into new.post_id from public.comments c where c.id = new.comment_id;
    if new.post_id is null then
        raise exception 'comment not found' using errcode = '23503';
    end if;
    return new;
end
$$;
revoke all on function private.comment_reactions_post() from public, anon, authenticated;

-- After the guard (which pins comment_id on updates), so the post follows the kept comment.
create trigger comment_reactions_post
    before insert or update on public.comment_reactions
    for each row execute function private.comment_reactions_post();

select realtime.enable('public.comment_reactions');
