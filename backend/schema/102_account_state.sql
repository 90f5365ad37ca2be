-- Account state: the server decides every change of profiles.status and its columns, and an
-- account that is deactivated or pending deletion writes nothing until it is restored.

-- True when the user may write: an active account (a user without a profile row counts as
-- active, the row is created at first need). Other tables' write policies call it too.
create function public.is_account_active(uid uuid default auth.uid()) returns boolean
    language sql stable security definer set search_path = public as $$
    select coalesce((select status = 'active' from profiles where id = uid), true)
$$;

grant execute on function public.is_account_active(uuid) to authenticated;

-- Checks a write made through the client roles. Writes made by the server's own functions
-- (security definer, run as the owner) are not limited.
create function public.profiles_guard() returns trigger
    language plpgsql as $$
declare
    state_cols constant text[] := array['status', 'deactivated_at', 'deactivated_until',
        'deactivation_duration_days', 'deleted_at', 'delete_requested_at', 'delete_delay_days'];
    old_rest jsonb;
    new_rest jsonb;
begin
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;

    if tg_op = 'INSERT' then
        new.status := 'active';
        new.deactivated_at := null;
        new.deactivated_until := null;
        new.deactivation_duration_days := null;
        new.deleted_at := null;
        new.delete_requested_at := null;
        new.delete_delay_days := null;
        new.is_verified := false;
        new.is_gold_verified := false;
        new.is_admin := false;
        new.followers_count := 0;
        new.following_count := 0;
        new.verification_status := null;
        new.gold_verification_status := null;
        new.created_at := now();
        return new;
    end if;

    -- Kept by the server: a client's copy may be stale, so these silently keep their value.
    new.id := old.id;
    new.created_at := old.created_at;
    new.is_verified := old.is_verified;
    new.is_gold_verified := old.is_gold_verified;
    new.is_admin := old.is_admin;
    new.followers_count := old.followers_count;
    new.following_count := old.following_count;
    if new.verification_status is distinct from old.verification_status
       and new.verification_status is distinct from 'pending' then
        new.verification_status := old.verification_status;
        new.verification_requested_at := old.verification_requested_at;
    end if;
    if new.gold_verification_status is distinct from old.gold_verification_status
       and new.gold_verification_status is distinct from 'pending' then
        new.gold_verification_status := old.gold_verification_status;
        new.gold_verification_requested_at := old.gold_verification_requested_at;
    end if;

    if new.status = 'pending_delete' and new.status is distinct from old.status
       or (new.status = 'pending_delete' and old.status = 'pending_delete'
           and new.deleted_at is distinct from old.deleted_at) then
        -- A deletion request: the grace period is always 30 days of server time.
        if old.status = 'deactivated' then
            raise exception 'account is deactivated' using errcode = '42501';
        end if;
        new.delete_requested_at := now();
        new.deleted_at := now() + interval '30 days';
        new.delete_delay_days := 30;
        new.deactivated_at := old.deactivated_at;
        new.deactivated_until := old.deactivated_until;
        new.deactivation_duration_days := old.deactivation_duration_days;
    elsif old.status = 'pending_delete' and new.status = 'active' then
        if old.deleted_at is not null and old.deleted_at <= now() then
            raise exception 'account deletion is final' using errcode = '42501';
        end if;
        new.deleted_at := null;
        new.delete_requested_at := null;
        new.delete_delay_days := null;
    elsif old.status = 'deactivated' and new.status = 'active' then
        if old.deactivated_until is null or old.deactivated_until > now() then
            raise exception 'account is deactivated' using errcode = '42501';
        end if;
        new.deactivated_at := null;
        new.deactivated_until := null;
        new.deactivation_duration_days := null;
    elsif new.status is distinct from old.status
          or new.deactivated_at is distinct from old.deactivated_at
          or new.deactivated_until is distinct from old.deactivated_until
          or new.deactivation_duration_days is distinct from old.deactivation_duration_days
          or new.deleted_at is distinct from old.deleted_at
          or new.delete_requested_at is distinct from old.delete_requested_at
          or new.delete_delay_days is distinct from old.delete_delay_days then
        raise exception 'account state is kept by the server' using errcode = '42501';
    end if;

    -- Any other change while the account stays inactive is refused.
    if new.status <> 'active' then
        old_rest := to_jsonb(old) - state_cols - 'updated_at';
        new_rest := to_jsonb(new) - state_cols - 'updated_at';
        if old_rest is distinct from new_rest then
            raise exception 'account is not active' using errcode = '42501';
        end if;
    end if;
    return new;
end
$$;

create trigger profiles_10_guard
    before insert or update on public.profiles
    for each row execute function public.profiles_guard();
