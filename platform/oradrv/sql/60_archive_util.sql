-- The engine package archive_util: the archives of the instance's registered
-- tables.
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS archive_util;
GRANT USAGE ON SCHEMA archive_util TO PUBLIC;

CREATE FUNCTION archive_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1003';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA archive_util TO PUBLIC;
