-- The engine package metadata_util: the metadata rows of the instance's
-- tables and layers (METADATA).
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS metadata_util;
GRANT USAGE ON SCHEMA metadata_util TO PUBLIC;

CREATE FUNCTION metadata_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1005';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA metadata_util TO PUBLIC;
