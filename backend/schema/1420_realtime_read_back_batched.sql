-- A change read back for all the subscribers of one role in one statement: the entries are the
-- outer side of a nested loop that sets each one's claims, and the read is its inner side, run
-- again for each entry under the table's row-level security. An entry's read there costs a
-- rescan instead of a statement's start (about half the time an entry at 1,250 entries).
--
-- A plan node that keeps what it found across rescans (an InitPlan such as a policy's
-- `(select auth.uid())`, a hashed subplan, a hash, a materialised or sorted input, a function's
-- stored rows) would answer every entry with the first one's claims: the claims are settings,
-- not parameters, so nothing tells the node to look again. The statement's plan is therefore
-- read before it runs, and only a plan made of nodes that look again at every rescan is used;
-- any other read goes entry by entry as before, one statement each. The plan is read again
-- after the run: one that changed under it (a replan between the two) fails the call, which the
-- server then reads group by group, each in a transaction of its own.
create or replace function realtime.read_back(query text, params jsonb, entries jsonb)
    returns table (entry integer, row_json jsonb, passes boolean[])
    language plpgsql volatile
    as $outer$
declare
    fn text := 'realtime_entries_' || md5(query);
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
            entry := coalesce((e ->> 3)::integer, i);
            row_json := case when rec is distinct from last then rec end;
            last := rec;
            passes := pass;
            return next;
        end if;
    end loop;
end
$body$;
    groups jsonb[] := '{}';
    batches text[] := '{}';
    looks boolean[] := '{}';
    plans jsonb[] := '{}';
    role_name text;
    subset jsonb;
    batch text;
    plan jsonb;
    rec jsonb;
    last jsonb;
    k integer;
begin
    -- One plan kept for each statement, so that the plan read is the plan run; no cache keyed
    -- on the entries' values.
    perform set_config('plan_cache_mode', 'force_generic_plan', true);
    perform set_config('enable_memoize', 'off', true);
    -- Each role's entries, in the order they came; its statement made and its plan read.
    for role_name, subset in
        -- Mostly one role: its entries as they came, numbered by their place.
        select entries -> 0 ->> 0, entries
        where not jsonb_path_exists(entries, '$[*] ? (@[0] != $r)',
                                    jsonb_build_object('r', entries -> 0 -> 0))
        union all
        select g.role_name, g.subset from (
            select x.value ->> 0 as role_name,
                   jsonb_agg(jsonb_build_array(x.value ->> 0, x.value ->> 1, x.value ->> 2,
                                               x.ord) order by x.ord) as subset
            from jsonb_array_elements(entries) with ordinality as x(value, ord)
            where jsonb_path_exists(entries, '$[*] ? (@[0] != $r)',
                                    jsonb_build_object('r', entries -> 0 -> 0))
            group by x.value ->> 0) as g
    loop
        perform set_config('role', role_name, true);
        batch := 'realtime_batch_' || md5(role_name || E'\n' || query);
        -- Prepared once a session for each role and read; its plan is read at every call.
        begin
            execute format('explain (format json, costs off) execute %I(null, null)', batch)
                into plan;
        exception when invalid_sql_statement_name then
            execute format(
                'prepare %I(jsonb, jsonb) as'
                ' select coalesce((realtime_entries.value ->> 3)::integer,'
                '   realtime_entries.ord::integer), q.*'
                ' from jsonb_array_elements($2) with ordinality as realtime_entries(value, ord)'
                ' cross join lateral (select'
                '   set_config(''request.jwt.claims'', realtime_entries.value ->> 1, true) as c,'
                '   set_config(''request.jwt.claim.sub'', realtime_entries.value ->> 2, true) as s'
                '   offset 0) as realtime_claims'
                ' cross join lateral (select * from (%s) as q0'
                '   where realtime_claims.c is not null and realtime_claims.s is not null'
                '   offset 0) as q',
                batch, query);
            execute format('explain (format json, costs off) execute %I(null, null)', batch)
                into plan;
        end;
        groups := groups || subset;
        batches := batches || batch;
        plans := plans || plan;
        -- Whether every node of the plan looks again at each rescan: scans, nested loops, plain
        -- aggregates and subplans run again for each row, and the entries' own function scan.
        looks := looks || (
            not jsonb_path_exists(plan, 'strict $.**."Parent Relationship" ? (@ == "InitPlan")')
            and not jsonb_path_exists(plan,
                    'strict $.**."Subplan Name" ? (@ starts with "hashed")')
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
                    ' || @ == "Aggregate"))'));
        if not looks[cardinality(looks)]
           and to_regprocedure('pg_temp.' || fn || '(jsonb,jsonb)') is null then
            perform set_config('role', session_user, true);
            execute format('create function pg_temp.%I(jsonb, entries jsonb)'
                           ' returns table (entry integer, row_json jsonb, passes boolean[])'
                           ' language plpgsql volatile as %L',
                           fn, replace(body, '@query@', query));
            -- The request connection also runs callers' statements as their roles: none of
            -- them may call it, or they could take any role this login may become.
            execute format('revoke all on function pg_temp.%I(jsonb, jsonb) from public', fn);
        end if;
    end loop;
    -- From here on no read can leave a write behind for the next one.
    perform set_config('transaction_read_only', 'on', true);
    for k in 1 .. cardinality(groups) loop
        role_name := groups[k] -> 0 ->> 0;
        perform set_config('role', role_name, true),
                set_config('request.jwt.claim.role', role_name, true);
        if looks[k] then
            for entry, rec, passes in
                execute format('execute %I(%L, %L)', batches[k], params, groups[k])
            loop
                row_json := case when rec is distinct from last then rec end;
                last := rec;
                return next;
            end loop;
            execute format('explain (format json, costs off) execute %I(null, null)',
                           batches[k])
                into plan;
            if plan is distinct from plans[k] then
                raise exception 'the read-back plan changed while it ran';
            end if;
        else
            -- The loop returns a null row for a repeat of its own last one; here rows are
            -- compared with what this call returned last.
            perform set_config('role', 'none', true);
            for entry, rec, passes in execute format('select * from pg_temp.%I($1, $2)', fn)
                using params, groups[k]
            loop
                if rec is null then
                    rec := last;
                end if;
                row_json := case when rec is distinct from last then rec end;
                last := rec;
                return next;
            end loop;
        end if;
    end loop;
end
$outer$;

revoke all on function realtime.read_back(text, jsonb, jsonb) from public, anon, authenticated,
    service_role;
grant execute on function realtime.read_back(text, jsonb, jsonb) to authenticator;

