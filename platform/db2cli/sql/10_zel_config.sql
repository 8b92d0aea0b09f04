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

-- Id generators: the generator table of a registered table holds one base
-- row per id type (num_ids -1, base_id the next id to hand out) and the
-- ranges given back. A drawing takes a given-back range first, else the
-- next ids of the base row; the base row is locked until the caller
-- commits, so concurrent servers draw one after the other. A missing table
-- or base row gives a null base_fid and -20022.
CREATE PROCEDURE zel.zel_get_rowids(table_name varchar, in_type integer, wanted integer,
                                    INOUT base_fid integer, INOUT num_obtained integer,
                                    INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
DECLARE
  next_id integer;
  back_id integer;
  back_count integer;
BEGIN
  msgcode := 0;
  reserved := NULL;
  base_fid := NULL;
  num_obtained := 0;
  IF table_name IS NULL OR table_name !~ '^[A-Za-z0-9_$]+(\.[A-Za-z0-9_$]+){0,2}$' THEN
    msgcode := -20066;
    reserved := 'Invalid generator table name';
    RETURN;
  END IF;
  EXECUTE format('SELECT base_id FROM %s WHERE id_type = $1 AND num_ids = -1 FOR UPDATE',
                 table_name) INTO next_id USING in_type;
  IF next_id IS NULL THEN
    msgcode := -20022;
    reserved := 'No id generator of type ' || in_type || ' in ' || table_name;
    RETURN;
  END IF;
  IF wanted <= 0 THEN
    base_fid := next_id;
    RETURN;
  END IF;
  EXECUTE format('SELECT base_id, num_ids FROM %s WHERE id_type = $1 AND num_ids > 0 '
                 'ORDER BY base_id LIMIT 1 FOR UPDATE', table_name)
    INTO back_id, back_count USING in_type;
  IF back_id IS NOT NULL THEN
    base_fid := back_id;
    num_obtained := least(back_count, wanted);
    EXECUTE format('DELETE FROM %s WHERE id_type = $1 AND num_ids = $2 AND base_id = $3',
                   table_name) USING in_type, back_count, back_id;
    IF back_count > wanted THEN
      EXECUTE format('INSERT INTO %s (id_type, base_id, num_ids) VALUES ($1, $2, $3)',
                     table_name) USING in_type, back_id + wanted, back_count - wanted;
    END IF;
    RETURN;
  END IF;
  base_fid := next_id;
  num_obtained := wanted;
  EXECUTE format('UPDATE %s SET base_id = $1 WHERE id_type = $2 AND num_ids = -1', table_name)
    USING next_id + wanted, in_type;
EXCEPTION
  WHEN undefined_table THEN
    base_fid := NULL;
    num_obtained := 0;
    msgcode := -20022;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_return_rowids(table_name varchar, in_type integer, in_base integer,
                                       in_count integer, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF table_name IS NULL OR table_name !~ '^[A-Za-z0-9_$]+(\.[A-Za-z0-9_$]+){0,2}$' THEN
    msgcode := -20066;
    reserved := 'Invalid generator table name';
    RETURN;
  END IF;
  IF in_count IS NULL OR in_count <= 0 THEN
    RETURN;
  END IF;
  EXECUTE format('INSERT INTO %s (id_type, base_id, num_ids) VALUES ($1, $2, $3)', table_name)
    USING in_type, in_base, in_count;
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'The range was given back already';
  WHEN undefined_table THEN
    msgcode := -20022;
    reserved := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_get_rowids, zel.zel_return_rowids TO PUBLIC;
