-- Reactions to posts: one row per post and user. The post's likes and dislikes counters
-- follow the rows (trigger); no caller moves them by an amount of its own.

create table public.reactions (
    id bigserial primary key,
    post_id uuid not null references public.posts (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    type text not null check (char_length(type) between 1 and 50),
    created_at timestamptz not null default now(),
    unique (post_id, user_id)
);
create index reactions_post_idx on public.reactions (post_id, created_at desc);

-- The embeddable name of the same rows.
create view public.post_reactions with (security_invoker = true) as
select r.id, r.post_id, r.user_id, r.type as reaction_type, r.created_at
from public.reactions r;

-- The six kinds counted as likes.
create function public.reaction_counts_as_like(kind text) returns boolean
    language sql immutable as $$
    select kind in ('like', 'celebrate', 'support', 'love', 'insightful', 'funny')
$$;

create function public.recount_post_reactions(pid uuid) returns void
    language sql security definer set search_path = public, pg_temp as $$
    update posts p
       set likes_count = (select count(*) from reactions r
                          where r.post_id = pid and public.reaction_counts_as_like(r.type)),
           dislikes_count = (select count(*) from reactions r
                             where r.post_id = pid and r.type = 'dislike')
     where p.id = pid
$$;

create function public.reactions_keep_counters() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op in ('INSERT', 'UPDATE') then
        perform public.recount_post_reactions(new.post_id);
    end if;
    if tg_op = 'DELETE' or (tg_op = 'UPDATE' and new.post_id <> old.post_id) then
        perform public.recount_post_reactions(old.post_id);
    end if;
    return null;
end
$$;

create trigger reactions_keep_counters
    after insert or update or delete on public.reactions
    for each row execute function public.reactions_keep_counters();

create function public.reactions_guard() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') then
        if tg_op = 'UPDATE' then
            new.post_id := old.post_id;
            new.user_id := old.user_id;
        end if;
        new.created_at := now();
    end if;
    return new;
end
$$;

create trigger reactions_guard
    before insert or update on public.reactions
    for each row execute function public.reactions_guard();

alter table public.reactions enable row level security;

create policy reactions_read on public.reactions
    for select to authenticated using (public.post_readable_by_caller(post_id));
create policy reactions_insert_own on public.reactions
    for insert to authenticated
    with check (user_id = auth.uid() and public.is_account_active()
                and public.post_readable_by_caller(post_id));
create policy reactions_update_own on public.reactions
    for update to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy reactions_delete_own on public.reactions
    for delete to authenticated using (user_id = auth.uid());

-- Toggles the caller's reaction: the same kind again removes it, another kind replaces it.
-- The user parameter stays for the wire format and must be the caller.
create function public.simple_toggle_reaction(p_user_id uuid, p_post_id uuid, p_type text)
    returns jsonb
    language plpgsql security invoker set search_path = public, pg_temp as $$
declare
    earlier text;
begin
    if auth.uid() is null or p_user_id is distinct from auth.uid() then
        raise exception 'a reaction may only be set for the signed-in user' using errcode = '42501';
    end if;
    if p_type is null or char_length(p_type) not between 1 and 50 then
        raise exception 'invalid reaction type' using errcode = '22023';
    end if;
    select r.type into earlier from reactions r
     where r.post_id = p_post_id and r.user_id = auth.uid() for update;
    if earlier = p_type then
        delete from reactions where post_id = p_post_id and user_id = auth.uid();
        return jsonb_build_object('action', 'removed', 'type', p_type);
    elsif earlier is not null then
        update reactions set type = p_type where post_id = p_post_id and user_id = auth.uid();
        return jsonb_build_object('action', 'changed', 'type', p_type, 'previous', earlier);
    end if;
    insert into reactions (post_id, user_id, type) values (p_post_id, auth.uid(), p_type);
    return jsonb_build_object('action', 'added', 'type', p_type);
end
$$;

-- Kept for callers of the older path: the counters are recounted from the reaction rows,
-- whatever amounts are passed.
create function public.increment_counters(post_id_param uuid, likes_inc integer default 0,
                                          dislikes_inc integer default 0)
    returns void
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if auth.uid() is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    perform public.recount_post_reactions(post_id_param);
end
$$;

revoke all on public.reactions, public.post_reactions from anon, authenticated;
revoke all on sequence public.reactions_id_seq from anon;
grant select, insert, update, delete on public.reactions to authenticated;
grant select on public.post_reactions to authenticated;
grant usage on sequence public.reactions_id_seq to authenticated;

revoke all on function public.recount_post_reactions(uuid) from public, anon, authenticated;
revoke all on function public.simple_toggle_reaction(uuid, uuid, text),
    public.increment_counters(uuid, integer, integer) from public, anon;
grant execute on function public.simple_toggle_reaction(uuid, uuid, text),
    public.increment_counters(uuid, integer, integer) to authenticated;
