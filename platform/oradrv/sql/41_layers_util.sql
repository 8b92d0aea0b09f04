-- The engine package layers_util: its release and the records the layer
-- definition writes fill (a LAYERS row and its GEOMETRY_COLUMNS row) and
-- the writes of both rows and of the layers' spatial references.
CREATE SCHEMA IF NOT EXISTS layers_util;
GRANT USAGE ON SCHEMA layers_util TO PUBLIC;

CREATE FUNCTION layers_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1016';

CREATE TYPE layers_util.layer_record_t AS (
  layer_id integer, description text, database_name text, owner text, table_name text,
  spatial_column text, eflags integer, layer_mask integer, gsize1 double precision,
  gsize2 double precision, gsize3 double precision, minx double precision,
  miny double precision, maxx double precision, maxy double precision, cdate integer,
  layer_config text, optimal_array_size integer, stats_date integer, minimum_id integer,
  srid integer, base_layer_id integer, minz double precision, minm double precision,
  maxz double precision, maxm double precision, secondary_srid integer
);

CREATE TYPE layers_util.geocol_record_t AS (
  f_table_catalog text, f_table_schema text, f_table_name text, f_geometry_column text,
  g_table_catalog text, g_table_schema text, g_table_name text, storage_type integer,
  geometry_type integer, coord_dimension integer, max_ppr integer, srid integer
);

CREATE TYPE layers_util.spatial_record_t AS (
  srid integer, falsex double precision, falsey double precision, xyunits double precision,
  falsez double precision, zunits double precision, falsem double precision,
  munits double precision, xycluster_tol double precision, zcluster_tol double precision,
  mcluster_tol double precision, srtext text, object_flags integer, auth_name text,
  auth_srid integer
);

-- A layer id as the package's callers declare it.
CREATE DOMAIN layers_util.layer_id_t AS integer;

-- The writes: LAYERS, GEOMETRY_COLUMNS and SPATIAL_REFERENCES of the
-- instance owner's schema (first on the search path of the calling block);
-- -20020 when the layer does not exist.
CREATE PROCEDURE layers_util.no_layer(id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'no layer %', id USING ERRCODE = 'Z0020';
END
$$;

CREATE PROCEDURE layers_util.insert_layer(layer layers_util.layer_record_t,
                                          gcol layers_util.geocol_record_t, g_table_name text)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO layers (layer_id, description, database_name, owner, table_name, spatial_column,
                      eflags, layer_mask, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, cdate,
                      layer_config, optimal_array_size, stats_date, minimum_id, srid,
                      base_layer_id, minz, minm, maxz, maxm, secondary_srid)
  VALUES (layer.layer_id, layer.description, layer.database_name, layer.owner, layer.table_name,
          layer.spatial_column, layer.eflags, layer.layer_mask, layer.gsize1, layer.gsize2,
          layer.gsize3, layer.minx, layer.miny, layer.maxx, layer.maxy, layer.cdate,
          layer.layer_config, layer.optimal_array_size, layer.stats_date, layer.minimum_id,
          layer.srid, layer.base_layer_id, layer.minz, layer.minm, layer.maxz, layer.maxm,
          layer.secondary_srid);
  INSERT INTO geometry_columns (f_table_catalog, f_table_schema, f_table_name,
                                f_geometry_column, g_table_catalog, g_table_schema,
                                g_table_name, storage_type, geometry_type, coord_dimension,
                                max_ppr, srid)
  VALUES (gcol.f_table_catalog, gcol.f_table_schema, gcol.f_table_name, gcol.f_geometry_column,
          gcol.g_table_catalog, gcol.g_table_schema,
          coalesce(gcol.g_table_name, insert_layer.g_table_name), gcol.storage_type,
          gcol.geometry_type, gcol.coord_dimension, gcol.max_ppr, gcol.srid);
END
$$;

-- The changeable columns of a layer.
CREATE PROCEDURE layers_util.update_layer(layer layers_util.layer_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE layers l
     SET description = layer.description, gsize1 = layer.gsize1, gsize2 = layer.gsize2,
         gsize3 = layer.gsize3, minx = layer.minx, miny = layer.miny, maxx = layer.maxx,
         maxy = layer.maxy, minz = layer.minz, minm = layer.minm, maxz = layer.maxz,
         maxm = layer.maxm, eflags = layer.eflags, layer_mask = layer.layer_mask,
         layer_config = layer.layer_config, optimal_array_size = layer.optimal_array_size,
         stats_date = layer.stats_date, minimum_id = layer.minimum_id,
         secondary_srid = layer.secondary_srid
   WHERE l.layer_id = layer.layer_id;
  IF NOT FOUND THEN
    CALL layers_util.no_layer(layer.layer_id);
  END IF;
END
$$;

-- The text and tolerances of the reference the layer alone uses.
CREATE PROCEDURE layers_util.update_spatial_references(layer_id numeric, srtext text,
                                                       xycluster_tol double precision,
                                                       zcluster_tol double precision,
                                                       mcluster_tol double precision)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE spatial_references r
     SET srtext = update_spatial_references.srtext,
         xycluster_tol = update_spatial_references.xycluster_tol,
         zcluster_tol = update_spatial_references.zcluster_tol,
         mcluster_tol = update_spatial_references.mcluster_tol
   WHERE r.srid = (SELECT l.srid FROM layers l
                    WHERE l.layer_id = update_spatial_references.layer_id);
END
$$;

CREATE PROCEDURE layers_util.update_layer_srid(layer_id numeric, srid numeric)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE layers l SET srid = update_layer_srid.srid
   WHERE l.layer_id = update_layer_srid.layer_id;
  IF NOT FOUND THEN
    CALL layers_util.no_layer(update_layer_srid.layer_id);
  END IF;
  UPDATE geometry_columns g SET srid = update_layer_srid.srid
   WHERE (g.f_table_schema, g.f_table_name, g.f_geometry_column) =
         (SELECT l.owner, l.table_name, l.spatial_column FROM layers l
           WHERE l.layer_id = update_layer_srid.layer_id);
END
$$;

-- The extent and the Z and measure ranges of a layer.
CREATE PROCEDURE layers_util.update_layer_extent(layer_id numeric, minx double precision,
                                                 miny double precision, maxx double precision,
                                                 maxy double precision, minz double precision,
                                                 minm double precision, maxz double precision,
                                                 maxm double precision)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE layers l
     SET minx = update_layer_extent.minx, miny = update_layer_extent.miny,
         maxx = update_layer_extent.maxx, maxy = update_layer_extent.maxy,
         minz = update_layer_extent.minz, minm = update_layer_extent.minm,
         maxz = update_layer_extent.maxz, maxm = update_layer_extent.maxm
   WHERE l.layer_id = update_layer_extent.layer_id;
  IF NOT FOUND THEN
    CALL layers_util.no_layer(update_layer_extent.layer_id);
  END IF;
END
$$;

CREATE PROCEDURE layers_util.change_layer_table_name(table_name text, layer_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE geometry_columns g SET f_table_name = change_layer_table_name.table_name
   WHERE (g.f_table_schema, g.f_table_name, g.f_geometry_column) =
         (SELECT l.owner, l.table_name, l.spatial_column FROM layers l
           WHERE l.layer_id = change_layer_table_name.layer_id);
  UPDATE layers l SET table_name = change_layer_table_name.table_name
   WHERE l.layer_id = change_layer_table_name.layer_id;
  IF NOT FOUND THEN
    CALL layers_util.no_layer(change_layer_table_name.layer_id);
  END IF;
END
$$;

CREATE PROCEDURE layers_util.delete_layer(layer_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM geometry_columns g
   WHERE (g.f_table_schema, g.f_table_name, g.f_geometry_column) IN
         (SELECT l.owner, l.table_name, l.spatial_column FROM layers l
           WHERE l.layer_id = delete_layer.layer_id);
  DELETE FROM layers l WHERE l.layer_id = delete_layer.layer_id;
  IF NOT FOUND THEN
    CALL layers_util.no_layer(delete_layer.layer_id);
  END IF;
END
$$;

CREATE PROCEDURE layers_util.lock_spatial_ref()
LANGUAGE plpgsql AS $$
BEGIN
  LOCK TABLE spatial_references IN EXCLUSIVE MODE;
END
$$;

CREATE PROCEDURE layers_util.insert_spatial_ref(spatial layers_util.spatial_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO spatial_references (srid, falsex, falsey, xyunits, falsez, zunits, falsem,
                                  munits, xycluster_tol, zcluster_tol, mcluster_tol, srtext,
                                  object_flags, auth_name, auth_srid)
  VALUES (spatial.srid, spatial.falsex, spatial.falsey, spatial.xyunits, spatial.falsez,
          spatial.zunits, spatial.falsem, spatial.munits, spatial.xycluster_tol,
          spatial.zcluster_tol, spatial.mcluster_tol, spatial.srtext, spatial.object_flags,
          spatial.auth_name, spatial.auth_srid);
END
$$;

-- The layer mask of a layer (a geodetic layer's bit among them).
CREATE PROCEDURE layers_util.update_layer_mask(layer_id numeric, layer_mask numeric)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE layers l SET layer_mask = update_layer_mask.layer_mask
   WHERE l.layer_id = update_layer_mask.layer_id;
  IF NOT FOUND THEN
    CALL layers_util.no_layer(update_layer_mask.layer_id);
  END IF;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA layers_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA layers_util TO PUBLIC;
