-- Every table a client may insert into takes a bounded number of rows per statement, the
-- tables made after the first pass included (chat reports, pins, mutes, reactions, system
-- message reads and those of later areas): one statement could put thousands of reports
-- before the administrators or rows into the backend's tables. Later migrations add the same
-- trigger to their own tables; the access test holds every table to it.

do $$
declare
    t record;
begin
    for t in select c.relname
               from pg_class c
               join pg_namespace n on n.oid = c.relnamespace
              where n.nspname = 'public' and c.relkind = 'r'
                and has_any_column_privilege('authenticated', c.oid, 'INSERT')
                and not exists (select 1 from pg_trigger g
                                 where g.tgrelid = c.oid and g.tgname = 'zz_insert_row_cap') loop
        execute format('create trigger zz_insert_row_cap after insert on public.%I'
                       ' referencing new table as new_rows for each statement'
                       ' execute function private.insert_row_cap(100)', t.relname);
    end loop;
end
$$;
