-- Schema SYSCAT: the DB2 catalogue views the layer reads, over pg_catalog.
-- Names come out as DB2 shows them (sysibm.db2name); privileges as 'Y'
-- (held), 'G' (held with the grant option) or 'N'.

CREATE SCHEMA syscat;
GRANT USAGE ON SCHEMA syscat TO PUBLIC;

CREATE VIEW syscat.tables AS
SELECT sysibm.db2name(n.nspname) AS tabschema, sysibm.db2name(c.relname) AS tabname,
       sysibm.db2name(pg_get_userbyid(c.relowner)::name) AS owner,
       sysibm.db2name(pg_get_userbyid(c.relowner)::name) AS definer,
       (CASE c.relkind WHEN 'v' THEN 'V' WHEN 'm' THEN 'S' ELSE 'T' END)::char(1) AS type,
       c.reltuples::bigint AS card,
       (SELECT count(*) FROM pg_attribute a
         WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped)::smallint AS colcount
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE c.relkind IN ('r', 'v', 'p', 'm', 'f')
  AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast')
  AND n.nspname NOT LIKE 'pg_temp%' AND n.nspname NOT LIKE 'pg_toast_temp%';

CREATE VIEW syscat.columns AS
SELECT sysibm.db2name(n.nspname) AS tabschema, sysibm.db2name(c.relname) AS tabname,
       sysibm.db2name(a.attname) AS colname, (a.attnum - 1)::smallint AS colno,
       'SYSIBM'::varchar AS typeschema, sysibm.db2typename(a.atttypid) AS typename,
       (CASE WHEN sysibm.typmod(a.atttypmod, a.atttypid) > 0 AND sysibm.sqltype(a.atttypid) = 3
             THEN (sysibm.typmod(a.atttypmod, a.atttypid) - 4) >> 16
             WHEN sysibm.typmod(a.atttypmod, a.atttypid) > 0 THEN sysibm.typmod(a.atttypmod, a.atttypid) - 4
             ELSE coalesce(nullif(t.typlen, -1), 0) END)::integer AS length,
       (CASE WHEN sysibm.typmod(a.atttypmod, a.atttypid) > 0 AND sysibm.sqltype(a.atttypid) = 3
             THEN (sysibm.typmod(a.atttypmod, a.atttypid) - 4) & 65535 ELSE 0 END)::smallint AS scale,
       pg_get_expr(d.adbin, d.adrelid)::varchar AS "default",
       (CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END)::char(1) AS nulls
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_type t ON t.oid = a.atttypid
LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'p', 'm', 'f')
  AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast');

CREATE VIEW syscat.sequences AS
SELECT sysibm.db2name(s.schemaname) AS seqschema, sysibm.db2name(s.sequencename) AS seqname,
       sysibm.db2name(s.sequenceowner) AS owner, s.increment_by::numeric(31, 0) AS increment,
       s.start_value::numeric(31, 0) AS start, s.max_value::numeric(31, 0) AS maxvalue,
       s.min_value::numeric(31, 0) AS minvalue,
       (CASE WHEN s.cycle THEN 'Y' ELSE 'N' END)::char(1) AS cycle, s.cache_size::integer AS cache,
       'S'::char(1) AS seqtype
FROM pg_sequences s;

-- Grants on tables, one row per grantee (PUBLIC included) and table.
CREATE VIEW sysibm.tabgrants AS
WITH g AS (
  SELECT c.oid, n.nspname, c.relname, c.relowner, (aclexplode(coalesce(c.relacl,
         acldefault('r', c.relowner)))).*
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
  WHERE c.relkind IN ('r', 'v', 'p', 'm', 'f')
    AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast')
)
SELECT sysibm.db2name(pg_get_userbyid(min(g.grantor))::name) AS grantor,
       CASE WHEN g.grantee = 0 THEN 'PUBLIC'
            ELSE sysibm.db2name(pg_get_userbyid(g.grantee)::name) END AS grantee,
       'U'::char(1) AS granteetype,
       sysibm.db2name(g.nspname) AS tabschema, sysibm.db2name(g.relname) AS tabname,
       (CASE WHEN g.grantee = g.relowner THEN 'Y' ELSE 'N' END)::char(1) AS controlauth,
       (CASE WHEN g.grantee = g.relowner THEN 'Y' ELSE 'N' END)::char(1) AS alterauth,
       max(CASE WHEN g.privilege_type = 'DELETE' THEN CASE WHEN g.is_grantable THEN 'G' ELSE 'Y' END END)::char(1) AS deleteauth0,
       max(CASE WHEN g.privilege_type = 'INSERT' THEN CASE WHEN g.is_grantable THEN 'G' ELSE 'Y' END END)::char(1) AS insertauth0,
       max(CASE WHEN g.privilege_type = 'SELECT' THEN CASE WHEN g.is_grantable THEN 'G' ELSE 'Y' END END)::char(1) AS selectauth0,
       max(CASE WHEN g.privilege_type = 'REFERENCES' THEN CASE WHEN g.is_grantable THEN 'G' ELSE 'Y' END END)::char(1) AS refauth0,
       max(CASE WHEN g.privilege_type = 'UPDATE' THEN CASE WHEN g.is_grantable THEN 'G' ELSE 'Y' END END)::char(1) AS updateauth0,
       (CASE WHEN g.grantee = g.relowner THEN 'Y' ELSE 'N' END)::char(1) AS indexauth
FROM g
GROUP BY g.oid, g.nspname, g.relname, g.relowner, g.grantee;

-- The same with 'N' for a privilege not held.
CREATE VIEW syscat.tabauth AS
SELECT grantor, grantee, granteetype, tabschema, tabname, controlauth, alterauth,
       coalesce(deleteauth0, 'N')::char(1) AS deleteauth, indexauth,
       coalesce(insertauth0, 'N')::char(1) AS insertauth,
       coalesce(selectauth0, 'N')::char(1) AS selectauth,
       coalesce(refauth0, 'N')::char(1) AS refauth,
       coalesce(updateauth0, 'N')::char(1) AS updateauth
FROM sysibm.tabgrants;
GRANT SELECT ON sysibm.tabgrants TO PUBLIC;

-- Rights on schemas: creating in a schema is what DB2 calls CREATEIN,
-- owning it gives ALTERIN and DROPIN too.
CREATE VIEW syscat.schemaauth AS
SELECT 'SYSIBM'::varchar AS grantor,
       CASE WHEN r.oid IS NULL THEN 'PUBLIC' ELSE sysibm.db2name(r.rolname) END AS grantee,
       'U'::char(1) AS granteetype, sysibm.db2name(n.nspname) AS schemaname,
       (CASE WHEN r.oid = n.nspowner THEN 'Y' ELSE 'N' END)::char(1) AS alterinauth,
       (CASE WHEN has_schema_privilege(coalesce(r.oid, 0::oid), n.oid, 'CREATE') OR r.oid = n.nspowner
             THEN 'Y' ELSE 'N' END)::char(1) AS createinauth,
       (CASE WHEN r.oid = n.nspowner THEN 'Y' ELSE 'N' END)::char(1) AS dropinauth
FROM pg_namespace n JOIN pg_roles r ON r.rolcanlogin
WHERE n.nspname NOT LIKE 'pg_%' AND n.nspname <> 'information_schema';

-- Database authorities: the database's owner and superusers hold DBADM.
CREATE VIEW syscat.dbauth AS
SELECT 'SYSIBM'::varchar AS grantor, sysibm.db2name(r.rolname) AS grantee,
       'U'::char(1) AS granteetype,
       (CASE WHEN r.rolsuper OR r.oid = d.datdba THEN 'Y' ELSE 'N' END)::char(1) AS dbadmauth,
       (CASE WHEN r.rolsuper OR r.oid = d.datdba OR has_database_privilege(r.oid, d.oid, 'CREATE')
             THEN 'Y' ELSE 'N' END)::char(1) AS createtabauth,
       (CASE WHEN has_database_privilege(r.oid, d.oid, 'CONNECT') THEN 'Y' ELSE 'N' END)::char(1)
         AS connectauth
FROM pg_roles r JOIN pg_database d ON d.datname = current_database()
WHERE r.rolcanlogin;

CREATE VIEW syscat.indexes AS
SELECT sysibm.db2name(ni.nspname) AS indschema, sysibm.db2name(ci.relname) AS indname,
       sysibm.db2name(pg_get_userbyid(ci.relowner)::name) AS owner,
       sysibm.db2name(nt.nspname) AS tabschema, sysibm.db2name(ct.relname) AS tabname,
       (SELECT string_agg(CASE WHEN (x.o & 1) = 1 THEN '-' ELSE '+' END ||
                          sysibm.db2name(a.attname), '' ORDER BY x.k)
          FROM unnest(i.indkey::int2[], i.indoption::int2[]) WITH ORDINALITY AS x(col, o, k)
          JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = x.col)::varchar
         AS colnames,
       (CASE WHEN i.indisprimary THEN 'P' WHEN i.indisunique THEN 'U' ELSE 'D' END)::char(1)
         AS uniquerule,
       i.indnatts::smallint AS colcount, 'REG'::varchar AS indextype
FROM pg_index i
JOIN pg_class ci ON ci.oid = i.indexrelid
JOIN pg_namespace ni ON ni.oid = ci.relnamespace
JOIN pg_class ct ON ct.oid = i.indrelid
JOIN pg_namespace nt ON nt.oid = ct.relnamespace
WHERE nt.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast');

CREATE VIEW syscat.indexcoluse AS
SELECT sysibm.db2name(ni.nspname) AS indschema, sysibm.db2name(ci.relname) AS indname,
       sysibm.db2name(a.attname) AS colname, x.k::smallint AS colseq,
       (CASE WHEN (x.o & 1) = 1 THEN 'D' ELSE 'A' END)::char(1) AS colorder
FROM pg_index i
JOIN pg_class ci ON ci.oid = i.indexrelid
JOIN pg_namespace ni ON ni.oid = ci.relnamespace
CROSS JOIN LATERAL unnest(i.indkey::int2[], i.indoption::int2[]) WITH ORDINALITY AS x(col, o, k)
JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = x.col
WHERE ni.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast');

CREATE VIEW syscat.tabconst AS
SELECT sysibm.db2name(k.conname) AS constname, sysibm.db2name(n.nspname) AS tabschema,
       sysibm.db2name(c.relname) AS tabname,
       (CASE k.contype WHEN 'p' THEN 'P' WHEN 'u' THEN 'U' WHEN 'f' THEN 'F' ELSE 'K' END)::char(1)
         AS type,
       (CASE WHEN k.convalidated OR k.contype <> 'f' THEN 'Y' ELSE 'N' END)::char(1) AS enforced,
       (CASE WHEN k.convalidated THEN 'Y' ELSE 'N' END)::char(1) AS checkexistingdata
FROM pg_constraint k
JOIN pg_class c ON c.oid = k.conrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE k.contype IN ('p', 'u', 'f', 'c')
  AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast');

CREATE VIEW syscat.checks AS
SELECT sysibm.db2name(k.conname) AS constname, sysibm.db2name(n.nspname) AS tabschema,
       sysibm.db2name(c.relname) AS tabname, 'C'::char(1) AS type,
       pg_get_expr(k.conbin, k.conrelid)::varchar AS text
FROM pg_constraint k
JOIN pg_class c ON c.oid = k.conrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE k.contype = 'c'
  AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast');

CREATE VIEW syscat.procedures AS
SELECT sysibm.db2name(n.nspname) AS procschema, sysibm.db2name(p.proname) AS procname,
       sysibm.db2name(p.proname || '_' || p.oid) AS specificname,
       p.pronargs::smallint AS parm_count
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
WHERE p.prokind = 'p' AND n.nspname NOT IN ('pg_catalog', 'information_schema');

CREATE VIEW syscat.functions AS
SELECT sysibm.db2name(n.nspname) AS funcschema, sysibm.db2name(p.proname) AS funcname,
       sysibm.db2name(p.proname || '_' || p.oid) AS specificname,
       p.pronargs::smallint AS parm_count
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
WHERE p.prokind IN ('f', 'a') AND n.nspname NOT IN ('pg_catalog', 'information_schema');

-- The objects each view reads, one row per (view, object): the rewrite rule
-- of a view depends on the relations its query names. DTYPE is the view's
-- kind ('V', 'S' for a materialized query table), BTYPE the object's.
CREATE VIEW syscat.viewdep AS
SELECT DISTINCT sysibm.db2name(vn.nspname) AS viewschema, sysibm.db2name(v.relname) AS viewname,
       (CASE v.relkind WHEN 'm' THEN 'S' ELSE 'V' END)::char(1) AS dtype,
       (CASE t.relkind WHEN 'v' THEN 'V' WHEN 'm' THEN 'S' ELSE 'T' END)::char(1) AS btype,
       sysibm.db2name(tn.nspname) AS bschema, sysibm.db2name(t.relname) AS bname
FROM pg_depend d
JOIN pg_rewrite r ON d.classid = 'pg_rewrite'::regclass AND r.oid = d.objid
JOIN pg_class v ON v.oid = r.ev_class AND v.relkind IN ('v', 'm')
JOIN pg_namespace vn ON vn.oid = v.relnamespace
JOIN pg_class t ON d.refclassid = 'pg_class'::regclass AND t.oid = d.refobjid
JOIN pg_namespace tn ON tn.oid = t.relnamespace
WHERE d.refobjid <> r.ev_class AND t.relkind IN ('r', 'v', 'p', 'm', 'f')
  AND vn.nspname NOT IN ('pg_catalog', 'information_schema');

GRANT SELECT ON ALL TABLES IN SCHEMA syscat TO PUBLIC;
