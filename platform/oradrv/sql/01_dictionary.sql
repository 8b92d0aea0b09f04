-- Oracle's data dictionary views over PostgreSQL's catalogue, as far as the
-- database layer queries them: Oracle's view and column names, names shown
-- upper-case (unless created quoted with upper-case letters in them), owners
-- being the schemas named as login roles (one schema per engine user).
-- Compatibility code names pg_catalog's functions, since orafce's win on the
-- Oracle search path.

-- orafce's few views of the same names give PostgreSQL's lower-case names
-- and lack Oracle's columns; these replace them.
DO $$
DECLARE v text;
BEGIN
  FOREACH v IN ARRAY ARRAY['user_tables', 'user_tab_columns', 'user_ind_columns',
                           'user_constraints', 'user_cons_columns', 'user_objects',
                           'user_views'] LOOP
    IF pg_catalog.to_regclass('oracle.' || v) IS NOT NULL THEN
      EXECUTE pg_catalog.format('ALTER EXTENSION orafce DROP VIEW oracle.%I', v);
      EXECUTE pg_catalog.format('DROP VIEW oracle.%I', v);
    END IF;
  END LOOP;
END
$$;

-- A name as Oracle shows it.
CREATE FUNCTION oracompat.ora_name(n text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN n ~ '[A-Z]' THEN n ELSE pg_catalog.upper(n) END
$$;

-- The Oracle type name of a column's type, and its length, precision, scale.
CREATE FUNCTION oracompat.ora_type_name(t oid) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN n.nspname = 'oracompat' AND ty.typname = 'long_raw' THEN 'LONG RAW'
    WHEN n.nspname = 'oracompat' AND ty.typname IN ('raw', 'blob', 'clob', 'nclob', 'long')
      THEN pg_catalog.upper(ty.typname::text)
    WHEN n.nspname = 'oracompat' AND ty.typname LIKE 'float_b%' THEN 'FLOAT'
    WHEN n.nspname = 'oracompat' AND ty.typname = 'integer64' THEN 'NUMBER'
    WHEN ty.typname IN ('varchar2', 'nvarchar2') THEN pg_catalog.upper(ty.typname::text)
    WHEN ty.typname IN ('numeric', 'int2', 'int4', 'int8', 'oid') THEN 'NUMBER'
    WHEN ty.typname IN ('float4', 'float8') THEN 'FLOAT'
    WHEN ty.typname = 'bpchar' THEN 'CHAR'
    WHEN ty.typname IN ('varchar', 'text', 'name') THEN 'VARCHAR2'
    WHEN ty.typname IN ('date', 'timestamp', 'timestamptz') THEN 'DATE'
    WHEN ty.typname = 'bytea' THEN 'RAW'
    WHEN ty.typname = 'tid' THEN 'ROWID'
    WHEN ty.typname = '_numeric' THEN 'ZELNUMTAB'
    ELSE pg_catalog.upper(ty.typname::text)
  END
  FROM pg_catalog.pg_type ty JOIN pg_catalog.pg_namespace n ON n.oid = ty.typnamespace
  WHERE ty.oid = t
$$;

CREATE FUNCTION oracompat.ora_type_length(t oid, m integer) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE oracompat.ora_type_name(t)
    WHEN 'NUMBER' THEN 22 WHEN 'FLOAT' THEN 22 WHEN 'DATE' THEN 7
    WHEN 'BLOB' THEN 4000 WHEN 'CLOB' THEN 4000 WHEN 'NCLOB' THEN 4000
    WHEN 'RAW' THEN 2000 WHEN 'LONG' THEN 0 WHEN 'LONG RAW' THEN 0
    ELSE CASE WHEN m > 4 THEN m - 4 ELSE 4000 END
  END
$$;

CREATE FUNCTION oracompat.ora_type_precision(t oid, m integer) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN ty.typname = 'numeric' AND m >= 4 THEN ((m - 4) >> 16) & 65535
    WHEN ty.typname = 'integer64' THEN 38
    WHEN ty.typname LIKE 'float_b%' THEN pg_catalog.substr(ty.typname::text, 8)::integer
    WHEN ty.typname IN ('float4', 'float8') THEN 126
  END
  FROM pg_catalog.pg_type ty WHERE ty.oid = t
$$;

CREATE FUNCTION oracompat.ora_type_scale(t oid, m integer) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN ty.typname = 'numeric' AND m >= 4 THEN (m - 4) & 65535
              WHEN ty.typname = 'integer64' THEN 0 END
  FROM pg_catalog.pg_type ty WHERE ty.oid = t
$$;

-- The relations of the engine users' schemas (and the session's own
-- temporary tables, which are the user's).
-- A hash index is the stand-in's own (beside a layer's unique index of its
-- feature ids, for the searches' probes): Oracle has none, and the views
-- leave it out.
CREATE FUNCTION oracompat.hash_am() RETURNS oid LANGUAGE sql STABLE PARALLEL SAFE AS
  $$SELECT oid FROM pg_catalog.pg_am WHERE amname = 'hash'$$;

CREATE VIEW oracompat.dict_rel AS
  SELECT c.oid, c.relname, c.relkind, c.relpersistence, c.relacl, c.reltuples, n.nspname,
         CASE WHEN n.oid = pg_catalog.pg_my_temp_schema()
              THEN oracompat.ora_name(current_user::text)
              ELSE oracompat.ora_name(n.nspname::text) END AS owner,
         CASE WHEN n.oid = pg_catalog.pg_my_temp_schema() THEN current_user::text
              ELSE n.nspname::text END AS schema_name,
         oracompat.ora_name(c.relname::text) AS object_name
  FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
  WHERE (n.oid = pg_catalog.pg_my_temp_schema()
         OR pg_catalog.to_regrole(pg_catalog.quote_ident(n.nspname)) IS NOT NULL)
    AND (c.relkind <> 'i' OR c.relam <> oracompat.hash_am());

CREATE VIEW oracompat.all_users AS
  SELECT oracompat.ora_name(r.rolname::text) AS username, r.oid::integer AS user_id,
         NULL::timestamp(0) AS created
  FROM pg_catalog.pg_roles r WHERE r.rolcanlogin;

CREATE VIEW oracompat.all_tables AS
  SELECT d.owner, d.object_name AS table_name, NULL::text AS tablespace_name,
         NULL::text AS iot_type, 'VALID'::text AS status,
         CASE WHEN d.relpersistence = 't' THEN 'Y' ELSE 'N' END AS temporary,
         GREATEST(d.reltuples, 0)::numeric AS num_rows,
         (SELECT GREATEST(s.last_analyze, s.last_autoanalyze)
            FROM pg_catalog.pg_stat_all_tables s WHERE s.relid = d.oid)::timestamp(0)
           AS last_analyzed
  FROM oracompat.dict_rel d
  WHERE d.relkind IN ('r', 'p')
    AND (d.schema_name = current_user
         OR pg_catalog.has_table_privilege(d.oid, 'SELECT, INSERT, UPDATE, DELETE'));
CREATE VIEW oracompat.user_tables AS
  SELECT table_name, tablespace_name, iot_type, status, temporary, num_rows
  FROM oracompat.all_tables WHERE owner = oracompat.ora_name(current_user::text);

CREATE VIEW oracompat.all_views AS
  SELECT d.owner, d.object_name AS view_name, pg_catalog.pg_get_viewdef(d.oid) AS text
  FROM oracompat.dict_rel d WHERE d.relkind IN ('v', 'm');
CREATE VIEW oracompat.user_views AS
  SELECT view_name, text FROM oracompat.all_views
  WHERE owner = oracompat.ora_name(current_user::text);

-- The views that read a table or view, one row per (view, object read): the
-- rewrite rule of each view depends on the relations its query names.
CREATE VIEW oracompat.all_dependencies AS
  SELECT DISTINCT v.owner, v.object_name AS name, 'VIEW'::text AS type,
         t.owner AS referenced_owner, t.object_name AS referenced_name,
         CASE WHEN t.relkind IN ('v', 'm') THEN 'VIEW' ELSE 'TABLE' END AS referenced_type
  FROM pg_catalog.pg_depend d
  JOIN pg_catalog.pg_rewrite r ON d.classid = 'pg_catalog.pg_rewrite'::regclass
   AND r.oid = d.objid
  JOIN oracompat.dict_rel v ON v.oid = r.ev_class AND v.relkind IN ('v', 'm')
  JOIN oracompat.dict_rel t ON t.oid = d.refobjid AND d.refclassid = 'pg_catalog.pg_class'::regclass
  WHERE d.refobjid <> r.ev_class;

-- As on Oracle, only the objects the user owns or holds a privilege on.
CREATE VIEW oracompat.dict_catalog AS
  SELECT d.oid, d.owner, d.object_name AS table_name,
         CASE d.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'VIEW'
                        ELSE 'TABLE' END AS table_type
  FROM oracompat.dict_rel d WHERE d.relkind IN ('r', 'p', 'v', 'm', 'S')
    AND (d.schema_name = current_user
         OR CASE WHEN d.relkind = 'S'
                 THEN pg_catalog.has_sequence_privilege(d.oid, 'USAGE, SELECT, UPDATE')
                 ELSE pg_catalog.has_table_privilege(d.oid,
                        'SELECT, INSERT, UPDATE, DELETE, REFERENCES, TRIGGER') END);
CREATE VIEW oracompat.all_catalog AS
  SELECT owner, table_name, table_type FROM oracompat.dict_catalog;

-- The relations a name as the dictionary shows it may stand for, found
-- through the catalogue's name index: the name stored, or the stored one in
-- lower case. Names beyond ASCII are looked for among all relations.
-- Callers still compare the owners and names shown.
CREATE FUNCTION oracompat.dict_rel_named(p_name text) RETURNS SETOF oid
LANGUAGE sql STABLE AS $$
  SELECT c.oid FROM pg_catalog.pg_class c
  WHERE c.relname IN (p_name, pg_catalog.translate(p_name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ',
                                                           'abcdefghijklmnopqrstuvwxyz'))
    AND p_name !~ '[^\x01-\x7f]'
  UNION ALL
  SELECT d.oid FROM oracompat.dict_rel d
  WHERE p_name ~ '[^\x01-\x7f]' AND d.object_name = p_name
$$;

-- Whether the user sees an owner's table, view or sequence of that name.
-- (PL/pgSQL, whose plan the session keeps: the same for every name.)
CREATE FUNCTION oracompat.all_catalog_count(p_owner text, p_name text) RETURNS integer
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan AS $$
BEGIN
  RETURN (SELECT count(*)::integer FROM oracompat.dict_catalog a
          WHERE a.oid IN (SELECT k FROM oracompat.dict_rel_named(p_name) k)
            AND a.owner = p_owner AND a.table_name = p_name);
END
$$;

CREATE VIEW oracompat.all_tab_columns AS
  SELECT d.owner, d.object_name AS table_name, oracompat.ora_name(a.attname::text) AS column_name,
         oracompat.ora_type_name(a.atttypid) AS data_type,
         oracompat.ora_type_length(a.atttypid, a.atttypmod) AS data_length,
         oracompat.ora_type_precision(a.atttypid, a.atttypmod) AS data_precision,
         oracompat.ora_type_scale(a.atttypid, a.atttypmod) AS data_scale,
         CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END AS nullable,
         a.attnum::integer AS column_id,
         -- As Oracle keeps it: without PostgreSQL's casts, SYSDATE by name.
         pg_catalog.regexp_replace(
           pg_catalog.regexp_replace(pg_catalog.pg_get_expr(ad.adbin, ad.adrelid),
                                     '::[a-z_."][a-z0-9_."]*( [a-z_]+)*(\([0-9,]+\))?', '', 'g'),
           'sysdate\(\)', 'SYSDATE', 'g') AS data_default
  FROM oracompat.dict_rel d
  JOIN pg_catalog.pg_attribute a ON a.attrelid = d.oid AND a.attnum > 0 AND NOT a.attisdropped
  LEFT JOIN pg_catalog.pg_attrdef ad ON ad.adrelid = a.attrelid AND ad.adnum = a.attnum
  WHERE d.relkind IN ('r', 'p', 'v', 'm');
CREATE VIEW oracompat.user_tab_columns AS
  SELECT table_name, column_name, data_type, data_length, data_precision, data_scale, nullable,
         column_id, data_default, pg_catalog.octet_length(data_default)::integer AS default_length
  FROM oracompat.all_tab_columns WHERE owner = oracompat.ora_name(current_user::text);

-- Whether an index is a text index: the GIN index of one column's words
-- that CREATE INDEX ... INDEXTYPE IS CTXSYS.CONTEXT makes.
CREATE FUNCTION oracompat.text_index(idx oid) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT c.relam = (SELECT a.oid FROM pg_catalog.pg_am a WHERE a.amname = 'gin') AND
         i.indnatts = 1 AND
         pg_catalog.pg_get_indexdef(i.indexrelid, 1, false) LIKE 'to_tsvector(%'
  FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid
  WHERE i.indexrelid = idx
$$;
GRANT EXECUTE ON FUNCTION oracompat.text_index(oid) TO PUBLIC;

CREATE VIEW oracompat.all_indexes AS
  SELECT t.owner, oracompat.ora_name(ic.relname::text) AS index_name,
         CASE WHEN x.t THEN 'DOMAIN'
              WHEN i.indexprs IS NOT NULL THEN 'FUNCTION-BASED NORMAL' ELSE 'NORMAL' END
           AS index_type,
         t.owner AS table_owner, t.object_name AS table_name, 'TABLE'::text AS table_type,
         CASE WHEN i.indisunique THEN 'UNIQUE' ELSE 'NONUNIQUE' END AS uniqueness,
         NULL::text AS tablespace_name, 'VALID'::text AS status,
         -- A domain index: the type of the translated index, by its expression.
         CASE WHEN x.e LIKE 'oracompat.st_envbox(%' OR x.e LIKE 'st_envbox(%' THEN 'ORACOMPAT'
              WHEN x.e LIKE 'mdsys.sdo_geom(%' THEN 'MDSYS'
              WHEN x.t THEN 'CTXSYS' END::text AS ityp_owner,
         CASE WHEN x.e LIKE 'oracompat.st_envbox(%' OR x.e LIKE 'st_envbox(%'
                THEN 'ST_SPATIAL_INDEX'
              WHEN x.e LIKE 'mdsys.sdo_geom(%' THEN 'SPATIAL_INDEX'
              WHEN x.t THEN 'CONTEXT' END::text AS ityp_name
  FROM pg_catalog.pg_index i
  JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid
  JOIN oracompat.dict_rel t ON t.oid = i.indrelid
  -- A text index (CTXSYS.CONTEXT) is the GIN index of a column's words.
  CROSS JOIN LATERAL (SELECT CASE WHEN i.indexprs IS NOT NULL AND ic.relam = (SELECT a.oid
                               FROM pg_catalog.pg_am a WHERE a.amname = 'gist')
                             THEN pg_catalog.pg_get_indexdef(i.indexrelid, 1, false) END,
                             coalesce(oracompat.text_index(i.indexrelid), false)) x(e, t)
  WHERE ic.relam <> oracompat.hash_am();
CREATE VIEW oracompat.user_indexes AS
  SELECT index_name, index_type, table_owner, table_name, table_type, uniqueness,
         tablespace_name, status
  FROM oracompat.all_indexes WHERE owner = oracompat.ora_name(current_user::text);

CREATE VIEW oracompat.all_ind_columns AS
  SELECT t.owner AS index_owner, oracompat.ora_name(ic.relname::text) AS index_name,
         t.owner AS table_owner, t.object_name AS table_name,
         oracompat.ora_name(a.attname::text) AS column_name, k.n::integer AS column_position,
         'ASC'::text AS descend
  FROM pg_catalog.pg_index i
  JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid
  JOIN oracompat.dict_rel t ON t.oid = i.indrelid
  CROSS JOIN LATERAL pg_catalog.unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, n)
  JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
  WHERE ic.relam <> oracompat.hash_am();
CREATE VIEW oracompat.user_ind_columns AS
  SELECT index_name, table_name, column_name, column_position, descend
  FROM oracompat.all_ind_columns WHERE index_owner = oracompat.ora_name(current_user::text);

CREATE VIEW oracompat.all_constraints AS
  SELECT t.owner, oracompat.ora_name(c.conname::text) AS constraint_name,
         CASE c.contype WHEN 'p' THEN 'P' WHEN 'u' THEN 'U' WHEN 'f' THEN 'R' WHEN 'c' THEN 'C'
                        ELSE pg_catalog.upper(c.contype::text) END AS constraint_type,
         t.object_name AS table_name,
         CASE WHEN c.contype = 'c'
              THEN pg_catalog.regexp_replace(
                     pg_catalog.regexp_replace(pg_catalog.pg_get_constraintdef(c.oid),
                                               '\(([-0-9.]+)\)::[a-z_][a-z0-9_ ]*(\([0-9,]+\))?', '\1', 'g'),
                     '^CHECK \(\((.*)\)\)$|^CHECK \((.*)\)$', '\1\2') END AS search_condition,
         r.owner AS r_owner, oracompat.ora_name(rc.conname::text) AS r_constraint_name,
         'ENABLED'::text AS status,
         CASE WHEN c.convalidated THEN 'VALIDATED' ELSE 'NOT VALIDATED' END AS validated,
         oracompat.ora_name(ic.relname::text) AS index_name
  FROM pg_catalog.pg_constraint c
  JOIN oracompat.dict_rel t ON t.oid = c.conrelid
  LEFT JOIN pg_catalog.pg_class ic ON ic.oid = c.conindid AND c.contype IN ('p', 'u')
  LEFT JOIN oracompat.dict_rel r ON r.oid = c.confrelid
  LEFT JOIN pg_catalog.pg_constraint rc
    ON c.contype = 'f' AND rc.conrelid = c.confrelid AND rc.contype IN ('p', 'u')
   AND rc.conkey = c.confkey;
CREATE VIEW oracompat.user_constraints AS
  SELECT owner, constraint_name, constraint_type, table_name, search_condition, r_owner,
         r_constraint_name, status, validated, index_name
  FROM oracompat.all_constraints WHERE owner = oracompat.ora_name(current_user::text);

CREATE VIEW oracompat.all_cons_columns AS
  SELECT t.owner, oracompat.ora_name(c.conname::text) AS constraint_name,
         t.object_name AS table_name, oracompat.ora_name(a.attname::text) AS column_name,
         k.n::integer AS position
  FROM pg_catalog.pg_constraint c
  JOIN oracompat.dict_rel t ON t.oid = c.conrelid
  CROSS JOIN LATERAL pg_catalog.unnest(c.conkey) WITH ORDINALITY AS k(attnum, n)
  JOIN pg_catalog.pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.attnum;
CREATE VIEW oracompat.user_cons_columns AS
  SELECT owner, constraint_name, table_name, column_name, position
  FROM oracompat.all_cons_columns WHERE owner = oracompat.ora_name(current_user::text);

CREATE VIEW oracompat.all_sequences AS
  SELECT oracompat.ora_name(s.schemaname::text) AS sequence_owner,
         oracompat.ora_name(s.sequencename::text) AS sequence_name,
         s.min_value::numeric AS min_value, s.max_value::numeric AS max_value,
         s.increment_by::numeric AS increment_by,
         CASE WHEN s.cycle THEN 'Y' ELSE 'N' END AS cycle_flag, 'N'::text AS order_flag,
         s.cache_size::numeric AS cache_size,
         COALESCE(s.last_value + s.increment_by, s.start_value)::numeric AS last_number
  FROM pg_catalog.pg_sequences s
  WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = s.schemaname);
CREATE VIEW oracompat.user_sequences AS
  SELECT sequence_name, min_value, max_value, increment_by, cycle_flag, order_flag, cache_size,
         last_number
  FROM oracompat.all_sequences WHERE sequence_owner = oracompat.ora_name(current_user::text);

CREATE VIEW oracompat.all_triggers AS
  SELECT d.owner, oracompat.ora_name(tg.tgname::text) AS trigger_name, d.owner AS table_owner,
         d.object_name AS table_name,
         CASE WHEN tg.tgenabled = 'D' THEN 'DISABLED' ELSE 'ENABLED' END AS status
  FROM pg_catalog.pg_trigger tg JOIN oracompat.dict_rel d ON d.oid = tg.tgrelid
  WHERE NOT tg.tgisinternal;
CREATE VIEW oracompat.user_triggers AS
  SELECT trigger_name, table_owner, table_name, status
  FROM oracompat.all_triggers WHERE owner = oracompat.ora_name(current_user::text);

CREATE VIEW oracompat.all_objects AS
  SELECT d.owner, d.object_name, NULL::text AS subobject_name, d.oid::integer AS object_id,
         CASE d.relkind WHEN 'i' THEN 'INDEX' WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW'
                        WHEN 'm' THEN 'MATERIALIZED VIEW' ELSE 'TABLE' END AS object_type,
         NULL::timestamp(0) AS created, NULL::timestamp(0) AS last_ddl_time,
         'VALID'::text AS status,
         CASE WHEN d.relpersistence = 't' THEN 'Y' ELSE 'N' END AS temporary
  FROM oracompat.dict_rel d WHERE d.relkind IN ('r', 'p', 'i', 'S', 'v', 'm')
  UNION ALL
  SELECT oracompat.ora_name(n.nspname::text), oracompat.ora_name(p.proname::text), NULL,
         p.oid::integer, CASE p.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END,
         NULL, NULL, 'VALID', 'N'
  FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
  WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = n.nspname)
  UNION ALL
  SELECT oracompat.ora_name(n.nspname::text), oracompat.ora_name(ty.typname::text), NULL,
         ty.oid::integer, 'TYPE', NULL, NULL, 'VALID', 'N'
  FROM pg_catalog.pg_type ty JOIN pg_catalog.pg_namespace n ON n.oid = ty.typnamespace
  WHERE ty.typtype = 'd'
    AND EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = n.nspname)
  UNION ALL
  SELECT d.owner, oracompat.ora_name(tg.tgname::text), NULL, tg.oid::integer, 'TRIGGER',
         NULL, NULL, 'VALID', 'N'
  FROM pg_catalog.pg_trigger tg JOIN oracompat.dict_rel d ON d.oid = tg.tgrelid
  WHERE NOT tg.tgisinternal;
CREATE VIEW oracompat.user_objects AS
  SELECT object_name, subobject_name, object_id, object_type, created, last_ddl_time, status,
         temporary
  FROM oracompat.all_objects WHERE owner = oracompat.ora_name(current_user::text);

-- Object privileges: granted to the user (or to PUBLIC) on others' tables,
-- and made by the user on its own.
CREATE VIEW oracompat.dict_tab_privs AS
  SELECT CASE WHEN x.grantee = 0 THEN 'PUBLIC' ELSE oracompat.ora_name(ge.rolname::text) END
           AS grantee,
         x.grantee AS grantee_oid, d.oid,
         d.owner, d.schema_name, d.object_name AS table_name,
         oracompat.ora_name(gr.rolname::text) AS grantor, x.privilege_type::text AS privilege,
         CASE WHEN x.is_grantable THEN 'YES' ELSE 'NO' END AS grantable
  FROM oracompat.dict_rel d
  CROSS JOIN LATERAL pg_catalog.aclexplode(d.relacl) AS x
  LEFT JOIN pg_catalog.pg_roles ge ON ge.oid = x.grantee
  LEFT JOIN pg_catalog.pg_roles gr ON gr.oid = x.grantor
  WHERE d.relkind IN ('r', 'p', 'v', 'm', 'S') AND x.grantee <> x.grantor;
CREATE VIEW oracompat.dict_tab_privs_recd AS
  SELECT * FROM oracompat.dict_tab_privs
  WHERE (grantee_oid = 0 OR pg_catalog.pg_has_role(current_user, grantee_oid, 'MEMBER'))
    AND schema_name <> current_user;
CREATE VIEW oracompat.all_tab_privs_recd AS
  SELECT grantee, owner, table_name, grantor, privilege, grantable
  FROM oracompat.dict_tab_privs_recd;

-- Which of SELECT, INSERT, UPDATE and DELETE the user has received on an
-- owner's table, found as all_catalog_count finds the table.
CREATE FUNCTION oracompat.table_dml_privs_recd(p_owner text, p_name text) RETURNS SETOF text
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan AS $$
BEGIN
  RETURN QUERY
    SELECT DISTINCT p.privilege FROM oracompat.dict_tab_privs_recd p
    WHERE p.oid IN (SELECT k FROM oracompat.dict_rel_named(p_name) k)
      AND p.owner = p_owner AND p.table_name = p_name
      AND p.privilege IN ('SELECT', 'UPDATE', 'INSERT', 'DELETE');
END
$$;
CREATE VIEW oracompat.all_tab_privs_made AS
  SELECT grantee, owner, table_name, grantor, privilege, grantable
  FROM oracompat.dict_tab_privs WHERE schema_name = current_user;
CREATE VIEW oracompat.user_tab_privs AS
  SELECT grantee, owner, table_name, grantor, privilege, grantable
  FROM oracompat.dict_tab_privs
  WHERE schema_name = current_user
     OR grantee_oid = 0 OR pg_catalog.pg_has_role(current_user, grantee_oid, 'MEMBER');
CREATE VIEW oracompat.user_tab_privs_made AS
  SELECT grantee, table_name, grantor, privilege, grantable
  FROM oracompat.all_tab_privs_made;
CREATE VIEW oracompat.all_tab_privs AS
  SELECT grantor, grantee, owner AS table_schema, table_name, privilege, grantable
  FROM oracompat.dict_tab_privs
  WHERE schema_name = current_user
     OR grantee_oid = 0 OR pg_catalog.pg_has_role(current_user, grantee_oid, 'MEMBER');

CREATE VIEW oracompat.user_segments AS
  SELECT d.object_name AS segment_name,
         CASE d.relkind WHEN 'i' THEN 'INDEX' ELSE 'TABLE' END AS segment_type,
         NULL::text AS tablespace_name,
         pg_catalog.pg_total_relation_size(d.oid)::numeric AS bytes
  FROM oracompat.dict_rel d
  WHERE d.relkind IN ('r', 'p', 'i') AND d.schema_name = current_user;

-- The instance's own object types are not emulated: no versions to list.
CREATE VIEW oracompat.all_type_versions AS
  SELECT NULL::text AS owner, NULL::text AS type_name, NULL::integer AS "version#",
         NULL::integer AS line, NULL::text AS text
  WHERE false;

GRANT SELECT ON ALL TABLES IN SCHEMA oracompat TO PUBLIC;
