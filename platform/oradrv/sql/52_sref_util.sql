-- The engine package sref_util: the instance's spatial references
-- (SPATIAL_REFERENCES).
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS sref_util;
GRANT USAGE ON SCHEMA sref_util TO PUBLIC;

CREATE FUNCTION sref_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1003';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sref_util TO PUBLIC;
