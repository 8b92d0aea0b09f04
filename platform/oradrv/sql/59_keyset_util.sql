-- The engine package keyset_util: the keyset tables of the instance's
-- connections.
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS keyset_util;
GRANT USAGE ON SCHEMA keyset_util TO PUBLIC;

CREATE FUNCTION keyset_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1009';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA keyset_util TO PUBLIC;
