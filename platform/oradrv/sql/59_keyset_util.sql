-- The engine package keyset_util: the keyset tables of the instance's
-- connections.
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
--
-- A keyset table made here lives in the instance owner's schema (first on
-- the search path while a block of the owner runs) for a user who cannot
-- make one of his own; only names "keyset_<number>" are accepted.
CREATE SCHEMA IF NOT EXISTS keyset_util;
GRANT USAGE ON SCHEMA keyset_util TO PUBLIC;

CREATE FUNCTION keyset_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1009';

-- The table's name in the owner's schema, or an error for any other name.
CREATE FUNCTION keyset_util.table_of(tname text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  parts text[];
BEGIN
  parts := pg_catalog.regexp_match(tname, '^(?:([A-Za-z_][A-Za-z0-9_$#]*)\.)?(keyset_[0-9]+)$', 'i');
  IF parts IS NULL THEN
    RAISE EXCEPTION 'not a keyset table: %', tname USING ERRCODE = 'Z0066';
  END IF;
  RETURN pg_catalog.quote_ident(pg_catalog.current_schema()) || '.'
         || pg_catalog.quote_ident(pg_catalog.lower(parts[2]));
END
$$;

-- Makes the keyset table and gives the user every right on it; the
-- storage text is taken as a table's storage clause and may be blank.
CREATE PROCEDURE keyset_util.create_keyset_table(tname text, username text, dbtune_str_param text)
LANGUAGE plpgsql AS $$
DECLARE
  t text := keyset_util.table_of(tname);
BEGIN
  EXECUTE 'CREATE TABLE ' || t || ' (keyset_id integer NOT NULL, long_val integer, str_val '
          || 'varchar(256), dbl_val double precision, date_val timestamp(0))';
  IF username IS NOT NULL AND pg_catalog.length(pg_catalog.btrim(username)) > 0 THEN
    EXECUTE 'GRANT ALL ON ' || t || ' TO ' || pg_catalog.quote_ident(pg_catalog.lower(username));
  END IF;
END
$$;

CREATE PROCEDURE keyset_util.delete_keyset(tabname text, keyset_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE 'DELETE FROM ' || keyset_util.table_of(tabname) || ' WHERE keyset_id = $1'
    USING delete_keyset.keyset_id;
END
$$;

CREATE PROCEDURE keyset_util.remove_keyset_table(tname text)
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE 'DROP TABLE ' || keyset_util.table_of(tname);
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA keyset_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA keyset_util TO PUBLIC;
