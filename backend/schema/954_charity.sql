-- Charity items: donations, help requests and urgent cases, the interest marks on them and
-- reports. Only the owner changes, completes or deletes an item; the owner, the interest count,
-- the live flag and the times are the server's. Other readers see items through
-- charity_items_public, which carries the owner's display data and hides the owner of an
-- anonymous item from everybody but that owner.

create table public.charity_items (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    title text not null check (char_length(btrim(title)) between 5 and 200),
    description text not null check (char_length(btrim(description)) between 10 and 5000),
    type text not null default 'donation' check (type in ('donation', 'request', 'urgent')),
    category text not null default 'other'
        check (category in ('food', 'clothes', 'furniture', 'medicine', 'books', 'electronics',
                            'other')),
    condition text not null default 'good' check (condition in ('new_item', 'used', 'good', 'urgent')),
    delivery_method text not null default 'hand' check (delivery_method in ('hand', 'person', 'charity')),
    city text not null check (char_length(btrim(city)) between 1 and 100),
    country text not null default 'السعودية' check (char_length(btrim(country)) between 1 and 100),
    phone_number text check (phone_number is null or phone_number ~ '^\+?[0-9]{3,20}$'),
    images jsonb not null default '[]'::jsonb
        check (jsonb_typeof(images) = 'array' and jsonb_array_length(images) <= 5
               and octet_length(images::text) <= 5000),
    is_urgent boolean not null default false,
    is_anonymous boolean not null default false,
    is_completed boolean not null default false,
    is_active boolean not null default true,
    interest_count integer not null default 0 check (interest_count >= 0),
    created_at timestamptz not null default now(),
    completed_at timestamptz
);
create index charity_items_list_idx on public.charity_items (type, created_at desc)
    where is_active and not is_completed;
create index charity_items_urgent_idx on public.charity_items (created_at desc)
    where is_urgent and is_active and not is_completed;
create index charity_items_owner_idx on public.charity_items (user_id, created_at desc);
create index charity_items_created_idx on public.charity_items (created_at);

-- Texts are kept trimmed (the filters compare the city as typed); the owner, the counters and
-- the times come from the server whatever a client sends.
create function public.charity_items_guard() returns trigger
    language plpgsql as $$
begin
    new.title := btrim(new.title);
    new.description := btrim(new.description);
    new.city := btrim(new.city);
    new.country := btrim(new.country);
    new.phone_number := nullif(btrim(new.phone_number), '');
    if current_user not in ('anon', 'authenticated') then
        return new;
    end if;
    if tg_op = 'INSERT' then
        new.user_id := auth.uid();
        new.is_completed := false;
        new.is_active := true;
        new.interest_count := 0;
        new.created_at := now();
        new.completed_at := null;
    else
        new.user_id := old.user_id;
        new.type := old.type;
        new.images := old.images;
        new.is_active := old.is_active;
        new.interest_count := old.interest_count;
        new.created_at := old.created_at;
        -- Completion is one way and stamped once.
        new.is_completed := old.is_completed or new.is_completed;
        new.completed_at := case when old.is_completed then old.completed_at
                                 when new.is_completed then now() end;
    end if;
    return new;
end
$$;
create trigger charity_items_guard before insert or update on public.charity_items
    for each row execute function public.charity_items_guard();

alter table public.charity_items enable row level security;
create policy charity_items_owner_read on public.charity_items
    for select to authenticated using (user_id = auth.uid());
create policy charity_items_owner_insert on public.charity_items
    for insert to authenticated
    with check (user_id = auth.uid() and private.is_account_active(auth.uid()));
create policy charity_items_owner_update on public.charity_items
    for update to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy charity_items_owner_delete on public.charity_items
    for delete to authenticated using (user_id = auth.uid());

revoke all on public.charity_items from anon, authenticated;
grant select, delete on public.charity_items to authenticated;
grant insert (title, description, type, category, condition, delivery_method, city, country,
              phone_number, images, is_urgent, is_anonymous) on public.charity_items to authenticated;
grant update (title, description, category, condition, delivery_method, city, phone_number,
              is_urgent, is_anonymous, is_completed) on public.charity_items to authenticated;

-- Every item with its owner's display data; an anonymous item's owner reaches only that owner,
-- and items of a user blocked either way are left out unless anonymous (leaving those out
-- would tell who wrote them).
create view public.charity_items_public as
select c.id,
       case when c.is_anonymous and c.user_id is distinct from auth.uid() then ''
            else c.user_id::text end as user_id,
       case when c.is_anonymous then null else p.name end as user_name,
       case when c.is_anonymous then null else p.avatar_url end as user_avatar,
       case when c.is_anonymous then false else coalesce(p.is_verified, false) end as is_verified,
       c.is_anonymous, c.title, c.description, c.type, c.category, c.condition,
       c.delivery_method, c.city, c.country, c.phone_number, c.images, c.is_urgent,
       c.is_completed, c.is_active, c.interest_count, c.created_at, c.completed_at
from public.charity_items c
left join public.profiles p on p.id = c.user_id and not c.is_anonymous
where c.is_anonymous or auth.uid() is null
   or not exists (select 1 from public.blocks k
                   where k.blocked_type = 'user'
                     and ((k.blocker_id = c.user_id and k.blocked_user_id = auth.uid())
                          or (k.blocker_id = auth.uid() and k.blocked_user_id = c.user_id)));

revoke all on public.charity_items_public from anon, authenticated;
grant select on public.charity_items_public to anon, authenticated;

-- One row per user who marked interest in an item; read and removed by that user only.
create table public.charity_interests (
    id uuid primary key default gen_random_uuid(),
    item_id uuid not null references public.charity_items (id) on delete cascade,
    user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (item_id, user_id)
);
create index charity_interests_user_idx on public.charity_interests (user_id, created_at desc);

alter table public.charity_interests enable row level security;
create policy charity_interests_own_read on public.charity_interests
    for select to authenticated using (user_id = auth.uid());
create policy charity_interests_own_delete on public.charity_interests
    for delete to authenticated using (user_id = auth.uid());
revoke all on public.charity_interests from anon, authenticated;
grant select, delete on public.charity_interests to authenticated;

-- The count follows the marks.
create function public.charity_interests_count() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        update charity_items set interest_count = interest_count + 1 where id = new.item_id;
    else
        update charity_items set interest_count = greatest(interest_count - 1, 0)
         where id = old.item_id;
    end if;
    return null;
end
$$;
create trigger charity_interests_count after insert or delete on public.charity_interests
    for each row execute function public.charity_interests_count();

-- Reports of items: written in the reporter's name, read by the administrators.
create table public.charity_reports (
    id uuid primary key default gen_random_uuid(),
    item_id uuid references public.charity_items (id) on delete set null,
    reporter_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
    reason text check (reason is null or char_length(reason) <= 1000),
    created_at timestamptz not null default now()
);
alter table public.charity_reports enable row level security;
create policy charity_reports_own_insert on public.charity_reports
    for insert to authenticated with check (reporter_id = auth.uid());
create policy charity_reports_admin_read on public.charity_reports
    for select to authenticated using (public.is_administrator());
revoke all on public.charity_reports from anon, authenticated;
grant select on public.charity_reports to authenticated;
grant insert (item_id, reason) on public.charity_reports to authenticated;

create function public.charity_reports_server_time() returns trigger
    language plpgsql as $$
begin
    if current_user in ('anon', 'authenticated') then
        new.reporter_id := auth.uid();
        new.created_at := now();
    end if;
    return new;
end
$$;
create trigger charity_reports_server_time before insert on public.charity_reports
    for each row execute function public.charity_reports_server_time();

-- An item's pictures go with it: objects of the owner's folder named in its images.
create function public.charity_items_drop_pictures() returns trigger
    language plpgsql security definer set search_path = public, pg_temp as $$
begin
    delete from storage.objects o
     where o.bucket_id = 'media' and o.owner = old.user_id
       and o.name like old.user_id::text || '/charity\_%'
       and exists (select 1 from jsonb_array_elements_text(old.images) u(address)
                    -- Compared as text: "_" and "%" in a name are no wildcards.
                    where right(u.address, length('/object/public/media/' || o.name))
                              = '/object/public/media/' || o.name
                       or u.address = o.name);
    return null;
end
$$;
create trigger charity_items_drop_pictures after delete on public.charity_items
    for each row execute function public.charity_items_drop_pictures();

-- Charity pictures live only in their uploader's folder ("<uid>/charity_<ms>_<i>.jpg").
create function storage.charity_path_allows(name text, uid uuid) returns boolean
    language sql immutable as $$
    select name !~ '(^|/)charity_[^/]*$'
           or (uid is not null and name ~ ('^' || uid::text || '/charity_[^/]+$'))
$$;
create policy objects_charity_own_folder on storage.objects as restrictive
    for insert to authenticated with check (storage.charity_path_allows(name, auth.uid()));
create policy objects_charity_own_folder_update on storage.objects as restrictive
    for update to authenticated with check (storage.charity_path_allows(name, auth.uid()));

-- The statistics bar: completed items, owners and items of the last seven days (server time).
create function public.get_charity_stats() returns jsonb
    language sql stable security definer set search_path = public, pg_temp as $$
    select jsonb_build_object(
        'completed', (select count(*) from charity_items where is_completed),
        'active_users', (select count(distinct user_id) from charity_items
                          where created_at >= now() - interval '7 days'),
        'this_week', (select count(*) from charity_items
                       where created_at >= now() - interval '7 days'))
$$;

-- One step: the mark goes when it was there, else it is made and the owner hears of it (their
-- switch, blocks, the repeat window and the pair budget decide). The new state comes back.
create function public.toggle_charity_interest(p_item_id uuid) returns boolean
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
    item record;
    added integer;
begin
    if me is null then
        raise exception 'a signed-in user is required' using errcode = '42501';
    end if;
    select id, user_id, title, is_active, is_completed into item
      from charity_items where id = p_item_id;
    if not found then
        raise exception 'no such item' using errcode = 'P0002';
    end if;
    perform pg_advisory_xact_lock(hashtextextended('charity/' || me::text || '/' || p_item_id::text, 0));
    delete from charity_interests where item_id = p_item_id and user_id = me;
    if found then
        return false;
    end if;
    if not item.is_active or item.is_completed then
        raise exception 'the item is closed' using errcode = '42501';
    end if;
    insert into charity_interests (item_id, user_id) values (p_item_id, me)
        on conflict (item_id, user_id) do nothing;
    get diagnostics added = row_count;
    if added > 0 and item.user_id <> me
       and not private.notification_dropped(item.user_id, 'charity_interest', p_item_id::text) then
        insert into notifications (receiver_id, sender_id, type, ref_id, data)
        values (item.user_id, me, 'charity_interest', p_item_id::text,
                jsonb_build_object('title', coalesce(item.title, '')));
    end if;
    return true;
end
$$;

-- All of the caller's charity data in one transaction: marks, items (with their pictures) and
-- reports.
create function public.delete_my_charity_data() returns void
    language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    me uuid := auth.uid();
begin
    if me is null then
        raise exception 'a signed-in user is required' using errcode = '42501';
    end if;
    delete from charity_interests where user_id = me;
    delete from charity_items where user_id = me;
    delete from charity_reports where reporter_id = me;
end
$$;

-- The owner's switch for interest marks; the other kinds as before.
create or replace function private.notification_allowed_by_settings(receiver uuid, t text)
    returns boolean
    language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((
        select case
            when t = 'follow' then s.notify_follow
            when t = 'follow_accept' then s.notify_follow_accept
            when t = 'like' then s.notify_like
            when t in ('comment', 'reply') then s.notify_comment
            when t in ('chat', 'new_message') then s.notify_chat
            when t = 'marketplace_favorite' then s.notify_marketplace
            when t = 'charity_interest' then s.notify_charity_interest
        end
        from user_settings s where s.user_id = receiver), true)
$$;

revoke all on function public.charity_items_guard(), public.charity_interests_count(),
    public.charity_reports_server_time(), public.charity_items_drop_pictures(),
    storage.charity_path_allows(text, uuid), public.get_charity_stats(),
    public.toggle_charity_interest(uuid), public.delete_my_charity_data(),
    private.notification_allowed_by_settings(uuid, text) from public, anon, authenticated;
grant execute on function storage.charity_path_allows(text, uuid), public.get_charity_stats()
    to anon, authenticated;
grant execute on function public.toggle_charity_interest(uuid), public.delete_my_charity_data()
    to authenticated;

create trigger zz_insert_row_cap after insert on public.charity_items
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);
create trigger zz_insert_row_cap after insert on public.charity_reports
    referencing new table as new_rows for each statement
    execute function private.insert_row_cap(100);
