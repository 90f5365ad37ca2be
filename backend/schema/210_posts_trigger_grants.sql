-- Trigger functions run only as triggers: no request role calls them directly.
revoke execute on function public.blocks_fill_layouts(), public.follows_sync_followers(),
    public.mentions_copy_to_post(), public.post_views_count(), public.post_views_guard(),
    public.posts_count_shares(), public.posts_server_columns(), public.reactions_guard(),
    public.reactions_keep_counters() from public, anon, authenticated;
-- A pure helper of the counter trigger.
revoke execute on function public.reaction_counts_as_like(text) from public, anon;
