-- One fixed moment, shown in the time zone of the caller's session.
create function public.rc_moment() returns timestamptz
    language sql immutable as $$ select timestamptz '2020-01-01 00:00:00+00' $$;
