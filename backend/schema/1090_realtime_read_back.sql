-- A change read back for many subscribers in one statement. For each entry ([role, claims,
-- sub]) the role and claims are set as a request sets them and the server's query runs under
-- that entry's row-level security; then everything the entry did, its settings included, is
-- undone before the next, as if each were a transaction of its own. A failing read ends only
-- its entry. The query is the server's own (identifiers quoted, values in `params`, a JSON
-- array of strings read as $1); only the request connection's login role may call this, so
-- the roles it can take are those that login may become.
--
-- The read runs as a static statement of a function of the session's own, made once for each
-- query text: its plan is made once and kept, where a dynamic statement is planned again for
-- every entry (three times the cost of the read).
create function realtime.read_back(query text, params jsonb, entries jsonb)
    returns table (entry integer, row_json jsonb, passes boolean[])
    language plpgsql volatile
    as $outer$
declare
    fn text := 'realtime_read_' || md5(query);
    body text := $body$
declare
    e jsonb;
    i integer := 0;
    rec jsonb;
    pass boolean[];
    seen boolean;
begin
    for e in select value from jsonb_array_elements(entries) loop
        i := i + 1;
        seen := false;
        begin
            perform set_config('role', e ->> 0, true),
                    set_config('request.jwt.claims', e ->> 1, true),
                    set_config('request.jwt.claim.sub', e ->> 2, true),
                    set_config('request.jwt.claim.role', e ->> 0, true);
            select q.* into rec, pass from (@query@) q;
            seen := found;
            raise exception using errcode = 'P0001', message = 'undo the entry';
        exception when others then
            null;
        end;
        if seen then
            entry := i;
            row_json := rec;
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
    return query execute format('select * from pg_temp.%I($1, $2)', fn) using params, entries;
end
$outer$;

revoke all on function realtime.read_back(text, jsonb, jsonb) from public, anon, authenticated,
    service_role;
grant usage on schema realtime to authenticator;
grant execute on function realtime.read_back(text, jsonb, jsonb) to authenticator;
