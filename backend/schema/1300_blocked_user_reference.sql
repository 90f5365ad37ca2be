-- The older pair layout names the blocked person by blocked_user_id: a reference to their
-- profile, so readers can embed it (blocks?select=profiles:blocked_user_id(name)). A block of
-- someone without a profile blocks nobody; such rows go before the key is checked, and a
-- profile's removal takes its blocks with it.
delete from public.blocks b
 where b.blocked_user_id is not null
   and not exists (select 1 from public.profiles p where p.id = b.blocked_user_id);

alter table public.blocks
    add constraint blocks_blocked_user_id_fkey foreign key (blocked_user_id)
        references public.profiles (id) on delete cascade;
