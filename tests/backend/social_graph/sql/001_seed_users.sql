-- Test fixtures only: many accounts in one call with the service key, for tests that need a
-- crowd of people. Hashing a password is the slow part of making an account, so the accounts
-- take the stored hash of `p_like` (they sign in with that account's password) or none at all
-- (they never sign in). Names come from `p_names`, one account each, in order.
create function public.fixture_seed_users(p_tag text, p_names text[], p_like uuid default null)
    returns table (ordinal integer, id uuid, email text)
    language sql volatile security definer set search_path = public, auth, pg_temp as $$
    with wanted as (
        select g::integer as ordinal, p_names[g] as name,
               format('%s-%s@example.com', p_tag, replace(gen_random_uuid()::text, '-', '')) as email
          from generate_subscripts(p_names, 1) g
    ), made as (
        insert into auth.users (email, encrypted_password, email_confirmed_at, raw_app_meta_data,
                                raw_user_meta_data)
        select w.email, (select u.encrypted_password from auth.users u where u.id = p_like), now(),
               '{"provider": "email", "providers": ["email"]}'::jsonb,
               jsonb_build_object('name', w.name)
          from wanted w
        returning auth.users.id, auth.users.email
    ), linked as (
        insert into auth.identities (provider_id, user_id, identity_data, provider)
        select m.id::text, m.id,
               jsonb_build_object('sub', m.id::text, 'email', m.email, 'email_verified', true,
                                  'phone_verified', false),
               'email'
          from made m
        returning user_id
    )
    select w.ordinal, m.id, m.email::text
      from wanted w join made m on m.email = w.email
     order by w.ordinal
$$;

revoke all on function public.fixture_seed_users(text, text[], uuid) from public, anon, authenticated;
grant execute on function public.fixture_seed_users(text, text[], uuid) to service_role;
