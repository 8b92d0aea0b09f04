-- The engine's configuration procedures in schema ZEL: rows of
-- SERVER_CONFIG and DBTUNE are written only through them. Each ends with
-- the status pair (msgCode, reserved): 0 is success; a failure gives the
-- DB2 SQLCODE of what went wrong (-803 a duplicate row, +100 no such row,
-- -204 no table) and a message. Nothing here commits: the caller ends the
-- transaction.

CREATE PROCEDURE zel.zel_insert_svrcfg(in_name varchar, in_text varchar, in_number integer,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.server_config (prop_name, char_prop_value, num_prop_value)
  VALUES (in_name, in_text, in_number);
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'Property ' || coalesce(in_name, '') || ' exists already';
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_update_svrcfg(in_name varchar, in_text varchar, in_number integer,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.server_config SET char_prop_value = in_text, num_prop_value = in_number
   WHERE prop_name = in_name;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Property ' || coalesce(in_name, '') || ' not found';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_insert_dbtune(in_keyword varchar, in_parameter varchar, in_text varchar,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.dbtune (keyword, parameter_name, config_string)
  VALUES (in_keyword, in_parameter, in_text);
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'Parameter ' || coalesce(in_parameter, '') || ' of keyword ' ||
                coalesce(in_keyword, '') || ' exists already';
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_update_dbtune(in_keyword varchar, in_parameter varchar, in_text varchar,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.dbtune SET config_string = in_text
   WHERE keyword = in_keyword AND parameter_name = in_parameter;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Parameter ' || coalesce(in_parameter, '') || ' of keyword ' ||
                coalesce(in_keyword, '') || ' not found';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- A null or empty parameter deletes the whole keyword.
CREATE PROCEDURE zel.zel_delete_dbtune(in_keyword varchar, in_parameter varchar,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF in_parameter IS NULL OR in_parameter = '' THEN
    DELETE FROM zel.dbtune WHERE keyword = in_keyword;
  ELSE
    DELETE FROM zel.dbtune WHERE keyword = in_keyword AND parameter_name = in_parameter;
  END IF;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'Keyword ' || coalesce(in_keyword, '') || ' not found';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_insert_svrcfg, zel.zel_update_svrcfg, zel.zel_insert_dbtune,
  zel.zel_update_dbtune, zel.zel_delete_dbtune TO PUBLIC;
