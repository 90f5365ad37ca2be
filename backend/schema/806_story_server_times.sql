-- A story's times are the server's: a client's created_at or expires_at (a story "created"
-- in 2998 stays up for ever) is replaced by now and a day from now.

create function public.stories_server_times() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.created_at := now();
        new.expires_at := new.created_at + interval '24 hours';
    end if;
    return new;
end
$$;

revoke all on function public.stories_server_times() from public, anon, authenticated;

create trigger stories_server_times
    before insert on public.stories
    for each row execute function public.stories_server_times();
