-- The engine package registry_util: the rows of TABLE_REGISTRY and
-- COLUMN_REGISTRY (in the instance owner's schema, first on the search path
-- of the owner's session). The layer writes every registry row through it;
-- errors reach the caller as application errors (-20220: the table or row
-- is not registered, -20038: the column is not registered) or as the
-- database's own (a duplicate registration is a unique-key violation).
CREATE SCHEMA IF NOT EXISTS registry_util;
GRANT USAGE ON SCHEMA registry_util TO PUBLIC;

CREATE FUNCTION registry_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1014';

CREATE TYPE registry_util.registration_record_t AS (
  registration_id integer,
  table_name text,
  owner text,
  rowid_column text,
  description text,
  object_flags integer,
  registration_date bigint,
  config_keyword text,
  minimum_id bigint,
  imv_view_name text
);

CREATE TYPE registry_util.registered_column_record_t AS (
  table_name text,
  owner text,
  column_name text,
  zel_type integer,
  column_size integer,
  decimal_digits integer,
  description text,
  object_flags integer,
  object_id integer
);

CREATE PROCEDURE registry_util.not_registered(what text)
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'not registered: %', what USING ERRCODE = 'Z0220';
END
$$;

-- ---- Registrations ------------------------------------------------------------

CREATE PROCEDURE registry_util.insert_registration(
  registration registry_util.registration_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  IF registration.registration_id IS NULL OR registration.table_name IS NULL
     OR registration.owner IS NULL THEN
    RAISE EXCEPTION 'invalid registration' USING ERRCODE = 'Z0066';
  END IF;
  INSERT INTO table_registry (registration_id, table_name, owner, rowid_column, description,
                              object_flags, registration_date, config_keyword, minimum_id,
                              imv_view_name)
  VALUES (registration.registration_id, registration.table_name, registration.owner,
          registration.rowid_column, registration.description, registration.object_flags,
          registration.registration_date, registration.config_keyword,
          registration.minimum_id, registration.imv_view_name);
END
$$;

-- Sets the row's changeable fields (the id, table and owner stay).
CREATE PROCEDURE registry_util.update_registration(
  registration registry_util.registration_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE table_registry r
     SET rowid_column = registration.rowid_column, description = registration.description,
         object_flags = registration.object_flags,
         config_keyword = registration.config_keyword, minimum_id = registration.minimum_id,
         imv_view_name = registration.imv_view_name
   WHERE r.registration_id = registration.registration_id;
  IF NOT FOUND THEN
    CALL registry_util.not_registered('registration ' || registration.registration_id);
  END IF;
END
$$;

-- Removes the registration and the column rows of its table.
CREATE PROCEDURE registry_util.delete_registration(registration_id numeric)
LANGUAGE plpgsql AS $$
DECLARE
  t text;
  o text;
BEGIN
  DELETE FROM table_registry r WHERE r.registration_id = delete_registration.registration_id
  RETURNING r.table_name, r.owner INTO t, o;
  IF NOT FOUND THEN
    CALL registry_util.not_registered('registration ' || delete_registration.registration_id);
  END IF;
  DELETE FROM column_registry c WHERE c.table_name = t AND c.owner = o;
END
$$;

-- Renames the registration's table, its column rows going along.
CREATE PROCEDURE registry_util.change_registration_table_name(table_name text,
                                                              registration_id numeric)
LANGUAGE plpgsql AS $$
DECLARE
  t text;
  o text;
BEGIN
  SELECT r.table_name, r.owner INTO t, o FROM table_registry r
   WHERE r.registration_id = change_registration_table_name.registration_id;
  IF NOT FOUND THEN
    CALL registry_util.not_registered('registration '
                                      || change_registration_table_name.registration_id);
  END IF;
  UPDATE table_registry r SET table_name = change_registration_table_name.table_name
   WHERE r.registration_id = change_registration_table_name.registration_id;
  UPDATE column_registry c SET table_name = change_registration_table_name.table_name
   WHERE c.table_name = t AND c.owner = o;
END
$$;

-- Forgets the states in which the registered table was edited (its
-- MVTABLES_MODIFIED rows), as a table that is no longer multiversioned has
-- none.
CREATE PROCEDURE registry_util.clear_registration_modified(registration_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM mvtables_modified m
   WHERE m.registration_id = clear_registration_modified.registration_id;
END
$$;

-- ---- Registered columns -----------------------------------------------------------

CREATE PROCEDURE registry_util.insert_registered_column(
  reg_column registry_util.registered_column_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO column_registry (table_name, owner, column_name, zel_type, column_size,
                               decimal_digits, description, object_flags, object_id)
  VALUES (reg_column.table_name, reg_column.owner, reg_column.column_name, reg_column.zel_type,
          reg_column.column_size, reg_column.decimal_digits, reg_column.description,
          reg_column.object_flags, reg_column.object_id);
END
$$;

CREATE PROCEDURE registry_util.update_registered_column(
  reg_column registry_util.registered_column_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE column_registry c
     SET zel_type = reg_column.zel_type, column_size = reg_column.column_size,
         decimal_digits = reg_column.decimal_digits, description = reg_column.description,
         object_flags = reg_column.object_flags, object_id = reg_column.object_id
   WHERE c.table_name = reg_column.table_name AND c.owner = reg_column.owner
     AND c.column_name = reg_column.column_name;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'column not registered: %', reg_column.column_name USING ERRCODE = 'Z0038';
  END IF;
END
$$;

CREATE PROCEDURE registry_util.delete_registered_column(
  reg_column registry_util.registered_column_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM column_registry c
   WHERE c.table_name = reg_column.table_name AND c.owner = reg_column.owner
     AND c.column_name = reg_column.column_name;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA registry_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA registry_util TO PUBLIC;
