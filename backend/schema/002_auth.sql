-- Accounts of the local auth service. Only the server reads and writes these tables (as their
-- owner); the request roles get nothing here but the helper functions of the schema.

create schema if not exists auth;
create extension if not exists pgcrypto;

create table auth.users (
    id uuid primary key default gen_random_uuid(),
    aud text not null default 'authenticated',
    role text not null default 'authenticated',
    email text,
    encrypted_password text,
    email_confirmed_at timestamptz,
    invited_at timestamptz,
    confirmation_sent_at timestamptz,
    recovery_sent_at timestamptz,
    email_change text,
    email_change_sent_at timestamptz,
    -- Which halves of a pending change are confirmed: 1 the new address, 2 the current one.
    email_change_confirm_status smallint not null default 0,
    reauthentication_sent_at timestamptz,
    last_sign_in_at timestamptz,
    raw_app_meta_data jsonb not null default '{"provider": "email", "providers": ["email"]}',
    raw_user_meta_data jsonb not null default '{}',
    phone text,
    phone_confirmed_at timestamptz,
    is_anonymous boolean not null default false,
    banned_until timestamptz,
    deleted_at timestamptz,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    -- Addresses are compared without case; the stored form is lower case.
    constraint users_email_lower check (email is null or email = lower(email))
);
create unique index users_email_key on auth.users (email) where email is not null;

create table auth.identities (
    id uuid primary key default gen_random_uuid(),
    provider_id text not null,
    user_id uuid not null references auth.users (id) on delete cascade,
    identity_data jsonb not null default '{}',
    provider text not null,
    last_sign_in_at timestamptz,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    email text generated always as (lower(identity_data ->> 'email')) stored,
    unique (provider_id, provider)
);
create index identities_user_id_idx on auth.identities (user_id);

create table auth.sessions (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    aal text not null default 'aal1' check (aal in ('aal1', 'aal2')),
    -- [{"method": "password", "timestamp": <unix s>}, …], newest first.
    amr jsonb not null default '[]',
    factor_id uuid,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    refreshed_at timestamptz
);
create index sessions_user_id_idx on auth.sessions (user_id);

-- Refresh tokens are stored as SHA-256 hashes; a token is used once. Presenting a revoked
-- token again ends its whole session (reuse of a stolen token).
create table auth.refresh_tokens (
    id bigserial primary key,
    token_hash text not null unique,
    user_id uuid not null references auth.users (id) on delete cascade,
    session_id uuid not null references auth.sessions (id) on delete cascade,
    parent_id bigint references auth.refresh_tokens (id) on delete set null,
    revoked boolean not null default false,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);
create index refresh_tokens_session_id_idx on auth.refresh_tokens (session_id);

create table auth.mfa_factors (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    friendly_name text not null default '',
    factor_type text not null check (factor_type in ('totp')),
    status text not null default 'unverified' check (status in ('unverified', 'verified')),
    secret text not null,
    -- Time step of the last accepted code: a code is never accepted twice.
    last_used_step bigint,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    last_challenged_at timestamptz
);
create index mfa_factors_user_id_idx on auth.mfa_factors (user_id);

create table auth.mfa_challenges (
    id uuid primary key default gen_random_uuid(),
    factor_id uuid not null references auth.mfa_factors (id) on delete cascade,
    created_at timestamptz not null default now(),
    expires_at timestamptz not null default now() + interval '5 minutes',
    failed_attempts integer not null default 0,
    verified_at timestamptz
);
create index mfa_challenges_factor_id_idx on auth.mfa_challenges (factor_id);

-- One-time e-mail tokens: a six-digit code and a link token, both kept as SHA-256 hashes.
-- They expire, are single use, and die after a few wrong codes.
create table auth.one_time_tokens (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    token_type text not null check (token_type in (
        'signup', 'magiclink', 'recovery', 'email_change', 'email_change_current',
        'reauthentication', 'invite')),
    relates_to text not null, -- the address the message went to
    code_hash text not null,
    link_hash text not null unique,
    redirect_to text,
    code_challenge text,
    code_challenge_method text check (code_challenge_method in ('s256', 'plain')),
    -- The password chosen with a sign-up: it becomes the account's only when this token
    -- proves the address.
    password_hash text,
    failed_attempts integer not null default 0,
    created_at timestamptz not null default now(),
    expires_at timestamptz not null default now() + interval '1 hour',
    used_at timestamptz
);
create index one_time_tokens_user_idx on auth.one_time_tokens (user_id, token_type);

-- PKCE authorisation codes waiting for their verifier.
create table auth.flow_state (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    auth_code_hash text not null unique,
    code_challenge text not null,
    code_challenge_method text not null check (code_challenge_method in ('s256', 'plain')),
    authentication_method text not null,
    created_at timestamptz not null default now(),
    expires_at timestamptz not null default now() + interval '10 minutes'
);

-- Failed guesses of passwords and codes per subject (address, client address, factor),
-- with the lock they earned.
create table auth.attempt_failures (
    scope text not null,
    key text not null,
    failures integer not null default 0,
    last_failed_at timestamptz not null default now(),
    locked_until timestamptz,
    primary key (scope, key)
);

-- Every message the service would send by e-mail. Tests read it through the service-key
-- endpoint /auth/v1/admin/outbox; nothing else serves it.
create table auth.email_outbox (
    id bigserial primary key,
    user_id uuid references auth.users (id) on delete cascade,
    recipient text not null,
    kind text not null,
    subject text not null,
    body text not null,
    code text,
    token_hash text,
    link text,
    redirect_to text,
    created_at timestamptz not null default now()
);
create index email_outbox_recipient_idx on auth.email_outbox (recipient, id desc);

-- Times as the protocol writes them: UTC with a Z.
create function auth.iso(t timestamptz) returns text
    language sql stable as $$ select to_char(t at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"') $$;

-- The user object the auth endpoints answer with.
create function auth.user_json(uid uuid) returns jsonb
    language sql stable as $$
    select jsonb_build_object(
        'id', u.id, 'aud', u.aud, 'role', u.role,
        'email', coalesce(u.email, ''), 'email_confirmed_at', auth.iso(u.email_confirmed_at),
        'phone', coalesce(u.phone, ''), 'phone_confirmed_at', auth.iso(u.phone_confirmed_at),
        'confirmed_at', auth.iso(coalesce(u.email_confirmed_at, u.phone_confirmed_at)),
        'confirmation_sent_at', auth.iso(u.confirmation_sent_at),
        'recovery_sent_at', auth.iso(u.recovery_sent_at),
        'email_change_sent_at', auth.iso(u.email_change_sent_at),
        'new_email', u.email_change, 'new_phone', null,
        'invited_at', auth.iso(u.invited_at), 'last_sign_in_at', auth.iso(u.last_sign_in_at),
        'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,
        'identities', coalesce((
            select jsonb_agg(jsonb_build_object(
                'identity_id', i.id, 'id', i.provider_id, 'user_id', i.user_id,
                'identity_data', i.identity_data, 'provider', i.provider,
                'last_sign_in_at', auth.iso(i.last_sign_in_at),
                'created_at', auth.iso(i.created_at), 'updated_at', auth.iso(i.updated_at),
                'email', i.email) order by i.created_at)
            from auth.identities i where i.user_id = u.id), '[]'::jsonb),
        'created_at', auth.iso(u.created_at), 'updated_at', auth.iso(u.updated_at),
        'is_anonymous', u.is_anonymous, 'is_sso_user', false,
        'deleted_at', auth.iso(u.deleted_at), 'banned_until', auth.iso(u.banned_until))
        || coalesce((
            select jsonb_build_object('factors', jsonb_agg(jsonb_build_object(
                'id', f.id, 'friendly_name', f.friendly_name, 'factor_type', f.factor_type,
                'status', f.status, 'created_at', auth.iso(f.created_at),
                'updated_at', auth.iso(f.updated_at),
                'last_challenged_at', auth.iso(f.last_challenged_at)) order by f.created_at))
            from auth.mfa_factors f where f.user_id = u.id having count(*) > 0), '{}'::jsonb)
    from auth.users u where u.id = uid
$$;
revoke all on function auth.iso(timestamptz), auth.user_json(uuid) from public;

-- The request roles reach auth.* only through the server.
do $$
declare
    r text;
begin
    foreach r in array array['anon', 'authenticated', 'service_role'] loop
        if exists (select 1 from pg_roles where rolname = r) then
            execute format('revoke all on all tables in schema auth from %I', r);
            execute format('revoke all on all sequences in schema auth from %I', r);
        end if;
    end loop;
end
$$;
revoke all on all tables in schema auth from public;
revoke all on all sequences in schema auth from public;
