-- Replies nest as deep as the thread shows them (ten levels under a top-level comment) and no
-- deeper: each row carries its depth, set by the server from its parent, so a chain of
-- thousands of replies cannot be built for a reader's client to walk.

alter table public.comments add column depth integer not null default 0;

-- Rows from before: their depth from the parent chain (a loop of parents, which the old rules
-- did not refuse, stops the walk).
with recursive chain as (
    select c.id, 0 as depth, array[c.id] as seen
      from public.comments c where c.parent_id is null
    union all
    select c.id, chain.depth + 1, chain.seen || c.id
      from public.comments c join chain on c.parent_id = chain.id
     where not c.id = any (chain.seen)
)
update public.comments c set depth = chain.depth from chain where chain.id = c.id;

create function public.comments_reply_depth() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
declare
    parent_depth integer;
begin
    if tg_op = 'UPDATE' then
        new.depth := old.depth;
        return new;
    end if;
    if new.parent_id is null then
        new.depth := 0;
        return new;
    end if;
    select c.depth into parent_depth from comments c where c.id = new.parent_id;
    new.depth := coalesce(parent_depth, 0) + 1;
    if new.depth > 10 then
        raise exception 'replies nest at most ten levels deep' using errcode = '23514';
    end if;
    return new;
end
$$;

revoke all on function public.comments_reply_depth() from public, anon, authenticated;

create trigger comments_05_reply_depth
    before insert or update on public.comments
    for each row execute function public.comments_reply_depth();
