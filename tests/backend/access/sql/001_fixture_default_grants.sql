-- Test fixtures only. The product schema grants nothing to the request roles by default;
-- the fixture folders (this one comes first by name) were written when it did, so their
-- own test tables and sequences get the old blanket grants. Nothing of backend/schema is
-- affected: it is migrated before any fixture folder.
alter default privileges in schema public grant all on tables to anon, authenticated;
alter default privileges in schema public grant all on sequences to anon, authenticated;
