-- The engine package locator_util: the instance's locators (LOCATORS).
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS locator_util;
GRANT USAGE ON SCHEMA locator_util TO PUBLIC;

CREATE FUNCTION locator_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1007';

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA locator_util TO PUBLIC;
