-- The engine's procedures of the table registry and the column registry in
-- schema ZEL (the registry's update is in 15_zel_catalogue.sql). Each ends
-- with the status pair (msgCode, reserved): 0 is success; an engine failure
-- gives the engine code minus 20000 (-20220 no such registration), a DB2
-- failure its SQLCODE (-803 a duplicate row, +100 no such row, -204 no
-- table, -407 a missing value) and a message. Nothing here commits: the
-- caller ends the transaction.

CREATE PROCEDURE zel.zel_insert_registr(in_id integer, in_database varchar, in_table varchar,
                                        in_owner varchar, in_rowid_column varchar,
                                        in_description varchar, in_flags integer,
                                        in_date integer, in_keyword varchar,
                                        in_minimum integer, in_view varchar,
                                        INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.table_registry (registration_id, database_name, owner, table_name,
         rowid_column, description, object_flags, registration_date, config_keyword,
         minimum_id, imv_view_name)
  VALUES (in_id, in_database, in_owner, in_table, in_rowid_column, in_description, in_flags,
          in_date, in_keyword, in_minimum, in_view);
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'Registration of ' || coalesce(in_owner, '') || '.' || coalesce(in_table, '')
                || ' exists already';
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- A new table name; the table's column registry rows follow it.
CREATE PROCEDURE zel.zel_rename_registr(in_table varchar, in_id integer,
                                        INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
DECLARE
  old record;
BEGIN
  msgcode := 0;
  reserved := NULL;
  SELECT database_name, owner, table_name INTO old FROM zel.table_registry
   WHERE registration_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20220;
    reserved := 'Registration ' || coalesce(in_id::text, '') || ' not found';
    RETURN;
  END IF;
  UPDATE zel.table_registry SET table_name = in_table WHERE registration_id = in_id;
  BEGIN
    UPDATE zel.column_registry SET table_name = in_table
     WHERE database_name = old.database_name AND owner = old.owner
       AND table_name = old.table_name;
  EXCEPTION
    WHEN undefined_table THEN NULL;
  END;
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'Registration of ' || coalesce(in_table, '') || ' exists already';
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The registration and its table's column registry rows.
CREATE PROCEDURE zel.zel_delete_registr(in_id integer, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql AS $$
DECLARE
  old record;
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.table_registry WHERE registration_id = in_id
  RETURNING database_name, owner, table_name INTO old;
  IF NOT FOUND THEN
    msgcode := -20220;
    reserved := 'Registration ' || coalesce(in_id::text, '') || ' not found';
    RETURN;
  END IF;
  BEGIN
    DELETE FROM zel.column_registry
     WHERE database_name = old.database_name AND owner = old.owner
       AND table_name = old.table_name;
  EXCEPTION
    WHEN undefined_table THEN NULL;
  END;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_insert_colreg(in_database varchar, in_table varchar, in_owner varchar,
                                       in_column varchar, in_type integer, in_size integer,
                                       in_digits integer, in_description varchar,
                                       in_flags integer, in_object integer,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.column_registry (database_name, table_name, owner, column_name, zel_type,
         column_size, decimal_digits, description, object_flags, object_id)
  VALUES (in_database, in_table, in_owner, in_column, in_type, in_size, in_digits,
          in_description, in_flags, in_object);
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'Column ' || coalesce(in_column, '') || ' of ' || coalesce(in_table, '')
                || ' registered already';
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The row of a registered column, found by its four names.
CREATE PROCEDURE zel.zel_update_colreg(in_database varchar, in_table varchar, in_owner varchar,
                                       in_column varchar, in_type integer, in_size integer,
                                       in_digits integer, in_description varchar,
                                       in_flags integer, in_object integer,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.column_registry
     SET zel_type = in_type, column_size = in_size, decimal_digits = in_digits,
         description = in_description, object_flags = in_flags, object_id = in_object
   WHERE database_name = in_database AND table_name = in_table AND owner = in_owner
     AND column_name = in_column;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Column ' || coalesce(in_column, '') || ' of ' || coalesce(in_table, '')
                || ' not registered';
  END IF;
EXCEPTION
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- No row to delete is no failure.
CREATE PROCEDURE zel.zel_delete_colreg(in_database varchar, in_table varchar, in_owner varchar,
                                       in_column varchar, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.column_registry
   WHERE database_name = in_database AND table_name = in_table AND owner = in_owner
     AND column_name = in_column;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_insert_registr, zel.zel_rename_registr,
  zel.zel_delete_registr, zel.zel_insert_colreg, zel.zel_update_colreg,
  zel.zel_delete_colreg TO PUBLIC;
