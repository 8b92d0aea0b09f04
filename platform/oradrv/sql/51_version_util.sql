-- The engine package version_util: the instance's versions and states
-- (VERSIONS, STATES and the state lineages).
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS version_util;
GRANT USAGE ON SCHEMA version_util TO PUBLIC;

CREATE FUNCTION version_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1062';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA version_util TO PUBLIC;
