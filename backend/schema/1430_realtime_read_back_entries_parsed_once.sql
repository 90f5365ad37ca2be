-- A change read back for the subscribers of one role, with their entries parsed once. Before,
-- the entries ([role, claims, sub] for each subscriber) were parsed as the call's argument,
-- printed again into the text of the EXECUTE of the prepared read, lexed there as a literal and
-- parsed a second time: 7 of the 17 ms a call of 1,250 entries took. Now the server sends one
-- call for each role, the role as an argument of its own, and the entries ([claims, sub]) as
-- text that reaches the prepared read through a setting, taken (and emptied) as the read's
-- argument before its first row is read, so no policy sees the other subscribers' claims.
-- What the read may be run with is checked as before: its generic plan is read before and after
-- the run, and only a plan whose every node looks again at each rescan is used; any other read
-- goes entry by entry.
drop function if exists realtime.read_back(text, jsonb, jsonb);

create or replace function realtime.taken_entries() returns jsonb
    language plpgsql volatile
    as $$
declare
    entries text := current_setting('realtime.read_back_entries', true);
begin
    perform set_config('realtime.read_back_entries', '', true);
    return nullif(entries, '')::jsonb;
end
$$;

create or replace function realtime.read_back(role_name text, query text, params jsonb,
                                              entries text)
    returns table (entry integer, row_json jsonb, passes boolean[])
    language plpgsql volatile
    as $outer$
declare
    batch text := 'realtime_rows_' || md5(role_name || E'\n' || query);
    fn text := 'realtime_one_by_one_' || md5(query);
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
        perform set_config('role', role_name, true),
                set_config('request.jwt.claims', e ->> 0, true),
                set_config('request.jwt.claim.sub', e ->> 1, true),
                set_config('request.jwt.claim.role', role_name, true);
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
    plan jsonb;
    after jsonb;
    rec jsonb;
    last jsonb;
begin
    -- One plan kept for the statement, so that the plan read is the plan run.
    perform set_config('plan_cache_mode', 'force_generic_plan', true);
    perform set_config('enable_memoize', 'off', true);
    perform set_config('role', role_name, true);
    -- Prepared once a session for each role and read; its plan is read at every call.
    begin
        execute format('explain (format json, costs off) execute %I(null, null)', batch)
            into plan;
    exception when invalid_sql_statement_name then
        execute format(
            'prepare %I(jsonb, jsonb) as'
            ' select realtime_entries.ord::integer, q.*'
            ' from jsonb_array_elements($2) with ordinality as realtime_entries(value, ord)'
            ' cross join lateral (select'
            '   set_config(''request.jwt.claims'', realtime_entries.value ->> 0, true) as c,'
            '   set_config(''request.jwt.claim.sub'', realtime_entries.value ->> 1, true) as s'
            '   offset 0) as realtime_claims'
            ' cross join lateral (select * from (%s) as q0'
            '   where realtime_claims.c is not null and realtime_claims.s is not null'
            '   offset 0) as q',
            batch, query);
        execute format('explain (format json, costs off) execute %I(null, null)', batch)
            into plan;
    end;
    -- Whether every node of the plan looks again at each rescan: scans, nested loops, plain
    -- aggregates and subplans run again for each row, and the entries' own function scan.
    if not jsonb_path_exists(plan, 'strict $.**."Parent Relationship" ? (@ == "InitPlan")')
       and not jsonb_path_exists(plan, 'strict $.**."Subplan Name" ? (@ starts with "hashed")')
       and not jsonb_path_exists(plan,
               'strict $.** ? (@."Node Type" == "Function Scan"'
               ' && @."Alias" != "realtime_entries")')
       and not jsonb_path_exists(plan,
               'strict $.** ? (@."Node Type" == "Aggregate" && @."Strategy" != "Plain")')
       and not jsonb_path_exists(plan,
               'strict $.**."Node Type" ? (!(@ == "Result" || @ == "Nested Loop"'
               ' || @ == "Seq Scan" || @ == "Index Scan" || @ == "Index Only Scan"'
               ' || @ == "Bitmap Heap Scan" || @ == "Bitmap Index Scan"'
               ' || @ == "BitmapAnd" || @ == "BitmapOr" || @ == "Subquery Scan"'
               ' || @ == "Limit" || @ == "Append" || @ == "Function Scan"'
               ' || @ == "Aggregate"))') then
        -- From here on no read can leave a write behind for the next one.
        perform set_config('transaction_read_only', 'on', true),
                set_config('request.jwt.claim.role', role_name, true),
                set_config('realtime.read_back_entries', entries, true);
        for entry, rec, passes in
            execute format('execute %I(%L, realtime.taken_entries())', batch, params)
        loop
            row_json := case when rec is distinct from last then rec end;
            last := rec;
            return next;
        end loop;
        execute format('explain (format json, costs off) execute %I(null, null)', batch)
            into after;
        if after is distinct from plan then
            raise exception 'the read-back plan changed while it ran';
        end if;
        return;
    end if;
    if to_regprocedure('pg_temp.' || fn || '(jsonb,text,jsonb)') is null then
        perform set_config('role', session_user, true);
        execute format('create function pg_temp.%I(jsonb, role_name text, entries jsonb)'
                       ' returns table (entry integer, row_json jsonb, passes boolean[])'
                       ' language plpgsql volatile as %L',
                       fn, replace(body, '@query@', query));
        -- The request connection also runs callers' statements as their roles: none of them
        -- may call it, or they could take any role this login may become.
        execute format('revoke all on function pg_temp.%I(jsonb, text, jsonb) from public', fn);
    end if;
    perform set_config('transaction_read_only', 'on', true);
    perform set_config('role', 'none', true);
    return query execute format('select * from pg_temp.%I($1, $2, $3)', fn)
        using params, role_name, entries::jsonb;
end
$outer$;

revoke all on function realtime.read_back(text, text, jsonb, text) from public, anon,
    authenticated, service_role;
grant execute on function realtime.read_back(text, text, jsonb, text) to authenticator;
