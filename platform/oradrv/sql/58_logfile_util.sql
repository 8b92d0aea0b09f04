-- The engine package logfile_util: the instance's log files and their pool
-- (LOGFILES, LOGFILE_DATA).
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
--
-- The pool: the catalogue ZEL_LOGFILE_POOL (table_id, zel_id) and the
-- tables ZEL_LOGPOOL_<table_id> in the instance owner's schema, which comes
-- first on the search path while a block of the owner runs. A table whose
-- zel_id is NULL is free; otherwise the server of that engine id holds it.
CREATE SCHEMA IF NOT EXISTS logfile_util;
GRANT USAGE ON SCHEMA logfile_util TO PUBLIC;

CREATE FUNCTION logfile_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1001';

-- Reserves a free pool table for the server of in_zel_id: its table id, or
-- 0 when none is free. With in_check_orphans 1 the tables held by servers
-- that have no process-information row any more are freed first.
CREATE PROCEDURE logfile_util.logfile_pool_get_id(in_zel_id numeric, in_check_orphans numeric,
                                                  INOUT out_table_id numeric)
LANGUAGE plpgsql AS $$
DECLARE
  found_id integer;
BEGIN
  IF in_check_orphans = 1 THEN
    UPDATE zel_logfile_pool lp SET zel_id = NULL
     WHERE lp.zel_id IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM process_information pr WHERE pr.zel_id = lp.zel_id);
  END IF;
  SELECT lp.table_id INTO found_id FROM zel_logfile_pool lp
   WHERE lp.zel_id IS NULL ORDER BY lp.table_id LIMIT 1 FOR UPDATE SKIP LOCKED;
  IF found_id IS NULL THEN
    out_table_id := 0;
    RETURN;
  END IF;
  UPDATE zel_logfile_pool lp SET zel_id = in_zel_id WHERE lp.table_id = found_id;
  out_table_id := found_id;
END
$$;

-- Marks a pool table free; an unknown table id raises -20043 (no row).
CREATE PROCEDURE logfile_util.logfile_pool_rel_id(in_table_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE zel_logfile_pool lp SET zel_id = NULL WHERE lp.table_id = in_table_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no log-file pool table %', in_table_id USING ERRCODE = 'Z0043';
  END IF;
END
$$;

-- Empties a pool table, named "owner.ZEL_logpool_<n>" (or without owner):
-- no other name is accepted.
CREATE PROCEDURE logfile_util.logpool_tab_trunc(in_table_name text)
LANGUAGE plpgsql AS $$
DECLARE
  parts text[];
BEGIN
  parts := pg_catalog.regexp_match(in_table_name,
                                   '^(?:([A-Za-z_][A-Za-z0-9_$#]*)\.)?(ZEL_LOGPOOL_[0-9]+)$', 'i');
  IF parts IS NULL THEN
    RAISE EXCEPTION 'not a log-file pool table: %', in_table_name USING ERRCODE = 'Z0066';
  END IF;
  IF parts[1] IS NULL THEN
    EXECUTE 'TRUNCATE TABLE ' || pg_catalog.quote_ident(pg_catalog.lower(parts[2]));
  ELSE
    EXECUTE 'TRUNCATE TABLE ' || pg_catalog.quote_ident(pg_catalog.lower(parts[1])) || '.'
            || pg_catalog.quote_ident(pg_catalog.lower(parts[2]));
  END IF;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA logfile_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA logfile_util TO PUBLIC;
