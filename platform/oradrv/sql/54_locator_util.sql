-- The engine package locator_util: the instance's locators (LOCATORS) and
-- their properties, kept as METADATA rows of object type 2 named by the
-- locator's name and owner, and the links of tables to locators (METADATA
-- rows of object type 1, class "ZEL internal", property "Locator ID", the
-- locator's id as value). Both tables are in the instance owner's schema,
-- first on the search path while a block of the owner runs. Errors reach
-- the caller as application errors: -20275 no such locator, -20276 a
-- locator of that name and owner exists, -20272 the table has no link to
-- the locator, -20066 an argument that cannot be stored.
--
-- The package answers its release, which an installation checks.
CREATE SCHEMA IF NOT EXISTS locator_util;
GRANT USAGE ON SCHEMA locator_util TO PUBLIC;

CREATE FUNCTION locator_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1007';

CREATE TYPE locator_util.locator_record_t AS (
  locator_id integer,
  name text,
  owner text,
  category text,
  type integer,
  description text
);

-- The property rows of a locator: one per given name, with its record id.
-- A list whose first record id is NULL stands for no property.
CREATE PROCEDURE locator_util.insert_properties(in_name text, in_owner text,
                                                num_properties numeric,
                                                record_id_list numeric[],
                                                property_list text[], value_list text[])
LANGUAGE plpgsql AS $$
DECLARE
  k integer;
BEGIN
  IF coalesce(num_properties, 0) <= 0 THEN
    RETURN;
  END IF;
  IF record_id_list IS NULL OR property_list IS NULL
     OR pg_catalog.cardinality(record_id_list) < num_properties
     OR pg_catalog.cardinality(property_list) < num_properties THEN
    RAISE EXCEPTION 'property lists shorter than their count' USING ERRCODE = 'Z0066';
  END IF;
  FOR k IN 1 .. num_properties::integer LOOP
    IF record_id_list[k] IS NULL OR coalesce(property_list[k], '') = '' THEN
      RAISE EXCEPTION 'property % without id or name', k USING ERRCODE = 'Z0066';
    END IF;
    INSERT INTO metadata (record_id, object_name, object_owner, object_type, class_name,
                          property, prop_value, description, creation_date)
    VALUES (record_id_list[k], in_name, in_owner, 2, NULL, property_list[k],
            CASE WHEN value_list IS NULL THEN NULL ELSE value_list[k] END, NULL, sysdate());
  END LOOP;
END
$$;

CREATE PROCEDURE locator_util.insert_locator(locator locator_util.locator_record_t,
                                             num_properties numeric,
                                             record_id_list numeric[],
                                             property_list text[], value_list text[])
LANGUAGE plpgsql AS $$
BEGIN
  IF locator.locator_id IS NULL OR coalesce(locator.name, '') = ''
     OR coalesce(locator.owner, '') = '' OR coalesce(locator.category, '') = ''
     OR locator.type IS NULL THEN
    RAISE EXCEPTION 'incomplete locator' USING ERRCODE = 'Z0066';
  END IF;
  BEGIN
    INSERT INTO locators (locator_id, name, owner, category, type, description)
    VALUES (locator.locator_id, locator.name, locator.owner, locator.category, locator.type,
            locator.description);
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'locator %.% exists', locator.owner, locator.name USING ERRCODE = 'Z0276';
  END;
  CALL locator_util.insert_properties(locator.name, locator.owner, num_properties,
                                      record_id_list, property_list, value_list);
END
$$;

-- Rewrites a locator's name, category, type and description (its id and
-- owner stay) and replaces its properties.
CREATE PROCEDURE locator_util.update_locator(locator locator_util.locator_record_t,
                                             num_properties numeric,
                                             record_id_list numeric[],
                                             property_list text[], value_list text[])
LANGUAGE plpgsql AS $$
DECLARE
  old_name text;
  old_owner text;
BEGIN
  SELECT l.name, l.owner INTO old_name, old_owner FROM locators l
   WHERE l.locator_id = locator.locator_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no locator %', locator.locator_id USING ERRCODE = 'Z0275';
  END IF;
  IF coalesce(locator.name, '') = '' OR coalesce(locator.category, '') = ''
     OR locator.type IS NULL THEN
    RAISE EXCEPTION 'incomplete locator' USING ERRCODE = 'Z0066';
  END IF;
  DELETE FROM metadata m
   WHERE m.object_type = 2 AND m.object_name = old_name AND m.object_owner = old_owner;
  BEGIN
    UPDATE locators l
       SET name = locator.name, category = locator.category, type = locator.type,
           description = locator.description
     WHERE l.locator_id = locator.locator_id;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'locator %.% exists', old_owner, locator.name USING ERRCODE = 'Z0276';
  END;
  CALL locator_util.insert_properties(locator.name, old_owner, num_properties,
                                      record_id_list, property_list, value_list);
END
$$;

-- Removes a locator, its properties and every table's link to it.
CREATE PROCEDURE locator_util.delete_locator(in_locator_id numeric)
LANGUAGE plpgsql AS $$
DECLARE
  old_name text;
  old_owner text;
BEGIN
  SELECT l.name, l.owner INTO old_name, old_owner FROM locators l
   WHERE l.locator_id = in_locator_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no locator %', in_locator_id USING ERRCODE = 'Z0275';
  END IF;
  DELETE FROM metadata m
   WHERE m.object_type = 2 AND m.object_name = old_name AND m.object_owner = old_owner;
  DELETE FROM metadata m
   WHERE m.object_type = 1 AND m.class_name = 'ZEL internal' AND m.property = 'Locator ID'
     AND m.prop_value = in_locator_id::integer::text;
  DELETE FROM locators l WHERE l.locator_id = in_locator_id;
END
$$;

-- Links a table to a locator (one row per table and locator).
CREATE PROCEDURE locator_util.add_table_locator(in_table text, in_owner text,
                                                in_record_id numeric, in_locator_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM locators l WHERE l.locator_id = in_locator_id) THEN
    RAISE EXCEPTION 'no locator %', in_locator_id USING ERRCODE = 'Z0275';
  END IF;
  IF EXISTS (SELECT 1 FROM metadata m
              WHERE m.object_type = 1 AND m.object_name = in_table
                AND m.object_owner = in_owner AND m.class_name = 'ZEL internal'
                AND m.property = 'Locator ID'
                AND m.prop_value = in_locator_id::integer::text) THEN
    RETURN;
  END IF;
  INSERT INTO metadata (record_id, object_name, object_owner, object_type, class_name,
                        property, prop_value, description, creation_date)
  VALUES (in_record_id, in_table, in_owner, 1, 'ZEL internal', 'Locator ID',
          in_locator_id::integer::text, NULL, sysdate());
END
$$;

-- Removes a table's link to a locator.
CREATE PROCEDURE locator_util.delete_table_locator(in_table text, in_owner text,
                                                   in_locator_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM metadata m
   WHERE m.object_type = 1 AND m.object_name = in_table AND m.object_owner = in_owner
     AND m.class_name = 'ZEL internal' AND m.property = 'Locator ID'
     AND m.prop_value = in_locator_id::integer::text;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'table %.% has no locator %', in_owner, in_table, in_locator_id
      USING ERRCODE = 'Z0272';
  END IF;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA locator_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA locator_util TO PUBLIC;
