-- The engine's procedures of RASTER_COLUMNS: every write of a raster
-- column's row through the server goes through one of them. They have no
-- status pair: a failure is the failure of the CALL (a row of that id or
-- on that column exists: 23505). Nothing here commits.

CREATE PROCEDURE zel.zel_insert_raster(in_id integer, in_description varchar,
                                       in_database varchar, in_owner varchar, in_table varchar,
                                       in_column varchar, in_cdate integer, in_keyword varchar,
                                       in_minimum_id integer, in_base_id integer,
                                       in_mask integer, in_srid integer)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO zel.raster_columns (rastercolumn_id, description, database_name, owner,
         table_name, raster_column, cdate, config_keyword, minimum_id, base_rastercolumn_id,
         rastercolumn_mask, srid)
  VALUES (in_id, in_description, in_database, in_owner, in_table, in_column, in_cdate,
          in_keyword, in_minimum_id, in_base_id, in_mask, in_srid);
END $$;

CREATE PROCEDURE zel.zel_delete_raster(in_id integer)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM zel.raster_columns WHERE rastercolumn_id = in_id;
END $$;

CREATE PROCEDURE zel.zel_update_raster(in_id integer, in_description varchar,
                                       in_keyword varchar, in_minimum_id integer,
                                       in_mask integer)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE zel.raster_columns SET description = in_description, config_keyword = in_keyword,
         minimum_id = in_minimum_id, rastercolumn_mask = in_mask
   WHERE rastercolumn_id = in_id;
END $$;

CREATE PROCEDURE zel.zel_rename_raster(in_id integer, in_table varchar)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE zel.raster_columns SET table_name = in_table WHERE rastercolumn_id = in_id;
END $$;

CREATE PROCEDURE zel.zel_upd_ras_srid(in_id integer, in_srid integer)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE zel.raster_columns SET srid = in_srid WHERE rastercolumn_id = in_id;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_insert_raster, zel.zel_delete_raster, zel.zel_update_raster,
  zel.zel_rename_raster, zel.zel_upd_ras_srid TO PUBLIC;
