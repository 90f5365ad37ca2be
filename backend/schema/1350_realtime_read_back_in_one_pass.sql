-- A change read back for many subscribers in one pass. Each entry ([role, claims, sub]) had a
-- subtransaction of its own, raised and caught to undo it: two thirds of an entry's cost
-- (52 µs against 16 µs without it, 1,250 entries of one row). Now the entries run one after the
-- other in the call's own transaction, each with its role and claims set as a request sets
-- them (every one of the four settings is set again for each entry), and the transaction is
-- read-only before the first entry runs, so no read can leave a write behind for the next one.
-- A read that fails ends the call: the server then reads its groups again one by one, each in a
-- transaction of its own, so a failing entry still ends only itself. An entry whose row reads
-- the same as the one returned before it comes back with a null row_json ("the same"): most
-- subscribers see the same row, and its text was most of what a call sent back.
create or replace function realtime.read_back(query text, params jsonb, entries jsonb)
    returns table (entry integer, row_json jsonb, passes boolean[])
    language plpgsql volatile
    as $outer$
declare
    fn text := 'realtime_each_' || md5(query);
    body text := $body$
declare
    e jsonb;
    i integer := 0;
    rec jsonb;
    last jsonb;
    pass boolean[];
begin
    for e in select value from jsonb_array_elements(entries) loop
        i := i + 1;
        perform set_config('role', e ->> 0, true),
                set_config('request.jwt.claims', e ->> 1, true),
                set_config('request.jwt.claim.sub', e ->> 2, true),
                set_config('request.jwt.claim.role', e ->> 0, true);
        select q.* into rec, pass from (@query@) q;
        if found then
            entry := i;
            row_json := case when rec is distinct from last then rec end;
            last := rec;
            passes := pass;
            return next;
        end if;
    end loop;
end
$body$;
begin
    if to_regprocedure('pg_temp.' || fn || '(jsonb,jsonb)') is null then
        execute format('create function pg_temp.%I(jsonb, entries jsonb)'
                       ' returns table (entry integer, row_json jsonb, passes boolean[])'
                       ' language plpgsql volatile as %L',
                       fn, replace(body, '@query@', query));
        -- The request connection also runs callers' statements as their roles: none of them
        -- may call it, or they could take any role this login may become.
        execute format('revoke all on function pg_temp.%I(jsonb, jsonb) from public', fn);
    end if;
    perform set_config('transaction_read_only', 'on', true);
    return query execute format('select * from pg_temp.%I($1, $2)', fn) using params, entries;
end
$outer$;

revoke all on function realtime.read_back(text, jsonb, jsonb) from public, anon, authenticated,
    service_role;
grant execute on function realtime.read_back(text, jsonb, jsonb) to authenticator;
