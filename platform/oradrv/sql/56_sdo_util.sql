-- The engine package sdo_util: the database's own geometry metadata of the
-- instance's spatial columns, kept in step with the layers.
--
-- The package answers its release, which an installation checks, and
-- registers a spatial table made with the database's own spatial type.
CREATE SCHEMA IF NOT EXISTS sdo_util;
GRANT USAGE ON SCHEMA sdo_util TO PUBLIC;

CREATE FUNCTION sdo_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1002';

-- The layer of an existing spatial table with its registration: the LAYERS,
-- GEOMETRY_COLUMNS and TABLE_REGISTRY rows of the instance owner's schema
-- (first on the search path of the calling block), written together or not
-- at all (a duplicate is the database's unique-key violation).
CREATE PROCEDURE sdo_util.register_layer(layer layers_util.layer_record_t,
                                         gcol layers_util.geocol_record_t,
                                         registration registry_util.registration_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  IF layer.layer_id IS NULL OR layer.table_name IS NULL OR layer.owner IS NULL
     OR layer.spatial_column IS NULL THEN
    RAISE EXCEPTION 'invalid layer' USING ERRCODE = 'Z0066';
  END IF;
  CALL layers_util.insert_layer(layer, gcol, gcol.g_table_name);
  CALL registry_util.insert_registration(registration);
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sdo_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA sdo_util TO PUBLIC;
