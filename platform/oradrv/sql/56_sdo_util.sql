-- The engine package sdo_util: the database's own geometry metadata of the
-- instance's spatial columns, kept in step with the layers.
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS sdo_util;
GRANT USAGE ON SCHEMA sdo_util TO PUBLIC;

CREATE FUNCTION sdo_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1002';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sdo_util TO PUBLIC;
