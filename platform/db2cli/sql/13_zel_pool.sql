-- The engine's procedures of the log-file pool, the history (archive)
-- registrations and the privilege grant, in schema ZEL. Each ends with the
-- status pair (msgCode, reserved): 0 is success; a failure gives the DB2
-- SQLCODE of what went wrong (-803 a duplicate row, +100 no such row, -204
-- no table) or an engine code - 20000, and a message. Nothing here
-- commits: the caller ends the transaction.

-- The data of a pool table goes with its holder: emptied when the table is
-- given back or taken from a session that is gone.
CREATE PROCEDURE zel.zel_log_pool_clear(in_table integer)
LANGUAGE plpgsql AS $$
BEGIN
  IF to_regclass('zel.zel_logpool_' || in_table) IS NOT NULL THEN
    EXECUTE format('DELETE FROM zel.%I', 'zel_logpool_' || in_table);
  END IF;
END $$;

-- A free pool table for the connection zel_id: the lowest free number, 0
-- when none is free. With check_orphans 1 the tables held by connections
-- whose session is gone are freed first. Two connections asking at once
-- get different tables, neither waiting for the other.
CREATE PROCEDURE zel.zel_log_pool_getid(in_zel integer, in_check integer,
                                        INOUT table_id integer, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql AS $$
DECLARE
  t integer;
BEGIN
  msgcode := 0;
  reserved := NULL;
  table_id := 0;
  IF in_zel IS NULL THEN
    msgcode := -20066;
    reserved := 'No connection id';
    RETURN;
  END IF;
  IF in_check = 1 THEN
    FOR t IN SELECT p.table_id FROM zel.zel_logfile_pool p
              WHERE p.zel_id IS NOT NULL
                AND NOT EXISTS (SELECT 1 FROM zel.process_information i
                                 WHERE i.zel_id = p.zel_id
                                   AND i.app_id IN (SELECT * FROM zel.zel_live_app_ids()))
              ORDER BY p.table_id FOR UPDATE SKIP LOCKED LOOP
      CALL zel.zel_log_pool_clear(t);
      UPDATE zel.zel_logfile_pool SET zel_id = NULL WHERE zel_logfile_pool.table_id = t;
    END LOOP;
  END IF;
  SELECT p.table_id INTO t FROM zel.zel_logfile_pool p
   WHERE p.zel_id IS NULL AND p.table_id > 0
   ORDER BY p.table_id LIMIT 1 FOR UPDATE SKIP LOCKED;
  IF t IS NOT NULL THEN
    UPDATE zel.zel_logfile_pool SET zel_id = in_zel WHERE zel_logfile_pool.table_id = t;
    table_id := t;
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    table_id := 0;
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- Gives a pool table back, emptied.
CREATE PROCEDURE zel.zel_log_pool_rlsid(in_table integer, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.zel_logfile_pool SET zel_id = NULL WHERE table_id = in_table;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Pool table ' || coalesce(in_table::text, 'NULL') || ' not found';
    RETURN;
  END IF;
  CALL zel.zel_log_pool_clear(in_table);
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The history registration of an archived table (ZEL_ARCHIVES). The
-- archive date comes as a DB2 timestamp text.
CREATE PROCEDURE zel.zel_archives_ins(in_archiving integer, in_history integer,
                                      in_from varchar, in_to varchar, in_date varchar,
                                      in_flags bigint, INOUT msgcode integer,
                                      INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.zel_archives (archiving_regid, history_regid, from_date, to_date,
                                archive_date, archive_flags)
  VALUES (in_archiving, in_history, in_from, in_to,
          to_timestamp(in_date, 'YYYY-MM-DD-HH24.MI.SS.US')::timestamp, in_flags);
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'Table ' || coalesce(in_archiving::text, 'NULL') || ' is archived already';
  WHEN foreign_key_violation THEN
    msgcode := -530;
    reserved := SQLERRM;
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
  WHEN invalid_datetime_format OR datetime_field_overflow THEN
    msgcode := -180;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_archives_del(in_archiving integer, INOUT msgcode integer,
                                      INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.zel_archives WHERE archiving_regid = in_archiving;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Table ' || coalesce(in_archiving::text, 'NULL') || ' is not archived';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- Grants (is_grant 1) or revokes (0) a user's use of the instance: SELECT
-- on the system tables and EXECUTE on the engine's procedures. The user
-- must exist (-569 otherwise); the name is used as a name only.
CREATE PROCEDURE zel.zel_grant_privil(in_user varchar, in_grant integer,
                                      INOUT msgcode integer, INOUT message varchar)
LANGUAGE plpgsql AS $$
DECLARE
  role_name name;
BEGIN
  msgcode := 0;
  message := NULL;
  SELECT rolname INTO role_name FROM pg_roles WHERE rolname = lower(in_user);
  IF role_name IS NULL OR in_grant IS NULL OR in_grant NOT IN (0, 1) THEN
    msgcode := -569;
    message := 'No user ' || coalesce(in_user, 'NULL');
    RETURN;
  END IF;
  IF in_grant = 1 THEN
    EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA zel TO %I', role_name);
    EXECUTE format('GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA zel TO %I', role_name);
  ELSE
    EXECUTE format('REVOKE SELECT ON ALL TABLES IN SCHEMA zel FROM %I', role_name);
    EXECUTE format('REVOKE EXECUTE ON ALL PROCEDURES IN SCHEMA zel FROM %I', role_name);
  END IF;
EXCEPTION
  WHEN insufficient_privilege THEN
    msgcode := -551;
    message := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_log_pool_getid, zel.zel_log_pool_rlsid,
  zel.zel_archives_ins, zel.zel_archives_del, zel.zel_grant_privil TO PUBLIC;
