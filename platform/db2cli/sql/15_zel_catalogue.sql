-- The engine's procedures of the release, the server configuration and
-- DBTUNE truncations and the METADATA rows in schema ZEL. Each but
-- zel_release_proc ends with the status pair (msgCode, reserved): 0 is
-- success; a failure gives the DB2 SQLCODE of what went wrong (-803 a
-- duplicate row, +100 no such row, -204 no table) and a message. Nothing
-- here commits: the caller ends the transaction.

-- The release of the routine library, the engine release it came with.
CREATE PROCEDURE zel.zel_release_proc(INOUT release integer)
LANGUAGE plpgsql AS $$
BEGIN
  release := 92011;
END $$;

CREATE PROCEDURE zel.zel_trunc_svrcfg(INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.server_config;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_delete_svrcfg(in_name varchar, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.server_config WHERE prop_name = in_name;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Property ' || coalesce(in_name, '') || ' not found';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_trunc_dbtune(INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.dbtune;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- METADATA rows: the record id comes from the caller (the generator
-- ZEL.METADATA_ID_GENERATOR), the creation time is the time of writing.
CREATE PROCEDURE zel.zel_insert_metadata(in_id integer, in_name varchar, in_database varchar,
                                         in_owner varchar, in_type integer, in_class varchar,
                                         in_property varchar, in_value varchar,
                                         in_description varchar, INOUT msgcode integer,
                                         INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.metadata (record_id, object_name, object_database, object_owner, object_type,
         class_name, property, prop_value, description, creation_date)
  VALUES (in_id, in_name, in_database, in_owner, in_type, in_class, in_property, in_value,
          in_description, localtimestamp);
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'Metadata record ' || coalesce(in_id::text, '') || ' exists already';
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
END $$;

-- The creation date is a DB2 timestamp text (yyyy-mm-dd-hh.mm.ss.ffffff).
CREATE PROCEDURE zel.zel_update_metadata(in_id integer, in_class varchar, in_property varchar,
                                         in_value varchar, in_description varchar,
                                         in_date varchar, INOUT msgcode integer,
                                         INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.metadata
     SET class_name = in_class, property = in_property, prop_value = in_value,
         description = in_description,
         creation_date = coalesce(to_timestamp(in_date, 'YYYY-MM-DD-HH24.MI.SS.US')::timestamp,
                                  localtimestamp)
   WHERE record_id = in_id;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Metadata record ' || coalesce(in_id::text, '') || ' not found';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
  WHEN invalid_datetime_format OR datetime_field_overflow THEN
    msgcode := -180;
    reserved := 'Invalid timestamp ' || coalesce(in_date, '');
END $$;

-- Up to ten records by id; null ids are passed over.
CREATE PROCEDURE zel.zel_delete_metadata(id1 integer, id2 integer, id3 integer, id4 integer,
                                         id5 integer, id6 integer, id7 integer, id8 integer,
                                         id9 integer, id10 integer, INOUT msgcode integer,
                                         INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.metadata
   WHERE record_id IN (id1, id2, id3, id4, id5, id6, id7, id8, id9, id10);
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The row of a registration: everything but its names, its id and its
-- registration date.
CREATE PROCEDURE zel.zel_update_registr(in_id integer, in_rowid_column varchar,
                                        in_description varchar, in_flags integer,
                                        in_keyword varchar, in_minimum integer, in_view varchar,
                                        INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.table_registry
     SET rowid_column = in_rowid_column, description = in_description, object_flags = in_flags,
         config_keyword = in_keyword, minimum_id = in_minimum, imv_view_name = in_view
   WHERE registration_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20220;
    reserved := 'Registration ' || coalesce(in_id::text, '') || ' not found';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_update_registr, zel.zel_release_proc, zel.zel_trunc_svrcfg, zel.zel_delete_svrcfg,
  zel.zel_trunc_dbtune, zel.zel_insert_metadata, zel.zel_update_metadata,
  zel.zel_delete_metadata TO PUBLIC;
