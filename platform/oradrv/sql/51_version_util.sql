-- The engine package version_util: the instance's versions and states
-- (VERSIONS, STATES and the state lineages).
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS version_util;
GRANT USAGE ON SCHEMA version_util TO PUBLIC;

CREATE FUNCTION version_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1062';

-- Stamps a lineage (LINEAGES_MODIFIED, in the instance owner's schema,
-- first on the search path of the owner's session) with the time of its
-- last change; the default lineage is -1.
CREATE PROCEDURE version_util.touch_lineage(lineage_name numeric, time_last_modified timestamp)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE lineages_modified l SET time_last_modified = touch_lineage.time_last_modified
   WHERE l.lineage_name = touch_lineage.lineage_name;
  IF NOT FOUND THEN
    INSERT INTO lineages_modified (lineage_name, time_last_modified)
    VALUES (touch_lineage.lineage_name, touch_lineage.time_last_modified);
  END IF;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA version_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA version_util TO PUBLIC;
