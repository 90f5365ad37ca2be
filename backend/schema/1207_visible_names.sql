-- A name that people read (a group, a community, a space) holds no control or format
-- characters, which turn text around ("\u202e") or hide it, and shows at least one character.
-- The zero-width joiner and non-joiner stay: Arabic and Persian spelling needs them.
create function private.name_is_visible(name text) returns boolean
    language sql immutable as $$
    select name is not null
       and name !~ '[\u0000-\u001f\u007f-\u009f\u00ad\u0600-\u0605\u061c\u06dd\u070f\u0890\u0891\u08e2\u180e\u200b\u200e\u200f\u202a-\u202e\u2060-\u2064\u2066-\u206f\ufeff\ufff9-\ufffb\U000110bd\U000110cd\U00013430-\U0001343f\U0001bca0-\U0001bca3\U0001d173-\U0001d17a\U000e0001\U000e0020-\U000e007f]'
       and name ~ '[^[:space:]\u200c\u200d\u3164\u2800]'
$$;

revoke all on function private.name_is_visible(text) from public;
grant execute on function private.name_is_visible(text) to authenticated, service_role;

-- Rows written before stay as they are; every new or changed name is held to it.
alter table public.groups_chat
    add constraint groups_chat_name_visible check (private.name_is_visible(name)) not valid;
alter table public.communities
    add constraint communities_name_visible check (private.name_is_visible(name)) not valid;
alter table public.spaces
    add constraint spaces_name_visible check (private.name_is_visible(name)) not valid;
