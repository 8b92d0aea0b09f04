-- The engine's procedures of LAYERS: every write of a layer's row goes
-- through one of them. Each ends with the status pair (msgCode, reserved):
-- 0 is success, -20019 a layer of that id exists, -20020
-- no layer of that id, -204 no table. Nothing here commits.

CREATE PROCEDURE zel.zel_insert_layer(in_id integer, in_description varchar,
                                      in_database varchar, in_owner varchar, in_table varchar,
                                      in_column varchar, in_eflags integer, in_mask integer,
                                      in_minx float8, in_miny float8, in_maxx float8,
                                      in_maxy float8, in_minz float8, in_minm float8,
                                      in_maxz float8, in_maxm float8, in_cdate integer,
                                      in_config varchar, in_array_size integer,
                                      in_stats_date integer, in_minimum_id integer,
                                      in_srid integer, in_base_id integer,
                                      in_secondary_srid integer, INOUT msgcode integer,
                                      INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  -- A layer of the id is refused here; one on the same table fails on the
  -- table's unique key (SQLSTATE 23505), as the caller expects.
  IF EXISTS (SELECT 1 FROM zel.layers l WHERE l.layer_id = in_id) THEN
    msgcode := -20019;
    reserved := 'Layer ' || coalesce(in_id::text, '') || ' exists already';
    RETURN;
  END IF;
  INSERT INTO zel.layers (layer_id, description, database_name, owner, table_name,
         spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, minz, minm, maxz, maxm,
         cdate, layer_config, optimal_array_size, stats_date, minimum_id, srid, base_layer_id,
         secondary_srid)
  VALUES (in_id, in_description, in_database, in_owner, in_table, in_column, in_eflags, in_mask,
          in_minx, in_miny, in_maxx, in_maxy, in_minz, in_minm, in_maxz, in_maxm, in_cdate,
          in_config, in_array_size, in_stats_date, in_minimum_id, in_srid, in_base_id,
          in_secondary_srid);
EXCEPTION
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_delete_layer(in_id integer, INOUT msgcode integer,
                                      INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.layers WHERE layer_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20020;
    reserved := 'Layer ' || coalesce(in_id::text, '') || ' does not exist';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_update_ly_ext(in_id integer, in_minx float8, in_miny float8,
                                       in_maxx float8, in_maxy float8, in_minz float8,
                                       in_minm float8, in_maxz float8, in_maxm float8,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.layers
     SET minx = in_minx, miny = in_miny, maxx = in_maxx, maxy = in_maxy, minz = in_minz,
         minm = in_minm, maxz = in_maxz, maxm = in_maxm
   WHERE layer_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20020;
    reserved := 'Layer ' || coalesce(in_id::text, '') || ' does not exist';
  END IF;
EXCEPTION
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_rename_layer(in_table varchar, in_id integer, INOUT msgcode integer,
                                      INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.layers SET table_name = in_table WHERE layer_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20020;
    reserved := 'Layer ' || coalesce(in_id::text, '') || ' does not exist';
  END IF;
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -20019;
    reserved := 'A layer on ' || coalesce(in_table, '') || ' exists already';
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_insert_layer, zel.zel_delete_layer, zel.zel_update_ly_ext,
  zel.zel_rename_layer TO PUBLIC;

-- Everything of a layer's row but its names, its spatial reference and its
-- creation date.
CREATE PROCEDURE zel.zel_update_layer(in_id integer, in_description varchar, in_eflags integer,
                                      in_mask integer, in_minx float8, in_miny float8,
                                      in_maxx float8, in_maxy float8, in_minz float8,
                                      in_minm float8, in_maxz float8, in_maxm float8,
                                      in_config varchar, in_array_size integer,
                                      in_stats_date integer, in_minimum_id integer,
                                      in_secondary_srid integer, INOUT msgcode integer,
                                      INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.layers
     SET description = in_description, eflags = in_eflags, layer_mask = in_mask,
         minx = in_minx, miny = in_miny, maxx = in_maxx, maxy = in_maxy, minz = in_minz,
         minm = in_minm, maxz = in_maxz, maxm = in_maxm, layer_config = in_config,
         optimal_array_size = in_array_size, stats_date = in_stats_date,
         minimum_id = in_minimum_id, secondary_srid = in_secondary_srid
   WHERE layer_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20020;
    reserved := 'Layer ' || coalesce(in_id::text, '') || ' does not exist';
  END IF;
EXCEPTION
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_update_ly_srid(in_id integer, in_srid integer, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.layers SET srid = in_srid WHERE layer_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20020;
    reserved := 'Layer ' || coalesce(in_id::text, '') || ' does not exist';
  END IF;
EXCEPTION
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_update_layer, zel.zel_update_ly_srid TO PUBLIC;
