-- The engine package logfile_util: the instance's log files and their pool
-- (LOGFILES, LOGFILE_DATA).
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS logfile_util;
GRANT USAGE ON SCHEMA logfile_util TO PUBLIC;

CREATE FUNCTION logfile_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1001';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA logfile_util TO PUBLIC;
