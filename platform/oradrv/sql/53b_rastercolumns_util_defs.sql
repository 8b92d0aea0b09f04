-- The definition procedures of the engine package rastercolumns_util: the
-- rows of RASTER_COLUMNS of the instance owner's schema (first on the search
-- path of the calling block), and the spatial reference a raster column
-- uses.
--
-- Engine error conditions reach the caller as application errors:
-- -20226 no raster column of that id. Numbers of a call block arrive as
-- numeric.

CREATE TYPE rastercolumns_util.rastercolumn_record_t AS (
  rastercolumn_id integer, description text, database_name text, owner text, table_name text,
  raster_column text, cdate integer, config_keyword text, minimum_id integer,
  base_rastercolumn_id integer, rastercolumn_mask integer, srid integer
);

CREATE PROCEDURE rastercolumns_util.insert_rastercolumn(r rastercolumns_util.rastercolumn_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO raster_columns (rastercolumn_id, description, database_name, owner, table_name,
                              raster_column, cdate, config_keyword, minimum_id,
                              base_rastercolumn_id, rastercolumn_mask, srid)
  VALUES (r.rastercolumn_id, r.description, r.database_name, r.owner, r.table_name,
          r.raster_column, r.cdate, r.config_keyword, r.minimum_id, r.base_rastercolumn_id,
          r.rastercolumn_mask, r.srid);
END
$$;

CREATE PROCEDURE rastercolumns_util.delete_rastercolumn(rastercolumn_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM raster_columns c WHERE c.rastercolumn_id = delete_rastercolumn.rastercolumn_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no raster column %', rastercolumn_id USING ERRCODE = 'Z0226';
  END IF;
END
$$;

-- Description, keyword, minimum id and mask of the record's raster column.
CREATE PROCEDURE rastercolumns_util.update_rastercolumn(r rastercolumns_util.rastercolumn_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE raster_columns c
     SET description = r.description, config_keyword = r.config_keyword,
         minimum_id = r.minimum_id, rastercolumn_mask = r.rastercolumn_mask
   WHERE c.rastercolumn_id = r.rastercolumn_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no raster column %', r.rastercolumn_id USING ERRCODE = 'Z0226';
  END IF;
END
$$;

-- The text of the spatial reference the raster column uses.
CREATE PROCEDURE rastercolumns_util.update_spatial_references(rastercolumn_id numeric,
                                                              srtext text)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE spatial_references s SET srtext = update_spatial_references.srtext
   WHERE s.srid = (SELECT c.srid FROM raster_columns c
                    WHERE c.rastercolumn_id = update_spatial_references.rastercolumn_id);
END
$$;

CREATE PROCEDURE rastercolumns_util.update_rastercolumn_srid(rastercolumn_id numeric,
                                                             srid numeric)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE raster_columns c SET srid = update_rastercolumn_srid.srid
   WHERE c.rastercolumn_id = update_rastercolumn_srid.rastercolumn_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no raster column %', rastercolumn_id USING ERRCODE = 'Z0226';
  END IF;
END
$$;

CREATE PROCEDURE rastercolumns_util.rename_rastercolumn(name text, id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE raster_columns c SET table_name = name WHERE c.rastercolumn_id = id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no raster column %', id USING ERRCODE = 'Z0226';
  END IF;
END
$$;

GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA rastercolumns_util TO PUBLIC;
