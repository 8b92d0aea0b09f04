-- The engine package metadata_util: the metadata rows of the instance's
-- tables and layers (METADATA), in the instance owner's schema, first on the
-- search path while a block of the owner runs. Errors reach the caller as
-- application errors: -20066 a record that cannot be stored, -20263 a record
-- id that is already taken.
--
-- The package answers its release, which an installation checks.
CREATE SCHEMA IF NOT EXISTS metadata_util;
GRANT USAGE ON SCHEMA metadata_util TO PUBLIC;

CREATE FUNCTION metadata_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1005';

-- The object types of the rows: a table's, and the instance's.
CREATE FUNCTION metadata_util.c_metadata_object_type_table() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE FUNCTION metadata_util.c_metadata_object_type_instance() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 4';

CREATE TYPE metadata_util.metadata_record_t AS (
  record_id integer,
  object_name text,
  object_owner text,
  object_type integer,
  class_name text,
  property text,
  prop_value text,
  description text,
  creation_date oracle.date
);
CREATE DOMAIN metadata_util.metadata_record_list_t AS metadata_util.metadata_record_t[];

-- Stores each record of the list as a new row.
CREATE PROCEDURE metadata_util.insert_metadata(metadata metadata_util.metadata_record_list_t)
LANGUAGE plpgsql AS $$
DECLARE
  r metadata_util.metadata_record_t;
BEGIN
  IF metadata IS NULL THEN
    RETURN;
  END IF;
  FOREACH r IN ARRAY metadata::metadata_util.metadata_record_t[] LOOP
    IF r.record_id IS NULL OR coalesce(r.object_name, '') = ''
       OR coalesce(r.object_owner, '') = '' OR r.object_type IS NULL THEN
      RAISE EXCEPTION 'incomplete metadata record' USING ERRCODE = 'Z0066';
    END IF;
    BEGIN
      INSERT INTO metadata (record_id, object_name, object_owner, object_type, class_name,
                            property, prop_value, description, creation_date)
      VALUES (r.record_id, r.object_name, r.object_owner, r.object_type,
              nullif(r.class_name, ''), nullif(r.property, ''), nullif(r.prop_value, ''),
              nullif(r.description, ''), coalesce(r.creation_date, sysdate()));
    EXCEPTION WHEN unique_violation THEN
      RAISE EXCEPTION 'metadata record % exists', r.record_id USING ERRCODE = 'Z0263';
    END;
  END LOOP;
END
$$;

-- Rewrites the class, property, value, description and date of a row (its
-- object stays); a record id without a row changes nothing.
CREATE PROCEDURE metadata_util.update_metadata(metadata metadata_util.metadata_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE metadata m
     SET class_name = nullif(metadata.class_name, ''), property = nullif(metadata.property, ''),
         prop_value = nullif(metadata.prop_value, ''),
         description = nullif(metadata.description, ''),
         creation_date = coalesce(metadata.creation_date, sysdate())
   WHERE m.record_id = metadata.record_id;
END
$$;

-- Removes the rows of the listed record ids.
CREATE PROCEDURE metadata_util.delete_metadata(record_list numeric[])
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM metadata m WHERE m.record_id = ANY (record_list);
END
$$;

-- Removes the rows whose record ids an open cursor yields.
CREATE PROCEDURE metadata_util.delete_metadata(delete_cursor refcursor)
LANGUAGE plpgsql AS $$
DECLARE
  id numeric;
BEGIN
  LOOP
    FETCH delete_cursor INTO id;
    EXIT WHEN NOT FOUND;
    DELETE FROM metadata m WHERE m.record_id = id;
  END LOOP;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA metadata_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA metadata_util TO PUBLIC;
