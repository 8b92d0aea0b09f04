-- The Oracle compatibility schema: Oracle column types as domains, so that a
-- described column maps back to the Oracle type it was created as.
CREATE SCHEMA IF NOT EXISTS oracompat;
GRANT USAGE ON SCHEMA oracompat TO PUBLIC;
CREATE DOMAIN oracompat.long_raw AS bytea;
CREATE DOMAIN oracompat.raw AS bytea;
CREATE DOMAIN oracompat.blob AS bytea;
CREATE DOMAIN oracompat.clob AS text;
CREATE DOMAIN oracompat.nclob AS text;
CREATE DOMAIN oracompat.long AS text;
CREATE DOMAIN oracompat.float_b126 AS float8;
CREATE DOMAIN oracompat.float_b64 AS float8;
CREATE DOMAIN oracompat.float_b63 AS float8;
CREATE DOMAIN oracompat.float_b53 AS float8;
CREATE DOMAIN oracompat.float_b49 AS float8;
CREATE DOMAIN oracompat.float_b24 AS float8;
-- INTEGER of the tables whose integers are all 64-bit (a layer's grid
-- table): NUMBER(38,0) to Oracle's eye.
CREATE DOMAIN oracompat.integer64 AS bigint;

-- Functions compiled from PL/SQL blocks by the driver.
CREATE SCHEMA IF NOT EXISTS plsql_blocks;
GRANT USAGE, CREATE ON SCHEMA plsql_blocks TO PUBLIC;

-- SQLCODE of a PL/SQL handler: the Oracle number of a SQLSTATE, negative;
-- the compatibility SQL raises application errors -20nnn as SQLSTATE Z0nnn,
-- and a second domain index of the ST_GEOMETRY type on a column as ZS001.
CREATE FUNCTION oracompat.sqlcode(state text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN state LIKE 'Z0___' THEN -(20000 + substr(state, 3)::integer)
    WHEN state = 'ZS001' THEN -29879
    WHEN state = '00000' THEN 0
    WHEN state IN ('42P01', '3F000') THEN -942
    WHEN state = '42703' THEN -904
    WHEN state = '42601' THEN -920
    WHEN state IN ('42P07', '42710') THEN -955
    WHEN state = '42501' THEN -1031
    WHEN state = '23505' THEN -1
    WHEN state = '23502' THEN -1400
    WHEN state = '23503' THEN -2291
    WHEN state = '22P02' THEN -1722
    WHEN state IN ('22001', '22023') THEN -12899
    WHEN state = '22012' THEN -1476
    WHEN state = '55P03' THEN -54
    WHEN state = '40P01' THEN -60
    WHEN state = 'P0002' THEN -1403
    WHEN state = 'P0003' THEN -1422
    ELSE -600
  END
$$;

-- Oracle packages orafce leaves out, as far as the database layer calls them.
CREATE OR REPLACE PROCEDURE dbms_utility.db_version(INOUT version text, INOUT compatibility text)
LANGUAGE plpgsql AS $$
BEGIN
  version := '10.2.0.4.0';
  compatibility := '10.2.0';
END
$$;

CREATE SCHEMA IF NOT EXISTS dbms_stats;
GRANT USAGE ON SCHEMA dbms_stats TO PUBLIC;
-- Oracle names come upper-case; PostgreSQL's unquoted names are lower-case.
CREATE OR REPLACE PROCEDURE dbms_stats.gather_table_stats(ownname text, tabname text)
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE format('ANALYZE %I.%I',
                 CASE WHEN ownname = upper(ownname) THEN lower(ownname) ELSE ownname END,
                 CASE WHEN tabname = upper(tabname) THEN lower(tabname) ELSE tabname END);
END
$$;

-- An index's statistics are its table's: the index must exist (SQLSTATE
-- 42704 otherwise), and its table is analysed.
CREATE OR REPLACE PROCEDURE dbms_stats.gather_index_stats(ownname text, indname text)
LANGUAGE plpgsql AS $$
DECLARE
  rel regclass;
BEGIN
  SELECT i.indrelid::regclass INTO rel FROM pg_catalog.pg_index i
    JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid
    JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = CASE WHEN ownname = upper(ownname) THEN lower(ownname) ELSE ownname END
     AND c.relname = CASE WHEN indname = upper(indname) THEN lower(indname) ELSE indname END;
  IF rel IS NULL THEN
    RAISE EXCEPTION 'index %.% does not exist', ownname, indname USING ERRCODE = '42704';
  END IF;
  EXECUTE format('ANALYZE %s', rel);
END
$$;

-- The rows of a table that keep a constraint from being added, written to
-- an exceptions table as Oracle's EXCEPTIONS INTO clause does (row id,
-- owner, table, constraint): for a primary or unique key (kind 'p' or 'u')
-- the rows whose key is NULL or not unique, for a foreign key ('f') the
-- rows whose key has no parent row in ref (its primary key when refcols is
-- empty). The number of rows written.
CREATE FUNCTION oracompat.fill_exceptions(tab text, con text, kind text, cols text[], ref text,
                                          refcols text[], exc text) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
  rel regclass := pg_catalog.to_regclass(tab);
  refrel regclass := CASE WHEN ref IS NULL OR ref = '' THEN NULL
                          ELSE pg_catalog.to_regclass(ref) END;
  c text;
  key text := '';
  nulls text := '';
  joined text := '';
  i integer;
  written bigint;
  schema_name text;
  table_name text;
BEGIN
  IF rel IS NULL THEN
    RAISE EXCEPTION 'table % does not exist', tab USING ERRCODE = '42P01';
  END IF;
  SELECT upper(n.nspname), upper(r.relname) INTO schema_name, table_name
    FROM pg_catalog.pg_class r JOIN pg_catalog.pg_namespace n ON n.oid = r.relnamespace
   WHERE r.oid = rel;
  FOREACH c IN ARRAY cols LOOP
    key := key || CASE WHEN key = '' THEN '' ELSE ', ' END || format('t.%I', c);
    nulls := nulls || CASE WHEN nulls = '' THEN '' ELSE ' OR ' END || format('t.%I IS NULL', c);
  END LOOP;
  IF kind = 'f' THEN
    IF refrel IS NULL THEN
      RAISE EXCEPTION 'table % does not exist', ref USING ERRCODE = '42P01';
    END IF;
    IF refcols IS NULL OR pg_catalog.cardinality(refcols) = 0 THEN
      SELECT pg_catalog.array_agg(a.attname::text ORDER BY k.n) INTO refcols
        FROM pg_catalog.pg_constraint p
        CROSS JOIN LATERAL pg_catalog.unnest(p.conkey) WITH ORDINALITY AS k(attnum, n)
        JOIN pg_catalog.pg_attribute a ON a.attrelid = p.conrelid AND a.attnum = k.attnum
       WHERE p.conrelid = refrel AND p.contype = 'p';
    END IF;
    FOR i IN 1 .. pg_catalog.cardinality(cols) LOOP
      joined := joined || CASE WHEN joined = '' THEN '' ELSE ' AND ' END ||
                format('p.%I = t.%I', refcols[i], cols[i]);
    END LOOP;
    EXECUTE format('INSERT INTO %s (row_id, owner, table_name, constraint_temp) '
                   'SELECT t.ctid::text, %L, %L, %L FROM %s t WHERE NOT (%s) '
                   'AND NOT EXISTS (SELECT 1 FROM %s p WHERE %s)',
                   exc, schema_name, table_name, upper(con), rel, nulls, refrel, joined);
  ELSE
    EXECUTE format('INSERT INTO %s (row_id, owner, table_name, constraint_temp) '
                   'SELECT t.ctid::text, %L, %L, %L FROM %s t WHERE %s OR (%s) IN '
                   '(SELECT %s FROM %s t GROUP BY %s HAVING count(*) > 1)',
                   exc, schema_name, table_name, upper(con), rel,
                   CASE WHEN kind = 'p' THEN nulls ELSE 'false' END, key, key, rel, key);
  END IF;
  GET DIAGNOSTICS written = ROW_COUNT;
  RETURN written;
END
$$;
GRANT EXECUTE ON FUNCTION oracompat.fill_exceptions(text, text, text, text[], text, text[], text)
  TO PUBLIC;

-- System privileges as Oracle's dictionary shows them, from a grant table
-- that the set-up of a database fills (PostgreSQL has no such privileges).
CREATE TABLE oracompat.sys_privs (
  grantee text NOT NULL,
  privilege text NOT NULL,
  PRIMARY KEY (grantee, privilege)
);
GRANT SELECT ON oracompat.sys_privs TO PUBLIC;
CREATE VIEW oracompat.user_sys_privs AS
  SELECT upper(current_user)::text AS username, privilege::text AS privilege, 'NO'::text AS admin_option
  FROM oracompat.sys_privs WHERE grantee = upper(current_user);
CREATE VIEW oracompat.role_sys_privs AS
  SELECT s.grantee::text AS role, s.privilege::text AS privilege, 'NO'::text AS admin_option
  FROM oracompat.sys_privs s JOIN pg_catalog.pg_roles r ON upper(r.rolname) = s.grantee
  WHERE pg_catalog.pg_has_role(current_user, r.oid, 'MEMBER') AND r.rolname <> current_user;
GRANT SELECT ON oracompat.user_sys_privs, oracompat.role_sys_privs TO PUBLIC;

-- ALTER TABLE ... ENABLE / DISABLE CONSTRAINT: PostgreSQL's constraints are
-- always enabled; the constraint must exist (SQLSTATE 42704 otherwise, which
-- the driver reports as ORA-2430 / 2431).
CREATE FUNCTION oracompat.check_constraint(tab text, con text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  rel regclass := pg_catalog.to_regclass(tab);
  def text;
BEGIN
  IF rel IS NULL THEN
    RAISE EXCEPTION 'table % does not exist', tab USING ERRCODE = '42P01';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint c
                 WHERE c.conrelid = rel AND c.conname = con) THEN
    -- A foreign key this session disabled comes back as it was.
    IF pg_catalog.to_regclass('pg_temp.oracompat_disabled_keys') IS NOT NULL THEN
      SELECT k.def_text INTO def FROM pg_temp.oracompat_disabled_keys k
       WHERE k.rel_oid = rel::oid AND k.con_name = con;
    END IF;
    IF def IS NULL THEN
      RAISE EXCEPTION 'constraint % of % does not exist', con, tab USING ERRCODE = '42704';
    END IF;
    EXECUTE pg_catalog.format('ALTER TABLE %s ADD CONSTRAINT %I %s', rel, con, def);
    DELETE FROM pg_temp.oracompat_disabled_keys k
     WHERE k.rel_oid = rel::oid AND k.con_name = con;
  END IF;
END
$$;

-- ALTER TABLE ... DISABLE CONSTRAINT: a foreign key is dropped (PostgreSQL
-- cannot switch one off, and a disabled key checks nothing) and enabled in
-- the same session it is added again; other constraints stay on, as
-- check_constraint leaves them.
CREATE FUNCTION oracompat.disable_constraint(tab text, con text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  rel regclass;
BEGIN
  PERFORM oracompat.check_constraint(tab, con);
  rel := pg_catalog.to_regclass(tab);
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_constraint c
             WHERE c.conrelid = rel AND c.conname = con AND c.contype = 'f') THEN
    -- Kept for this session's ENABLE (check_constraint), in a table of the
    -- session's own.
    CREATE TEMP TABLE IF NOT EXISTS oracompat_disabled_keys (rel_oid oid, con_name text, def_text text);
    DELETE FROM pg_temp.oracompat_disabled_keys k
     WHERE k.rel_oid = rel::oid AND k.con_name = con;
    INSERT INTO pg_temp.oracompat_disabled_keys
    SELECT rel::oid, con, pg_catalog.pg_get_constraintdef(c.oid)
      FROM pg_catalog.pg_constraint c WHERE c.conrelid = rel AND c.conname = con;
    EXECUTE pg_catalog.format('ALTER TABLE %s DROP CONSTRAINT %I', rel, con);
  END IF;
END
$$;

-- ALTER TABLE ... ENABLE VALIDATE CONSTRAINT: a constraint added NOT VALID is
-- validated (SQLSTATE 23503 when rows break a foreign key, which the driver
-- reports as ORA-2298).
CREATE FUNCTION oracompat.validate_constraint(tab text, con text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  rel regclass;
BEGIN
  PERFORM oracompat.check_constraint(tab, con);
  rel := pg_catalog.to_regclass(tab);
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_constraint c
             WHERE c.conrelid = rel AND c.conname = con AND NOT c.convalidated) THEN
    EXECUTE pg_catalog.format('ALTER TABLE %s VALIDATE CONSTRAINT %I', rel, con);
  END IF;
END
$$;

-- CREATE [OR REPLACE] TYPE t AS TABLE OF NUMBER: a domain over numeric[]
-- (kept when it exists, as OR REPLACE of an unchanged type would).
CREATE FUNCTION oracompat.create_number_table_type(name text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  parts text[] := pg_catalog.string_to_array(name, '.');
  schema_name text;
  type_name text;
BEGIN
  IF pg_catalog.array_length(parts, 1) = 2 THEN
    schema_name := parts[1];
    type_name := parts[2];
  ELSE
    schema_name := current_user;
    type_name := name;
  END IF;
  IF schema_name = pg_catalog.upper(schema_name) THEN
    schema_name := pg_catalog.lower(schema_name);
  END IF;
  IF type_name = pg_catalog.upper(type_name) THEN
    type_name := pg_catalog.lower(type_name);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_type t
                 JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace
                 WHERE n.nspname = schema_name AND t.typname = type_name) THEN
    EXECUTE pg_catalog.format('CREATE DOMAIN %I.%I AS numeric[]', schema_name, type_name);
  END IF;
END
$$;

-- RAISE_APPLICATION_ERROR(-20nnn, text) of a PL/SQL block: SQLSTATE Z0nnn,
-- which the driver reports as ORA-20nnn and SQLCODE reads as -20nnn.
CREATE PROCEDURE oracompat.raise_application_error(code integer, message text,
                                                   keep boolean DEFAULT false)
LANGUAGE plpgsql AS $$
BEGIN
  IF code > -20000 OR code < -20999 THEN
    RAISE EXCEPTION 'ORA-21000: error number argument to raise_application_error of % is out of range', code
      USING ERRCODE = 'Z0000';
  END IF;
  RAISE EXCEPTION USING ERRCODE = 'Z0' || pg_catalog.lpad((-code - 20000)::text, 3, '0'),
                        MESSAGE = message;
END
$$;
GRANT EXECUTE ON PROCEDURE oracompat.raise_application_error(integer, text, boolean) TO PUBLIC;

-- NVL of a double column and a decimal literal (NVL(tol,0.0) = :tol):
-- orafce's NVL takes two values of one type only.
CREATE FUNCTION oracompat.nvl(a double precision, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS 'SELECT coalesce(a, b)';
GRANT EXECUTE ON FUNCTION oracompat.nvl(double precision, double precision) TO PUBLIC;

-- ALTER TABLE t DROP PRIMARY KEY [CASCADE]: the table's primary-key
-- constraint (with the foreign keys that depend on it when cascading);
-- SQLSTATE 42704 (ORA-2441) when the table has none.
CREATE FUNCTION oracompat.drop_primary_key(tab text, cascading boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  rel regclass := pg_catalog.to_regclass(tab);
  con text;
BEGIN
  IF rel IS NULL THEN
    RAISE EXCEPTION 'table % does not exist', tab USING ERRCODE = '42P01';
  END IF;
  SELECT c.conname INTO con FROM pg_catalog.pg_constraint c
   WHERE c.conrelid = rel AND c.contype = 'p';
  IF con IS NULL THEN
    RAISE EXCEPTION 'table % has no primary key', tab USING ERRCODE = '42704';
  END IF;
  EXECUTE pg_catalog.format('ALTER TABLE %s DROP CONSTRAINT %I%s', rel, con,
                            CASE WHEN cascading THEN ' CASCADE' ELSE '' END);
END
$$;
GRANT EXECUTE ON FUNCTION oracompat.drop_primary_key(text, boolean) TO PUBLIC;

-- The trigger an Oracle name [owner.]name stands for: the trigger of that
-- name on a table of the owner's schema (the session user's without one),
-- with its schema; SQLSTATE 42704 (ORA-4080) when there is none.
CREATE FUNCTION oracompat.find_trigger(name text, OUT rel regclass, OUT schema_name text,
                                       OUT trg text)
LANGUAGE plpgsql AS $$
DECLARE
  parts text[] := pg_catalog.string_to_array(name, '.');
BEGIN
  schema_name := current_user;
  trg := name;
  IF pg_catalog.array_length(parts, 1) = 2 THEN
    schema_name := parts[1];
    trg := parts[2];
  END IF;
  IF schema_name = pg_catalog.upper(schema_name) THEN
    schema_name := pg_catalog.lower(schema_name);
  END IF;
  IF trg = pg_catalog.upper(trg) THEN
    trg := pg_catalog.lower(trg);
  END IF;
  SELECT t.tgrelid INTO rel FROM pg_catalog.pg_trigger t
    JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid
    JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
   WHERE t.tgname = trg AND n.nspname = schema_name AND NOT t.tgisinternal
   LIMIT 1;
  IF rel IS NULL THEN
    RAISE EXCEPTION 'trigger % does not exist', name USING ERRCODE = '42704';
  END IF;
END
$$;

-- DROP TRIGGER [owner.]name: the trigger and its function.
CREATE FUNCTION oracompat.drop_trigger(name text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  f record;
BEGIN
  SELECT * INTO f FROM oracompat.find_trigger(name);
  EXECUTE pg_catalog.format('DROP TRIGGER %I ON %s', f.trg, f.rel);
  EXECUTE pg_catalog.format('DROP FUNCTION IF EXISTS %I.%I()', f.schema_name,
                            'oradrv_trg_' || f.trg);
END
$$;

-- ALTER TRIGGER [owner.]name ENABLE | DISABLE.
CREATE FUNCTION oracompat.alter_trigger(name text, enable boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  f record;
BEGIN
  SELECT * INTO f FROM oracompat.find_trigger(name);
  EXECUTE pg_catalog.format('ALTER TABLE %s %s TRIGGER %I', f.rel,
                            CASE WHEN enable THEN 'ENABLE' ELSE 'DISABLE' END, f.trg);
END
$$;

-- ROWIDTOCHAR(ROWID): the text of a row id (a ctid here), as a row-id
-- column holds it.
CREATE FUNCTION oracompat.rowidtochar(r tid) RETURNS text
LANGUAGE sql IMMUTABLE AS 'SELECT r::text';
GRANT EXECUTE ON FUNCTION oracompat.rowidtochar(tid) TO PUBLIC;
