-- The engine package xml_util: the instance's XML columns and their
-- documents.
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS xml_util;
GRANT USAGE ON SCHEMA xml_util TO PUBLIC;

CREATE FUNCTION xml_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1006';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA xml_util TO PUBLIC;
