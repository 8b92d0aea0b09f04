-- The engine package rastercolumns_util: the instance's raster columns
-- (RASTER_COLUMNS).
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS rastercolumns_util;
GRANT USAGE ON SCHEMA rastercolumns_util TO PUBLIC;

CREATE FUNCTION rastercolumns_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1004';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA rastercolumns_util TO PUBLIC;
