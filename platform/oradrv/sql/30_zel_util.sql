-- The engine package zel_util: the constants every call block ends with,
-- the session's engine user and the time-last-modified stamp of a system
-- table. A package is a schema of functions and procedures; a constant is a
-- function of its name. Tables are the caller's (the instance owner's
-- schema, first on the search path of the owner's session).
CREATE SCHEMA IF NOT EXISTS zel_util;
GRANT USAGE ON SCHEMA zel_util TO PUBLIC;

CREATE FUNCTION zel_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1023';

-- Success, and the engine codes the packages raise as application errors
-- (-20000 + engine code: -49 lock conflict, -161 invalid spatial column).
CREATE FUNCTION zel_util.ze_success() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 0';
CREATE FUNCTION zel_util.ze_lock_conflict() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT -20049';
CREATE FUNCTION zel_util.ze_invalid_spatial_column() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT -20161';

CREATE FUNCTION zel_util.c_true() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE FUNCTION zel_util.c_false() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 0';

-- The engine user of the session: the login, as Oracle shows an unquoted
-- name.
CREATE FUNCTION zel_util.zel_user() RETURNS text
LANGUAGE sql STABLE AS 'SELECT pg_catalog.upper(session_user::text)';

-- One stamp of ZEL_TABLES_MODIFIED.
CREATE TYPE zel_util.tlm_record_t AS (
  table_name text,
  time_last_modified oracle.date
);

CREATE PROCEDURE zel_util.set_table_last_modified(tlm zel_util.tlm_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE zel_tables_modified SET time_last_modified = tlm.time_last_modified
   WHERE table_name = tlm.table_name;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no time-last-modified row for table %', tlm.table_name
      USING ERRCODE = 'Z0037';
  END IF;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA zel_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA zel_util TO PUBLIC;

-- The database parameters the cursor caches read (Oracle's
-- dbms_utility.get_parameter_value): the result (0 an integer parameter,
-- 1 a text one) and then the value through the two OUT arguments, as the
-- call block compiler reads them back. Only open_cursors is known.
CREATE OR REPLACE FUNCTION dbms_utility.get_parameter_value(
    parnam text, intval numeric, strval text,
    OUT rval integer, OUT intval_out numeric, OUT strval_out text)
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF pg_catalog.lower(parnam) = 'open_cursors' THEN
    rval := 0;
    intval_out := 300;
    strval_out := NULL;
    RETURN;
  END IF;
  RAISE EXCEPTION 'unknown parameter %', parnam USING ERRCODE = 'Z0000';
END
$$;
GRANT EXECUTE ON FUNCTION dbms_utility.get_parameter_value(text, numeric, text) TO PUBLIC;
