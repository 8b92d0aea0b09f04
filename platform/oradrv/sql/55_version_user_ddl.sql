-- The engine package version_user_ddl: the statements a version's user runs
-- on the multiversion views of its tables.
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS version_user_ddl;
GRANT USAGE ON SCHEMA version_user_ddl TO PUBLIC;

CREATE FUNCTION version_user_ddl.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1011';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA version_user_ddl TO PUBLIC;
