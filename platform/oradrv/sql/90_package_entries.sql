-- The entries of the engine packages.
--
-- A package runs with its owner's rights: a user who calls the instance
-- owner's packages reads and writes the owner's tables through them, though
-- he may not touch those tables himself. A call block names a package's
-- member as "owner.package.member"; the block compiler calls it as the
-- routine "package.member" (one name, quoted), looked up on the block's
-- search path, which begins with the owner's schema and then this schema:
--
--   - the owner's schema holds the owner's entries, made by the instance
--     installation (oracompat.make_package_entries(), run by the owner):
--     for each routine of each package a routine of the same arguments that
--     calls it, owned by the owner and running with its owner's rights
--     (SECURITY DEFINER) on a fixed search path that names the owner's
--     schema, the compatibility schemas and the system catalogue, and the
--     session's temporary schema last, so that no caller can put a table
--     or function of his in the way;
--   - the schema package_entries holds the same entries running with the
--     caller's rights, for an owner who has no entries of his own (a schema
--     where no instance was installed: the owner's own session reaches its
--     tables through the block's search path, as before).
--
-- The package schemas stay as they are, and an entry always runs the
-- package's routine of the moment: that routine, and those it calls, run
-- with the rights and on the search path of the entry that was called.

CREATE SCHEMA IF NOT EXISTS package_entries;
GRANT USAGE ON SCHEMA package_entries TO PUBLIC;

-- The engine packages whose routines get entries.
CREATE FUNCTION oracompat.engine_packages() RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['zel_util', 'metadata_util', 'registry_util', 'pinfo_util', 'lock_util',
               'version_util', 'sref_util', 'layers_util', 'rastercolumns_util',
               'locator_util', 'dbtune_util', 'version_user_ddl', 'sdo_util',
               'svr_config_util', 'xml_util', 'logfile_util', 'keyset_util',
               'archive_util', 'instances_util']::text[]
$$;

-- Makes (or makes again) the entries of every package routine in the schema
-- "target" (an engine name reads in lower case): by default the calling
-- user's own schema, with the owner's rights. Runs with the caller's rights:
-- he makes only what he may make, and entries with the owner's rights only
-- in his own schema (answering 0 for another's: nothing runs with the rights
-- of a user who did not make it). Answers the number of entries made.
CREATE FUNCTION oracompat.make_package_entries(target text DEFAULT NULL,
                                               definer boolean DEFAULT true)
RETURNS integer
LANGUAGE plpgsql
-- Every type in the entries' signatures comes out qualified.
SET search_path = pg_catalog
AS $$
DECLARE
  schema_name text := coalesce(lower(target), current_user::text);
  r record;
  k integer;
  n integer;
  modes text[];
  names text[];
  ref text;
  args text;
  outs text;
  routine text;
  body text;
  made integer := 0;
BEGIN
  IF schema_name IS NULL OR schema_name = '' OR schema_name = 'pg_catalog'
     OR schema_name = ANY (oracompat.engine_packages()) THEN
    RAISE EXCEPTION 'no entries are made in schema %', coalesce(schema_name, '')
      USING ERRCODE = 'Z0066';
  END IF;
  IF definer AND schema_name <> current_user::text THEN
    RETURN 0;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = schema_name) THEN
    RAISE EXCEPTION 'schema % does not exist', schema_name USING ERRCODE = '3F000';
  END IF;
  FOR r IN SELECT p.oid, n.nspname, p.proname, p.prokind, p.proretset, p.prorettype,
                  p.proargmodes::text[] AS modes, p.proargnames,
                  coalesce(array_length(p.proallargtypes, 1), p.pronargs) AS nargs
             FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
            WHERE n.nspname = ANY (oracompat.engine_packages())
              AND p.prokind IN ('f', 'p')
            ORDER BY n.nspname, p.proname, p.oid LOOP
    -- The arguments the entry hands on (a procedure takes its OUT ones
    -- too) and the OUT arguments a function gives back.
    n := r.nargs;
    modes := coalesce(r.modes, array_fill('i'::text, ARRAY[greatest(n, 1)]));
    names := coalesce(r.proargnames, array_fill(''::text, ARRAY[greatest(n, 1)]));
    args := '';
    outs := '';
    FOR k IN 1 .. n LOOP
      ref := CASE WHEN coalesce(names[k], '') = '' THEN '$' || k ELSE quote_ident(names[k]) END;
      IF modes[k] = 'v' THEN
        ref := 'VARIADIC ' || ref;
      END IF;
      IF r.prokind = 'p' OR modes[k] IN ('i', 'b', 'v') THEN
        args := args || CASE WHEN args = '' THEN '' ELSE ', ' END || ref;
      END IF;
      IF modes[k] IN ('o', 'b', 't') THEN
        outs := outs || CASE WHEN outs = '' THEN '' ELSE ', ' END || ref;
      END IF;
    END LOOP;
    routine := quote_ident(r.nspname) || '.' || quote_ident(r.proname);
    body := CASE
      WHEN r.prokind = 'p' THEN 'CALL ' || routine || '(' || args || ');'
      WHEN r.proretset THEN 'RETURN QUERY SELECT * FROM ' || routine || '(' || args || ');'
      WHEN outs <> '' THEN 'SELECT * INTO ' || outs || ' FROM ' || routine || '(' || args || ');'
      WHEN r.prorettype = 'void'::regtype THEN 'PERFORM ' || routine || '(' || args || ');'
      ELSE 'RETURN ' || routine || '(' || args || ');'
    END;
    EXECUTE format('CREATE OR REPLACE %s %I.%I(%s)%s LANGUAGE plpgsql%s AS %L',
                   CASE r.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END,
                   schema_name, r.nspname || '.' || r.proname,
                   pg_get_function_arguments(r.oid),
                   CASE WHEN r.prokind = 'p' THEN ''
                        ELSE ' RETURNS ' || pg_get_function_result(r.oid) END,
                   CASE WHEN definer
                        THEN format(' SECURITY DEFINER SET search_path = %I, oracle, oracompat, '
                                    'pg_catalog, public, pg_temp', schema_name)
                        ELSE '' END,
                   'BEGIN ' || body || ' END');
    made := made + 1;
  END LOOP;
  RETURN made;
END
$$;
GRANT EXECUTE ON FUNCTION oracompat.make_package_entries(text, boolean) TO PUBLIC;

-- The entries with the caller's rights.
SELECT oracompat.make_package_entries('package_entries', false);

-- How many routines of the engine packages have no entry in the schema
-- "target" (by default the calling user's own): a routine of the same name
-- and the same arguments. An instance installed before the entries were
-- made, or before a package gained a routine, lacks some; its owner makes
-- them with make_package_entries.
CREATE FUNCTION oracompat.package_entries_missing(target text DEFAULT NULL)
RETURNS integer
LANGUAGE sql STABLE
SET search_path = pg_catalog
AS $$
  SELECT count(*)::integer
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
   WHERE n.nspname = ANY (oracompat.engine_packages())
     AND p.prokind IN ('f', 'p')
     AND NOT EXISTS (
       SELECT 1 FROM pg_proc e JOIN pg_namespace s ON s.oid = e.pronamespace
        WHERE s.nspname = coalesce(lower(target), current_user::text)
          AND e.proname = n.nspname || '.' || p.proname
          AND pg_get_function_identity_arguments(e.oid) =
              pg_get_function_identity_arguments(p.oid))
$$;
GRANT EXECUTE ON FUNCTION oracompat.package_entries_missing(text) TO PUBLIC;
