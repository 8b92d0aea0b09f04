-- The engine's procedures of the server-state tables in schema ZEL:
-- process-information rows and the last-modified times of lineages and
-- catalogue tables. Each ends with the status pair (msgCode, reserved): 0
-- is success; a failure gives the DB2 SQLCODE of what went wrong (-803 a
-- duplicate row, +100 no such row, -204 no table) and a message. Nothing
-- here commits: the caller ends the transaction.
--
-- The procedures run with their owner's authority, as DB2 runs a routine's
-- SQL with that of its package's binder (the instance owner): the server of
-- any user writes its own rows of these tables, which users cannot write
-- themselves. Their names are qualified; the search path is the catalog's.
--
-- A server's application id names its session: the backend's process id
-- and start time, so that a row outlives no session unnoticed.

CREATE FUNCTION zel.zel_session_app_id(pid integer, started timestamptz) RETURNS varchar
LANGUAGE sql IMMUTABLE AS $$
  SELECT 'PG.' || pid::text || '.' || to_char(started AT TIME ZONE 'UTC', 'YYYYMMDDHH24MISSUS')
$$;

CREATE FUNCTION zel.zel_live_app_ids() RETURNS SETOF varchar
LANGUAGE sql STABLE AS $$
  SELECT zel.zel_session_app_id(pid, backend_start) FROM pg_stat_activity
   WHERE backend_start IS NOT NULL
$$;

CREATE PROCEDURE zel.zel_insert_pinfo(in_zel_id integer, in_server_id integer,
                                      in_direct varchar, in_sysname varchar,
                                      in_nodename varchar, in_xdr varchar,
                                      INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.process_information (zel_id, app_id, server_id, start_time, rcount, wcount,
         opcount, numlocks, fb_partial, fb_count, fb_fcount, fb_kbytes, owner, direct_connect,
         sysname, nodename, xdr_needed)
  SELECT in_zel_id, zel.zel_session_app_id(pid, backend_start), in_server_id, localtimestamp,
         0, 0, 0, 0, 0, 0, 0, 0, left(upper(session_user), 30), left(in_direct, 1),
         left(coalesce(in_sysname, ''), 32), left(coalesce(in_nodename, ''), 32), left(in_xdr, 1)
    FROM pg_stat_activity WHERE pid = pg_backend_pid();
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'Process ' || in_zel_id::text || ' exists already';
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_update_pinfo(in_zel_id integer, in_rcount integer, in_wcount integer,
                                      in_opcount integer, in_numlocks integer,
                                      in_fb_partial integer, in_fb_count integer,
                                      in_fb_fcount integer, in_fb_kbytes integer,
                                      INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.process_information
     SET rcount = in_rcount, wcount = in_wcount, opcount = in_opcount, numlocks = in_numlocks,
         fb_partial = in_fb_partial, fb_count = in_fb_count, fb_fcount = in_fb_fcount,
         fb_kbytes = in_fb_kbytes
   WHERE zel_id = in_zel_id;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Process ' || in_zel_id::text || ' not found';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_delete_pinfo(in_zel_id integer, INOUT msgcode integer,
                                      INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.process_information WHERE zel_id = in_zel_id;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The rows of sessions that are gone, and their locks.
CREATE PROCEDURE zel.zel_purge_pinfo(in_database varchar, INOUT msgcode integer,
                                     INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  gone integer[];
  t text;
BEGIN
  msgcode := 0;
  reserved := NULL;
  SELECT coalesce(array_agg(zel_id), '{}') INTO gone FROM zel.process_information
   WHERE app_id NOT IN (SELECT * FROM zel.zel_live_app_ids());
  FOREACH t IN ARRAY ARRAY['layer_locks', 'state_locks', 'table_locks', 'object_locks'] LOOP
    IF to_regclass('zel.' || t) IS NOT NULL THEN
      EXECUTE format('DELETE FROM zel.%I WHERE zel_id = ANY ($1)', t) USING gone;
    END IF;
  END LOOP;
  DELETE FROM zel.process_information WHERE zel_id = ANY (gone);
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_process_count(INOUT process_count integer, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  SELECT count(*) INTO process_count FROM zel.process_information
   WHERE app_id IN (SELECT * FROM zel.zel_live_app_ids());
EXCEPTION
  WHEN undefined_table THEN
    process_count := 0;
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- Times cross as DB2 timestamp texts (YYYY-MM-DD-HH24.MI.SS.US).
CREATE PROCEDURE zel.zel_ins_lastLnMod(in_lineage bigint, in_time varchar,
                                         INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.lineages_modified (lineage_name, time_last_modified)
  VALUES (in_lineage, to_timestamp(in_time, 'YYYY-MM-DD-HH24.MI.SS.US')::timestamp)
  ON CONFLICT (lineage_name) DO UPDATE SET time_last_modified = excluded.time_last_modified;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
  WHEN invalid_datetime_format OR datetime_field_overflow THEN
    msgcode := -180;
    reserved := SQLERRM;
END $$;

-- Stores the given time and answers with the time stored.
CREATE PROCEDURE zel.zel_upd_lastMod(in_table varchar, in_time varchar,
                                       INOUT new_time varchar, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  stored timestamp;
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.tables_modified
     SET time_last_modified = to_timestamp(in_time, 'YYYY-MM-DD-HH24.MI.SS.US')::timestamp
   WHERE upper(table_name) = upper(in_table)
  RETURNING time_last_modified INTO stored;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Table ' || coalesce(in_table, '') || ' not found';
    RETURN;
  END IF;
  new_time := to_char(stored, 'YYYY-MM-DD HH24:MI:SS');
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
  WHEN invalid_datetime_format OR datetime_field_overflow THEN
    msgcode := -180;
    reserved := SQLERRM;
END $$;
