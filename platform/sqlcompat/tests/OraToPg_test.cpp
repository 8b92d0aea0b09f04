// Oracle statement texts and the PostgreSQL texts the rules make of them.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../oradrv/tests/PgTestDb.h"
#include "OraToPg.h"

using namespace sqlcompat;

// Runs Oracle statements through translateOracle and checks what it fills in: the PostgreSQL text,
// placeholder names and types, the way the statement is run, or a compiled block body. The tests
// without a database are mostly tables of cases walked by a loop. Two corpus tests replay texts
// from files on a PostgreSQL cluster through a driver session, where order matters, since DDL
// makes the tables that later texts read. The helpers between them cut the files into texts,
// supply missing objects and free names that are taken.
TEST(OraToPg, TranslatesByRule) {
    // A row pairs one Oracle text with the complete PostgreSQL text expected for it, so a changed
    // blank, letter case or clause order fails the row. Unquoted names keep their letters as
    // written, while quoted all-capital names are lowered: "ID" turns into "id" and "Mixed" stays.
    // That follows from the two databases folding unquoted names in opposite directions, Oracle to
    // capitals and PostgreSQL to small letters.
    struct Case {
        // Inputs that look alike stand side by side to pin where a rule stops. CREATE UNIQUE INDEX
        // F12_UK1 ON F12 (FID) gets a second, hash index f12_uk1$fid, yet an index on (FID,
        // NUMOFPTS), or one named A3_UK1, does not. Someone widening a rule should expect the
        // neighbour that has to stay unchanged to be the row that fails.
        const char* oracle;
        // Placeholders become $n by first appearance and without regard to case: in "SET a = :a, b
        // = :B WHERE c = :A" they give $1, $2 and $1 again, so two values serve three places. A
        // question mark is numbered too, "x = ?" giving "x = $1". An empty literal becomes NULL,
        // because Oracle treats the two as one value while PostgreSQL keeps them apart.
        const char* pg;
    } cases[] = {
        {"SELECT SYSDATE FROM DUAL ", "SELECT sysdate() FROM DUAL"},
        // NVL with a placeholder beside it is COALESCE; without one, and
        // qualified, it stays.
        {"SELECT NVL(:x, name), nvl(id, :y) FROM t WHERE NVL(tol, 0.0) = :t",
         "SELECT COALESCE($1, name), COALESCE(id, $2) FROM t WHERE NVL(tol, 0.0) = $3"},
        {"UPDATE t SET a = NVL(:a, f(b, c)), d = oracle.nvl(:d, d)",
         "UPDATE t SET a = COALESCE($1, f(b, c)), d = oracle.nvl($2, d)"},
        {"SELECT NVL((:x), name), NVL(:x || 'a', name) FROM t",
         "SELECT NVL(($1), name), NVL($1 || 'a', name) FROM t"},
        {"SELECT ID, V__1.SHAPE FROM (SELECT b.ID, b.SHAPE FROM ZEL.T b) V__1 WHERE "
         "(V__1.SHAPE.AREA > 0.002) AND f(V__1.SHAPE) = 1",
         "SELECT ID, V__1.SHAPE FROM (SELECT b.ID, b.SHAPE FROM ZEL.T b) V__1 WHERE "
         "((V__1.SHAPE).AREA > 0.002) AND f(V__1.SHAPE) = 1"},
        {"SELECT id FROM t v WHERE v.shape IS NOT NULL AND b IS NULL OR NULL IS NOT NULL",
         "SELECT id FROM t v WHERE v.shape IS DISTINCT FROM NULL AND b IS NULL OR NULL IS NOT "
         "NULL"},
        {"ALTER TABLE t MODIFY (a NUMBER(20))", "ALTER TABLE t ALTER COLUMN a TYPE numeric(20)"},
        {"ALTER TABLE o.t MODIFY name NVARCHAR2(64)",
         "ALTER TABLE o.t ALTER COLUMN name TYPE NVARCHAR2(64)"},
        {"SELECT owner.zel_lid_gen.NEXTVAL FROM DUAL",
         "SELECT nextval('owner.zel_lid_gen') FROM DUAL"},
        {"SELECT s.currval FROM dual", "SELECT currval('s') FROM dual"},
        // A lock that must not wait: another session's lock fails it, the
        // server's maintenance of the table does not.
        {"LOCK TABLE ZEL.F1,ZEL.S1 IN EXCLUSIVE MODE NOWAIT",
         "CALL oracompat.lock_table_nowait(ARRAY['ZEL.F1', 'ZEL.S1']::regclass[], 'EXCLUSIVE')"},
        {"lock table \"Odd'Name\" in share update mode nowait",
         "CALL oracompat.lock_table_nowait(ARRAY['\"Odd''Name\"']::regclass[], 'ROW SHARE')"},
        {"LOCK TABLE VERSION IN SHARE ROW EXCLUSIVE MODE NOWAIT",
         "CALL oracompat.lock_table_nowait(ARRAY['VERSION']::regclass[], 'SHARE ROW EXCLUSIVE')"},
        {"SELECT points FROM t WHERE rowid = :row_id", "SELECT points FROM t WHERE ctid = $1"},
        {"UPDATE t SET a = :a, b = :B WHERE c = :A", "UPDATE t SET a = $1, b = $2 WHERE c = $1"},
        {"SELECT UNIQUE keyword FROM zel.dbtune", "SELECT DISTINCT keyword FROM zel.dbtune"},
        {"SELECT a FROM x MINUS SELECT a FROM y", "SELECT a FROM x EXCEPT SELECT a FROM y"},
        {"GRANT SELECT ON zel.seq1 TO PUBLIC",
         "DO $oragrant$BEGIN EXECUTE 'GRANT SELECT ON zel.seq1 TO PUBLIC'; IF (SELECT relkind "
         "FROM pg_catalog.pg_class WHERE oid = pg_catalog.to_regclass('zel.seq1')) = 'S' THEN "
         "EXECUTE 'GRANT USAGE ON SEQUENCE zel.seq1 TO PUBLIC'; END IF; END$oragrant$"},
        {"SELECT USER FROM DUAL", "SELECT upper(current_user) FROM DUAL"},
        {"SELECT \"ID\", \"Mixed\" FROM \"T1\"", "SELECT \"id\", \"Mixed\" FROM \"t1\""},
        {"UPDATE t SET a = '' WHERE b = 'it''s'", "UPDATE t SET a = NULL WHERE b = 'it''s'"},
        {"INSERT INTO f VALUES (:1, EMPTY_BLOB())", "INSERT INTO f VALUES ($1, '\\x'::bytea)"},
        {"UPDATE t SET p = HEXTORAW('00')", "UPDATE t SET p = decode('00', 'hex')"},
        {"SELECT geom_id FROM c where rownum = 1", "SELECT geom_id FROM c LIMIT 1"},
        {"SELECT k FROM o.dbtune where keyword = :upper_lyr_keyword  OR keyword = :default_keyword",
         "SELECT k FROM o.dbtune where keyword = $1 OR keyword = $2"},
        {"SELECT a FROM t WHERE b = 2 AND ROWNUM <= :n FOR UPDATE",
         "SELECT a FROM t WHERE b = 2 LIMIT $1 FOR UPDATE"},
        {"SELECT a FROM t WHERE a IN (select t.column_value from table (CAST (:numtab as "
         "zel.ZELNumTab)) t)",
         "SELECT a FROM t WHERE a IN (select t.column_value from unnest($1::numeric[]) AS "
         "t(column_value))"},
        {"SELECT md.owner FROM ALL_SDO_GEOM_METADATA md, table(md.diminfo) d WHERE "
         "d.sdo_dimname = 'X'",
         "SELECT md.owner FROM ALL_SDO_GEOM_METADATA md, unnest(md.diminfo) AS d WHERE "
         "d.sdo_dimname = 'X'"},
        {"CREATE TABLE t (id INTEGER NOT NULL, n NUMBER(*,0), d DATE, p LONG RAW, b BLOB, "
         "f FLOAT(64), r RAW(16), s VARCHAR2(40 BYTE)) PCTFREE 0 INITRANS 4 "
         "STORAGE (INITIAL 64K NEXT 1M) TABLESPACE users NOLOGGING",
         "CREATE TABLE t (id numeric(38,0) NOT NULL, n numeric(38,0), d DATE, p "
         "oracompat.long_raw, b oracompat.blob, f oracompat.float_b64, r oracompat.raw, s "
         "VARCHAR2(40))"},
        {"ALTER TABLE t ADD (a NUMBER, b VARCHAR2(10))",
         "ALTER TABLE t ADD a numeric, ADD b VARCHAR2(10)"},
        {"ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (id) USING INDEX TABLESPACE x PCTFREE 5",
         "ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (id)"},
        {"CREATE SEQUENCE s MAXVALUE 999999999999999999999999999 START WITH 1 NOCACHE NOCYCLE "
         "ORDER",
         "CREATE SEQUENCE s MAXVALUE 9223372036854775807 START WITH 1 NO CYCLE"},
        {"DROP TABLE t CASCADE CONSTRAINTS", "DROP TABLE t CASCADE"},
        {"truncate table t reuse storage", "truncate table t"},
        {"LOCK TABLE v IN EXCLUSIVE MODE", "LOCK TABLE v IN EXCLUSIVE MODE"},
        {"SELECT DISTINCT COUNT (*)FROM   (SELECT privilege FROM   user_sys_privs WHERE  "
         "privilege IN ('CREATE SESSION')UNION SELECT privilege FROM   role_sys_privs)",
         "SELECT DISTINCT COUNT (*)FROM (SELECT privilege FROM user_sys_privs WHERE privilege IN "
         "('CREATE SESSION')UNION SELECT privilege FROM role_sys_privs) AS oradrv_dt1"},
        {"SELECT a.x FROM a, b WHERE a.id = b.id (+)",
         "SELECT a.x FROM a LEFT JOIN b ON a.id = b.id"},
        {"SELECT l.name, m.object_name FROM zel.layers l, zel.meta m, x WHERE l.name = "
         "m.object_name(+) AND l.owner = :o AND m.object_type(+) = 5 AND x.id BETWEEN 1 AND 2 "
         "ORDER BY 1",
         "SELECT l.name, m.object_name FROM zel.layers l CROSS JOIN x LEFT JOIN zel.meta m ON "
         "l.name = m.object_name AND m.object_type = 5 WHERE l.owner = $1 AND x.id BETWEEN 1 AND "
         "2 ORDER BY 1"},
        {"SELECT a.id FROM a WHERE a.id IN (SELECT b.id FROM b, c WHERE b.id = c.id(+))",
         "SELECT a.id FROM a WHERE a.id IN (SELECT b.id FROM b LEFT JOIN c ON b.id = c.id)"},
        {"UPDATE a SET s = :h WHERE ROWID IN (SELECT b.ROWID FROM a b, (SELECT id FROM c WHERE k = "
         ":k) d WHERE b.id = d.id(+) AND d.id IS NULL)",
         "UPDATE a SET s = $1 WHERE ctid IN (SELECT b.ctid FROM a b LEFT JOIN (SELECT id FROM c "
         "WHERE k = $2) d ON b.id = d.id WHERE d.id IS NULL)"},
        {"SELECT a.SHAPE.points, a.SHAPE.numpts,a.ID FROM zel.t a WHERE a.SHAPE.entity > 0",
         "SELECT (a.SHAPE).points, (a.SHAPE).numpts,a.ID FROM zel.t a WHERE (a.SHAPE).entity > 0"},
        {"SELECT zel.t.area, zel.t.len FROM zel.t", "SELECT zel.t.area, zel.t.len FROM zel.t"},
        {"ALTER TABLE ZEL.T ADD (SHAPE ORACOMPAT.ST_GEOMETRY NULL) LOB (SHAPE.points) STORE AS "
         "(CHUNK 8K CACHE ENABLE STORAGE IN ROW PCTVERSION 1)",
         "ALTER TABLE ZEL.T ADD SHAPE ORACOMPAT.ST_GEOMETRY NULL"},
        {"INSERT INTO f (a) VALUES (:a) RETURNING ROWID INTO :row_id",
         "INSERT INTO f (a) VALUES ($1) RETURNING ctid AS \"row_id\""},
        {"INSERT INTO w.t (a,SHAPE) VALUES (:a,:st1) RETURNING t.SHAPE.points INTO :points_out",
         "INSERT INTO w.t (a,SHAPE) VALUES ($1,$2) RETURNING (t.SHAPE).points AS \"points_out\", "
         "t.tableoid AS \"points_out$oid\", t.ctid AS \"points_out$ctid\", 'shape'::text AS "
         "\"points_out$col\", 'points'::text AS \"points_out$field\""},
        {"CREATE GLOBAL TEMPORARY TABLE zel.gtt1 (registration_id INTEGER,globalid NCHAR(38)) ON "
         "COMMIT DELETE ROWS",
         "CREATE TEMP TABLE gtt1 (registration_id numeric(38,0),globalid NCHAR(38)) ON COMMIT "
         "DELETE ROWS"},
        {"SELECT a /*+ FIRST_ROWS */ FROM t -- note\n WHERE x = ?", "SELECT a FROM t WHERE x = $1"},
        {"ALTER TABLE states MODIFY (lineage_length NULL)",
         "ALTER TABLE states ALTER COLUMN lineage_length DROP NOT NULL"},
        {"ALTER TABLE versions      MODIFY (version_id NOT NULL)",
         "ALTER TABLE versions ALTER COLUMN version_id SET NOT NULL"},
        {"ALTER TABLE zel.m MODIFY (object_name varchar(160), n NUMBER(10) DEFAULT 0 NOT NULL)",
         "ALTER TABLE zel.m ALTER COLUMN object_name TYPE varchar(160), ALTER COLUMN n TYPE "
         "numeric(10), ALTER COLUMN n SET DEFAULT 0, ALTER COLUMN n SET NOT NULL"},
        {"ALTER TABLE t MODIFY c NVARCHAR2(64)", "ALTER TABLE t ALTER COLUMN c TYPE NVARCHAR2(64)"},
        {"ALTER TABLE t MODIFY (d DEFAULT SYSDATE)",
         "ALTER TABLE t ALTER COLUMN d SET DEFAULT sysdate()"},
        {"ALTER TABLE zel.dbtune DROP (config_string)",
         "ALTER TABLE zel.dbtune DROP COLUMN config_string"},
        {"ALTER TABLE t DROP (a, b) CASCADE CONSTRAINT CHECKPOINT 1000",
         "ALTER TABLE t DROP COLUMN a CASCADE, DROP COLUMN b CASCADE"},
        {"ALTER TABLE t DROP CONSTRAINT t_uk", "ALTER TABLE t DROP CONSTRAINT t_uk"},
        {"RENAME versions TO versions_80_temp", "ALTER TABLE versions RENAME TO versions_80_temp"},
        {"ALTER TABLE zel.t DISABLE CONSTRAINT T_UK",
         "SELECT oracompat.disable_constraint('zel.t', 't_uk')"},
        {"ALTER TABLE ALICE.STATES ENABLE VALIDATE CONSTRAINT STATES_FK",
         "SELECT oracompat.validate_constraint('ALICE.STATES', 'states_fk')"},
        {"ALTER TABLE t ENABLE CONSTRAINT t_fk", "SELECT oracompat.check_constraint('t', 't_fk')"},
        {"ALTER TABLE t ENABLE NOVALIDATE CONSTRAINT \"Mixed\" CASCADE",
         "SELECT oracompat.check_constraint('t', 'Mixed')"},
        {"create or replace type zel.ZELNumTab is table of number",
         "SELECT oracompat.create_number_table_type('zel.ZELNumTab')"},
        {"CREATE TYPE n2 AS VARRAY(100) OF NUMBER",
         "SELECT oracompat.create_number_table_type('n2')"},
        {"GRANT SELECT ON t TO PUBLIC WITH GRANT OPTION",
         "DO $oragrant$BEGIN EXECUTE 'GRANT SELECT ON t TO PUBLIC'; IF (SELECT relkind FROM "
         "pg_catalog.pg_class WHERE oid = pg_catalog.to_regclass('t')) = 'S' THEN EXECUTE 'GRANT "
         "USAGE ON SEQUENCE t TO PUBLIC'; END IF; END$oragrant$"},
        {"GRANT SELECT, INSERT ON t TO PUBLIC WITH GRANT OPTION",
         "GRANT SELECT, INSERT ON t TO PUBLIC"},
        {"UPDATE versions SET    version_id = ROWNUM",
         "UPDATE versions SET version_id = oradrv_rn.rn FROM (SELECT versions.ctid AS rid, "
         "row_number() over () AS rn FROM versions) oradrv_rn WHERE versions.ctid = oradrv_rn.rid"},
        {"UPDATE zel.v x SET id = ROWNUM WHERE x.id IS NULL",
         "UPDATE zel.v x SET id = oradrv_rn.rn FROM (SELECT x.ctid AS rid, row_number() over () "
         "AS rn FROM zel.v x WHERE x.id IS NULL) oradrv_rn WHERE x.ctid = oradrv_rn.rid"},
        {"INSERT INTO v SELECT name, ROWNUM FROM w",
         "INSERT INTO v SELECT name, row_number() over () FROM w"},
        {"UPDATE v outer SET p = (SELECT inner.id FROM v inner WHERE outer.n = inner.n)",
         "UPDATE v \"outer\" SET p = (SELECT \"inner\".id FROM v \"inner\" WHERE \"outer\".n = "
         "\"inner\".n)"},
        {"SELECT a FROM x LEFT OUTER JOIN y ON x.a = y.a INNER JOIN z ON z.a = x.a",
         "SELECT a FROM x LEFT OUTER JOIN y ON x.a = y.a INNER JOIN z ON z.a = x.a"},
        {"CREATE OR REPLACE PROCEDURE ZEL1_TEST AS /* access */ pvalue  INTEGER; BEGIN /* plsql "
         "*/ pvalue := zel.zel_util.C_package_release; END;",
         "CREATE OR REPLACE PROCEDURE ZEL1_TEST() LANGUAGE plpgsql AS $oradrv$\nDECLARE\npvalue "
         "numeric;\nBEGIN\npvalue := zel_util.C_package_release() ;\nEND\n$oradrv$"},
        {"CREATE OR REPLACE PROCEDURE ZEL_FLAG_DELTA_RI_ENABLED (flag_value  OUT  NUMBER) IS "
         "BEGIN flag_value := zel_util.C_true; END ZEL_FLAG_DELTA_RI_ENABLED;",
         "CREATE OR REPLACE PROCEDURE ZEL_FLAG_DELTA_RI_ENABLED(INOUT flag_value numeric) "
         "LANGUAGE plpgsql AS $oradrv$\nBEGIN\nflag_value := zel_util.C_true() ;\nEND\n$oradrv$"},
        {"CREATE PROCEDURE p3 (a OUT NUMBER, b OUT NUMBER) AS BEGIN a := 1; b := 2; END p3",
         "CREATE OR REPLACE PROCEDURE p3(INOUT a numeric, INOUT b numeric) LANGUAGE plpgsql AS "
         "$oradrv$\nBEGIN\na := 1 ;\nb := 2 ;\nEND\n$oradrv$"},
        {"CREATE PROCEDURE p2 IS BEGIN NULL; END;",
         "CREATE OR REPLACE PROCEDURE p2() LANGUAGE plpgsql AS "
         "$oradrv$\nBEGIN\nNULL;\nEND\n$oradrv$"},
        {"CREATE OR REPLACE TRIGGER zel.t_ins AFTER INSERT OR UPDATE OF a, b ON zel.t FOR EACH ROW "
         "BEGIN IF INSERTING THEN zel.pkg.note(:new.a); END IF; END;",
         "CREATE OR REPLACE FUNCTION zel.oradrv_trg_t_ins() RETURNS trigger LANGUAGE plpgsql AS "
         "$oradrv$\nBEGIN\nBEGIN\nIF ( TG_OP = 'INSERT' ) THEN\nCALL pkg.note( NEW.a ) ;\nEND "
         "IF;\nEND;\nIF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\nRETURN NEW;\nEND\n$oradrv$;\n"
         "CREATE OR REPLACE TRIGGER t_ins AFTER INSERT OR UPDATE OF a, b ON zel.t FOR EACH ROW "
         "EXECUTE FUNCTION zel.oradrv_trg_t_ins()"},
        {"DROP TRIGGER zel.V12_INSERT", "SELECT oracompat.drop_trigger('zel.V12_INSERT')"},
        {"ALTER TRIGGER SPCOL_DEL_CASCADE_3 DISABLE",
         "SELECT oracompat.alter_trigger('SPCOL_DEL_CASCADE_3', false)"},
        {"ALTER TRIGGER zel.SPCOL_DEL_CASCADE_3 ENABLE",
         "SELECT oracompat.alter_trigger('zel.SPCOL_DEL_CASCADE_3', true)"},
        {"CREATE OR REPLACE TRIGGER zel.t_del AFTER DELETE ON zel.t FOR EACH ROW DECLARE bad "
         "EXCEPTION; BEGIN IF :old.a IS NULL THEN RAISE bad; END IF; EXCEPTION WHEN bad THEN "
         "NULL; END;",
         "CREATE OR REPLACE FUNCTION zel.oradrv_trg_t_del() RETURNS trigger LANGUAGE plpgsql AS "
         "$oradrv$\nBEGIN\nDECLARE\nBEGIN\nIF OLD.a IS NULL THEN\nRAISE EXCEPTION USING ERRCODE = "
         "'ZX001';\nEND IF;\nEXCEPTION WHEN SQLSTATE 'ZX001' THEN\nNULL;\nEND;\nIF TG_OP = "
         "'DELETE' THEN RETURN OLD; END IF;\nRETURN NEW;\nEND\n$oradrv$;\nCREATE OR REPLACE "
         "TRIGGER "
         "t_del AFTER DELETE ON zel.t FOR EACH ROW EXECUTE FUNCTION zel.oradrv_trg_t_del()"},
        {"ALTER TABLE ZEL.F1 DROP PRIMARY KEY CASCADE",
         "SELECT oracompat.drop_primary_key('ZEL.F1', true)"},
        {"ALTER TABLE f1 DROP PRIMARY KEY", "SELECT oracompat.drop_primary_key('f1', false)"},
        {"SELECT ROWNUM,owner,table_name FROM zel.layers WHERE ROWNUM <= 10",
         "SELECT row_number() over (),owner,table_name FROM zel.layers LIMIT 10"},
        {"ALTER INDEX zel.x_ix REBUILD COMPUTE STATISTICS NOLOGGING", "REINDEX INDEX zel.x_ix"},
        {"ALTER INDEX x_pk RENAME TO x_pk2", "ALTER INDEX x_pk RENAME TO x_pk2"},
        {"ANALYZE TABLE zel.t ESTIMATE STATISTICS SAMPLE 20 PERCENT", "ANALYZE zel.t"},
        {"CREATE BITMAP INDEX b_ix ON t (a) NOLOGGING ONLINE", "CREATE INDEX b_ix ON t (a)"},
        // A feature table's unique index of its ids comes with a hash index
        // of them, and goes with it; other unique indexes come alone.
        {"CREATE UNIQUE INDEX ZEL.F3_UK1 ON ZEL.F3 (FID) PCTFREE 0 INITRANS 4 NOLOGGING",
         "CREATE UNIQUE INDEX F3_UK1 ON ZEL.F3 (FID); CREATE INDEX IF NOT EXISTS f3_uk1$fid ON "
         "ZEL.F3 USING hash (fid)"},
        {"CREATE UNIQUE INDEX F12_UK1 ON F12 (FID) ",
         "CREATE UNIQUE INDEX F12_UK1 ON F12 (FID); CREATE INDEX IF NOT EXISTS f12_uk1$fid ON F12 "
         "USING hash (fid)"},
        {"CREATE UNIQUE INDEX F3_UK1 ON F3 (FID, NUMOFPTS)",
         "CREATE UNIQUE INDEX F3_UK1 ON F3 (FID, NUMOFPTS)"},
        {"CREATE UNIQUE INDEX A3_UK1 ON A3 (FID)", "CREATE UNIQUE INDEX A3_UK1 ON A3 (FID)"},
        // So does a business table's unique index of its spatial column.
        {"CREATE UNIQUE INDEX ZEL.A3_IX1 on ZEL.STREETS (SHAPE) PCTFREE 0 INITRANS 4 NOLOGGING",
         "CREATE UNIQUE INDEX A3_IX1 on ZEL.STREETS (SHAPE); CREATE INDEX IF NOT EXISTS "
         "a3_ix1$fid ON ZEL.STREETS USING hash (SHAPE)"},
        {"CREATE UNIQUE INDEX A12_IX1 on \"Roads\" (\"Geom\") ",
         "CREATE UNIQUE INDEX A12_IX1 on \"Roads\" (\"Geom\"); CREATE INDEX IF NOT EXISTS "
         "a12_ix1$fid ON \"Roads\" USING hash (\"Geom\")"},
        {"CREATE UNIQUE INDEX A3_IX1 ON T (SHAPE, ID)",
         "CREATE UNIQUE INDEX A3_IX1 ON T (SHAPE, ID)"},
        {"CREATE INDEX ZEL.A3_IX1_a on ZEL.A7 (SHAPE)", "CREATE INDEX A3_IX1_a on ZEL.A7 (SHAPE)"},
        {"CREATE UNIQUE INDEX A3_IX2 ON T (SHAPE)", "CREATE UNIQUE INDEX A3_IX2 ON T (SHAPE)"},
        {"DROP INDEX ZEL.A3_IX1", "DROP INDEX ZEL.A3_IX1; DROP INDEX IF EXISTS ZEL.a3_ix1$fid"},
        {"DROP INDEX ZEL.A3_IX1_a", "DROP INDEX ZEL.A3_IX1_a"},
        {"DROP INDEX ZEL.F1_UK1", "DROP INDEX ZEL.F1_UK1; DROP INDEX IF EXISTS ZEL.f1_uk1$fid"},
        {"DROP INDEX F1_UK1", "DROP INDEX F1_UK1; DROP INDEX IF EXISTS f1_uk1$fid"},
        {"DROP INDEX F1_AREA_IX2", "DROP INDEX F1_AREA_IX2"},
        {"CREATE INDEX zel.s1_ix2 on zel.s1 (sp_fid) ", "CREATE INDEX s1_ix2 on zel.s1 (sp_fid)"},
        {"ALTER TABLE t ADD CONSTRAINT c_fk FOREIGN KEY (a) REFERENCES u (a) EXCEPTIONS INTO "
         "zel.zel_exceptions",
         "ALTER TABLE t ADD CONSTRAINT c_fk FOREIGN KEY (a) REFERENCES u (a)"},
        {"ALTER TABLE zel.F4 DISABLE PRIMARY KEY CASCADE",
         "SELECT oracompat.drop_primary_key('zel.F4', true)"},
        {"CREATE TABLE zel.ZEL_EXCEPTIONS (row_id rowid, owner NVARCHAR2(30))",
         "CREATE TABLE zel.ZEL_EXCEPTIONS (row_id text, owner NVARCHAR2(30))"},
        {"CREATE VIEW zel.v AS SELECT a FROM zel.t WITH READ ONLY",
         "CREATE VIEW zel.v AS SELECT a FROM zel.t"},
        // A view of every column of one table keeps its row ids.
        {"create view ZEL.F2 as select * from ZEL.F1",
         "create view ZEL.F2 as select ctid AS ctid, * from ZEL.F1"},
        {"CREATE VIEW zel.v AS SELECT * FROM zel.t WHERE a > 1",
         "CREATE VIEW zel.v AS SELECT * FROM zel.t WHERE a > 1"},
        {"CREATE VIEW zel.v AS SELECT * FROM zel.t, zel.u",
         "CREATE VIEW zel.v AS SELECT * FROM zel.t, zel.u"},
        {"CREATE VIEW zel.v AS SELECT /*+ FIRST_ROWS */ * FROM zel.t",
         "CREATE VIEW zel.v AS SELECT * FROM zel.t"},
        {"INSERT INTO tr (parse, execute, fetch) VALUES (:1, :2, :3)",
         "INSERT INTO tr (parse, execute, \"fetch\") VALUES ($1, $2, $3)"},
        {"ALTER TABLE p ADD (s NVARCHAR2(32) DEFAULT N'U' NOT NULL,n INTEGER)",
         "ALTER TABLE p ADD s NVARCHAR2(32) DEFAULT N'U' NOT NULL, ADD n numeric(38,0)"},
        {"INSERT INTO GIS.A12 ROADS (ID,ZEL_STATE_ID) VALUES ( :a1,:s1)",
         "INSERT INTO GIS.A12 AS ROADS (ID,ZEL_STATE_ID) VALUES ( $1,$2)"},
        {"INSERT INTO t (a) VALUES (:a1)", "INSERT INTO t (a) VALUES ($1)"},
        // A member of an engine package in a statement: the owner's entry.
        {"SELECT a FROM BOB.D5 WHERE BOB.version_util.in_current_lineage (DELETED_AT) > 0 AND "
         "zel.ZEL_UTIL.C_true = 1 AND x.y.z(1) = 2",
         "SELECT a FROM BOB.D5 WHERE BOB.\"version_util.in_current_lineage\" (DELETED_AT) > 0 AND "
         "zel.\"zel_util.c_true\"() = 1 AND x.y.z(1) = 2"},
        // A multiversion view: the (+) joins of each branch, the package
        // members as the owner's entries.
        {"CREATE OR REPLACE VIEW BOB.ROADS_MV AS SELECT b.OBJECTID,b.NAME,0 ZEL_STATE_ID FROM "
         "BOB.ROADS b,(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM BOB.D5 WHERE ZEL_STATE_ID = 0 "
         "AND BOB.version_util.in_current_lineage (DELETED_AT) > 0) d WHERE b.OBJECTID = "
         "d.ZEL_DELETES_ROW_ID(+) AND d.ZEL_STATE_ID IS NULL UNION ALL SELECT "
         "a.OBJECTID,a.NAME,a.ZEL_STATE_ID FROM BOB.A5 a,(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID "
         "FROM BOB.D5 WHERE BOB.version_util.in_current_lineage (DELETED_AT) > 0) d WHERE "
         "a.OBJECTID = d.ZEL_DELETES_ROW_ID(+) AND a.ZEL_STATE_ID = d.ZEL_STATE_ID(+) AND "
         "BOB.version_util.in_current_lineage (a.ZEL_STATE_ID) > 0 AND d.ZEL_STATE_ID IS NULL ",
         "CREATE OR REPLACE VIEW BOB.ROADS_MV AS SELECT b.OBJECTID,b.NAME,0 ZEL_STATE_ID FROM "
         "BOB.ROADS b LEFT JOIN (SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM BOB.D5 WHERE "
         "ZEL_STATE_ID = 0 AND BOB.\"version_util.in_current_lineage\" (DELETED_AT) > 0) d ON "
         "b.OBJECTID = d.ZEL_DELETES_ROW_ID WHERE d.ZEL_STATE_ID IS NULL UNION ALL SELECT "
         "a.OBJECTID,a.NAME,a.ZEL_STATE_ID FROM BOB.A5 a LEFT JOIN (SELECT "
         "ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM BOB.D5 WHERE "
         "BOB.\"version_util.in_current_lineage\" (DELETED_AT) > 0) d ON a.OBJECTID = "
         "d.ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = d.ZEL_STATE_ID WHERE "
         "BOB.\"version_util.in_current_lineage\" (a.ZEL_STATE_ID) > 0 AND d.ZEL_STATE_ID IS NULL"},
        // An INSTEAD OF trigger that calls the owner's packages and reads a
        // cursor.
        {"CREATE OR REPLACE TRIGGER BOB.V5_DELETE INSTEAD OF DELETE ON BOB.ROADS_MV FOR EACH ROW "
         "DECLARE current_state BOB.version_util.state_id_t := BOB.version_util.current_state; "
         "lock_owner BOB.L5.user_name%TYPE; lock_found BOOLEAN; CURSOR lock_check_cursor IS "
         "SELECT user_name FROM BOB.L5 WHERE row_id = :old.OBJECTID AND user_name <> "
         "BOB.zel_util.zel_user; BEGIN /* VelZEL plsql */ "
         "BOB.version_util.current_version_writable; OPEN lock_check_cursor; FETCH "
         "lock_check_cursor INTO lock_owner; lock_found := lock_check_cursor%FOUND; CLOSE "
         "lock_check_cursor; IF lock_found THEN raise_application_error "
         "(BOB.zel_util.ZE_LOCK_CONFLICT,'Row ' || TO_CHAR (:old.OBJECTID) || ' locked by ' || "
         "lock_owner); END IF; IF :old.zel_state_id != current_state THEN INSERT INTO BOB.D5 "
         "(DELETED_AT,ZEL_DELETES_ROW_ID,ZEL_STATE_ID) VALUES (current_state, "
         ":old.OBJECTID,:old.zel_state_id); ELSE DELETE FROM BOB.A5 WHERE OBJECTID = "
         ":old.OBJECTID AND zel_state_id = :old.zel_state_id; END IF; "
         "BOB.version_util.flag_mvtable_modified (5,current_state); END;",
         "CREATE OR REPLACE FUNCTION BOB.oradrv_trg_v5_delete() RETURNS trigger SECURITY DEFINER "
         "SET search_path = BOB, package_entries, \"$user\", oracle, oracompat, pg_catalog, "
         "public, pg_temp LANGUAGE plpgsql "
         "AS $oradrv$\nBEGIN\nDECLARE\ncurrent_state version_util.state_id_t := "
         "\"version_util.current_state\"() ;\nlock_owner BOB.L5.user_name%TYPE;\nlock_found "
         "BOOLEAN;\nlock_check_cursor CURSOR  FOR SELECT user_name FROM BOB.L5 WHERE row_id = "
         "OLD.OBJECTID AND user_name <> \"zel_util.zel_user\"() ;\nBEGIN\nCALL "
         "\"version_util.current_version_writable\"();\nOPEN lock_check_cursor ;\nFETCH "
         "lock_check_cursor INTO lock_owner ;\nlock_found := FOUND ;\nCLOSE lock_check_cursor "
         ";\nIF lock_found THEN\nCALL raise_application_error( \"zel_util.ze_lock_conflict\"() , "
         "'Row ' || TO_CHAR( OLD.OBJECTID ) || ' locked by ' || lock_owner ) ;\nEND IF;\nIF "
         "OLD.zel_state_id != current_state THEN\nINSERT INTO BOB.D5( DELETED_AT , "
         "ZEL_DELETES_ROW_ID , ZEL_STATE_ID ) VALUES( current_state , OLD.OBJECTID , "
         "OLD.zel_state_id ) ;\nELSE\nDELETE FROM BOB.A5 WHERE OBJECTID = OLD.OBJECTID AND "
         "zel_state_id = OLD.zel_state_id ;\nEND IF;\nCALL \"version_util.flag_mvtable_modified\"( "
         "5 , current_state ) ;\nEND;\nIF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\nRETURN "
         "NEW;\nEND\n$oradrv$;\nCREATE OR REPLACE TRIGGER V5_DELETE INSTEAD OF DELETE ON "
         "BOB.ROADS_MV FOR EACH ROW EXECUTE FUNCTION BOB.oradrv_trg_v5_delete()"},
    };
    // Conditions marked (+) leave WHERE for the ON of a LEFT JOIN, those against a constant
    // included. In the zel.layers row, l.name = m.object_name(+) and m.object_type(+) = 5 both
    // land in ON, while l.owner = :o stays in WHERE. Left in WHERE, object_type = 5 would drop the
    // layers that have no matching meta row. Table x, which carries no (+), is placed before the
    // outer join with CROSS JOIN.
    for (const Case& c : cases) {
        // A Translation and message of its own for each row keep what one text filled in, such as
        // its binds, out of the next comparison.
        Translation t;
        std::string err;
        // ASSERT_TRUE returns from the test body at the first text that does not translate, so the
        // rows after it go unchecked in that run. A wrong text is reported by EXPECT_EQ below and
        // the loop goes on.
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        // The ROWNUM updates show a rewrite that moves whole clauses. PostgreSQL allows no window
        // function in SET, so a subquery pairs each row's ctid with row_number() over () and the
        // update joins back on ctid. The WHERE moves into that subquery, so numbers are given to
        // the chosen rows alone: if three rows have x.id IS NULL, they get 1, 2 and 3.
        EXPECT_EQ(t.text, c.pg) << c.oracle;
    }
}

// PostgreSQL has no EXCEPTIONS INTO clause for a constraint. The translation therefore cuts it
// from the statement and hands the table's name back in exceptionsInto, separate from the text
// that is run.
TEST(OraToPg, AnExceptionsTableIsKeptForTheDriver) {
    struct Case {
        const char* oracle;
        // The name is expected as the statement spells it, with the owner if one is given:
        // "zel.ZEL_EXCEPTIONS" in the first row and plain "ZEL_EXCEPTIONS" in the second. An empty
        // string means that the statement has no such clause.
        const char* table;
    } cases[] = {
        {"ALTER TABLE zel.F4 ADD CONSTRAINT F4_PK PRIMARY KEY (FID) USING INDEX PCTFREE 0 "
         "EXCEPTIONS INTO zel.ZEL_EXCEPTIONS",
         "zel.ZEL_EXCEPTIONS"},
        {"ALTER TABLE roads ADD CONSTRAINT A4_FK1 FOREIGN KEY (shape) REFERENCES zel.F4 EXCEPTIONS "
         "INTO ZEL_EXCEPTIONS",
         "ZEL_EXCEPTIONS"},
        {"ALTER TABLE roads ADD CONSTRAINT r_uk UNIQUE (name)", ""},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        EXPECT_EQ(t.exceptionsInto, c.table) << c.oracle;
        // Since the table's own name ends in EXCEPTIONS, this search also catches the case where
        // the clause's keywords were removed but the name was left behind in the text.
        EXPECT_EQ(t.text.find("EXCEPTIONS"), std::string::npos) << t.text;
    }
}

// What the driver learns of a query: a read of one column by a row id
// alone, and no table named twice (a row id and another column of one
// table belong to the same row).
TEST(OraToPg, ReadsByRowIdAndTablesNamedOnce) {
    struct Case {
        const char* oracle;
        // The rows narrow down rowIdRead by changing one thing at a time: a second column, a
        // further condition, even the harmless "AND 1 = 1", or FOR UPDATE turns it off. A quoted
        // column and a numbered placeholder do not. The other flag is independent of it, and a
        // plain read by fid has false and true.
        bool rowIdRead, tablesOnce;
    } cases[] = {
        {"SELECT points FROM ZEL.F12 WHERE rowid = :row_id", true, true},
        {"select \"Points\" from f1 where ROWID=:1", true, true},
        {"SELECT points FROM F1 WHERE ROWID = :r AND 1 = 1", false, true},
        {"SELECT points, fid FROM F1 WHERE ROWID = :r", false, true},
        {"SELECT points FROM F1 WHERE ROWID = :r FOR UPDATE", false, true},
        {"SELECT points FROM F1 WHERE fid = :r", false, true},
        {"UPDATE F1 SET points = NULL WHERE ROWID = :r", false, false},
        {"SELECT S_.eminx, SHAPE.points, SHAPE.rowid FROM (SELECT DISTINCT sp_fid, eminx FROM "
         "ZEL.S1 SP_ WHERE SP_.gx >= :1) S_, ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid",
         false, true},
        {"SELECT a.val, b.ROWID FROM lvk a, lvk b WHERE a.id = b.id", false, false},
        {"SELECT a.val, b.ROWID FROM zel.lvk a JOIN lvk b ON a.id = b.id", false, false},
        {"SELECT val FROM t WHERE id IN (SELECT id FROM t WHERE x = 1)", false, false},
        {"SELECT val FROM t UNION SELECT val FROM u", false, true},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        EXPECT_EQ(t.rowIdRead, c.rowIdRead) << c.oracle;
        // Owners are left out of the comparison of table names, so "zel.lvk a JOIN lvk b" counts
        // as one table named twice. Subqueries and UNION branches are looked into as well: t
        // inside an IN subquery of a query on t gives false, while t in one branch and u in the
        // other gives true. The UPDATE is expected to report false although it names F1 once.
        EXPECT_EQ(t.tablesOnce, c.tablesOnce) << c.oracle;
    }
}

// Placeholders compared with a row id, or listed against one, are row ids;
// those of a subquery that yields the row ids are its own.
TEST(OraToPg, PlaceholdersBesideRowIdsAreRowIds) {
    const struct {
        const char* oracle;
        // One entry for each distinct placeholder, in the order of first appearance. "tid" is
        // PostgreSQL's type of a row id, and an empty string stands for a placeholder that is
        // given no type. In the last row :h is an assigned value and :k sits in the subquery, so
        // both stay empty even though ROWID IN precedes the subquery.
        std::vector<std::string> types;
    } cases[] = {
        {"SELECT a FROM t WHERE ROWID = :r AND b = :b", {"tid", ""}},
        {"DELETE FROM t WHERE ROWID IN (:r1, :r2)", {"tid", "tid"}},
        {"UPDATE t SET s = :h WHERE ROWID IN (SELECT a.ROWID FROM t a WHERE a.k = :k)", {"", ""}},
    };
    for (const auto& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        std::vector<std::string> types = t.bindTypes;
        // The comparison needs a list as long as binds, and bindTypes may stop short of it.
        // Growing the copy fills the end with empty strings: for :r and :b, a list holding just
        // "tid" becomes "tid" and "", which equals the expected pair.
        types.resize(t.binds.size());
        EXPECT_EQ(types, c.types) << c.oracle;
    }
}

// A layer's grid table keeps its integers as 64-bit integers; every other
// table's INTEGER is NUMBER(38,0).
TEST(OraToPg, TheGridTableKeepsItsIntegersAs64Bit) {
    struct Case {
        const char* oracle;
        // The table's name alone selects the type: an S followed by digits and nothing more, with
        // or without an owner, in either case. S12 and zel.s3 qualify, whereas S12X has a letter
        // after the digits, SS1 one before them and S no digits. ALTER TABLE follows the same rule
        // as CREATE TABLE, so a column added later does not differ from the first ones.
        const char* type; // the type the first column gets
    } cases[] = {
        {"CREATE TABLE S12 (sp_fid INTEGER NOT NULL, gx INTEGER NOT NULL)", "oracompat.integer64"},
        {"CREATE TABLE zel.s3 (sp_fid INTEGER NOT NULL) PCTFREE 0", "oracompat.integer64"},
        {"ALTER TABLE S3 ADD (extra SMALLINT)", "oracompat.integer64"},
        {"CREATE TABLE F12 (fid INTEGER NOT NULL)", "numeric(38,0)"},
        {"CREATE TABLE roads (shape INTEGER)", "numeric(38,0)"},
        {"CREATE TABLE S12X (a INTEGER)", "numeric(38,0)"},
        {"CREATE TABLE SS1 (a INTEGER)", "numeric(38,0)"},
        {"CREATE TABLE S (a INTEGER)", "numeric(38,0)"},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        // Finding the type somewhere in the text is enough for the tables with one column. The
        // first row has two integer columns, and this search alone would pass if just one of them
        // had been changed.
        EXPECT_NE(t.text.find(c.type), std::string::npos) << c.oracle << " -> " << t.text;
        // For a grid table the word numeric must be missing altogether, which covers the second
        // column of S12. The NUMBER(38,0) rows skip this check because their expected type
        // contains the word.
        if (std::string(c.type) != "numeric(38,0)") {
            EXPECT_EQ(t.text.find("numeric"), std::string::npos) << t.text;
        }
    }
}

// A search of a layer's grid table by two or three levels tests the
// features' envelopes on the rows the levels' cell ranges find, not in the
// ranges' index scans: the envelope columns are compared through a COALESCE
// of the column alone. Any other form (one level, another table, the
// envelope test elsewhere) is left as it is.
TEST(OraToPg, GridSearchesTestTheEnvelopeOnTheRowsFound) {
    // The blanks are uneven on purpose of the check: two stand before the first closing
    // parenthesis and a line break ends the fragment. The expected text has one blank in place of
    // such a run, so these rows show that the grid search is recognized from its tokens and not
    // from its exact layout.
    const std::string levels2 = "((SP_.gx >= :1 AND SP_.gx <= :2 AND SP_.gy >= :3 AND SP_.gy <= "
                                ":4  ) OR (SP_.gx >= :5 AND SP_.gx <= :6 AND SP_.gy >= :7 AND "
                                "SP_.gy <= :8))\n";
    // A third level of cell ranges, with the line break and blanks placed differently around its
    // OR. It takes the placeholders up to :12, so the envelope test that follows starts at :13.
    const std::string levels3 = "((SP_.gx >= :1 AND SP_.gx <= :2 AND SP_.gy >= :3 AND SP_.gy <= "
                                ":4  ) OR (SP_.gx >= :5 AND SP_.gx <= :6 AND SP_.gy >= :7 AND "
                                "SP_.gy <= :8\n ) OR ( SP_.gx >= :9 AND SP_.gx <= :10 AND SP_.gy "
                                ">= :11 AND SP_.gy <= :12))\n";
    // The ranges come back unchanged apart from blanks and placeholder numbers. The rewrite
    // concerns the four envelope comparisons after them, so this fragment is shared by rows that
    // are rewritten and rows that are not.
    const std::string pg2 = "((SP_.gx >= $1 AND SP_.gx <= $2 AND SP_.gy >= $3 AND SP_.gy <= $4 ) "
                            "OR (SP_.gx >= $5 AND SP_.gx <= $6 AND SP_.gy >= $7 AND SP_.gy <= $8))";
    const std::string pg3 = "((SP_.gx >= $1 AND SP_.gx <= $2 AND SP_.gy >= $3 AND SP_.gy <= $4 ) "
                            "OR (SP_.gx >= $5 AND SP_.gx <= $6 AND SP_.gy >= $7 AND SP_.gy <= $8 "
                            ") OR ( SP_.gx >= $9 AND SP_.gx <= $10 AND SP_.gy >= $11 AND SP_.gy "
                            "<= $12))";
    // The envelope placeholders continue the count of the fragment they follow: two levels use
    // eight, so these are :9 to :12, and after three levels they are :13 to :16. Pairing a levels
    // fragment with the wrong one would still translate, but to other numbers than the expected
    // text holds.
    const std::string env2 = " AND SP_.eminx <= :9 AND SP_.eminy <= :10 AND SP_.emaxx >= :11 AND "
                             "SP_.emaxy >= :12\n";
    const std::string env3 = " AND SP_.eminx <= :13 AND SP_.eminy <= :14 AND SP_.emaxx >= :15 "
                             "AND SP_.emaxy >= :16\n";
    // The expected rewrite wraps the column side of the comparisons and leaves operators, order
    // and placeholders alone. SP_.eminx <= :9 becomes COALESCE(SP_.eminx) <= $9. With one argument
    // COALESCE returns that argument, null included, so the rows that pass the test are the same.
    const std::string filter2 = " AND COALESCE(SP_.eminx) <= $9 AND COALESCE(SP_.eminy) <= $10 "
                                "AND COALESCE(SP_.emaxx) >= $11 AND COALESCE(SP_.emaxy) >= $12";
    const std::string filter3 = " AND COALESCE(SP_.eminx) <= $13 AND COALESCE(SP_.eminy) <= $14 "
                                "AND COALESCE(SP_.emaxx) >= $15 AND COALESCE(SP_.emaxy) >= $16";
    // The expected envelope test where the rewrite must stay out, after three levels of ranges. It
    // serves the row on ZEL.T1, which is no grid table, and the row whose last comparison goes on
    // with "* 2", so that the form must be checked past the fourth placeholder.
    const std::string kept3 = " AND SP_.eminx <= $13 AND SP_.eminy <= $14 AND SP_.emaxx >= $15 "
                              "AND SP_.emaxy >= $16";
    // The members are std::string and not const char*, as the rows are put together from the
    // fragments above at run time; a pointer into such a temporary would dangle once the row is
    // built.
    struct Case {
        std::string oracle, pg;
    } cases[] = {
        // The features of a box with their business rows, three levels.
        {"SELECT /*+ LEADING INDEX(S_ S1_IX1) INDEX(SHAPE F1_UK1) INDEX(STREETS A1_IX1) */ "
         "ID,S_.eminx,S_.eminy,S_.emaxx,S_.emaxy \n,SHAPE.fid,SHAPE.numofpts,SHAPE.entity,"
         "SHAPE.points,SHAPE.rowid \n FROM (SELECT  /*+ INDEX(SP_ S1_IX1) */ \nDISTINCT sp_fid, "
         "eminx, eminy, emaxx, emaxy FROM ZEL.S1 SP_ \n WHERE " +
             levels3 + env3 +
             ") S_ , ZEL.STREETS,\n ZEL.F1 SHAPE \n WHERE S_.sp_fid = "
             "SHAPE.fid AND ZEL.STREETS.SHAPE = S_.sp_fid\n",
         "SELECT ID,S_.eminx,S_.eminy,S_.emaxx,S_.emaxy ,S_.sp_fid AS fid,SHAPE.numofpts,"
         "SHAPE.entity,SHAPE.points,SHAPE.ctid FROM (SELECT DISTINCT sp_fid, eminx, eminy, emaxx, "
         "emaxy FROM ZEL.S1 SP_ WHERE " +
             pg3 + filter3 +
             " ) S_ , ZEL.STREETS, ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid AND "
             "ZEL.STREETS.SHAPE = S_.sp_fid"},
        // The features alone, two levels.
        {"SELECT S_.eminx,S_.emaxy FROM (SELECT DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM "
         "zel.s12 SP_ WHERE " +
             levels2 + env2 + ") S_, ZEL.F12 SHAPE WHERE S_.sp_fid = SHAPE.fid",
         "SELECT S_.eminx,S_.emaxy FROM (SELECT DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM "
         "zel.s12 SP_ WHERE " +
             pg2 + filter2 + " ) S_, ZEL.F12 SHAPE WHERE S_.sp_fid = SHAPE.fid"},
        // The grid rows joined with the business table in the subquery.
        {"SELECT sp_fid FROM (SELECT DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM S1 SP_ , "
         "ZEL.ROADS B_ WHERE " +
             levels3 + env3 + " AND SP_.sp_fid = B_.SHAPE) S_",
         "SELECT sp_fid FROM (SELECT DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM S1 SP_ , "
         "ZEL.ROADS B_ WHERE " +
             pg3 + filter3 + " AND SP_.sp_fid = B_.SHAPE) S_"},
        // The cells' points of a box, in the outer query.
        {"SELECT DISTINCT sp_fid, emaxx, emaxy FROM ZEL.S4 SP_ WHERE " + levels3 + env3,
         "SELECT DISTINCT sp_fid, emaxx, emaxy FROM ZEL.S4 SP_ WHERE " + pg3 + filter3},
        // One level: no OR of ranges, the envelope stays in the index scan.
        {"SELECT DISTINCT sp_fid FROM ZEL.S1 SP_ WHERE SP_.gx >= :1 AND SP_.gx <= :2 AND SP_.gy "
         ">= :3 AND SP_.gy <= :4 AND SP_.eminx <= :5 AND SP_.eminy <= :6 AND SP_.emaxx >= :7 AND "
         "SP_.emaxy >= :8",
         "SELECT DISTINCT sp_fid FROM ZEL.S1 SP_ WHERE SP_.gx >= $1 AND SP_.gx <= $2 AND SP_.gy "
         ">= $3 AND SP_.gy <= $4 AND SP_.eminx <= $5 AND SP_.eminy <= $6 AND SP_.emaxx >= $7 AND "
         "SP_.emaxy >= $8"},
        // Not a grid table, or the test in another order or with more to it.
        {"SELECT DISTINCT sp_fid FROM ZEL.T1 SP_ WHERE " + levels3 + env3,
         "SELECT DISTINCT sp_fid FROM ZEL.T1 SP_ WHERE " + pg3 + kept3},
        {"SELECT DISTINCT sp_fid FROM ZEL.S1 SP_ WHERE " + levels3 +
             " AND SP_.eminy <= :14 AND SP_.eminx <= :13 AND SP_.emaxx >= :15 AND SP_.emaxy >= "
             ":16",
         "SELECT DISTINCT sp_fid FROM ZEL.S1 SP_ WHERE " + pg3 +
             " AND SP_.eminy <= $13 AND SP_.eminx <= $14 AND SP_.emaxx >= $15 AND SP_.emaxy >= "
             "$16"},
        {"SELECT DISTINCT sp_fid FROM ZEL.S1 SP_ WHERE " + levels3 + env3 + " * 2",
         "SELECT DISTINCT sp_fid FROM ZEL.S1 SP_ WHERE " + pg3 + kept3 + " * 2"},
        {"SELECT DISTINCT sp_fid FROM ZEL.S1 SP_ WHERE (SP_.gx >= :1 AND SP_.gx <= :2)" + env3,
         "SELECT DISTINCT sp_fid FROM ZEL.S1 SP_ WHERE (SP_.gx >= $1 AND SP_.gx <= $2)" +
             std::string(" AND SP_.eminx <= $3 AND SP_.eminy <= $4 AND SP_.emaxx >= $5 AND "
                         "SP_.emaxy >= $6")},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        // Numbers follow first appearance, not the digits in the names. Where the envelope test
        // has eminy before eminx, :14 is met first and becomes $13, and :13 becomes $14. In the
        // row with a single pair of ranges, :13 to :16 come after :1 and :2 alone and become $3 to
        // $6.
        EXPECT_EQ(t.text, c.pg) << c.oracle;
    }
}

// A layer's search selects the candidate's feature id from its grid row
// (a 64-bit integer) where the statement joins the grid rows with the
// feature table by it on every row; anywhere else the text is left as it is.
TEST(OraToPg, GridSearchesSelectTheFeatureIdOfTheGridRow) {
    // The subquery has one pair of ranges and no envelope test, so the COALESCE rewrite does not
    // apply to it. A difference in these rows then comes from the choice of the feature id alone.
    const std::string grid = "(SELECT DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM ZEL.S1 SP_ "
                             "WHERE SP_.gx >= :1 AND SP_.gx <= :2) S_";
    const std::string pgGrid = "(SELECT DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM ZEL.S1 "
                               "SP_ WHERE SP_.gx >= $1 AND SP_.gx <= $2) S_";
    // The list surrounds the id with other columns, so the rows show that nothing else in it
    // moves. SHAPE.rowid becomes SHAPE.ctid in both expected lists, with or without the id's
    // replacement.
    const std::string cols = "S_.eminx,SHAPE.fid,SHAPE.numofpts,SHAPE.rowid";
    // "AS fid" keeps the name of the result column. Without it, PostgreSQL would call the column
    // sp_fid, and a reader that looks columns up by name would no longer find fid.
    const std::string pgCols = "S_.eminx,S_.sp_fid AS fid,SHAPE.numofpts,SHAPE.ctid";
    // The expected list when the replacement does not apply: the row id is still translated, but
    // the id stays SHAPE.fid. It differs from pgCols in that one item.
    const std::string kept = "S_.eminx,SHAPE.fid,SHAPE.numofpts,SHAPE.ctid";
    struct Case {
        std::string oracle, pg;
    } cases[] = {
        // The features alone, the features with their business rows and a
        // condition, the grid order of the first cell of each feature.
        {"SELECT " + cols + " FROM " + grid + ", ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid",
         "SELECT " + pgCols + " FROM " + pgGrid + ", ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid"},
        {"SELECT NAME," + cols + " FROM " + grid +
             " , ZEL.ROADS, ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid AND ZEL.ROADS.SHAPE = "
             "S_.sp_fid AND (NAME LIKE 'f%' OR NAME IS NULL) ORDER BY NAME",
         "SELECT NAME," + pgCols + " FROM " + pgGrid +
             " , ZEL.ROADS, ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid AND ZEL.ROADS.SHAPE = "
             "S_.sp_fid AND (NAME LIKE 'f%' OR NAME IS NULL) ORDER BY NAME"},
        {"SELECT SHAPE.fid FROM " + grid +
             ", F12 SHAPE WHERE S_.sp_fid = SHAPE.fid AND s_.rn =1 "
             "order by s_.gx, s_.gy",
         "SELECT S_.sp_fid AS fid FROM " + pgGrid +
             ", F12 SHAPE WHERE S_.sp_fid = SHAPE.fid AND s_.rn =1 order by s_.gx, s_.gy"},
        // An OR outside parentheses: the join does not hold on every row.
        {"SELECT " + cols + " FROM " + grid +
             ", ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid AND NAME = 'a' OR NAME = 'b'",
         "SELECT " + kept + " FROM " + pgGrid +
             ", ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid AND NAME = 'a' OR NAME = 'b'"},
        // No such join, the join not first, another alias's id, not a feature
        // table, not a grid table's subquery, the id inside an expression.
        {"SELECT " + cols + " FROM " + grid + ", ZEL.F1 SHAPE WHERE S_.sp_fid < SHAPE.fid",
         "SELECT " + kept + " FROM " + pgGrid + ", ZEL.F1 SHAPE WHERE S_.sp_fid < SHAPE.fid"},
        {"SELECT " + cols + " FROM " + grid +
             ", ZEL.F1 SHAPE WHERE SHAPE.numofpts > 2 AND S_.sp_fid = SHAPE.fid",
         "SELECT " + kept + " FROM " + pgGrid +
             ", ZEL.F1 SHAPE WHERE SHAPE.numofpts > 2 AND S_.sp_fid = SHAPE.fid"},
        {"SELECT S_.eminx,B.fid FROM " + grid +
             ", ZEL.F1 SHAPE, ZEL.T B WHERE S_.sp_fid = "
             "SHAPE.fid",
         "SELECT S_.eminx,B.fid FROM " + pgGrid +
             ", ZEL.F1 SHAPE, ZEL.T B WHERE S_.sp_fid = "
             "SHAPE.fid"},
        {"SELECT SHAPE.fid FROM " + grid + ", ZEL.ROADS SHAPE WHERE S_.sp_fid = SHAPE.fid",
         "SELECT SHAPE.fid FROM " + pgGrid + ", ZEL.ROADS SHAPE WHERE S_.sp_fid = SHAPE.fid"},
        {"SELECT SHAPE.fid FROM (SELECT sp_fid FROM ZEL.T1 SP_) S_, ZEL.F1 SHAPE WHERE S_.sp_fid "
         "= SHAPE.fid",
         "SELECT SHAPE.fid FROM (SELECT sp_fid FROM ZEL.T1 SP_) S_, ZEL.F1 SHAPE WHERE S_.sp_fid "
         "= SHAPE.fid"},
        {"SELECT SHAPE.fid,count(*) FROM " + grid +
             ", ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid GROUP BY SHAPE.fid",
         "SELECT SHAPE.fid,count(*) FROM " + pgGrid +
             ", ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid GROUP BY SHAPE.fid"},
        {"SELECT SHAPE.fid + 1 FROM " + grid + ", ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid",
         "SELECT SHAPE.fid + 1 FROM " + pgGrid + ", ZEL.F1 SHAPE WHERE S_.sp_fid = SHAPE.fid"},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        // The OR row shows why the join must hold on all result rows. AND binds tighter than OR,
        // so a row with NAME = 'b' passes without S_.sp_fid = SHAPE.fid, and the two ids may then
        // differ. In the GROUP BY row a change of the select list alone would name S_.sp_fid,
        // which is not grouped, and PostgreSQL would reject the query.
        EXPECT_EQ(t.text, c.pg) << c.oracle;
    }
}

// A layer's feature table keeps its point count and feature kind as 64-bit
// integers; its feature id stays NUMBER(38,0), the type of the business
// tables' keys that refer to it.
TEST(OraToPg, TheFeatureTableKeepsItsCountsAs64Bit) {
    struct Case {
        const char* oracle;
        // The list has one entry for a column, in column order, because the same table mixes both
        // kinds: in F7 the fid stays numeric(38,0) while numofpts and entity become
        // oracompat.integer64. A check for mere presence could not tell which column got which
        // type.
        std::vector<std::string> types; // in the order of the columns
    } cases[] = {
        {"CREATE TABLE F7 (fid INTEGER NOT NULL, numofpts INTEGER NOT NULL, entity SMALLINT NOT "
         "NULL, eminx FLOAT(64) NOT NULL, points LONG RAW)",
         {"numeric(38,0)", "oracompat.integer64", "oracompat.integer64", "oracompat.float_b64",
          "oracompat.long_raw"}},
        {"CREATE TABLE zel.f12 (FID INTEGER NOT NULL, NUMOFPTS INTEGER NOT NULL)",
         {"numeric(38,0)", "oracompat.integer64"}},
        {"CREATE TABLE roads (numofpts INTEGER, entity SMALLINT)",
         {"numeric(38,0)", "numeric(38,0)"}},
        {"CREATE TABLE F12X (numofpts INTEGER)", {"numeric(38,0)"}},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        // Position behind the last type found. Searching onward from it ties the expected types to
        // the order of the columns: the second oracompat.integer64 of F7 has to be a second
        // occurrence, not the first one found again.
        size_t at = 0;
        for (const std::string& type : c.types) {
            const size_t found = t.text.find(type, at);
            ASSERT_NE(found, std::string::npos) << c.oracle << " -> " << t.text;
            // Looks for the rival type between the last match and this one. If numofpts had become
            // numeric, the search for integer64 would skip ahead to entity and still succeed, but
            // "numeric" would then be found before it and fail the check below. A rival that
            // stands further on belongs to a later column and is allowed.
            const size_t other = t.text.find(type == "numeric(38,0)" ? "integer64" : "numeric", at);
            EXPECT_TRUE(other == std::string::npos || other > found) << t.text;
            // Moves past the match itself, so that the next search cannot start inside the type
            // just checked.
            at = found + type.size();
        }
    }
}

TEST(OraToPg, StorageOnlyDdlDoesNothing) {
    // These statements concern storage, checks or privileges that the translation does not carry
    // over. They have to be accepted, not refused, so that a program which sends them goes on as
    // it would on Oracle.
    for (const char* noop :
         {"ALTER TABLE zel.t MOVE TABLESPACE x", "ALTER TABLE t NOLOGGING PCTFREE 5",
          "ANALYZE INDEX i VALIDATE STRUCTURE", "ALTER PACKAGE zel.p COMPILE BODY",
          "GRANT EXECUTE ON zel.zel_util TO PUBLIC"}) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(noop, t, err)) << err;
        // The text is not compared, since for a NoOp the way of running is what counts. Compare
        // "GRANT SELECT", which the next test expects to run as Ddl, with the GRANT EXECUTE on a
        // package here.
        EXPECT_EQ(t.runAs, RunAs::NoOp) << noop;
    }
}

TEST(OraToPg, KindsAndPlaceholders) {
    Translation t;
    std::string err;
    ASSERT_TRUE(translateOracle("UPDATE t SET a = :x WHERE b = :Y AND c = :x", t, err));
    // Three places give two binds, since :x occurs twice. The names are reported in capitals and
    // in the order of first appearance, so :x and :Y come back as X and Y, matching $1 and $2.
    EXPECT_EQ(t.binds, (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(t.stmtType, kStmtUpdate);
    EXPECT_EQ(t.runAs, RunAs::Statement);
    // The same Translation is handed in again from here on, so the checks also rely on a call
    // replacing what the previous one left: runAs goes from Statement to NoOp, and then on to the
    // values below.
    ASSERT_TRUE(translateOracle("ALTER SESSION SET SQL_TRACE = TRUE", t, err));
    EXPECT_EQ(t.runAs, RunAs::NoOp);
    // Not a NoOp like ALTER SESSION above, although the rollback segment it names is an Oracle
    // matter: the statement still has a way of running of its own.
    ASSERT_TRUE(translateOracle("SET TRANSACTION USE ROLLBACK SEGMENT rbs1", t, err));
    EXPECT_EQ(t.runAs, RunAs::SetTransaction);
    ASSERT_TRUE(translateOracle("GRANT SELECT ON t TO PUBLIC", t, err));
    EXPECT_EQ(t.runAs, RunAs::Ddl);
    ASSERT_TRUE(translateOracle("COMMIT", t, err));
    EXPECT_EQ(t.runAs, RunAs::Commit);
    // The way back for names read from PostgreSQL. A name in small letters is what an unquoted
    // name was folded to, so it is shown in Oracle's capitals; a name with mixed letters must have
    // been quoted and is left alone.
    EXPECT_EQ(nameFromPg("layers"), "LAYERS");
    EXPECT_EQ(nameFromPg("Mixed"), "Mixed");
}

TEST(OraToPg, RefusesWhatNoRuleTranslatesShowingTheText) {
    // Several texts sit one step from a form that translates. ROWNUM < 5 with ORDER BY is refused
    // because Oracle counts rows before it sorts, while LIMIT cuts after the sort, so the two
    // would return different rows. Under an OR, ROWNUM bounds one part of the condition and not
    // the result. Of the locks, ACCESS EXCLUSIVE is a mode of PostgreSQL's and not one of
    // Oracle's.
    const char* texts[] = {
        "SELECT a.x FROM a, b WHERE a.id = b.id (+) OR a.y = 1",
        "SELECT a.x FROM a, b WHERE a.id (+) = b.id (+)",
        "SELECT x FROM t CONNECT BY PRIOR a = b",
        "BEGIN zel.zel_util.do_nothing; COMMIT; END;",
        "SELECT a FROM t WHERE ROWNUM < 5 ORDER BY a",
        "SELECT a FROM t WHERE b = 1 OR ROWNUM < 5",
        "INSERT INTO t VALUES (:a) RETURNING ROWID INTO :a",
        "INSERT INTO t VALUES (1) RETURNING ROWID, a INTO :r",
        "ALTER TABLE t MODIFY (a NUMBER(20) PRIMARY KEY)",
        "SELECT 'unterminated FROM t",
        "UPDATE versions SET version_id = ROWNUM + 1",
        "DELETE FROM versions WHERE ROWNUM < 3",
        "CREATE TYPE t AS OBJECT (a NUMBER)",
        "ALTER TABLE t ENABLE PRIMARY KEY",
        "CREATE OR REPLACE PROCEDURE p (a NUMBER) AS BEGIN NULL; END;",
        "CREATE OR REPLACE PROCEDURE p (a OUT VARCHAR2) AS BEGIN NULL; END;",
        "CREATE OR REPLACE PROCEDURE p (a OUT NUMBER AS BEGIN NULL; END;",
        "CREATE TRIGGER t1 BEFORE INSERT ON x FOR EACH ROW WHEN (new.a > 0) BEGIN NULL; END;",
        "CREATE TRIGGER t2 BEFORE INSERT ON x FOR EACH ROW BEGIN :new.a := :b; END;",
        "LOCK TABLE t IN ACCESS EXCLUSIVE MODE NOWAIT",
        "LOCK TABLE t, IN EXCLUSIVE MODE NOWAIT",
        "LOCK TABLE (SELECT 1) IN EXCLUSIVE MODE NOWAIT",
        "LOCK TABLE t IN EXCLUSIVE NOWAIT",
    };
    for (const char* t : texts) {
        Translation tr;
        std::string err;
        EXPECT_FALSE(translateOracle(t, tr, err)) << t;
        // The message has to quote the statement in full and unaltered, so that a log shows which
        // text lacks a rule. The unterminated literal is held to this too, although it already
        // fails while the text is cut into tokens.
        EXPECT_NE(err.find(t), std::string::npos) << err;
    }
}

TEST(OraToPg, RegisteredBlocksTranslate) {
    // Gives a whole block a fixed replacement, for a call that the rules do not compile. The
    // replacement selects its results under the placeholders' names and mentions :version and
    // :compatibility once more as unused columns, so that both placeholders occur in the query. It
    // has to be registered before the block is translated.
    registerBlock("BEGIN dbms_utility.db_version (:version,:compatibility); END;",
                  "SELECT '10.2.0.4.0'::text AS version, '10.2.0'::text AS compatibility, "
                  ":version AS unused_version, :compatibility AS unused_compat");
    Translation t;
    std::string err;
    // The block differs from the registered one in blanks, a line break and the case of the
    // package name, and must still be matched: the lookup cannot depend on the exact spelling.
    ASSERT_TRUE(
        translateOracle("BEGIN  DBMS_UTILITY.db_version(:version, :compatibility);\nEND;", t, err))
        << err;
    // The type is that of the Oracle text, a block, and not that of the SELECT which replaces it,
    // so a caller that asks for the statement type sees what it sent.
    EXPECT_EQ(t.stmtType, kStmtBegin);
    EXPECT_EQ(t.binds, (std::vector<std::string>{"VERSION", "COMPATIBILITY"}));
}

namespace {

// The entries of a corpus file: texts ended by lines holding only "/",
// "#" lines left out.
std::vector<std::string> corpusTexts(std::istream& in) {
    std::vector<std::string> texts;
    std::string line, stmt;
    // Closes the text gathered so far. It serves both the "/" lines and the end of the file, so a
    // last text without its "/" is kept as well.
    auto end = [&] {
        // Texts of blanks alone are dropped. A file whose last line is "/" would otherwise yield
        // an empty text from the final call, and two "/" lines in a row would yield another.
        if (stmt.find_first_not_of(" \n\t") != std::string::npos)
            texts.push_back(stmt);
        stmt.clear();
    };
    while (std::getline(in, line)) {
        // The comparison takes the line as a whole, so a slash inside a statement, as in a
        // division, does not end it. Lines starting with "#" are skipped in the middle of a
        // statement too. The line break is put back after the others, because a "--" comment would
        // otherwise swallow the line that follows.
        if (line == "/")
            end();
        else if (line.rfind("#", 0) != 0)
            stmt += line + "\n";
    }
    end();
    return texts;
}

} // namespace

// Every text of the corpus translates, and the translation prepares on
// the cluster (its DDL is run, so that the statements after it find their
// tables).
TEST(OraToPg, CorpusPreparesOnPostgres) {
    ORA_NEED_PG();
    std::vector<std::string> texts;
    // Texts are collected in this order, and it is the order in which they run: tables made by the
    // DDL of the first file are there for the statements of the second.
    for (const char* file : {"oracle.sql", "instance.sql"}) {
        std::ifstream in(std::string(std::getenv("ORU_TEST_SOURCE_DIR")) + "/tests/corpus/" + file);
        ASSERT_TRUE(in) << "corpus file missing: " << file;
        for (std::string& sql : corpusTexts(in))
            texts.push_back(std::move(sql));
    }
    // One session serves all texts, so that what a DDL text makes is visible to those after it.
    auto session = oradrv::makePgSession(oratest::pgOptions());
    ASSERT_EQ(session->open(oradrv::ConnectInfo{"postgres", "", ""}), oradrv::kSuccess);
    for (const std::string& sql : texts) {
        auto st = session->newStatement();
        ASSERT_EQ(st->prepare(std::string_view(sql)), oradrv::kSuccess) << st->error().text;
        // Translated here once more to learn whether the text is DDL and to show the PostgreSQL
        // text in a failure. The session is given the Oracle text, not this result.
        Translation t;
        std::string err;
        translateOracle(sql, t, err);
        const bool ddl = t.runAs == RunAs::Ddl;
        // DDL is executed with a count of 1 in the default mode, so its objects come into being.
        // The other texts are described with a count of 0: that checks their names and types
        // without inserting, changing or deleting rows, and the tables may well be empty.
        EXPECT_EQ(st->execute(ddl ? 1 : 0,
                              ddl ? oradrv::ExecMode::Default : oradrv::ExecMode::DescribeOnly),
                  oradrv::kSuccess)
            << sql << "\n -> " << t.text << "\n"
            << st->error().text;
    }
    // Guards against passing on next to nothing: a corpus that is cut into a few texts, for
    // example because its "/" lines are not recognized, would otherwise run through without a
    // failure.
    EXPECT_GT(texts.size(), 10u);
}

namespace {

// The recorded texts the gate lets fail (corpus/excluded.txt): by corpus key,
// the reason each names (the file's header says what each reason means).
std::map<std::string, std::string> excludedTexts(std::istream& in) {
    std::map<std::string, std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        // The first tab divides reason and key, so a line "reason", tab, "key" is stored as
        // out["key"] = "reason". A further tab would belong to the key.
        const size_t tab = line.find('\t');
        // A line without a tab has no key to look up and is passed over like an empty line or a
        // "#" line. If a key stands in the file twice, the later reason replaces the earlier one.
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        out[line.substr(tab + 1)] = line.substr(0, tab);
    }
    return out;
}

// A recorded text may name objects an earlier text made under another
// number (a layer's feature and index tables, its sequences: names numbered
// by the layer) or in another user's schema (the tests' users make their
// tables by unqualified names). Such an object missing from the scratch
// database is made as a copy of that namesake, in the schema the text names
// (the owner's for an unqualified name; made if missing): false when the error names no
// relation, or there is no namesake.
// The relation an error message names ("relation "x" ..."), or "".
std::string relationOf(const std::string& err) {
    // For the message relation "zel.f12" does not exist, the mark ends at the opening quote and
    // the result is zel.f12, owner included. The word relation is part of the mark, so messages
    // that quote a column or a function yield an empty string.
    const std::string mark = "relation \"";
    size_t at = err.find(mark);
    if (at == std::string::npos)
        return "";
    at += mark.size();
    const size_t end = err.find('"', at);
    // A message cut off before the closing quote counts as naming no relation, since half a name
    // could lead to the wrong object.
    return end == std::string::npos ? "" : err.substr(at, end - at);
}

// Finds the namesake by replacing each run of digits with "#" on both sides: a missing zel.f12 and
// an existing zel.f7 both read f#, so zel.f12 is made like zel.f7. Letters must agree, so f12_x
// finds no match in f7. True means that the schema, the object and its owner were all set up, and
// the caller can try its text again.
bool makeNumberedNamesake(PGconn* c, const std::string& err) {
    const std::string missing = relationOf(err);
    if (missing.empty())
        return false;
    // The name travels as a parameter and not as part of the query, so quotes in it need no care.
    // The array holds a pointer into missing, which must therefore outlive the call.
    const char* params[] = {missing.c_str()};
    // The namesake: the same name but for its digits, of the same schema
    // if there is one.
    PGresult* r =
        PQexecParams(c,
                     "SELECT quote_ident(n.nspname) || '.' || quote_ident(k.relname), k.relkind, "
                     "  quote_ident(m.schema) || '.' || quote_ident(m.name), "
                     "  quote_ident(pg_get_userbyid(k.relowner)), quote_ident(m.schema) "
                     "FROM (SELECT CASE WHEN strpos($1, '.') > 0 THEN split_part($1, '.', 1) "
                     "             ELSE 'zel' END AS schema, "
                     "             CASE WHEN strpos($1, '.') > 0 THEN split_part($1, '.', 2) ELSE "
                     "$1 END AS name) m "
                     "JOIN pg_class k ON k.relkind IN ('r', 'S', 'v') "
                     " AND regexp_replace(k.relname, '[0-9]+', '#', 'g') = "
                     "     regexp_replace(m.name, '[0-9]+', '#', 'g') "
                     "JOIN pg_namespace n ON n.oid = k.relnamespace "
                     "ORDER BY n.nspname <> m.schema, k.oid LIMIT 1",
                     1, nullptr, params, nullptr, nullptr, 0);
    bool made = false;
    // No row means that there is no namesake, and the result stays false. With several candidates
    // the query picks one: false sorts before true in "n.nspname <> m.schema", so a namesake of
    // the wanted schema comes first, and among equals the one with the lowest oid.
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        // Both names were put through quote_ident by the query, so they can be joined into the DDL
        // below as they are, mixed letters included. They are copied into strings because
        // PQgetvalue points into r, which is cleared at the end.
        const std::string from = PQgetvalue(r, 0, 0), to = PQgetvalue(r, 0, 2);
        const char kind = PQgetvalue(r, 0, 1)[0];
        // LIKE with INCLUDING ALL brings over columns, defaults and indexes but no rows, which is
        // enough for a text that is merely prepared. A view is made as a view over its namesake,
        // and a sequence starts afresh with the default settings.
        const std::string ddl = kind == 'S' ? "CREATE SEQUENCE " + to
                                : kind == 'v'
                                    ? "CREATE VIEW " + to + " AS SELECT * FROM " + from
                                    : "CREATE TABLE " + to + " (LIKE " + from + " INCLUDING ALL)";
        // The copy is handed to the owner of the namesake. This connection is the one that creates
        // it, and left like that the object would belong to another role than the object it stands
        // in for.
        const std::string owner = std::string(kind == 'S'   ? "ALTER SEQUENCE "
                                              : kind == 'v' ? "ALTER VIEW "
                                                            : "ALTER TABLE ") +
                                  to + " OWNER TO " + PQgetvalue(r, 0, 3);
        // A schema the tests made for one run (named by its process) is made too.
        const std::string schema =
            "CREATE SCHEMA IF NOT EXISTS " + std::string(PQgetvalue(r, 0, 4));
        made = true;
        // The order is fixed: the object needs its schema, and the change of owner needs the
        // object. IF NOT EXISTS lets the first statement succeed when the schema is already there,
        // which is the usual case.
        for (const std::string& q : {schema, ddl, owner}) {
            PGresult* d = PQexec(c, q.c_str());
            // After a failure the remaining statements are still sent, but made stays false, so a
            // later success cannot hide the earlier error.
            made = made && PQresultStatus(d) == PGRES_COMMAND_OK;
            PQclear(d);
        }
    }
    PQclear(r);
    return made;
}

// A text that makes an object whose name an earlier text's object of another
// shape holds (distinct tests make their tables under one name) runs with
// every relation of that name renamed out of its way, in a transaction that
// is rolled back. Returns the error, "" when the text ran.
std::string runAside(PGconn* c, const std::string& err, const std::string& pgText) {
    // Starts from the error of the caller's own attempt, since that names the first relation in
    // the way. If the message does not say "already exists", the loop ends in its first round and
    // the error is returned as it came.
    std::string why = err;
    // The transaction around it all is what makes the renames harmless: the ROLLBACK at the end
    // restores the old names and removes whatever the text made, so the next texts find the
    // objects under their usual names.
    PQclear(PQexec(c, "BEGIN"));
    // The text's table may hold names its indexes and constraints take too.
    for (int taken = 0; taken < 8 && !why.empty(); ++taken) {
        const std::string name = relationOf(why);
        if (name.empty() || why.find("already exists") == std::string::npos)
            break;
        const char* params[] = {name.c_str()};
        // Collects a rename for each relation of that name, in whichever schema it stands, be it a
        // table, index, view or sequence. The new name takes at most 40 letters of the old one,
        // "_aside_" with 7 and the oid with up to 10 digits: 57 in all for one-byte letters, below
        // PostgreSQL's limit of 63. The oid keeps two relations of the same name apart.
        PGresult* renames =
            PQexecParams(c,
                         "SELECT 'ALTER TABLE ' || k.oid::regclass::text || ' RENAME TO ' || "
                         "  quote_ident(left(k.relname, 40) || '_aside_' || k.oid) "
                         "FROM pg_class k WHERE k.relname = lower($1)",
                         1, nullptr, params, nullptr, nullptr, 0);
        for (int i = 0; PQresultStatus(renames) == PGRES_TUPLES_OK && i < PQntuples(renames); ++i)
            PQclear(PQexec(c, PQgetvalue(renames, i, 0)));
        PQclear(renames);
        // Set after the renames, so that going back to it undoes the failed text but keeps the
        // names freed so far. It is needed because PostgreSQL refuses further commands in a
        // transaction after an error until a rollback. A table whose name is freed in round one
        // can thus stumble over its index's name and have that freed in round two.
        PQclear(PQexec(c, "SAVEPOINT aside"));
        PGresult* r = PQexec(c, pgText.c_str());
        // Both results count as success, because some DDL is translated into a SELECT of an
        // oracompat function, which returns rows. The message is copied into a string at once: it
        // belongs to the connection, and the next command replaces it.
        why = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK
                  ? ""
                  : PQerrorMessage(c);
        PQclear(r);
        // Without an error the savepoint is given up and the empty message ends the loop.
        // Otherwise the new message decides in the next round whether another name has to be
        // freed.
        PQclear(PQexec(c, why.empty() ? "RELEASE aside" : "ROLLBACK TO aside"));
    }
    PQclear(PQexec(c, "ROLLBACK"));
    return why;
}

// A text that takes objects away (drops, renames) runs after every other,
// so that the others find what it takes.
bool takesAway(const std::string& sql) {
    // DROP statements qualify by their type alone. ALTER needs a look at the text, since ALTER
    // TABLE t ADD makes something while ALTER TABLE t DROP takes something away.
    const int type = oracleStmtType(sql);
    if (type == kStmtDrop)
        return true;
    std::string up;
    // The cast to unsigned char matters for letters outside ASCII: toupper is undefined for
    // negative values, which a plain char may hold.
    for (char ch : sql)
        up += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The blanks on both sides keep names from matching: a column DROP_DATE contains DROP but not
    // " DROP ", so an ALTER that adds it stays among the texts that run first.
    return type == kStmtAlter &&
           (up.find(" DROP ") != std::string::npos || up.find(" RENAME ") != std::string::npos);
}

} // namespace

// The recorded corpus (scripts/record-ora-corpus.sh): every text the
// layer's tests prepared, on the fake and on the cluster, translates, and its
// translation prepares on the cluster (DDL runs), in the order recorded, so
// that the objects a text names were made by the texts before it. A missing
// object is made as a copy of its namesake of another number or schema; a
// text making an object whose name is taken runs with the name freed; texts
// that take objects away run last. Only the texts of corpus/excluded.txt may
// fail, each for the reason it gives.
TEST(OraToPg, RecordedCorpusPrepares) {
    ORA_NEED_PG();
    std::ifstream in(std::string(std::getenv("ORU_TEST_SOURCE_DIR")) +
                     "/tests/corpus/recorded.sql");
    ASSERT_TRUE(in) << "corpus file missing: recorded.sql";
    std::vector<std::string> texts = corpusTexts(in);
    std::ifstream exIn(std::string(std::getenv("ORU_TEST_SOURCE_DIR")) +
                       "/tests/corpus/excluded.txt");
    ASSERT_TRUE(exIn) << "corpus file missing: excluded.txt";
    const std::map<std::string, std::string> excluded = excludedTexts(exIn);
    // The partition must be stable. Within both groups the texts keep the recorded order, which
    // the creating texts need so that a table precedes its indexes, and the removing ones so that
    // a rename comes before the drop of the new name.
    std::stable_partition(texts.begin(), texts.end(),
                          [](const std::string& sql) { return !takesAway(sql); });
    // The gate's scratch database: its own, made from the template as the
    // program's is, so that what other tests made is not in it. The texts
    // were prepared by the engine's owner and by other users: they run here
    // as a user who may touch every schema, whose unqualified names are the
    // owner's first.
    const oratest::PgTestDb& db = oratest::PgTestDb::get();
    const std::string gateDb = db.database + "_corpus";
    // Runs one command on a connection of its own to the given database. The setup has to address
    // two databases, and a connection is bound to one. It accepts commands without rows alone, and
    // it returns the outcome as well, so that the caller can stop the test where the later steps
    // depend on it.
    auto sql = [&](const char* database, const std::string& q) {
        PGconn* c = oratest::PgTestDb::admin(db.host, database);
        PGresult* r = PQexec(c, q.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        EXPECT_TRUE(ok) << q << ": " << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        return ok;
    };
    // Clears away a database of the same name before making a new one, for example one left by a
    // run that was cut short; CREATE DATABASE would fail on it.
    oratest::PgTestDb::dropDatabase(db.host, gateDb);
    ASSERT_TRUE(sql("postgres", "CREATE DATABASE " + gateDb + " TEMPLATE zel_ora_tpl"));
    // Used as a scope guard, not as an owner: the string is a local, and the deleter drops the
    // database instead of freeing memory. It runs on an early return from an ASSERT as well. It is
    // declared before the session and the admin connection, so it is destroyed after them, and
    // PostgreSQL does not drop a database while connections to it are open.
    std::unique_ptr<const std::string, void (*)(const std::string*)> dropLater(
        &gateDb, [](const std::string* name) {
            oratest::PgTestDb::dropDatabase(oratest::PgTestDb::get().host, *name);
        });
    // A setting stored for a role in a database takes effect when a connection is opened, so this
    // has to come before the session below. It puts zel first, which is where an unqualified name
    // is then looked up first, and "$user" next.
    ASSERT_TRUE(sql("postgres", "ALTER ROLE postgres IN DATABASE " + gateDb +
                                    " SET search_path = zel, \"$user\", oracle, oracompat, "
                                    "pg_catalog, public"));
    // This is the schema that "$user" in the search path stands for when the role is postgres.
    ASSERT_TRUE(sql(gateDb.c_str(), "CREATE SCHEMA postgres AUTHORIZATION postgres"));
    oradrv::PgOptions options = oratest::pgOptions();
    options.database = gateDb;
    auto session = oradrv::makePgSession(options);
    ASSERT_EQ(session->open(oradrv::ConnectInfo{"postgres", "", ""}), oradrv::kSuccess);
    // The gate's own connection, which makes the namesakes.
    std::unique_ptr<PGconn, void (*)(PGconn*)> admin(
        oratest::PgTestDb::admin(db.host, gateDb.c_str()), PQfinish);
    // Drops notices, such as the one for a schema that already exists, which would otherwise be
    // printed among the test's output.
    PQsetNoticeProcessor(
        admin.get(), [](void*, const char*) {}, nullptr);
    // The first set finds texts recorded twice. The second gathers the excluded keys that were
    // met, to be compared with the whole list after the loop.
    std::set<std::string> keys, excludedSeen;
    for (const std::string& sql : texts) {
        // One entry per key.
        const std::string key = corpusKey(sql);
        // insert reports in second whether the key was new. Two texts that differ just in
        // literals, numbers or the digits of names share a key and count as the same entry, even
        // though their texts are not equal.
        EXPECT_TRUE(keys.insert(key).second) << "recorded twice: " << sql;
        Translation t;
        std::string err;
        // A text without a translation is reported and skipped, exclusion list or not: the list
        // excuses texts that fail on the cluster, not texts that lack a rule.
        if (!translateOracle(sql, t, err)) {
            ADD_FAILURE() << "no rule translates: " << sql << "\n" << err;
            continue;
        }
        if (excluded.count(key))
            excludedSeen.insert(key);
        const bool ddl = t.runAs == RunAs::Ddl;
        std::string why;
        // Several objects can be missing, and an attempt reports one of them. Three failed
        // attempts can thus have three objects made before the fourth succeeds. A text that still
        // fails then keeps its last error.
        for (int attempt = 0; attempt < 4; ++attempt) {
            auto st = session->newStatement();
            if (st->prepare(std::string_view(sql)) == oradrv::kSuccess &&
                st->execute(ddl ? 1 : 0,
                            ddl ? oradrv::ExecMode::Default : oradrv::ExecMode::DescribeOnly) ==
                    oradrv::kSuccess) {
                // Removes the message of an earlier attempt, as why is what decides below whether
                // the text passed.
                why.clear();
                break;
            }
            why = st->error().text;
            // Ends the failed transaction before the next attempt, since PostgreSQL would refuse
            // commands in it. The message is copied before this call.
            session->rollback();
            const int32_t code = st->error().code;
            // With code 955 the name is taken, and the text is tried again through runAside. Its
            // result is final, so the loop ends whether it is empty or not. There the translated
            // text runs on the gate's own connection, which knows nothing of the Oracle form.
            if (code == 955 && ddl) {
                why = runAside(admin.get(), why, t.text);
                break;
            }
            // The namesake is tried for codes 942 and 2289 alone, because the left side ends the
            // condition for other codes before the call. When a namesake was made, the loop goes
            // round and prepares the same text again.
            if ((code != 942 && code != 2289) || !makeNumberedNamesake(admin.get(), why))
                break;
        }
        const auto ex = excluded.find(key);
        if (ex == excluded.end())
            EXPECT_EQ(why, "") << sql << "\n -> " << t.text << "\nkey: " << key;
        else
            EXPECT_NE(why, "") << "excluded (" << ex->second << "), but prepares: " << sql;
    }
    // A key that no recorded text has is a leftover in the list. Together with the check that an
    // excluded text really fails, this keeps the list to entries that are still needed.
    for (const auto& e : excluded)
        EXPECT_TRUE(excludedSeen.count(e.first)) << "excluded, but not recorded: " << e.first;
    EXPECT_GT(texts.size(), 0u);
}

TEST(OraToPg, CorpusKeyAbstractsNumbersLiteralsAndNameDigits) {
    struct Case {
        const char* a;
        const char* b;
        // True for texts that should fall together. In the first row the letter case, the blanks,
        // f12 against F7, 5 against 19 and a trailing comment all differ, and the keys must still
        // agree. A number and a placeholder in the same position stay different, as the last row
        // shows, because they take different paths in the translation.
        bool same;
    } cases[] = {
        {"SELECT a FROM zel.f12 WHERE x = 5", "select A  from ZEL.F7 where x = 19 -- note", true},
        {"UPDATE t SET n = 'abc' WHERE id = :id1", "UPDATE t SET n = 'z' WHERE id = :ID2", true},
        {"SELECT a FROM t", "SELECT b FROM t", false},
        {"SELECT a FROM t WHERE x = 1", "SELECT a FROM t WHERE x = :x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(corpusKey(c.a) == corpusKey(c.b), c.same) << c.a << " | " << c.b;
}

TEST(OraToPg, CompilesTheCallBlockSubset) {
    struct Case {
        const char* oracle;
        // The expected PL/pgSQL body, with a line break after each statement. A placeholder turns
        // into a quoted name in place of a $n: :sql_code becomes "sql_code", which can be read and
        // assigned like a variable. A bare procedure call gets CALL, a package constant gets
        // parentheses, and COMMIT in an autonomous block becomes NULL.
        const char* body;
    } cases[] = {
        {"BEGIN /* plsql */ zel.pinfo_util.purge_table (:pid); :sql_code := "
         "zel.zel_util.ZE_SUCCESS; "
         "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
         // An engine package's member through its entry.
         "BEGIN\nCALL \"pinfo_util.purge_table\"( \"pid\" ) ;\n\"sql_code\" := "
         "\"zel_util.ze_success\"() ;\n"
         "EXCEPTION WHEN OTHERS THEN\n\"sql_code\" := oracompat.sqlcode(SQLSTATE) ;\n"
         "\"error_string\" := SQLERRM ;\nEND"},
        {"DECLARE v NUMBER(10); r zel.layers_util.layer_record_t; BEGIN v := :a; "
         "IF v > 1 THEN r.layer_id := v; ELSIF v = 0 THEN NULL; ELSE :a := 2; END IF; END;",
         "DECLARE\nv numeric(10);\nr layers_util.layer_record_t;\nBEGIN\nv := \"a\" ;\n"
         "IF v > 1 THEN\nr.layer_id := v ;\nELSIF v = 0 THEN\nNULL;\nELSE\n\"a\" := 2 ;\nEND "
         "IF;\nEND"},
        // Variables of a column's type.
        {"DECLARE layer_id  zel.layers_util.layer_id_t; minx      zel.layers.minx%TYPE; maxm "
         "layers.maxm%TYPE; BEGIN layer_id := :wanted_layer_id; minx     := :new_minx; END;",
         "DECLARE\nlayer_id layers_util.layer_id_t;\nminx zel.layers.minx%TYPE;\nmaxm "
         "layers.maxm%TYPE;\nBEGIN\nlayer_id := \"wanted_layer_id\" ;\nminx := \"new_minx\" "
         ";\nEND"},
        {"BEGIN dbms_stats.gather_table_stats (:owner,:tab); END;",
         "BEGIN\nCALL dbms_stats.gather_table_stats( \"owner\" , \"tab\" ) ;\nEND"},
        // A single-row INSERT that hands its row id back.
        {"BEGIN /* plsql */ INSERT INTO zel.compress_log (zel_id,compress_start) VALUES "
         "(:zel_id,SYSDATE) RETURNING ROWID INTO :rowid; :sql_code := zel.zel_util.ZE_SUCCESS; "
         "END;",
         "BEGIN\nINSERT INTO zel.compress_log( zel_id , compress_start ) VALUES( \"zel_id\" , "
         "sysdate() ) RETURNING ctid::text INTO \"rowid\" ;\n\"sql_code\" := "
         "\"zel_util.ze_success\"() ;\nEND"},
        // An autonomous block: its cursor, its COMMIT, its handler's ROLLBACK.
        {"DECLARE PRAGMA AUTONOMOUS_TRANSACTION; CURSOR c (n IN NVARCHAR2) IS SELECT a FROM t "
         "WHERE b = n FOR UPDATE; v NUMBER; BEGIN OPEN c (:n); FETCH c INTO v; CLOSE c; "
         "DELETE FROM t WHERE a = v; COMMIT; EXCEPTION WHEN OTHERS THEN ROLLBACK; END;",
         "DECLARE\nc CURSOR (n text) FOR SELECT a FROM t WHERE b = n FOR UPDATE ;\nv numeric;\n"
         "BEGIN\nOPEN c( \"n\" ) ;\nFETCH c INTO v ;\nCLOSE c ;\nDELETE FROM t WHERE a = v ;\n"
         "NULL;\nEXCEPTION WHEN OTHERS THEN\nNULL;\nEND"},
        // A cursor's %FOUND and %NOTFOUND after its FETCH.
        {"DECLARE CURSOR c IS SELECT a FROM t; v NUMBER; f BOOLEAN; BEGIN OPEN c; FETCH c INTO "
         "v; f := c%FOUND; IF c%NOTFOUND THEN :x := 0; END IF; CLOSE c; END;",
         "DECLARE\nc CURSOR  FOR SELECT a FROM t ;\nv numeric;\nf BOOLEAN;\nBEGIN\nOPEN c ;\n"
         "FETCH c INTO v ;\nf := FOUND ;\nIF NOT FOUND THEN\n\"x\" := 0 ;\nEND IF;\nCLOSE c "
         ";\nEND"},
        // A sequence's next and current value, owned or not, in a cursor
        // and in an expression.
        {"DECLARE CURSOR c IS SELECT zel.s1.nextval FROM dual; v NUMBER; BEGIN OPEN c; FETCH c "
         "INTO v; CLOSE c; :x := s2.currval; END;",
         "DECLARE\nc CURSOR  FOR SELECT nextval('zel.s1') FROM dual ;\nv numeric;\nBEGIN\nOPEN "
         "c ;\nFETCH c INTO v ;\nCLOSE c ;\n\"x\" := currval('s2') ;\nEND"},
        // SELECT INTO: one row exactly; BULK COLLECT: every row, as arrays.
        {"DECLARE n NUMBER; BEGIN SELECT count(*), max(a) INTO n, :m FROM t WHERE b = :b; "
         "SELECT a, c BULK COLLECT INTO :as, :cs FROM t WHERE b > n ORDER BY a; END;",
         "DECLARE\nn numeric;\nBEGIN\nSELECT count( * ) , max( a ) INTO STRICT n, \"m\" FROM "
         "t WHERE b = \"b\" ;\nSELECT array_agg(oradrv_c0), array_agg(oradrv_c1) INTO \"as\", "
         "\"cs\" FROM (SELECT a AS oradrv_c0, c AS oradrv_c1 FROM t WHERE b > n ORDER BY a ) AS "
         "oradrv_bulk;\nEND"},
        // FORALL over bound PL/SQL tables: a loop over their elements.
        {"DECLARE BEGIN /* VelZEL plsql */ FORALL indx IN:start .. :end INSERT INTO zel.lf1 "
         "(logfile_data_id,zel_row_id) VALUES (:data_id(indx),:row_ids(indx)); END;",
         "DECLARE\nBEGIN\nFOR indx IN \"start\" .. \"end\" LOOP\nINSERT INTO zel.lf1( "
         "logfile_data_id , "
         "zel_row_id ) VALUES( \"data_id\"[indx] , \"row_ids\"[indx] ) ;\nEND LOOP;\nEND"},
        // EXECUTE IMMEDIATE of a literal: the literal's text by the rules.
        {"BEGIN EXECUTE IMMEDIATE 'DROP TABLE zel.t1 CASCADE CONSTRAINTS'; EXECUTE IMMEDIATE "
         "'ALTER SESSION SET SQL_TRACE = FALSE'; EXECUTE IMMEDIATE 'UPDATE t SET a = ''x'''; END;",
         "BEGIN\nEXECUTE 'DROP TABLE zel.t1 CASCADE';\nNULL;\nEXECUTE 'UPDATE t SET a = "
         "''x''';\nEND"},
        // Division is exact, as in Oracle: a second as a fraction of a day.
        {"DECLARE a_second NUMBER := 1/(24 * 60 * 60); BEGIN :d := :d + a_second; END;",
         "DECLARE\na_second numeric := 1 ::numeric / ( 24 * 60 * 60 ) ;\nBEGIN\n\"d\" := "
         "\"d\" + a_second ;\nEND"},
        {"BEGIN RAISE_APPLICATION_ERROR(-20037, 'bad'); END;",
         "BEGIN\nCALL RAISE_APPLICATION_ERROR( - 20037 , 'bad' ) ;\nEND"},
        // A function that also hands values back through OUT arguments.
        {"BEGIN :rval:= dbms_utility.get_parameter_value(:nval,:ival,:sval); END;",
         "BEGIN\nSELECT * INTO \"rval\", \"ival\", \"sval\" FROM "
         "dbms_utility.get_parameter_value(\"nval\", \"ival\", \"sval\");\nEND"},
        // A constant of a built-in package.
        {"BEGIN /* VelZEL plsql */ :fetched_value := DBMS_PIPE.maxwait; END;",
         "BEGIN\n\"fetched_value\" := DBMS_PIPE.maxwait() ;\nEND"},
        // A local that shares a placeholder's name is renamed, so that it
        // does not hide the placeholder's parameter.
        {"DECLARE pipe_result  INTEGER; BEGIN pipe_result := DBMS_PIPE.RECEIVE_MESSAGE "
         "(:pipe_name,0); :pipe_result := pipe_result; END;",
         "DECLARE\nl_pipe_result numeric;\nBEGIN\nl_pipe_result := DBMS_PIPE.RECEIVE_MESSAGE( "
         "\"pipe_name\" , 0 ) ;\n\"pipe_result\" := l_pipe_result ;\nEND"},
        // Pipe routines that are functions here run for their effect.
        {"DECLARE t INTEGER; BEGIN DBMS_PIPE.RESET_BUFFER; DBMS_PIPE.PACK_MESSAGE (t); "
         "DBMS_PIPE.UNPACK_MESSAGE (t); END;",
         "DECLARE\nt numeric;\nBEGIN\nPERFORM DBMS_PIPE.RESET_BUFFER();\nPERFORM "
         "DBMS_PIPE.PACK_MESSAGE( t ) ;\nCALL DBMS_PIPE.UNPACK_MESSAGE( t ) ;\nEND"},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        EXPECT_EQ(t.runAs, RunAs::Block);
        // Text queries and blocks part here: a block's result is read from blockBody, not from
        // text. The bulk row shows a statement taken apart: the two columns are named oradrv_c0
        // and oradrv_c1 in a subquery that keeps the ORDER BY, and array_agg outside gathers them
        // into one array for each placeholder.
        EXPECT_EQ(t.blockBody, c.body) << c.oracle;
    }
    // Each of these is close to a row that compiles. EXECUTE IMMEDIATE of a literal is accepted,
    // but not of a variable or with USING; and a literal is itself translated, so the CONNECT BY
    // inside one refuses the whole block. ROLLBACK passes in an exception handler but not as a
    // plain step, and "x(1)" lacks its semicolon.
    for (const char* refused :
         {"DECLARE PRAGMA AUTONOMOUS_TRANSACTION; BEGIN DELETE FROM t; ROLLBACK; END;",
          "BEGIN FORALL i IN INDICES OF :x INSERT INTO t VALUES (:x(i)); END;",
          "BEGIN EXECUTE IMMEDIATE v_sql; END;",
          "BEGIN EXECUTE IMMEDIATE 'DELETE FROM t WHERE a = :a' USING 1; END;",
          "BEGIN EXECUTE IMMEDIATE 'SELECT a FROM t CONNECT BY a = b'; END;", "BEGIN x(1) END;"}) {
        Translation t;
        std::string err;
        EXPECT_FALSE(translateOracle(refused, t, err)) << refused;
        EXPECT_NE(err.find(refused), std::string::npos);
    }
}

// The ST_GEOMETRY installation's DDL is the library's installer: made and
// dropped objects by kind and name (an owner's name goes), a table of the
// metadata's names that may be the user's own run as the user's then.
TEST(OraToPg, TheStGeometryInstallationGoesToItsInstaller) {
    struct Case {
        const char* oracle;
        // The call's arguments are the action, the kind of object, its name in capitals and a
        // flag, which is true where the text says OR REPLACE and for ASSOCIATE STATISTICS. An
        // owner or a detail follows if there is one. DROP LIBRARY alice.own_lib therefore gives
        // 'DROP', 'LIBRARY', 'OWN_LIB', false, 'ALICE', and FORCE leaves no trace.
        const char* pg;
    } cases[] = {
        {"CREATE OR REPLACE LIBRARY st_vexlib IS '/z/lib/libst_vexlib.so'",
         "SELECT oracompat.st_install_ddl('CREATE', 'LIBRARY', 'ST_VEXLIB', true, NULL, "
         "'/z/lib/libst_vexlib.so')"},
        {"CREATE LIBRARY alice.own_lib AS '/z/lib/it''s.so'",
         "SELECT oracompat.st_install_ddl('CREATE', 'LIBRARY', 'OWN_LIB', false, 'ALICE', "
         "'/z/lib/it''s.so')"},
        {"DROP LIBRARY st_vexlib",
         "SELECT oracompat.st_install_ddl('DROP', 'LIBRARY', 'ST_VEXLIB', false)"},
        {"DROP LIBRARY alice.own_lib",
         "SELECT oracompat.st_install_ddl('DROP', 'LIBRARY', 'OWN_LIB', false, 'ALICE')"},
        {"CREATE OR REPLACE OPERATOR ST_Area BINDING(ST_GEOMETRY) RETURN NUMBER USING "
         "st_geometry_operators.ST_Area_f,(ST_GEOMETRY,VARCHAR2) RETURN NUMBER USING "
         "st_geometry_operators.st_areaunits_f",
         "SELECT oracompat.st_install_operator(NULL, 'ST_AREA', true, "
         "ARRAY['ST_GEOMETRY', 'ST_GEOMETRY,VARCHAR2']::text[], ARRAY['NUMBER', "
         "'NUMBER']::text[], ARRAY['ST_GEOMETRY_OPERATORS.ST_AREA_F', "
         "'ST_GEOMETRY_OPERATORS.ST_AREAUNITS_F']::text[])"},
        {"create or replace operator st_x binding (zel.st_geometry) return number using "
         "zel.st_geometry_operators.st_x_f",
         "SELECT oracompat.st_install_operator(NULL, 'ST_X', true, ARRAY['ST_GEOMETRY']::text[], "
         "ARRAY['NUMBER']::text[], ARRAY['ST_GEOMETRY_OPERATORS.ST_X_F']::text[])"},
        {"CREATE OR REPLACE INDEXTYPE ST_Spatial_Index FOR "
         "ST_EnvIntersects(ST_GEOMETRY,NUMBER,NUMBER,NUMBER,NUMBER),ST_Relate(ST_GEOMETRY,ST_"
         "GEOMETRY,varchar2) USING st_domain_methods WITH LOCAL RANGE PARTITION",
         "SELECT oracompat.st_install_indextype(NULL, 'ST_SPATIAL_INDEX', true, "
         "ARRAY['ST_ENVINTERSECTS(ST_GEOMETRY,NUMBER,NUMBER,NUMBER,NUMBER)', "
         "'ST_RELATE(ST_GEOMETRY,ST_GEOMETRY,VARCHAR2)']::text[], 'ST_DOMAIN_METHODS', 'RANGE')"},
        {"ALTER indextype st_spatial_index ADD st_overlaps(st_geometry,st_geometry)",
         "SELECT oracompat.st_alter_indextype(NULL, 'ST_SPATIAL_INDEX', 'ADD', "
         "'ST_OVERLAPS(ST_GEOMETRY,ST_GEOMETRY)')"},
        {"alter indextype st_spatial_index using st_domain_methods",
         "SELECT oracompat.st_alter_indextype(NULL, 'ST_SPATIAL_INDEX', 'USING', "
         "'ST_DOMAIN_METHODS')"},
        {"drop operator ZEL.st_envintersects force",
         "SELECT oracompat.st_install_ddl('DROP', 'OPERATOR', 'ST_ENVINTERSECTS', false, 'ZEL')"},
        {"CREATE PUBLIC SYNONYM ST_Point FOR ST_Point",
         "SELECT oracompat.st_install_ddl('CREATE', 'SYNONYM', 'ST_POINT', false, NULL, "
         "'ST_POINT')"},
        {"CREATE PUBLIC SYNONYM USER_ST_GEOM_INDEX FOR zel.USER_ST_GEOM_INDEX_V",
         "SELECT oracompat.st_install_ddl('CREATE', 'SYNONYM', 'USER_ST_GEOM_INDEX', false, NULL, "
         "'ZEL.USER_ST_GEOM_INDEX_V')"},
        {"DROP PUBLIC SYNONYM ST_Point",
         "SELECT oracompat.st_install_ddl('DROP', 'SYNONYM', 'ST_POINT', false)"},
        {"DROP INDEXTYPE ST_SPATIAL_INDEX FORCE",
         "SELECT oracompat.st_install_ddl('DROP', 'INDEXTYPE', 'ST_SPATIAL_INDEX', false)"},
        {"ASSOCIATE STATISTICS WITH PACKAGES zel.st_domain_operators USING zel.st_domain_stats",
         "SELECT oracompat.st_install_ddl('CREATE', 'STATISTICS', 'PACKAGES "
         "ST_DOMAIN_OPERATORS', true, NULL, 'ST_DOMAIN_STATS')"},
        {"drop type ZEL.st_multipolygon force",
         "SELECT oracompat.st_install_ddl('DROP', 'TYPE', 'ST_MULTIPOLYGON', false, 'ZEL')"},
        {"drop package ZEL.spx_util",
         "SELECT oracompat.st_install_ddl('DROP', 'PACKAGE', 'SPX_UTIL', false, 'ZEL')"},
        {"CREATE TYPE st_funcs_array IS VARRAY(100) OF VARCHAR2(64)",
         "SELECT oracompat.st_install_ddl('CREATE', 'TYPE', 'ST_FUNCS_ARRAY', false)"},
        {"CREATE SEQUENCE ST_GEOM_ID_SEQ START WITH 1 INCREMENT BY 1 NOCACHE NOCYCLE",
         "SELECT oracompat.st_install_ddl('CREATE', 'SEQUENCE', 'ST_GEOM_ID_SEQ', false)"},
        {"GRANT SELECT ON ST_SPATIAL_REFERENCES TO PUBLIC WITH GRANT OPTION",
         "SELECT oracompat.st_install_ddl('GRANT', 'TABLE', 'ST_SPATIAL_REFERENCES', false)"},
        {"DROP TABLE ST_UNITS_OF_MEASURE",
         "DO $orastinst$BEGIN IF oracompat.st_install_ddl('DROP', 'TABLE', "
         "'ST_UNITS_OF_MEASURE', false) THEN EXECUTE 'DROP TABLE st_units_of_measure'; END IF; "
         "END$orastinst$"},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        // For an operator the bindings are spread over three arrays of equal length, where the
        // same position belongs together: in the ST_AREA row, 'ST_GEOMETRY,VARCHAR2', 'NUMBER' and
        // 'ST_GEOMETRY_OPERATORS.ST_AREAUNITS_F' are the second entries. The argument types of one
        // binding stay joined in one string, so that the arrays keep the same length.
        EXPECT_EQ(t.text, c.pg) << c.oracle;
    }
    // An operator or index type without what it consists of is not
    // translated.
    for (const char* broken :
         {"CREATE OR REPLACE OPERATOR ST_X BINDING(ST_GEOMETRY) RETURN NUMBER",
          "CREATE OPERATOR ST_X BINDING(ST_GEOMETRY) RETURN NUMBER USING st_x_f",
          "CREATE OR REPLACE INDEXTYPE ST_Spatial_Index FOR ST_Within(ST_GEOMETRY,ST_GEOMETRY)"}) {
        Translation t;
        std::string err;
        EXPECT_FALSE(translateOracle(broken, t, err)) << broken << ": " << t.text;
        // Checks the kind of refusal and not just that there is one: the statement is cut into
        // tokens without trouble, and it is the form that has no rule. The second text has a
        // USING, but its function is named without a package.
        EXPECT_NE(err.find("no rule translates"), std::string::npos) << broken << ": " << err;
    }
    // Named with an owner, the metadata's tables are the owner's own.
    Translation t;
    std::string err;
    // The owner in front is the whole difference from the unqualified names in the table above,
    // which go through the installer.
    ASSERT_TRUE(translateOracle("DROP TABLE ZEL.ST_GEOMETRY_INDEX", t, err)) << err;
    EXPECT_EQ(t.text.find("st_install_ddl"), std::string::npos) << t.text;
    ASSERT_TRUE(translateOracle("CREATE TABLE ST_UNITS_OF_MEASURE (UNIT_NAME NVARCHAR2(128) NOT "
                                "NULL) PCTFREE 0 INITRANS 4",
                                t, err))
        << err;
    // Position 0 means that the text starts with the DO block. The installer is asked first, and
    // the table is created by EXECUTE if the function returns true, so the statement is still an
    // ordinary CREATE TABLE for a user who owns the name.
    EXPECT_EQ(t.text.find("DO $orastinst$BEGIN IF oracompat.st_install_ddl('CREATE', 'TABLE', "
                          "'ST_UNITS_OF_MEASURE', false) THEN EXECUTE 'CREATE TABLE"),
              0u)
        << t.text;
}

// The source files of an owner's types and packages go to the installer
// with what it makes of them: a type's attributes (its methods left out) and
// the line of its release constant, a subtype's base, a type body's
// get_release, a package's numeric constants, a package body's calls into
// the library; a file that is none of those forms is refused.
TEST(OraToPg, TheStGeometrySourceFilesGoToTheInstaller) {
    struct Case {
        const char* oracle;
        // The attributes are handed over as two arrays, names and types, which match by position:
        // ENTITY with NUMBER(38), POINTS with BLOB. The release comment is passed as the source
        // line stands, its leading blanks included. A subtype without attributes of its own gets
        // two empty arrays, cast to text[] because PostgreSQL cannot tell the type of an empty
        // ARRAY[].
        const char* pg;
    } cases[] = {
        {"CREATE OR REPLACE TYPE ZEL.st_geometry AS OBJECT (\n  -- C_Type_Release 1007\n"
         "  entity NUMBER(38), points BLOB,\n  STATIC FUNCTION get_release RETURN NUMBER,\n"
         "  MEMBER FUNCTION ST_Area (u IN VARCHAR2) RETURN NUMBER\n) NOT FINAL",
         "SELECT oracompat.st_install_type('ZEL', 'ST_GEOMETRY', NULL, ARRAY['ENTITY', "
         "'POINTS']::text[], ARRAY['NUMBER(38)', 'BLOB']::text[], '  -- C_Type_Release 1007', "
         "true)"},
        {"CREATE TYPE alice.st_point UNDER alice.st_geometry (\n-- C_Type_Release 1001\n"
         "STATIC FUNCTION get_release RETURN NUMBER) NOT FINAL",
         "SELECT oracompat.st_install_type('ALICE', 'ST_POINT', 'ST_GEOMETRY', ARRAY[]::text[], "
         "ARRAY[]::text[], '-- C_Type_Release 1001', false)"},
        {"CREATE OR REPLACE TYPE BODY ZEL.st_multipoint AS STATIC FUNCTION get_release RETURN "
         "NUMBER IS BEGIN RETURN 1003; END get_release; END;",
         "SELECT oracompat.st_install_type_body('ZEL', 'ST_MULTIPOINT', 1003)"},
        {"CREATE OR REPLACE PACKAGE ZEL.st_type_user AS C_package_release CONSTANT PLS_INTEGER "
         ":= 1001; ZE_SUCCESS CONSTANT PLS_INTEGER := 0; TYPE r_t IS RECORD (a NUMBER); END "
         "st_type_user;",
         "SELECT oracompat.st_install_package('ZEL', 'ST_TYPE_USER', ARRAY['C_PACKAGE_RELEASE', "
         "'ZE_SUCCESS']::text[], ARRAY[1001, 0]::numeric[], true)"},
        {"CREATE OR REPLACE PACKAGE BODY ZEL.st_relation_operators AS FUNCTION st_within_f (a "
         "ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER AS LANGUAGE C LIBRARY st_vexlib NAME "
         "\"st_within_f\"; PROCEDURE p (x IN NUMBER) AS LANGUAGE C LIBRARY st_vexlib NAME \"p\"; "
         "END st_relation_operators;",
         "SELECT oracompat.st_install_package_body('ZEL', 'ST_RELATION_OPERATORS', 'ST_VEXLIB', "
         "ARRAY['ST_WITHIN_F', 'P']::text[])"},
        {"CREATE OR REPLACE PACKAGE BODY ZEL.spx_util AS END spx_util;",
         "SELECT oracompat.st_install_package_body('ZEL', 'SPX_UTIL', NULL, ARRAY[]::text[])"},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        // A missing part is passed as NULL or an empty array, so the call keeps its number of
        // arguments: the body of spx_util has neither a library nor routines and gives NULL and
        // ARRAY[]::text[]. In the package row the record type is left out, and the two constants
        // become 1001 and 0 in the order of their names.
        EXPECT_EQ(t.text, c.pg) << c.oracle;
    }
    // Each text misses the one thing its form requires or holds one thing too many: a type without
    // the line of its release, a type body whose function is not get_release, a package whose
    // constant is not the accepted kind, and a package body with a routine written in PL/SQL where
    // a call into the library is expected.
    for (const char* refused :
         {"CREATE OR REPLACE TYPE ZEL.st_geometry AS OBJECT (entity NUMBER)",
          "CREATE OR REPLACE TYPE BODY ZEL.st_point AS STATIC FUNCTION f RETURN NUMBER IS BEGIN "
          "RETURN 1; END; END;",
          "CREATE OR REPLACE PACKAGE ZEL.spx_util AS x CONSTANT NUMBER := 1; END;",
          "CREATE OR REPLACE PACKAGE BODY ZEL.spx_util AS FUNCTION f RETURN NUMBER IS BEGIN "
          "RETURN 1; END; END;"}) {
        Translation t;
        std::string err;
        EXPECT_FALSE(translateOracle(refused, t, err)) << refused << " -> " << t.text;
        // The text is refused by the rules, not taken for an ordinary package or type and passed
        // on in part.
        EXPECT_NE(err.find("no rule"), std::string::npos) << err;
    }
}
