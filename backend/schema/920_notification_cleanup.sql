-- The receiver's clean-up of repeated notifications: an older row equal to a newer one
-- (sender, kind, reference) within that kind's repeat window goes, in one statement. Rows
-- further apart are separate events and stay; a receiver deletes nothing else.

create function public.cleanup_duplicate_notifications() returns integer
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
    n integer;
begin
    if me is null then
        raise exception 'a signed-in user is required' using errcode = '42501';
    end if;
    delete from notifications old
    where old.receiver_id = me
      and exists (select 1 from notifications newer
                  where newer.receiver_id = me
                    and newer.sender_id is not distinct from old.sender_id
                    and newer.type = old.type
                    and newer.ref_id is not distinct from old.ref_id
                    and (newer.created_at > old.created_at
                         or (newer.created_at = old.created_at and newer.id > old.id))
                    and newer.created_at - old.created_at
                        <= public.notification_repeat_window(old.type));
    get diagnostics n = row_count;
    return n;
end
$$;
revoke all on function public.cleanup_duplicate_notifications() from public;
grant execute on function public.cleanup_duplicate_notifications() to authenticated;
