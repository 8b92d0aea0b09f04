# Statement texts of the database layer, each ended by a line holding "/".
# DDL runs; the other statements are prepared and described.
CREATE TABLE dbtune (keyword NVARCHAR2(128) NOT NULL, parameter_name NVARCHAR2(32) NOT NULL, config_string NCLOB) PCTFREE 0 INITRANS 4
/
CREATE TABLE server_config (prop_name NVARCHAR2(32) NOT NULL, char_prop_value NVARCHAR2(512), num_prop_value INTEGER)
/
CREATE TABLE versions (name NVARCHAR2(64) NOT NULL, owner NVARCHAR2(32) NOT NULL, version_id INTEGER NOT NULL, status INTEGER NOT NULL, state_id INTEGER NOT NULL, description NVARCHAR2(64), parent_name NVARCHAR2(64), parent_owner NVARCHAR2(32), parent_version_id INTEGER, creation_time DATE NOT NULL) STORAGE (INITIAL 64K) TABLESPACE users
/
CREATE SEQUENCE state_id_generator_nc MAXVALUE 2147483647 START WITH 1 NOCACHE ORDER
/
CREATE TABLE f1 (fid INTEGER NOT NULL, numofpts INTEGER NOT NULL, entity INTEGER NOT NULL, eminx FLOAT(64), eminy FLOAT(64), emaxx FLOAT(64), emaxy FLOAT(64), points LONG RAW)
/
ALTER TABLE f1 ADD CONSTRAINT f1_pk PRIMARY KEY (fid) USING INDEX PCTFREE 10 INITRANS 4
/
SELECT SYSDATE FROM DUAL 
/
SELECT UNIQUE keyword FROM dbtune
/
SELECT prop_name, char_prop_value, num_prop_value FROM server_config WHERE prop_name = :prop_name
/
UPDATE server_config SET char_prop_value = :char_value, num_prop_value = :num_value WHERE UPPER(prop_name) = UPPER(:prop_name)
/
SELECT state_id_generator_nc.NEXTVAL FROM DUAL
/
SELECT USER FROM DUAL
/
SELECT points FROM f1 WHERE rowid = :row_id
/
SELECT fid FROM f1 WHERE fid IN (select t.column_value from table (CAST (:numtab as zel.ZELNumTab)) t)
/
SELECT name, owner FROM versions WHERE ROWNUM = 1
/
INSERT INTO f1 (fid, numofpts, entity, points) VALUES (:fid, :npts, :entity, EMPTY_BLOB())
/
UPDATE versions SET status = :status WHERE name = :name AND owner = :owner
/
LOCK TABLE versions IN EXCLUSIVE MODE NOWAIT
/
DELETE FROM dbtune WHERE keyword = :keyword AND parameter_name = :param
/
BEGIN /* VelZEL plsql */ dbms_utility.db_version (:version,:compatibility); END;
/
ALTER SESSION SET SQL_TRACE = TRUE
/
SELECT DISTINCT COUNT (*)FROM   (SELECT privilege FROM   user_sys_privs WHERE  privilege IN ('SELECT ANY TABLE','CREATE ANY SEQUENCE','SELECT ANY SEQUENCE','DROP ANY SEQUENCE','DROP ANY TABLE','CREATE ANY VIEW','DROP ANY VIEW','CREATE ANY TRIGGER','CREATE ANY PROCEDURE','EXECUTE ANY PROCEDURE','ALTER ANY TABLE','DROP ANY INDEX','ALTER ANY INDEX','CREATE ANY INDEX','ANALYZE ANY','CREATE TYPE','DROP ANY PROCEDURE','CREATE INDEXTYPE','CREATE LIBRARY','CREATE PUBLIC SYNONYM','DROP PUBLIC SYNONYM','CREATE OPERATOR')UNION SELECT privilege FROM   role_sys_privs WHERE  privilege IN ('SELECT ANY TABLE','CREATE ANY SEQUENCE','SELECT ANY SEQUENCE','DROP ANY SEQUENCE','DROP ANY TABLE','CREATE ANY VIEW','DROP ANY VIEW','CREATE ANY TRIGGER','CREATE ANY PROCEDURE','EXECUTE ANY PROCEDURE','ALTER ANY TABLE','DROP ANY INDEX','ALTER ANY INDEX','CREATE ANY INDEX','ANALYZE ANY','CREATE TYPE','DROP ANY PROCEDURE','CREATE INDEXTYPE','CREATE LIBRARY','CREATE PUBLIC SYNONYM','DROP PUBLIC SYNONYM','CREATE OPERATOR'))
/
ALTER SESSION SET SQL_TRACE = FALSE
/
SELECT DISTINCT COUNT (*)FROM   (SELECT privilege FROM   user_sys_privs WHERE  privilege IN ('CREATE SESSION','CREATE TABLE','CREATE PROCEDURE','CREATE SEQUENCE','CREATE TRIGGER','CREATE TYPE','UNLIMITED TABLESPACE','CREATE INDEXTYPE','CREATE LIBRARY','CREATE PUBLIC SYNONYM','DROP PUBLIC SYNONYM','CREATE OPERATOR')UNION SELECT privilege FROM   role_sys_privs WHERE  privilege IN ('CREATE SESSION','CREATE TABLE','CREATE PROCEDURE','CREATE SEQUENCE','CREATE TRIGGER','CREATE TYPE','UNLIMITED TABLESPACE','CREATE INDEXTYPE','CREATE LIBRARY','CREATE PUBLIC SYNONYM','DROP PUBLIC SYNONYM','CREATE OPERATOR'))
/
CREATE GLOBAL TEMPORARY TABLE postgres.zel_reg_tmp (registration_id INTEGER,globalid NCHAR(38)) ON COMMIT DELETE ROWS
/
CREATE GLOBAL TEMPORARY TABLE postgres.zel_ver_tmp ON COMMIT PRESERVE ROWS AS SELECT * FROM versions WHERE 1 = 2
/
SELECT l.name, v.name FROM versions l, versions v WHERE l.parent_name = v.name (+) AND l.owner = :owner
/
INSERT INTO f1 (fid, numofpts, entity, points) VALUES (:fid, 0, 0, EMPTY_BLOB()) RETURNING ROWID INTO :row_id
/
ALTER TABLE dbtune MODIFY (parameter_name NVARCHAR2(64))
/
ALTER TABLE server_config MODIFY char_prop_value NVARCHAR2(1000)
/
SET TRANSACTION USE ROLLBACK SEGMENT RBS1
/
GRANT SELECT ON state_id_generator_nc TO PUBLIC
/
GRANT SELECT ON dbtune TO PUBLIC
/
SELECT ROWNUM, name, owner FROM versions WHERE ROWNUM <= 10
/
CREATE TABLE q_roads (id NUMBER(10) NOT NULL, name NVARCHAR2(40), town NUMBER(10), len FLOAT(64))
/
CREATE TABLE q_towns (id NUMBER(10) NOT NULL, name NVARCHAR2(40))
/
CREATE TABLE keyset_91 (keyset_id INTEGER NOT NULL, lid INTEGER)
/
SELECT ID, NAME  FROM  POSTGRES.Q_ROADS  WHERE (len > 2 AND name <> 'Ash')  ORDER BY NAME DESC, ID
/
SELECT ID  FROM  POSTGRES.Q_ROADS  WHERE (name = 'It''s' OR name IS NULL)  ORDER BY ID
/
SELECT R.ID, R.NAME, T.NAME  FROM  POSTGRES.Q_ROADS R, POSTGRES.Q_TOWNS T  WHERE (R.TOWN = T.ID AND T.NAME <> 'Coll')  ORDER BY T.NAME, R.ID
/
SELECT DISTINCT TOWN  FROM  POSTGRES.Q_ROADS   ORDER BY TOWN DESC
/
SELECT TOWN, COUNT(*)  FROM  POSTGRES.Q_ROADS  WHERE (id <> 4)  GROUP BY TOWN ORDER BY TOWN
/
SELECT ID, NAME  FROM  (SELECT LID FROM keyset_91 WHERE keyset_id = :keyset_id) KS, POSTGRES.Q_ROADS  WHERE (len < 10) AND  (KS.LID = Q_ROADS.ID)   ORDER BY ID
/
SELECT q_roads.LEN, q_roads.*  FROM  POSTGRES.Q_ROADS 
/
CREATE TABLE edit_scalar (id NUMBER(10) NOT NULL, i16 NUMBER(5), f32 FLOAT(64), f64 FLOAT(64), s NVARCHAR2(40), ns NVARCHAR2(40), d DATE, i64 NUMBER(19), u NVARCHAR2(38))
/
CREATE TABLE edit_lobs (id NUMBER(10) NOT NULL, raw_v LONG RAW, blob_v BLOB, clob_v CLOB, nclob_v NCLOB)
/
CREATE TABLE edit_upd (id NUMBER(10) NOT NULL, name NVARCHAR2(20), qty NUMBER(10), note CLOB)
/
CREATE TABLE a5 (id NUMBER(10) NOT NULL, name NVARCHAR2(20), zel_state_id NUMBER(38) NOT NULL)
/
INSERT INTO POSTGRES.EDIT_SCALAR (ID,I16,F32,F64,S,NS,D,I64,U) VALUES ( :a1, :a2, :a3, :a4, :a5, :a6, :a7, :a8, :a9)
/
INSERT INTO POSTGRES.EDIT_LOBS (ID,RAW_V,BLOB_V,CLOB_V,NCLOB_V) VALUES ( :a1, :a5, :a6, :a7, :a8)
/
INSERT INTO POSTGRES.A5 EDIT_UPD (ID,NAME,ZEL_STATE_ID) VALUES ( :a1, :a2,:s1)
/
UPDATE POSTGRES.EDIT_UPD SET NAME = :a1,QTY = :a2 WHERE (qty > 7)
/
UPDATE POSTGRES.EDIT_UPD SET NOTE = :a1,QTY = :a2 WHERE (id <= 2)
/
UPDATE POSTGRES.EDIT_UPD SET NAME = :a1,QTY = :a2 WHERE (POSTGRES.EDIT_UPD.ID = 3)
/
UPDATE POSTGRES.EDIT_UPD SET NAME = :a1,ID = :a2 WHERE (POSTGRES.EDIT_UPD.ID = :a2)
/
UPDATE POSTGRES.EDIT_UPD SET NAME = :a1 WHERE ID = :a2
/
DELETE FROM POSTGRES.EDIT_UPD WHERE ID = 4
/
CREATE TABLE l77 (row_id INTEGER NOT NULL, user_name NVARCHAR2(32) NOT NULL)
/
SELECT ID  FROM  POSTGRES.Q_ROADS  WHERE ( (EXISTS (SELECT row_id FROM POSTGRES.L77 WHERE row_id = POSTGRES.Q_ROADS.ID AND user_name = 'POSTGRES')) OR (NOT EXISTS (SELECT row_id FROM POSTGRES.L77 WHERE row_id = POSTGRES.Q_ROADS.ID)) )  ORDER BY ID
/
SELECT ID  FROM  POSTGRES.Q_ROADS  WHERE ( (EXISTS (SELECT row_id FROM POSTGRES.L77 WHERE row_id = POSTGRES.Q_ROADS.ID)) )  ORDER BY ID
/
SELECT NAME, ID  FROM  POSTGRES.Q_ROADS  WHERE (id < 3)  ORDER BY ID
/
CREATE TABLE every_type (I16 NUMBER(4,0) NOT NULL, I16_3 NUMBER(3,0) NULL, I32 INTEGER NOT NULL, I64 NUMBER(15,0) NULL, F32 NUMBER(6,2) NULL, F64 NUMBER(15,4) NULL, F64_12 NUMBER(12) NULL, I38 NUMBER(38,2) NULL, S VARCHAR2(40) NOT NULL, NS NVARCHAR2(20) NULL, L NCLOB NULL, B BLOB NULL, LR LONG RAW NULL, D DATE NOT NULL, U CHAR(38) NULL, UN NCHAR(38) NULL, C CLOB NULL, NC NCLOB NULL) 
/
ALTER TABLE every_type ADD (EXTRA NUMBER(9,0) NULL) 
/
ALTER TABLE every_type ADD (G NCHAR(38)) 
/
ALTER TABLE every_type DROP (EXTRA) CASCADE CONSTRAINT CHECKPOINT 5000
/
SELECT * FROM every_type
/
SELECT I32, S FROM every_type
/
SELECT I32,S,B,LR,C,NC FROM  POSTGRES.every_type 
/
SELECT I32, S, I32 FROM every_type
/
SELECT oracompat.all_catalog_count(:owner, :table_name) FROM DUAL
/
GRANT INSERT, SELECT  ON every_type to bob
/
GRANT UPDATE, INSERT, DELETE, SELECT  ON every_type to bob WITH GRANT OPTION
/
SELECT DISTINCT privilege FROM ALL_TAB_PRIVS_MADE WHERE grantee = :grantee AND owner = :owner AND table_name = :table_name
/
REVOKE SELECT, UPDATE, INSERT, DELETE  ON every_type from bob
/
SELECT grantee, privilege, grantable FROM USER_TAB_PRIVS_MADE WHERE table_name = :table_name ORDER BY grantee
/
GRANT SELECT ON every_type TO BOB WITH GRANT OPTION
/
GRANT UPDATE,SELECT, INSERT, DELETE ON every_type TO BOB
/
truncate table every_type drop storage

/
SELECT column_name, data_default, default_length FROM user_tab_columns WHERE table_name = :table_name AND default_length > 0
/
SELECT data_default FROM user_tab_columns WHERE table_name = :table_name AND column_name = :column_name
/
ALTER TABLE every_type MODIFY I64 DEFAULT 7
/
SELECT constraint_name, search_condition FROM user_constraints WHERE table_name = :table_name AND constraint_type = 'C' AND status = 'ENABLED'
/
SELECT search_condition FROM user_constraints WHERE table_name = :table_name AND constraint_name = :constraint_name
/
ALTER TABLE every_type ADD CHECK (I64 >= 0)
/
RENAME every_type TO every_type_2
/
CREATE TABLE every_type_3 (ID NUMBER(10,0) NOT NULL, CODE CHAR(10) NULL, NCODE NCHAR(5) NULL, NAME VARCHAR2(30) NOT NULL, NNAME NVARCHAR2(12) NULL, AMOUNT NUMBER(12,3) NULL, BORN DATE NULL, PIC LONG RAW NULL, DOC CLOB NULL, BIN BLOB NULL, U NCHAR(38) NULL, SHAPE INTEGER NULL) 
/
drop table EVERY_TYPE_3
/
drop table EVERY_TYPE_2
/
# The catalogue: layer reads, the privilege queries, the registry scans and writes, the
# registered columns and the table locks (tables of the owner ZEL made first).
CREATE TABLE zel.spatial_references (srid INTEGER NOT NULL, description NVARCHAR2(64) NULL, auth_name NVARCHAR2(256) NULL, auth_srid INTEGER NULL, falsex FLOAT(64) NOT NULL, falsey FLOAT(64) NOT NULL, xyunits FLOAT(64) NOT NULL, falsez FLOAT(64) NOT NULL, zunits FLOAT(64) NOT NULL, falsem FLOAT(64) NOT NULL, munits FLOAT(64) NOT NULL, xycluster_tol FLOAT(64) NULL, zcluster_tol FLOAT(64) NULL, mcluster_tol FLOAT(64) NULL, object_flags INTEGER NOT NULL, srtext VARCHAR2(1024) NOT NULL, CONSTRAINT spatial_ref_pk PRIMARY KEY (srid))
/
CREATE TABLE zel.layers (layer_id INTEGER NOT NULL, description NVARCHAR2(65) NULL, database_name NVARCHAR2(32) NULL, owner NVARCHAR2(32) NOT NULL, table_name NVARCHAR2(160) NOT NULL, spatial_column NVARCHAR2(32) NOT NULL, eflags INTEGER NOT NULL, layer_mask INTEGER NOT NULL, gsize1 FLOAT(64) NOT NULL, gsize2 FLOAT(64) NOT NULL, gsize3 FLOAT(64) NOT NULL, minx FLOAT(64) NOT NULL, miny FLOAT(64) NOT NULL, maxx FLOAT(64) NOT NULL, maxy FLOAT(64) NOT NULL, cdate INTEGER NOT NULL, layer_config NVARCHAR2(32) NULL, optimal_array_size INTEGER NULL, stats_date INTEGER NULL, minimum_id INTEGER NULL, srid INTEGER NOT NULL, base_layer_id INTEGER NOT NULL, minz FLOAT(64) DEFAULT NULL, minm FLOAT(64) DEFAULT NULL, maxz FLOAT(64) DEFAULT NULL, maxm FLOAT(64) DEFAULT NULL, secondary_srid INTEGER NULL, CONSTRAINT layers_uk UNIQUE (layer_id))
/
CREATE TABLE zel.table_registry (registration_id INTEGER NOT NULL, table_name NVARCHAR2(160) NOT NULL, owner NVARCHAR2(32) NOT NULL, rowid_column NVARCHAR2(32) NULL, description NVARCHAR2(65) NULL, object_flags INTEGER NOT NULL, registration_date INTEGER NOT NULL, config_keyword NVARCHAR2(32) NULL, minimum_id INTEGER NULL, imv_view_name NVARCHAR2(32) NULL, CONSTRAINT registry_pk PRIMARY KEY (registration_id))
/
CREATE TABLE zel.column_registry (table_name NVARCHAR2(160) NOT NULL, owner NVARCHAR2(32) NOT NULL, column_name NVARCHAR2(32) NOT NULL, zel_type INTEGER NOT NULL, column_size INTEGER NULL, decimal_digits INTEGER NULL, description NVARCHAR2(65) NULL, object_flags INTEGER NOT NULL, object_id INTEGER NULL, CONSTRAINT colregistry_pk PRIMARY KEY (table_name, owner, column_name))
/
CREATE TABLE zel.d21 (zel_state_id INTEGER, zel_deletes_row_id INTEGER, deleted_at INTEGER)
/
SELECT layer_id, ly.description, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, minz, minm, maxz, maxm, eflags, layer_mask, database_name, table_name, owner, spatial_column, cdate, layer_config, optimal_array_size, stats_date, minimum_id, base_layer_id, sr.falsex, sr.falsey, sr.xyunits, sr.falsez,sr.zunits, sr.falsem, sr.munits, sr.srtext, ly.srid,sr.object_flags,sr.xycluster_tol, sr.zcluster_tol, sr.mcluster_tol,sr2.falsex, sr2.falsey, sr2.xyunits, sr2.falsez,sr2.zunits, sr2.falsem, sr2.munits, ly.secondary_srid,sr2.object_flags FROM ZEL.layers ly LEFT OUTER JOIN ZEL.spatial_references sr2 ON ly.secondary_srid = sr2.srid, ZEL.spatial_references sr WHERE ly.srid = sr.srid AND ly.layer_id = :layer_id
/
SELECT layer_id, ly.description, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, minz, minm, maxz, maxm, eflags, layer_mask, database_name, table_name, owner, spatial_column, cdate, layer_config, optimal_array_size, stats_date, minimum_id, base_layer_id, sr.falsex, sr.falsey, sr.xyunits, sr.falsez,sr.zunits, sr.falsem, sr.munits, sr.srtext, ly.srid,sr.object_flags,sr.xycluster_tol, sr.zcluster_tol, sr.mcluster_tol,sr2.falsex, sr2.falsey, sr2.xyunits, sr2.falsez,sr2.zunits, sr2.falsem, sr2.munits, ly.secondary_srid,sr2.object_flags FROM ZEL.layers ly LEFT OUTER JOIN ZEL.spatial_references sr2 ON ly.secondary_srid = sr2.srid, ZEL.spatial_references sr WHERE ly.srid = sr.srid AND ly.table_name = :table_name AND spatial_column = :column_name AND ly.owner = :owner_name
/
SELECT layer_id, ly.description, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, minz, minm, maxz, maxm, eflags, layer_mask, database_name, table_name, owner, spatial_column, cdate, layer_config, optimal_array_size, stats_date, minimum_id, base_layer_id, sr.falsex, sr.falsey, sr.xyunits, sr.falsez,sr.zunits, sr.falsem, sr.munits, sr.srtext, ly.srid,sr.object_flags,sr.xycluster_tol, sr.zcluster_tol, sr.mcluster_tol,sr2.falsex, sr2.falsey, sr2.xyunits, sr2.falsez,sr2.zunits, sr2.falsem, sr2.munits, ly.secondary_srid,sr2.object_flags FROM ZEL.layers ly LEFT OUTER JOIN ZEL.spatial_references sr2 ON ly.secondary_srid = sr2.srid, ZEL.spatial_references sr WHERE ly.srid = sr.srid AND ly.table_name = :table_name AND spatial_column = :column_name
/
SELECT layer_id, ly.description, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, minz, minm, maxz, maxm, eflags, layer_mask, database_name, table_name, owner, spatial_column, cdate, layer_config, optimal_array_size, stats_date, minimum_id, base_layer_id, sr.falsex, sr.falsey, sr.xyunits, sr.falsez,sr.zunits, sr.falsem, sr.munits, sr.srtext, ly.srid,sr.object_flags,sr.xycluster_tol, sr.zcluster_tol, sr.mcluster_tol,sr2.falsex, sr2.falsey, sr2.xyunits, sr2.falsez,sr2.zunits, sr2.falsem, sr2.munits, ly.secondary_srid,sr2.object_flags FROM ZEL.layers ly LEFT OUTER JOIN ZEL.spatial_references sr2 ON ly.secondary_srid = sr2.srid, ZEL.spatial_references sr WHERE ly.srid = sr.srid AND ly.table_name = :table_name AND ly.owner = :owner_name
/
SELECT layer_id, ly.description, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, minz, minm, maxz, maxm, eflags, layer_mask, database_name, table_name, owner, spatial_column, cdate, layer_config, optimal_array_size, stats_date, minimum_id, base_layer_id, sr.falsex, sr.falsey, sr.xyunits, sr.falsez,sr.zunits, sr.falsem, sr.munits, sr.srtext, ly.srid,sr.object_flags,sr.xycluster_tol, sr.zcluster_tol, sr.mcluster_tol,sr2.falsex, sr2.falsey, sr2.xyunits, sr2.falsez,sr2.zunits, sr2.falsem, sr2.munits, ly.secondary_srid,sr2.object_flags FROM ZEL.layers ly LEFT OUTER JOIN ZEL.spatial_references sr2 ON ly.secondary_srid = sr2.srid, ZEL.spatial_references sr WHERE ly.srid = sr.srid AND ly.table_name = :table_name
/
SELECT layer_id, ly.description, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, minz, minm, maxz, maxm, eflags, layer_mask, database_name, table_name, owner, spatial_column, cdate, layer_config, optimal_array_size, stats_date, minimum_id, base_layer_id, sr.falsex, sr.falsey, sr.xyunits, sr.falsez,sr.zunits, sr.falsem, sr.munits, sr.srtext, ly.srid,sr.object_flags,sr.xycluster_tol, sr.zcluster_tol, sr.mcluster_tol,sr2.falsex, sr2.falsey, sr2.xyunits, sr2.falsez,sr2.zunits, sr2.falsem, sr2.munits, ly.secondary_srid,sr2.object_flags FROM ZEL.layers ly LEFT OUTER JOIN ZEL.spatial_references sr2 ON ly.secondary_srid = sr2.srid, ZEL.spatial_references sr WHERE ly.srid = sr.srid ORDER BY layer_id
/
SELECT layer_id, ly.description, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, minz, minm, maxz, maxm, eflags, layer_mask, database_name, table_name, owner, spatial_column, cdate, layer_config, optimal_array_size, stats_date, minimum_id, base_layer_id, sr.falsex, sr.falsey, sr.xyunits, sr.falsez,sr.zunits, sr.falsem, sr.munits, sr.srtext, ly.srid,sr.object_flags,sr.xycluster_tol, sr.zcluster_tol, sr.mcluster_tol,sr2.falsex, sr2.falsey, sr2.xyunits, sr2.falsez,sr2.zunits, sr2.falsem, sr2.munits, ly.secondary_srid,sr2.object_flags FROM ZEL.layers ly LEFT OUTER JOIN ZEL.spatial_references sr2 ON ly.secondary_srid = sr2.srid, ZEL.spatial_references sr WHERE ly.srid = sr.srid AND ( table_name = :table_name0  AND owner = :owner_name0  OR  table_name = :table_name1 )
/
select privilege from user_sys_privs where privilege in ('SELECT ANY TABLE','DELETE ANY TABLE','INSERT ANY TABLE','UPDATE ANY TABLE') UNION select privilege from role_sys_privs where privilege in ('SELECT ANY TABLE','DELETE ANY TABLE','INSERT ANY TABLE','UPDATE ANY TABLE')
/
SELECT oracompat.table_dml_privs_recd(:owner, :table_name) FROM DUAL
/
SELECT layer_id from ZEL.LAYERS WHERE base_layer_id = 3
/
SELECT /* OVIN VLM_10 */ registration_id,table_name,owner,rowid_column,       description,object_flags,registration_date,       config_keyword,minimum_id,imv_view_name FROM   ZEL.table_registry ORDER BY registration_id
/
SELECT /* OVIN VLM_10 */ /*+ FIRST_ROWS */ registration_id,table_name,owner,rowid_column,       description,object_flags,registration_date,       config_keyword,minimum_id,imv_view_name FROM   ZEL.table_registry WHERE  registration_id IN (select t.column_value from table  (CAST (:numtab AS ZEL.zelnumtab)) t) ORDER BY registration_id
/
SELECT * FROM ZEL.TABLE_REGISTRY
/
SELECT ZEL_DELETES_ROW_ID FROM ZEL.D21
/
SELECT MAX(ZEL_DELETES_ROW_ID) FROM   ZEL.D21
/
SELECT MAX(ZEL_DELETES_ROW_ID) FROM   ZEL.D21 WHERE  ZEL_DELETES_ROW_ID < 2136997887
/
DECLARE registration  ZEL.registry_util.registration_record_t; BEGIN /* VelZEL plsql */ registration.registration_id := :registration_id; registration.table_name := :table_name; registration.owner := :owner; registration.rowid_column := :rowid_column; registration.description := :description; registration.object_flags := :object_flags; registration.registration_date := :registration_date; registration.config_keyword := :config_keyword; registration.minimum_id := :minimum_id; registration.imv_view_name := :imv_view_name; ZEL.registry_util.insert_registration (registration); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;
/
DECLARE registration  ZEL.registry_util.registration_record_t; BEGIN /* VelZEL plsql */ registration.registration_id := :registration_id; registration.rowid_column := :rowid_column; registration.description := :description; registration.object_flags := :object_flags; registration.config_keyword := :config_keyword; registration.minimum_id := :minimum_id; registration.imv_view_name := :imv_view_name; ZEL.registry_util.update_registration (registration); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;
/
BEGIN /* VelZEL plsql */ ZEL.registry_util.delete_registration(:registration_id); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;
/
BEGIN /* VelZEL plsql */ ZEL.registry_util.change_registration_table_name (:table_name, :registration_id); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;
/
DECLARE reg_column  ZEL.registry_util.registered_column_record_t; BEGIN /* VelZEL plsql */ reg_column.table_name := :table_name; reg_column.owner := :owner; reg_column.column_name := :column_name; reg_column.zel_type := :zel_type; reg_column.column_size := :column_size; reg_column.decimal_digits := :decimal_digits; reg_column.description := :description; reg_column.object_flags := :object_flags; reg_column.object_id := :object_id; ZEL.registry_util.insert_registered_column (reg_column); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;
/
DECLARE reg_column  ZEL.registry_util.registered_column_record_t; BEGIN /* VelZEL plsql */ reg_column.table_name := :table_name; reg_column.owner := :owner; reg_column.column_name := :column_name; reg_column.zel_type := :zel_type; reg_column.column_size := :column_size; reg_column.decimal_digits := :decimal_digits; reg_column.description := :description; reg_column.object_flags := :object_flags; reg_column.object_id := :object_id; ZEL.registry_util.update_registered_column (reg_column); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;
/
DECLARE reg_column  ZEL.registry_util.registered_column_record_t; BEGIN /* VelZEL plsql */ reg_column.table_name := :table_name; reg_column.owner := :owner; reg_column.column_name := :column_name; ZEL.registry_util.delete_registered_column (reg_column); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;
/
INSERT INTO ZEL.column_registry (table_name,owner,column_name,zel_type,column_size,decimal_digits,description,object_flags,object_id) VALUES (:table_name,:owner,:column_name,:zel_type,:column_size,:decimal_digits,:description,:object_flags,:object_id)
/
SELECT /* OVIN VLM_8 */ column_name,zel_type,column_size,decimal_digits,object_flags,object_id,description FROM   ZEL.column_registry WHERE  owner = :owner AND table_name = :table_name
/
LOCK TABLE ZEL.D21 IN ROW EXCLUSIVE MODE
/
LOCK TABLE ZEL.D21 IN SHARE MODE
/
LOCK TABLE ZEL.D21 IN EXCLUSIVE MODE
/
CREATE TABLE zel.mvtables_modified (state_id INTEGER NOT NULL, registration_id INTEGER NOT NULL)
/
CREATE TABLE zel.state_lineages (lineage_name INTEGER NOT NULL, lineage_id INTEGER NOT NULL)
/
SELECT r.registration_id,r.table_name,r.owner,r.rowid_column,r.description,r.object_flags,r.registration_date,r.config_keyword,r.minimum_id,r.imv_view_name FROM   ZEL.table_registry r WHERE  r.registration_id IN (SELECT m.registration_id FROM   ZEL.mvtables_modified m WHERE  m.state_id IN (SELECT l.lineage_id FROM   ZEL.state_lineages l WHERE  l.lineage_name = :lineage_name AND l.lineage_id >= :low_state_id AND l.lineage_id < :high_state_id)) ORDER BY r.registration_id
/
CREATE TABLE rl_rows (objectid INTEGER NOT NULL, name NVARCHAR2(20))
/
CREATE TABLE a9101 (objectid INTEGER NOT NULL, name NVARCHAR2(20), zel_state_id INTEGER NOT NULL)
/
CREATE TABLE d9101 (zel_state_id INTEGER NOT NULL, zel_deletes_row_id INTEGER NOT NULL, deleted_at INTEGER NOT NULL)
/
CREATE TABLE L9101 ( ROW_ID     INTEGER NOT NULL, USER_NAME  NVARCHAR2(32) NOT NULL, CONSTRAINT L9101_UK1 UNIQUE (ROW_ID))
/
SELECT   ROW_ID FROM     L9101 WHERE    USER_NAME != 'ALICE' AND (ROW_ID IN (3,5,7)) 
/
SELECT   ROW_ID FROM     L9101 WHERE    USER_NAME != 'ALICE' AND (1 = 1) 
/
SELECT RL_ROWS.OBJECTID FROM RL_ROWS WHERE (OBJECTID IN (3,5))
/
INSERT INTO L9101 (ROW_ID, USER_NAME) (SELECT RL_ROWS.OBJECTID, 'ALICE' FROM RL_ROWS WHERE NOT EXISTS (select ROW_ID from L9101 where ROW_ID = RL_ROWS.OBJECTID and USER_NAME = 'ALICE' AND (OBJECTID IN (3,5))) AND (OBJECTID IN (3,5))) 
/
INSERT INTO L9101 (ROW_ID, USER_NAME) (SELECT RL_ROWS.OBJECTID, 'ALICE' FROM RL_ROWS WHERE NOT EXISTS (select ROW_ID from L9101 where ROW_ID = RL_ROWS.OBJECTID and USER_NAME = 'ALICE') ) 
/
DELETE FROM L9101 WHERE USER_NAME = 'ALICE' 
/
DELETE FROM L9101 WHERE USER_NAME = 'ALICE'  AND (ROW_ID IN (3)) 
/
DELETE FROM L9101 WHERE USER_NAME = 'ALICE' AND ROW_ID IN (SELECT RL_ROWS.OBJECTID FROM RL_ROWS WHERE (ROW_ID IN (3)))
/
SELECT   ROW_ID, USER_NAME FROM     L9101 WHERE   (1 = 1) ORDER BY ROW_ID ASC
/
SELECT   ROW_ID FROM     L9101 WHERE   (USER_NAME = 'ALICE') ORDER BY ROW_ID ASC
/
SELECT   ROW_ID FROM     L9101 WHERE    USER_NAME != 'ALICE' AND (ROW_ID IN (SELECT RL_ROWS.OBJECTID FROM RL_ROWS WHERE ((OBJECTID > 2)))) 
/
SELECT b.OBJECTID FROM RL_ROWS b, (SELECT ZEL_DELETES_ROW_ID, ZEL_STATE_ID FROM D9101 WHERE DELETED_AT IN (0,1,2)) d WHERE b.OBJECTID = d.ZEL_DELETES_ROW_ID(+) AND d.ZEL_STATE_ID IS NULL  AND (OBJECTID IN (3,5)) UNION ALL SELECT b.OBJECTID FROM A9101 b, (SELECT ZEL_DELETES_ROW_ID, ZEL_STATE_ID FROM D9101 WHERE DELETED_AT IN (0,1,2)) d WHERE b.OBJECTID = d.ZEL_DELETES_ROW_ID(+) AND b.ZEL_STATE_ID = d.ZEL_STATE_ID(+) AND b.ZEL_STATE_ID IN (0,1,2) AND d.ZEL_STATE_ID IS NULL  AND (OBJECTID IN (3,5)) ORDER BY OBJECTID ASC
/
INSERT INTO L9101 (ROW_ID, USER_NAME) (SELECT b.OBJECTID, 'ALICE' FROM RL_ROWS b, (SELECT ZEL_DELETES_ROW_ID, ZEL_STATE_ID FROM D9101 WHERE DELETED_AT IN (0,1,2)) d WHERE b.OBJECTID = d.ZEL_DELETES_ROW_ID(+) AND d.ZEL_STATE_ID IS NULL  AND (NOT EXISTS (SELECT ROW_ID FROM L9101 WHERE ROW_ID = b.OBJECTID AND USER_NAME = 'ALICE' AND (OBJECTID IN (3,5)))) AND (OBJECTID IN (3,5)) UNION ALL SELECT b.OBJECTID, 'ALICE' FROM A9101 b, (SELECT ZEL_DELETES_ROW_ID, ZEL_STATE_ID FROM D9101 WHERE DELETED_AT IN (0,1,2)) d WHERE b.OBJECTID = d.ZEL_DELETES_ROW_ID(+) AND b.ZEL_STATE_ID = d.ZEL_STATE_ID(+) AND b.ZEL_STATE_ID IN (0,1,2) AND d.ZEL_STATE_ID IS NULL  AND (NOT EXISTS (SELECT ROW_ID FROM L9101 WHERE ROW_ID = b.OBJECTID AND USER_NAME = 'ALICE' AND (OBJECTID IN (3,5)))) AND (OBJECTID IN (3,5))) 
/
TRUNCATE TABLE L9101
/
CREATE TABLE zel.nums (id NUMBER(10) NOT NULL, small NUMBER(5), u NVARCHAR2(38))
/
ALTER TABLE ZEL.NUMS MODIFY (SMALL NOT NULL)
/
ALTER TABLE ZEL.NUMS MODIFY (SMALL NULL)
/
UPDATE ZEL.NUMS SET U = '{00000000-0000-0000-0000-000000000000}'
/
ALTER TABLE ZEL.NUMS MODIFY (U NOT NULL)
/
SELECT view_name FROM all_views WHERE owner = :owner AND view_name = :view_table
/
CREATE TABLE F7 (fid INTEGER NOT NULL, numofpts INTEGER NOT NULL, entity SMALLINT NOT NULL, eminx FLOAT(64) NOT NULL, eminy FLOAT(64) NOT NULL, emaxx FLOAT(64) NOT NULL, emaxy FLOAT(64) NOT NULL, eminz FLOAT(64) NULL, emaxz FLOAT(64) NULL, min_measure FLOAT(64) NULL, max_measure FLOAT(64) NULL, area FLOAT(64) NOT NULL, len FLOAT(64) NOT NULL, points BLOB, anno_text NVARCHAR2(256) NULL) STORAGE (INITIAL 472500 NEXT 118125)
/
CREATE TABLE S7 (sp_fid INTEGER NOT NULL,gx INTEGER NOT NULL, gy INTEGER NOT NULL,eminx INTEGER NOT NULL, eminy INTEGER NOT NULL,emaxx INTEGER NOT NULL, emaxy INTEGER NOT NULL)PCTFREE 0 INITRANS 4
/
CREATE UNIQUE INDEX F7_UK1 ON F7 (FID)  STORAGE (INITIAL 18000 NEXT 4500)
/
CREATE INDEX F7_AREA_IX2 ON F7 (AREA) PCTFREE 0 INITRANS 4 NOLOGGING
/
CREATE UNIQUE INDEX S7_ix1 on S7 (gx,gy,emaxx,emaxy,eminx,eminy,sp_fid) PCTFREE 0 INITRANS 4 NOLOGGING
/
DROP INDEX F7_AREA_IX2
/
LOCK TABLE F7,S7 IN EXCLUSIVE MODE NOWAIT
/
truncate table S7 reuse storage

/
SELECT MAX(FID) FROM F7
/
ALTER TABLE f1 DROP PRIMARY KEY CASCADE
/
CREATE TABLE parcels (name NVARCHAR2(20))
/
ALTER TABLE parcels ADD (SHAPE INTEGER DEFAULT NULL)
/
SELECT COUNT(*) FROM parcels t WHERE t.SHAPE IS NOT NULL
/
CREATE UNIQUE INDEX A7_IX1 on parcels (SHAPE) 
/
CREATE OR REPLACE TRIGGER SPCOL_DEL_CASCADE_7
           AFTER DELETE OR UPDATE OF SHAPE ON parcels
           FOR EACH ROW
           
           DECLARE
             -- VelZEL 9.2 --
             inv_spatial_col1 EXCEPTION;
           BEGIN
           IF DELETING THEN
           DELETE FROM F7 WHERE F7.fid = :old.SHAPE;
    DELETE FROM S7 WHERE S7.sp_fid = :old.SHAPE
;
           END IF;
          IF UPDATING AND (:new.SHAPE IS NULL AND :old.SHAPE IS NOT NULL) THEN
          DELETE FROM F7 WHERE F7.fid = :old.SHAPE;
    DELETE FROM S7 WHERE S7.sp_fid = :old.SHAPE
;
          END IF;

           IF UPDATING AND (:new.SHAPE != :old.SHAPE AND :old.SHAPE IS NOT NULL) THEN
             RAISE inv_spatial_col1;
           END IF;

          EXCEPTION
            WHEN inv_spatial_col1 THEN
            raise_application_error (-20013,'Invalid ZEL spatial column UPDATE. Cannot update spatial column value '||TO_CHAR(:new.SHAPE)||' to non-NULL value.');END;
/
ALTER TRIGGER SPCOL_DEL_CASCADE_7 DISABLE
/
ALTER TRIGGER SPCOL_DEL_CASCADE_7 ENABLE
/
SELECT SHAPE.fid, SHAPE.entity, SHAPE.numofpts, SHAPE.eminx, SHAPE.eminy, SHAPE.emaxx, SHAPE.emaxy, SHAPE.area, SHAPE.len  FROM F7 SHAPE
/
DROP TRIGGER SPCOL_DEL_CASCADE_7
/
DELETE FROM F7 WHERE NOT EXISTS (SELECT SHAPE FROM parcels WHERE parcels.SHAPE = F7.fid)
/
DELETE FROM S7 WHERE NOT EXISTS (SELECT SHAPE FROM parcels WHERE parcels.SHAPE = S7.sp_fid) AND  NOT EXISTS (SELECT SHAPE FROM parcels WHERE parcels.SHAPE = S7.sp_fid)
/
DROP INDEX A7_IX1
/
# Normal mode: the integrity checks of loaded features, the constraints
# switched off again; the index list and descriptions; index statistics;
# a view; orphans of a log file's ids.
CREATE TABLE ZEL_EXCEPTIONS (row_id rowid, owner NVARCHAR2(30),                         table_name NVARCHAR2(30), constraint_temp NVARCHAR2(30))                         STORAGE (initial 10K next 10K minextents 2 maxextents 249)
/
ALTER TABLE F7 ADD CONSTRAINT F7_PK PRIMARY KEY (FID)  USING INDEX PCTFREE 0 INITRANS 4 NOLOGGING EXCEPTIONS INTO ZEL_EXCEPTIONS
/
ALTER TABLE parcels ADD CONSTRAINT A7_FK1 FOREIGN KEY (SHAPE) REFERENCES F7 EXCEPTIONS INTO ZEL_EXCEPTIONS
/
ALTER TABLE F7 DISABLE PRIMARY KEY CASCADE
/
DELETE FROM ZEL_EXCEPTIONS
/
SELECT index_name, index_type FROM ALL_INDEXES WHERE owner = :owner AND table_name = :table_name
/
SELECT i.index_name, i.uniqueness, c.column_name FROM ALL_INDEXES i, ALL_IND_COLUMNS c WHERE i.owner = c.index_owner AND i.table_name = c.table_name AND i.index_name = c.index_name AND i.owner = :owner AND i.table_name = :table_name ORDER BY i.index_name, c.column_position
/
SELECT table_name FROM USER_INDEXES WHERE index_name = :name
/
CREATE  INDEX parcels_ix on parcels (SHAPE) 
/
BEGIN DBMS_STATS.gather_index_stats (:owner,:object_name); END;
/
CREATE VIEW parcels_v ( a ) AS SELECT /*+ FIRST_ROWS */  p.SHAPE FROM  parcels p WHERE p.SHAPE IS NOT NULL
/
drop view PARCELS_V
/
CREATE TABLE lf_data7 (logfile_data_id INTEGER NOT NULL, zel_row_id INTEGER NOT NULL)
/
DELETE FROM F7 WHERE fid IN (SELECT zel_row_id FROM lf_data7 WHERE logfile_data_id = :logfile_data_id) AND NOT EXISTS (SELECT SHAPE FROM parcels WHERE parcels.SHAPE = F7.fid)
/
DELETE FROM S7 WHERE sp_fid IN (SELECT zel_row_id FROM lf_data7  ) AND NOT EXISTS (SELECT SHAPE FROM parcels WHERE parcels.SHAPE = S7.sp_fid)
/
DROP INDEX parcels_ix
/
