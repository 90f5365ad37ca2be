-- A report reaches the moderators (administrators), never the reported author: they read every
-- report, and each new report notifies each of them. The author is told nothing by the backend,
-- and nobody but the reporter and the moderators can read who reported.

create policy post_reports_read_moderators on public.post_reports
    for select to authenticated using (public.is_administrator());

create function public.post_reports_notify_moderators() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    insert into notifications (receiver_id, sender_id, type, ref_id, data)
    select m.id, new.reporter_id, 'content_report', new.post_id::text,
           jsonb_build_object('report_id', new.id, 'reason', new.reason)
    from (select p.id from profiles p where p.is_admin
          union
          select u.id from app_settings s join auth.users u on u.id::text = s.value
          where s.key = 'official_user_id') m
    where m.id <> new.reporter_id;
    return new;
end
$$;

create trigger post_reports_notify_moderators
    after insert on public.post_reports
    for each row execute function public.post_reports_notify_moderators();

revoke all on function public.post_reports_notify_moderators() from public, anon, authenticated;
