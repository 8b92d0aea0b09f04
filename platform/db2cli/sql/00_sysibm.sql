-- The DB2 template's base: schema SYSIBM with its one-row table, the DB2
-- types PostgreSQL lacks (as domains, so that a describe tells them apart),
-- the name folding of the catalogue views and the answers of the CLI's
-- catalogue functions (SQLColumns, SQLGetTypeInfo).

CREATE SCHEMA sysibm;
GRANT USAGE ON SCHEMA sysibm TO PUBLIC;

CREATE VIEW sysibm.sysdummy1 AS SELECT 'Y'::char(1) AS ibmreqd;
GRANT SELECT ON sysibm.sysdummy1 TO PUBLIC;

CREATE DOMAIN sysibm.dbclob AS text;
CREATE DOMAIN sysibm.vargraphic AS varchar;
CREATE DOMAIN sysibm.graphic AS bpchar;

-- GRAPHIC(n) and VARGRAPHIC(n): a domain takes no length, so each length
-- is a domain of its own (sysibm.graphic_<n>, sysibm.vargraphic_<n>), made
-- when a statement first names it. The statement translation calls this
-- first; it runs as the template's owner, since users cannot create in
-- SYSIBM, and takes a domain another connection made at the same time.
CREATE FUNCTION sysibm.graphic_type(kind text, n integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $$
DECLARE
  longest integer := CASE kind WHEN 'graphic' THEN 127 WHEN 'vargraphic' THEN 16336 END;
BEGIN
  IF longest IS NULL OR n IS NULL OR n < 1 OR n > longest THEN
    RAISE EXCEPTION 'length % of % out of range', n, upper(kind) USING ERRCODE = '22003';
  END IF;
  IF to_regtype('sysibm.' || kind || '_' || n) IS NOT NULL THEN
    RETURN;
  END IF;
  BEGIN
    EXECUTE format('CREATE DOMAIN sysibm.%I AS %s(%s)', kind || '_' || n,
                   CASE kind WHEN 'graphic' THEN 'bpchar' ELSE 'varchar' END, n);
    EXECUTE format('GRANT USAGE ON DOMAIN sysibm.%I TO PUBLIC', kind || '_' || n);
  EXCEPTION WHEN unique_violation OR duplicate_object THEN
    NULL;
  END;
END
$$;
REVOKE ALL ON FUNCTION sysibm.graphic_type(text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION sysibm.graphic_type(text, integer) TO PUBLIC;

-- After a REVOKE on a table: its owner, when he is the one revoking, keeps
-- every right on it (DB2's CONTROL of the creator; a REVOKE of single
-- privileges leaves it). Runs as the caller, who may grant to himself.
CREATE FUNCTION sysibm.owner_keeps_rights(obj text) RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
  rel regclass := to_regclass(obj);
  owner_name name;
BEGIN
  IF rel IS NULL THEN
    RETURN;
  END IF;
  SELECT r.rolname INTO owner_name FROM pg_catalog.pg_class c
    JOIN pg_catalog.pg_roles r ON r.oid = c.relowner WHERE c.oid = rel;
  IF owner_name = current_user THEN
    EXECUTE format('GRANT ALL ON %s TO %I', rel, owner_name);
  END IF;
END
$$;
GRANT EXECUTE ON FUNCTION sysibm.owner_keeps_rights(text) TO PUBLIC;

-- A column's type modifier: its own, or its domain's (the length of a
-- sysibm.vargraphic_<n> column).
CREATE FUNCTION sysibm.typmod(mod integer, typ oid) RETURNS integer
LANGUAGE sql STABLE STRICT PARALLEL SAFE
AS $$
  SELECT CASE WHEN $1 >= 0 THEN $1
              ELSE coalesce((SELECT t.typtypmod FROM pg_type t
                             WHERE t.oid = $2 AND t.typtype = 'd'), $1) END
$$;

-- A name as DB2's catalogue shows it: a folded (lower-case) name in upper
-- case, a name created quoted in mixed case as it is.
CREATE FUNCTION sysibm.db2name(name) RETURNS varchar
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$ SELECT CASE WHEN $1::text = lower($1::text) THEN upper($1::text) ELSE $1::text END $$;

-- The SQL type DB2 describes a column of the type as.
CREATE FUNCTION sysibm.sqltype(typ oid) RETURNS smallint
LANGUAGE sql STABLE STRICT PARALLEL SAFE
AS $$
  SELECT CASE
    WHEN t.typtype = 'd' AND n.nspname = 'sysibm' AND t.typname = 'dbclob' THEN -350
    WHEN t.typtype = 'd' AND n.nspname = 'sysibm' AND (t.typname = 'vargraphic' OR t.typname ~ '^vargraphic_[0-9]+$') THEN -96
    WHEN t.typtype = 'd' AND n.nspname = 'sysibm' AND (t.typname = 'graphic' OR t.typname ~ '^graphic_[0-9]+$') THEN -95
    ELSE CASE coalesce(nullif(t.typbasetype, 0), t.oid)
      WHEN 'varchar'::regtype THEN 12
      WHEN 'bpchar'::regtype THEN 1
      WHEN 'text'::regtype THEN -99
      WHEN 'bytea'::regtype THEN -98
      WHEN 'int2'::regtype THEN 5
      WHEN 'int4'::regtype THEN 4
      WHEN 'int8'::regtype THEN -5
      WHEN 'numeric'::regtype THEN 3
      WHEN 'float4'::regtype THEN 7
      WHEN 'float8'::regtype THEN 8
      WHEN 'date'::regtype THEN 91
      WHEN 'time'::regtype THEN 92
      WHEN 'timestamp'::regtype THEN 93
      WHEN 'timestamptz'::regtype THEN 93
      ELSE 0 END
  END
  FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace WHERE t.oid = $1
$$;

-- The DB2 name of the type (syscat.columns.typename).
CREATE FUNCTION sysibm.db2typename(typ oid) RETURNS varchar
LANGUAGE sql STABLE STRICT PARALLEL SAFE
AS $$
  SELECT CASE sysibm.sqltype($1)
    WHEN 12 THEN 'VARCHAR' WHEN 1 THEN 'CHARACTER' WHEN -99 THEN 'CLOB' WHEN -98 THEN 'BLOB'
    WHEN 5 THEN 'SMALLINT' WHEN 4 THEN 'INTEGER' WHEN -5 THEN 'BIGINT' WHEN 3 THEN 'DECIMAL'
    WHEN 7 THEN 'REAL' WHEN 8 THEN 'DOUBLE' WHEN 91 THEN 'DATE' WHEN 92 THEN 'TIME'
    WHEN 93 THEN 'TIMESTAMP' WHEN -350 THEN 'DBCLOB' WHEN -96 THEN 'VARGRAPHIC'
    WHEN -95 THEN 'GRAPHIC'
    ELSE upper(t.typname) END
  FROM pg_type t WHERE t.oid = $1
$$;

-- The rows of SQLColumns for a schema, table and column pattern (LIKE
-- patterns of the catalogue's lower-case names).
CREATE FUNCTION sysibm.sqlcolumns(schema_pattern text, table_pattern text, column_pattern text)
RETURNS TABLE (table_cat varchar, table_schem varchar, table_name varchar, column_name varchar,
               data_type smallint, type_name varchar, column_size integer,
               buffer_length integer, decimal_digits smallint, num_prec_radix smallint,
               nullable smallint, remarks varchar, column_def varchar, sql_data_type smallint,
               sql_datetime_sub smallint, char_octet_length integer, ordinal_position integer,
               is_nullable varchar)
LANGUAGE sql STABLE
AS $$
  SELECT NULL::varchar, sysibm.db2name(n.nspname), sysibm.db2name(c.relname),
         sysibm.db2name(a.attname), sysibm.sqltype(a.atttypid), sysibm.db2typename(a.atttypid),
         CASE sysibm.sqltype(a.atttypid)
           WHEN 12 THEN nullif(sysibm.typmod(a.atttypmod, a.atttypid), -1) - 4 WHEN 1 THEN nullif(sysibm.typmod(a.atttypmod, a.atttypid), -1) - 4
           WHEN -96 THEN nullif(sysibm.typmod(a.atttypmod, a.atttypid), -1) - 4 WHEN -95 THEN nullif(sysibm.typmod(a.atttypmod, a.atttypid), -1) - 4
           WHEN 3 THEN CASE WHEN sysibm.typmod(a.atttypmod, a.atttypid) > 0 THEN ((sysibm.typmod(a.atttypmod, a.atttypid) - 4) >> 16) ELSE 31 END
           WHEN 5 THEN 5 WHEN 4 THEN 10 WHEN -5 THEN 19 WHEN 7 THEN 24 WHEN 8 THEN 53
           WHEN 91 THEN 10 WHEN 92 THEN 8 WHEN 93 THEN 26
           WHEN -99 THEN 1048576 WHEN -98 THEN 1048576 WHEN -350 THEN 1048576
           ELSE NULL END,
         NULL::integer,
         CASE WHEN sysibm.sqltype(a.atttypid) = 3 AND sysibm.typmod(a.atttypmod, a.atttypid) > 0
              THEN ((sysibm.typmod(a.atttypmod, a.atttypid) - 4) & 65535)::smallint
              WHEN sysibm.sqltype(a.atttypid) IN (4, 5, -5) THEN 0::smallint
              WHEN sysibm.sqltype(a.atttypid) = 93 THEN 6::smallint END,
         CASE WHEN sysibm.sqltype(a.atttypid) IN (3, 4, 5, -5) THEN 10::smallint
              WHEN sysibm.sqltype(a.atttypid) IN (7, 8) THEN 2::smallint END,
         (CASE WHEN a.attnotnull THEN 0 ELSE 1 END)::smallint,
         NULL::varchar, pg_get_expr(d.adbin, d.adrelid)::varchar,
         (CASE WHEN sysibm.sqltype(a.atttypid) IN (91, 92, 93) THEN 9
               ELSE sysibm.sqltype(a.atttypid) END)::smallint,
         (CASE sysibm.sqltype(a.atttypid) WHEN 91 THEN 1 WHEN 92 THEN 2 WHEN 93 THEN 3 END)::smallint,
         NULL::integer, a.attnum::integer,
         (CASE WHEN a.attnotnull THEN 'NO' ELSE 'YES' END)::varchar
  FROM pg_attribute a
  JOIN pg_class c ON c.oid = a.attrelid
  JOIN pg_namespace n ON n.oid = c.relnamespace
  LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
  WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'p', 'f', 'm')
    AND n.nspname LIKE $1 AND c.relname LIKE $2 AND a.attname LIKE $3
    AND has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE, REFERENCES')
  ORDER BY 2, 3, 17
$$;

-- The rows of SQLGetTypeInfo: DB2's type names (0: every type).
CREATE FUNCTION sysibm.sqltypeinfo(wanted integer)
RETURNS TABLE (type_name varchar, data_type smallint, column_size integer,
               literal_prefix varchar, literal_suffix varchar, create_params varchar,
               nullable smallint, case_sensitive smallint, searchable smallint,
               unsigned_attribute smallint, fixed_prec_scale smallint,
               auto_unique_value smallint, local_type_name varchar, minimum_scale smallint,
               maximum_scale smallint, sql_data_type smallint, sql_datetime_sub smallint,
               num_prec_radix integer, interval_precision smallint)
LANGUAGE sql IMMUTABLE
AS $$
  SELECT t.n::varchar, t.dt::smallint, t.sz, t.pre::varchar, t.suf::varchar, t.cp::varchar,
         1::smallint, t.cs::smallint, 3::smallint, t.us::smallint, 0::smallint, 0::smallint,
         t.n::varchar, t.mins::smallint, t.maxs::smallint,
         (CASE WHEN t.dt IN (91, 92, 93) THEN 9 ELSE t.dt END)::smallint,
         (CASE t.dt WHEN 91 THEN 1 WHEN 92 THEN 2 WHEN 93 THEN 3 END)::smallint,
         t.radix, NULL::smallint
  FROM (VALUES
    ('CHAR', 1, 254, '''', '''', 'length', 1, NULL, NULL, NULL, NULL),
    ('VARCHAR', 12, 32672, '''', '''', 'length', 1, NULL, NULL, NULL, NULL),
    ('LONG VARCHAR', -1, 32700, '''', '''', NULL, 1, NULL, NULL, NULL, NULL),
    ('CLOB', -99, 2147483647, '''', '''', 'length', 1, NULL, NULL, NULL, NULL),
    ('GRAPHIC', -95, 127, 'G''', '''', 'length', 1, NULL, NULL, NULL, NULL),
    ('VARGRAPHIC', -96, 16336, 'G''', '''', 'length', 1, NULL, NULL, NULL, NULL),
    ('DBCLOB', -350, 1073741823, 'G''', '''', 'length', 1, NULL, NULL, NULL, NULL),
    ('BLOB', -98, 2147483647, 'BLOB(''', ''')', 'length', 0, NULL, NULL, NULL, NULL),
    ('VARCHAR () FOR BIT DATA', -3, 32672, 'X''', '''', 'length', 0, NULL, NULL, NULL, NULL),
    ('CHAR', -8, 254, '''', '''', 'length', 1, NULL, NULL, NULL, NULL),
    ('VARCHAR', -9, 32672, '''', '''', 'length', 1, NULL, NULL, NULL, NULL),
    ('LONG VARCHAR', -10, 32700, '''', '''', NULL, 1, NULL, NULL, NULL, NULL),
    ('SMALLINT', 5, 5, NULL, NULL, NULL, 0, 0, 0, 0, 10),
    ('INTEGER', 4, 10, NULL, NULL, NULL, 0, 0, 0, 0, 10),
    ('BIGINT', -5, 19, NULL, NULL, NULL, 0, 0, 0, 0, 10),
    ('DECIMAL', 3, 31, NULL, NULL, 'precision,scale', 0, 0, 0, 31, 10),
    ('REAL', 7, 24, NULL, NULL, NULL, 0, 0, NULL, NULL, 2),
    ('DOUBLE', 8, 53, NULL, NULL, NULL, 0, 0, NULL, NULL, 2),
    ('DATE', 91, 10, '''', '''', NULL, 0, NULL, NULL, NULL, NULL),
    ('TIME', 92, 8, '''', '''', NULL, 0, NULL, 0, 0, NULL),
    ('TIMESTAMP', 93, 26, '''', '''', NULL, 0, NULL, 0, 6, NULL)
  ) AS t(n, dt, sz, pre, suf, cp, cs, us, mins, maxs, radix)
  WHERE $1 = 0 OR t.dt = $1
$$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- RAISE_ERROR(state, text): the error of that SQLSTATE, as an expression of
-- any type DB2 lets it stand for (integer here, the type of the CASE
-- branches the engine writes beside it). The engine's six-character states
-- '-20nnn' become Z0nnn, as its triggers' SIGNAL states do.
CREATE FUNCTION sysibm.raise_error(state varchar, message varchar) RETURNS integer
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  s text := state;
BEGIN
  IF s ~ '^-20[0-9A-Z]{3}$' THEN
    s := 'Z0' || substr(s, 4);
  END IF;
  IF s !~ '^[0-9A-Z]{5}$' THEN
    RAISE EXCEPTION 'invalid SQLSTATE %', state USING ERRCODE = '428B3';
  END IF;
  RAISE EXCEPTION USING ERRCODE = s, MESSAGE = coalesce(message, '');
END
$$;
GRANT EXECUTE ON FUNCTION sysibm.raise_error(varchar, varchar) TO PUBLIC;
