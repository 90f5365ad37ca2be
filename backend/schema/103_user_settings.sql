-- User settings: one row per user. The owner reads and writes their own row; other users see
-- only the public subset through get_user_settings.

create table public.user_settings (
    user_id uuid primary key references auth.users (id) on delete cascade,
    notify_follow boolean default true,
    notify_like boolean default true,
    notify_comment boolean default true,
    notify_chat boolean default true,
    notify_app boolean default true,
    notify_job_offers boolean default true,
    notify_marketplace boolean default true,
    notify_mentions boolean default true,
    notify_follow_accept boolean default true,
    notify_charity_interest boolean,
    notify_contact_requests boolean,
    notify_profile_views boolean,
    -- User ids whose new posts this user wants to hear about (JSON array of texts).
    notify_creators jsonb check (notify_creators is null or jsonb_typeof(notify_creators) = 'array'
                                 and octet_length(notify_creators::text) <= 262144),
    post_visibility text default 'everyone' check (char_length(post_visibility) <= 50),
    comment_permission text default 'everyone' check (char_length(comment_permission) <= 50),
    show_phone_number boolean default true,
    show_email boolean default false,
    show_last_seen boolean default true,
    show_birth_date boolean default true,
    allow_direct_messages boolean default true,
    show_online_status boolean default true,
    profile_visibility text default 'public' check (char_length(profile_visibility) <= 50),
    profile_locked boolean default false,
    show_activity boolean default true,
    privacy_stories text default 'everyone' check (char_length(privacy_stories) <= 50),
    privacy_comments text default 'everyone' check (char_length(privacy_comments) <= 50),
    privacy_reactions text default 'everyone' check (char_length(privacy_reactions) <= 50),
    privacy_messages text default 'everyone' check (char_length(privacy_messages) <= 50),
    font_scale text default 'medium' check (char_length(font_scale) <= 20),
    font_scale_value double precision default 1.0,
    ui_style text default 'default' check (char_length(ui_style) <= 20),
    auto_play_videos boolean,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);

create function public.user_settings_touch() returns trigger
    language plpgsql as $$
begin
    new.updated_at := now();
    return new;
end
$$;

create trigger user_settings_touch
    before update on public.user_settings
    for each row execute function public.user_settings_touch();

alter table public.user_settings enable row level security;

create policy user_settings_read_own on public.user_settings
    for select to authenticated using (user_id = auth.uid());
create policy user_settings_insert_own on public.user_settings
    for insert to authenticated
    with check (user_id = auth.uid() and public.is_account_active());
create policy user_settings_update_own on public.user_settings
    for update to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and public.is_account_active());

revoke all on public.user_settings from anon;
grant select, insert, update on public.user_settings to authenticated;

-- Another user's settings, as far as other users' features need them: privacy and notification
-- switches. Display preferences stay private, and notify_creators only tells whether the
-- caller is in it.
create function public.get_user_settings(user_uuid uuid)
    returns table (
        user_id uuid,
        notify_follow boolean, notify_like boolean, notify_comment boolean, notify_chat boolean,
        notify_app boolean, notify_job_offers boolean, notify_marketplace boolean,
        notify_mentions boolean, notify_follow_accept boolean, notify_charity_interest boolean,
        notify_contact_requests boolean, notify_profile_views boolean, notify_creators jsonb,
        post_visibility text, comment_permission text, show_phone_number boolean,
        show_email boolean, show_last_seen boolean, show_birth_date boolean,
        allow_direct_messages boolean, show_online_status boolean, profile_visibility text,
        profile_locked boolean, show_activity boolean, privacy_stories text,
        privacy_comments text, privacy_reactions text, privacy_messages text)
    language sql stable security definer set search_path = public as $$
    select s.user_id, s.notify_follow, s.notify_like, s.notify_comment, s.notify_chat,
           s.notify_app, s.notify_job_offers, s.notify_marketplace, s.notify_mentions,
           s.notify_follow_accept, s.notify_charity_interest, s.notify_contact_requests,
           s.notify_profile_views,
           case
               when s.user_id = auth.uid() then s.notify_creators
               when s.notify_creators @> jsonb_build_array(auth.uid()::text)
                   then jsonb_build_array(auth.uid()::text)
               else '[]'::jsonb
           end,
           s.post_visibility, s.comment_permission, s.show_phone_number, s.show_email,
           s.show_last_seen, s.show_birth_date, s.allow_direct_messages, s.show_online_status,
           s.profile_visibility, s.profile_locked, s.show_activity, s.privacy_stories,
           s.privacy_comments, s.privacy_reactions, s.privacy_messages
    from user_settings s
    where s.user_id = user_uuid and auth.uid() is not null
$$;

revoke all on function public.get_user_settings(uuid) from public, anon;
grant execute on function public.get_user_settings(uuid) to authenticated;
