-- The engine's routine libraries inside the database: schema zelsrvsp
-- holds the entries of the stored procedures, zelsrvfn those of the
-- functions. A DB2 registration "CREATE PROCEDURE ... EXTERNAL NAME
-- 'zelsrvsp!entry'" (or CREATE FUNCTION ... 'zelsrvfn!entry') runs as
-- sysibm.register_routine, which makes the registered routine from the
-- library's entry of that name, once its declared parameters match the
-- entry's. An entry the library lacks gives a routine of the declared
-- parameters that fails when called (SQLSTATE 42724, as DB2 fails a call of
-- a missing library entry), so that a registration is accepted as DB2
-- accepts it.
--
-- Every procedure and function that the template's files put in schema
-- zel is also an entry of its library: an instance's installation drops
-- its registered routines and registers them again from here.

CREATE SCHEMA zelsrvsp;
CREATE SCHEMA zelsrvfn;
GRANT USAGE ON SCHEMA zelsrvsp, zelsrvfn TO PUBLIC;

DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT p.oid, p.prokind FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
            WHERE n.nspname = 'zel' AND p.prokind IN ('p', 'f') ORDER BY p.oid LOOP
    EXECUTE regexp_replace(pg_get_functiondef(r.oid),
                           '^CREATE OR REPLACE (PROCEDURE|FUNCTION) zel\.',
                           'CREATE \1 ' || CASE r.prokind WHEN 'p' THEN 'zelsrvsp' ELSE 'zelsrvfn' END
                           || '.');
  END LOOP;
END $$;

-- kind: PROCEDURE or FUNCTION; in_schema null: the current schema; in_name
-- the routine's name as PostgreSQL keeps it; params: the declared
-- parameters, each its mode (IN or INOUT) and type, separated by commas;
-- returns: a function's result type.
CREATE PROCEDURE sysibm.register_routine(kind text, in_schema text, in_name text,
                                         library text, entry text, params text, returns text)
LANGUAGE plpgsql AS $$
DECLARE
  target text := coalesce(in_schema, current_schema());
  parts text[] := CASE WHEN coalesce(params, '') = '' THEN '{}'::text[]
                       ELSE string_to_array(params, ',') END;
  modes "char"[] := '{}';
  types oid[] := '{}';
  decl text := '';
  wanted "char" := CASE kind WHEN 'PROCEDURE' THEN 'p' ELSE 'f' END;
  mode text;
  typ text;
  found_entry boolean;
  body oid;
BEGIN
  IF kind NOT IN ('PROCEDURE', 'FUNCTION') OR target IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42601', MESSAGE = 'Invalid routine registration';
  END IF;
  FOR i IN 1 .. coalesce(array_length(parts, 1), 0) LOOP
    mode := split_part(parts[i], ' ', 1);
    typ := substr(parts[i], length(mode) + 2);
    modes := modes || (CASE mode WHEN 'IN' THEN 'i' ELSE 'b' END)::"char";
    IF mode NOT IN ('IN', 'INOUT') THEN
      RAISE EXCEPTION USING ERRCODE = '42601', MESSAGE = 'Invalid parameter mode ' || mode;
    END IF;
    types := types || typ::regtype::oid;
    decl := decl || CASE WHEN i > 1 THEN ', ' ELSE '' END
                 || CASE WHEN mode = 'IN' THEN '' ELSE 'INOUT ' END || 'p' || i || ' '
                 || format_type(typ::regtype, NULL);
  END LOOP;
  SELECT count(*) > 0 INTO found_entry FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
   WHERE n.nspname = lower(library) AND p.proname = lower(entry) AND p.prokind = wanted;
  SELECT p.oid INTO body FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
   WHERE n.nspname = lower(library) AND p.proname = lower(entry) AND p.prokind = wanted
     AND coalesce(string_to_array(nullif(p.proargtypes::text, ''), ' ')::oid[], '{}') = types
     AND coalesce(p.proargmodes, array_fill('i'::"char", ARRAY[p.pronargs::int])) = modes
     AND (wanted = 'p' OR p.prorettype = returns::regtype::oid);
  IF body IS NOT NULL THEN
    EXECUTE regexp_replace(pg_get_functiondef(body), '^CREATE OR REPLACE (PROCEDURE|FUNCTION) [^(]*\(',
                           'CREATE \1 ' || quote_ident(target) || '.' || quote_ident(in_name) || '(');
  ELSIF found_entry THEN
    RAISE EXCEPTION USING ERRCODE = '42724',
      MESSAGE = format('The parameters of %s.%s do not match the entry %s!%s', target, in_name,
                       library, entry);
  ELSIF wanted = 'p' THEN
    EXECUTE format('CREATE PROCEDURE %I.%I(%s) LANGUAGE plpgsql AS %L', target, in_name, decl,
                   format('BEGIN RAISE EXCEPTION USING ERRCODE = %L, MESSAGE = %L; END', '42724',
                          format('The routine library %s has no entry %s', library, entry)));
  ELSE
    EXECUTE format('CREATE FUNCTION %I.%I(%s) RETURNS %s LANGUAGE plpgsql AS %L', target, in_name,
                   decl, format_type(returns::regtype, NULL),
                   format('BEGIN RAISE EXCEPTION USING ERRCODE = %L, MESSAGE = %L; END', '42724',
                          format('The routine library %s has no entry %s', library, entry)));
  END IF;
END $$;
GRANT EXECUTE ON PROCEDURE sysibm.register_routine TO PUBLIC;
