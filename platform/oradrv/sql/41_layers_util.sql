-- The engine package layers_util: its release and the records the layer
-- definition writes fill (a LAYERS row and its GEOMETRY_COLUMNS row). The
-- writes themselves come with the layer storage.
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

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA layers_util TO PUBLIC;
