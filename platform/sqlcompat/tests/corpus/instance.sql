# Instance set-up texts: the system tables in their fixed and configured
# forms (built-in storage clauses, DBTUNE clauses appended), their upgrades
# and the probes around them. Each ends with a line holding "/".
CREATE TABLE version (major integer not null, minor integer not null, bugfix integer not null, description NVARCHAR2(96) not null, release integer not null, zelsvr_rel_low integer not null) PCTFREE 5 PCTUSED 90 INITRANS 1 STORAGE (FREELISTS 4 INITIAL 40K NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)
/
INSERT INTO postgres.version (major, minor, bugfix, description, release, zelsvr_rel_low) VALUES (:major, :minor, :bugfix, :description, :release, :zelsvr_rel_low)
/
UPDATE postgres.version SET major = :major, minor = :minor, bugfix = :bugfix, description = :description, release = :release, zelsvr_rel_low = :zelsvr_rel_low WHERE release = 92011
/
CREATE TABLE spatial_references (srid INTEGER NOT NULL, description NVARCHAR2(64) NULL, auth_name NVARCHAR2(256) NULL, auth_srid INTEGER NULL, falsex FLOAT(64) NOT NULL, falsey FLOAT(64) NOT NULL, xyunits FLOAT(64) NOT NULL, falsez FLOAT(64) NOT NULL, zunits FLOAT(64) NOT NULL, falsem FLOAT(64) NOT NULL, munits FLOAT(64) NOT NULL, xycluster_tol FLOAT(64) NULL, zcluster_tol FLOAT(64) NULL, mcluster_tol FLOAT(64) NULL, object_flags INTEGER NOT NULL, srtext VARCHAR2(1024) NOT NULL, CONSTRAINT spatial_ref_ck1 CHECK (xyunits >= 1), CONSTRAINT spatial_ref_ck2 CHECK (zunits >= 1), CONSTRAINT spatial_ref_ck3 CHECK (munits >= 1), CONSTRAINT spatial_ref_pk PRIMARY KEY (srid) USING INDEX PCTFREE 5 INITRANS 2 STORAGE (FREELISTS 4 INITIAL 40K NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)) PCTFREE 5 PCTUSED 90 INITRANS 1 STORAGE (FREELISTS 4 INITIAL 40K NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)
/
GRANT SELECT ON spatial_references TO PUBLIC
/
CREATE TABLE layers (layer_id INTEGER NOT NULL, description NVARCHAR2(65) NULL, database_name NVARCHAR2(32) NULL, owner NVARCHAR2(32) NOT NULL, table_name NVARCHAR2(160) NOT NULL, spatial_column NVARCHAR2(32) NOT NULL, eflags INTEGER NOT NULL, layer_mask INTEGER NOT NULL, gsize1 FLOAT(64) NOT NULL, minx FLOAT(64) NOT NULL, srid INTEGER NOT NULL, secondary_srid INTEGER NULL, base_layer_id INTEGER DEFAULT 0 NOT NULL, CONSTRAINT layers_uk UNIQUE (layer_id) USING INDEX TABLESPACE users PCTFREE 5 INITRANS 2, CONSTRAINT layers_pk PRIMARY KEY (owner,table_name,spatial_column) USING INDEX PCTFREE 5 INITRANS 2 STORAGE (FREELISTS 4 INITIAL 40K NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0), CONSTRAINT layers_fk FOREIGN KEY (srid) REFERENCES spatial_references (srid), CONSTRAINT layers_sfk FOREIGN KEY (secondary_srid) REFERENCES spatial_references (srid)) TABLESPACE users STORAGE (INITIAL 128K)
/
grant select on layers to public
/
 ALTER TABLE postgres.LAYERS  ADD                        (minz FLOAT(64), minm FLOAT(64),                        maxz FLOAT(64), maxm FLOAT(64)  )
/
ALTER TABLE postgres.layers ADD (base_layer_id2 INTEGER DEFAULT 0 NOT NULL)
/
UPDATE  postgres.LAYERS set (minz, maxz, minm, maxm) = (SELECT min(minx), max(minx), min(minx),max(minx) FROM postgres.layers) WHERE table_name = 'T' and owner = 'ZEL' and spatial_column = 'SHAPE'
/
UPDATE  postgres.LAYERS set minz = :minz, maxz = :maxz, minm = :minm, maxm = :maxm                             WHERE table_name = :table_name and owner = :owner and spatial_column = :spatial_column
/
CREATE TABLE metadata (record_id INTEGER NOT NULL, object_name NVARCHAR2(32) NOT NULL, object_owner NVARCHAR2(32) NOT NULL, object_type INTEGER NOT NULL, class_name NVARCHAR2(32), property NVARCHAR2(32), prop_value NVARCHAR2(255), description NVARCHAR2(65), creation_date DATE NOT NULL, CONSTRAINT metadata_pk PRIMARY KEY (record_id) USING INDEX PCTFREE 5 INITRANS 2 STORAGE (FREELISTS 4 INITIAL 40K NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)) PCTFREE 5 PCTUSED 90 INITRANS 1 STORAGE (FREELISTS 4 INITIAL 40K NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)
/
ALTER TABLE metadata MODIFY (object_name varchar(160))
/
ALTER TABLE metadata MODIFY object_owner NVARCHAR2(64)
/
CREATE TABLE zel_xml_indexes (index_id INTEGER NOT NULL, index_name NVARCHAR2 (32) NOT NULL, owner NVARCHAR2 (32) NOT NULL, index_type INTEGER NOT NULL, description NVARCHAR2 (64), CONSTRAINT xml_indexes_pk PRIMARY KEY (index_id) USING INDEX PCTFREE 5 INITRANS 2, CONSTRAINT xml_indexes_uk UNIQUE (owner, index_name) USING INDEX PCTFREE 5 INITRANS 2)
/
ALTER TABLE zel_xml_indexes DISABLE CONSTRAINT xml_indexes_uk
/
ALTER TABLE zel_xml_indexes ENABLE CONSTRAINT xml_indexes_uk
/
CREATE TABLE zel_xml_index_tags (index_id INTEGER NOT NULL, tag_id INTEGER NOT NULL, tag_name NVARCHAR2 (1024) NOT NULL, data_type INTEGER NOT NULL, tag_alias INTEGER, description NVARCHAR2(64) NULL, is_excluded INTEGER NOT NULL, CONSTRAINT xml_indextags_pk PRIMARY KEY (index_id, tag_id) USING INDEX PCTFREE 5 INITRANS 2)
/
CREATE INDEX xml_indextags_ix1 on postgres.zel_xml_index_tags (tag_name) PCTFREE 5 INITRANS 2 STORAGE (FREELISTS 4 INITIAL 40K NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)
/
CREATE INDEX xml_indextags_ix2 on postgres.zel_xml_index_tags (tag_alias)
/
CREATE TABLE zel_xml_columns (column_id INTEGER NOT NULL, registration_id INTEGER NOT NULL, column_name NVARCHAR2 (32) NOT NULL, index_id INTEGER NULL, minimum_id INTEGER NULL, config_keyword NVARCHAR2 (32) NULL)
/
ALTER TABLE zel_xml_columns ADD xflags INTEGER DEFAULT 0
/
CREATE SEQUENCE xml_index_id_generator START WITH 1 INCREMENT BY 1 MAXVALUE 2147483647 NOCYCLE
/
CREATE SEQUENCE postgres.xml_tag_id_generator START WITH 1 INCREMENT BY 1 MINVALUE 1 MAXVALUE 2147483647 NOCYCLE CACHE 20 NOORDER
/
CREATE TABLE states (state_id INTEGER NOT NULL, owner NVARCHAR2(32) NOT NULL, creation_time DATE NOT NULL, closing_time DATE, parent_state_id INTEGER NOT NULL, lineage_name INTEGER NOT NULL, CONSTRAINT states_uk UNIQUE (parent_state_id,lineage_name) USING INDEX INITRANS 5 STORAGE (FREELISTS 4 INITIAL 128K NEXT 128K MINEXTENTS 1 MAXEXTENTS 200), CONSTRAINT states_pk PRIMARY KEY (state_id) USING INDEX INITRANS 5 STORAGE (FREELISTS 4 INITIAL 128K NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)) INITRANS 4 STORAGE (FREELISTS 4 INITIAL 2M NEXT 1M MINEXTENTS 1 MAXEXTENTS 200)
/
GRANT SELECT ON states TO PUBLIC
/
ALTER TABLE states ADD (lineage_length INTEGER)
/
ALTER TABLE states MODIFY (lineage_length NULL)
/
ALTER TABLE states MODIFY (lineage_name NOT NULL)
/
ALTER TABLE states DROP (lineage_length)
/
SELECT COUNT(*) FROM   all_indexes WHERE  owner = 'ZEL' AND table_name = 'STATES' AND index_name = 'STATES_UK'
/
SELECT COUNT(*) FROM user_ind_columns  WHERE table_name = :table_name  and column_name = :column_name and index_name = :index_name
/
CREATE SEQUENCE state_id_gen2 MAXVALUE 9223372036854775807000 START WITH 1 NOCACHE ORDER
/
SELECT postgres.state_id_gen2.currval FROM dual
/
SELECT MAX(state_id) FROM  postgres.states
/
CREATE TABLE versions_old (name NVARCHAR2(32) NOT NULL, owner NVARCHAR2(32) NOT NULL, status INTEGER NOT NULL, state_id INTEGER NOT NULL, description NVARCHAR2(64), parent_name NVARCHAR2(32), parent_owner NVARCHAR2(32), creation_time DATE NOT NULL, CONSTRAINT versions_old_uk UNIQUE (name,owner) USING INDEX INITRANS 4)
/
ALTER TABLE versions_old ADD       (version_id  INTEGER NULL,       parent_version_id INTEGER NULL)
/
UPDATE versions_old SET    version_id = ROWNUM
/
UPDATE versions_old outer SET    parent_version_id =          (SELECT inner.version_id           FROM   versions_old inner          WHERE  outer.parent_name = inner.name AND                 outer.parent_owner = inner.owner)
/
ALTER TABLE versions_old      MODIFY (version_id NOT NULL)
/
ALTER TABLE versions_old ADD CONSTRAINT versions_old_uk2 UNIQUE (version_id)
/
RENAME versions_old TO versions_80_temp
/
ALTER TABLE versions_80_temp       DROP CONSTRAINT versions_old_uk
/
CREATE TABLE versions_new (name NVARCHAR2(64) NOT NULL, owner NVARCHAR2(32) NOT NULL, version_id INTEGER NOT NULL, status INTEGER NOT NULL, state_id INTEGER NOT NULL, description NVARCHAR2(64), parent_name NVARCHAR2(64), parent_owner NVARCHAR2(32), parent_version_id INTEGER, creation_time DATE NOT NULL)
/
INSERT INTO versions_new SELECT name,owner,ROWNUM,status,       state_id,description,       parent_name,parent_owner,       NULL,creation_time FROM   versions_80_temp
/
DELETE FROM versions_new
/
CREATE TABLE mvtables_modified (state_id INTEGER NOT NULL, registration_id INTEGER NOT NULL, CONSTRAINT mvtables_modified_fk1 FOREIGN KEY (state_id) REFERENCES states (state_id), CONSTRAINT mvtables_modified_fk2 FOREIGN KEY (registration_id) REFERENCES spatial_references (srid)) INITRANS 4 STORAGE (FREELISTS 4 INITIAL 2M NEXT 1M MINEXTENTS 1 MAXEXTENTS 200)
/
CREATE UNIQUE INDEX mvtables_modified_ix ON mvtables_modified (state_id,registration_id) INITRANS 4 STORAGE (FREELISTS 4 INITIAL 2M NEXT 1M MINEXTENTS 1 MAXEXTENTS 200)
/
ALTER TABLE mvtables_modified DROP CONSTRAINT mvtables_modified_fk2
/
CREATE TABLE state_lineages  (lineage_name  INTEGER NOT NULL,  lineage_id    INTEGER NOT NULL, CONSTRAINT lineages_pk PRIMARY KEY (lineage_name,lineage_id))  
/
CREATE INDEX lineage_id_idx2  ON state_lineages(lineage_id)  
/
SELECT count(*) FROM user_tables WHERE table_name = 'STATE_LINEAGES' AND iot_type = 'IOT'
/
CREATE TABLE state_lineages__temp  (lineage_name,lineage_id)  PCTFREE 5  INITRANS 4 STORAGE (FREELISTS 4 INITIAL 7M  NEXT 1M MINEXTENTS 1 MAXEXTENTS 200) AS SELECT lineage_name,lineage_id FROM state_lineages ORDER BY lineage_name,lineage_id
/
INSERT INTO postgres.state_lineages SELECT state_id,state_id FROM   postgres.states WHERE  state_id = 0
/
SELECT count(*),max(lineage_name) FROM   postgres.state_lineages WHERE  lineage_name = 0 AND lineage_id = 0
/
UPDATE states s SET    lineage_name = (SELECT MIN (l.lineage_name)  FROM   state_lineages l  WHERE  s.state_id = l.lineage_id)
/
RENAME state_lineages TO state_lineages_old
/
RENAME state_lineages__temp TO state_lineages
/
DROP TABLE state_lineages_old
/
BEGIN DBMS_STATS.gather_table_stats ('POSTGRES','state_lineages'); END;
/
ALTER TABLE dbtune ADD CONSTRAINT dbtune_pk PRIMARY KEY (keyword,parameter_name) USING INDEX PCTFREE 5 INITRANS 4
/
 ALTER TABLE postgres.dbtune ADD              (config_string_tmp  NCLOB NULL)
/
UPDATE postgres.dbtune set config_string_tmp =              config_string
/
 ALTER TABLE postgres.dbtune DROP (config_string)
/
 ALTER TABLE postgres.dbtune RENAME COLUMN              config_string_tmp TO config_string
/
DELETE FROM postgres.dbtune WHERE PARAMETER_NAME = 'UI_TERRAINS_TEXT'
/
TRUNCATE TABLE dbtune REUSE STORAGE
/
CREATE TABLE compress_log   (zel_id             INTEGER NOT NULL,   server_id          INTEGER NOT NULL,   direct_connect     VARCHAR2(1) NOT NULL,   compress_start     DATE NOT NULL,   start_state_count  INTEGER NOT NULL,   compress_end       DATE NULL,   end_state_count    INTEGER NULL,   compress_status    VARCHAR2(20) NULL) PCTFREE 5 INITRANS 4
/
SELECT zel_id, server_id, direct_connect, start_state_count,       compress_start, end_state_count, compress_end, compress_status  FROM postgres.compress_log  WHERE compress_end = (SELECT max(compress_end) FROM postgres.compress_log)
/
UPDATE postgres.compress_log SET    compress_end = SYSDATE,end_state_count = (SELECT count(*) FROM postgres.states),compress_status = 'SUCCESS' WHERE  ROWID = '(0,1)'
/
CREATE TABLE zel_session_trace (session_id int, user_tag NVARCHAR2(32), user_id int, start_time date default sysdate,selects int, inserts int, updates int, deletes int,parse int, execute int, fetch int,rows_fetched int, commits int)
/
INSERT INTO zel_session_trace (session_id,user_tag,user_id,start_time,selects,inserts,updates,deletes,parse,execute,fetch,rows_fetched,commits) VALUES (:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11,:12,:13)
/
CREATE TABLE zel_sql_trace (user_id int,sql_id int,sql_type int,text NVARCHAR2(2000))
/
INSERT INTO zel_sql_trace (user_id,sql_id,sql_type,text) VALUES (:1,:2,:3,:4)
/
CREATE TABLE instances (instance_id INTEGER NOT NULL, instance_name NVARCHAR2(32) NOT NULL, creation_date DATE NOT NULL, status INTEGER NOT NULL, CONSTRAINT instances_pk PRIMARY KEY (instance_id) USING INDEX PCTFREE 5)
/
ALTER TABLE postgres.INSTANCES ADD time_last_modified DATE DEFAULT SYSDATE
/
GRANT SELECT, UPDATE ,INSERT, DELETE ON instances TO PUBLIC
/
SELECT instance_id,UPPER(instance_name),creation_date,status FROM   postgres.instances 
/
SELECT COUNT(*) FROM  postgres.instances WHERE UPPER(INSTANCE_NAME)=UPPER('ZEL')
/
create or replace type zelnumtab_t is table of number
/
GRANT EXECUTE ON zel_util TO PUBLIC WITH GRANT OPTION
/
ALTER PACKAGE zel_util COMPILE
/
SELECT USER FROM DUAL
/
CREATE OR REPLACE PROCEDURE ZEL1_TEST AS /* Test EXECUTE Access to zel.zel_util */ pvalue  INTEGER; BEGIN /* VelZEL plsql */ pvalue := zel_util.C_package_release; END;
/
DROP PROCEDURE ZEL1_TEST
/
ALTER INDEX xml_indextags_ix1 REBUILD COMPUTE STATISTICS NOLOGGING
/
ANALYZE TABLE states COMPUTE STATISTICS
/
ANALYZE TABLE postgres.states ESTIMATE STATISTICS SAMPLE 20 PERCENT
/
CREATE BITMAP INDEX states_bix ON states (owner) NOLOGGING ONLINE
/
ALTER TABLE states NOLOGGING
/
ALTER TABLE states MOVE TABLESPACE users
/
CREATE VIEW states_v AS SELECT state_id FROM states WITH READ ONLY
/
ALTER TABLE mvtables_modified ADD CONSTRAINT mvtables_modified_fk3 FOREIGN KEY (registration_id) REFERENCES spatial_references (srid) EXCEPTIONS INTO postgres.zel_exceptions
/
DELETE FROM postgres.state_lineages l WHERE  l.lineage_name NOT IN (SELECT /*+ USE_HASH (s) */ lineage_name FROM   postgres.states s)
/
CREATE TABLE layer_locks (zel_id INTEGER NOT NULL, layer_id INTEGER NOT NULL, autolock CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL, minx INTEGER, miny INTEGER, maxx INTEGER, maxy INTEGER)
/
CREATE TABLE state_locks (zel_id INTEGER NOT NULL, state_id INTEGER NOT NULL, autolock CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL)
/
CREATE TABLE table_locks (zel_id INTEGER NOT NULL, registration_id INTEGER NOT NULL, lock_type NCHAR(1) NOT NULL)
/
CREATE TABLE object_locks (zel_id INTEGER NOT NULL, object_id INTEGER NOT NULL, object_type INTEGER NOT NULL, application_id INTEGER NOT NULL, autolock CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL)
/
SELECT zel_id,layer_id,autolock,lock_type,minx,miny,maxx,maxy FROM   postgres.layer_locks 
/
SELECT zel_id,state_id,autolock,lock_type FROM   postgres.state_locks 
/
SELECT zel_id,registration_id,lock_type FROM   postgres.table_locks 
/
SELECT zel_id,object_id,object_type,application_id,autolock,lock_type FROM   postgres.object_locks WHERE OBJECT_ID = 55 AND OBJECT_TYPE = 2 AND APPLICATION_ID = 1001
/
CREATE TABLE zel.instances (instance_id INTEGER NOT NULL, instance_name NVARCHAR2(32) NOT NULL, creation_date DATE NOT NULL, status INTEGER NOT NULL)
/
CREATE TABLE table_registry (registration_id INTEGER NOT NULL, table_name NVARCHAR2(160) NOT NULL, owner NVARCHAR2(32) NOT NULL)
/
SELECT AC.owner, AC.table_name FROM ALL_CATALOG AC WHERE AC.owner NOT IN ('MTSSYS','SYS','SYSTEM','PERFSTAT','DMSYS','EXFSYS','WK_TEST','PUBLIC','SYSMAN','SI_INFORMTN_SCHEMA','MDSYS','ORDSYS','AURORA$JIS$UTILITY$','OSE$HTTP$ADMIN','QS','QS_CBADM','QS_CS','QS_ES','QS_OS','QS_WS','WMSYS','XDB','WKSYS','OLAPSYS','RMAN','ODM','ODM_MRT','DBSNMP','OUTLN','CTXSYS') AND AC.table_type <> 'SEQUENCE' AND AC.table_name NOT IN ('RASTER_COLUMNS','RECONCILED_STATES','ZEL_UUID_TEMP$','SDO_GEOM_METADATA') AND AC.table_name NOT LIKE 'F%_SQL_IX1_%' AND AC.table_name NOT LIKE 'S%_IDX$' AND AC.table_name NOT LIKE 'S%_PX$' AND AC.table_name NOT LIKE '%_IX1_%$' AND AC.table_name NOT LIKE '%_F%$' AND AC.table_name NOT LIKE '%_H%$' AND AC.table_name NOT LIKE '%_RT$%' AND AC.table_name NOT LIKE '%_SDOLAYER' AND AC.table_name NOT LIKE '%_SDODIM' AND AC.table_name NOT LIKE '%_SDOGEOM' AND AC.table_name NOT LIKE '%_SDOINDEX' AND AC.table_name NOT LIKE '%RT_%$' AND AC.table_name NOT LIKE '%QT_%$' AND AC.table_name NOT LIKE '%BIN$%' AND AC.table_name NOT LIKE 'DR$XML%' AND AC.table_name NOT LIKE 'KEYSET_%' AND AC.table_name NOT LIKE 'ZEL/_%' ESCAPE '/' AND NOT (AC.owner IN (SELECT UPPER(instance_name) FROM ZEL.INSTANCES) AND AC.table_name IN ('COLUMN_REGISTRY','GEOMETRY_COLUMNS','LAYERS','LOCATORS','METADATA','GCDRULES','MVTABLES_MODIFIED','ZEL_LOGFILES','ZEL_LOGFILE_DATA','SPATIAL_REFERENCES','STATE_LINEAGES','STATES','STATE_ID_GENERATOR','TABLE_REGISTRY','VERSION','VERSIONS','DBTUNE','LAYER_LOCKS','OBJECT_LOCKS','PROCESS_INFORMATION','ZEL_TABLES_MODIFIED','STATE_LOCKS','TABLE_LOCKS','LINEAGES_MODIFIED','SERVER_CONFIG','ZEL_XML_TAGS','ZEL_XML_INDEX_TAGS','ZEL_XML_INDEXES','ZEL_XML_COLUMNS','ZEL_LOGFILE_POOL','INSTANCES','ALL_ST_GEOMETRY_COLUMNS_V','ST_COORDINATE_SYSTEMS','ST_GEOMETRY_COLUMNS','ST_GEOMETRY_INDEX','ST_SPATIAL_REFERENCES','USER_ST_GEOM_INDEX_V','USER_ST_GEOMETRY_COLUMNS_V','ST_UNITS_OF_MEASURE')) ORDER BY AC.owner, AC.table_name
/
SELECT DISTINCT AC.owner, AC.table_name FROM ALL_CATALOG AC WHERE AC.owner NOT IN ('AURORA$JIS$UTILITY$','OSE$HTTP$ADMIN','QS','QS_CBADM','QS_CS','QS_ES','QS_OS','QS_WS','WMSYS','XDB','WKSYS','OLAPSYS','RMAN','ODM','DMSYS','EXFSYS','WK_TEST','ODM_MRT','SYSMAN','SI_INFORMTN_SCHEMA') AND AC.table_type <> 'SEQUENCE' AND AC.table_name NOT IN ('RASTER_COLUMNS','RECONCILED_STATES','ZEL_UUID_TEMP$','SDO_GEOM_METADATA') AND AC.table_name NOT LIKE 'F%_SQL_IX1_%' AND AC.table_name NOT LIKE 'S%_IDX$' AND AC.table_name NOT LIKE 'S%_PX$' AND AC.table_name NOT LIKE '%_IX1_%$' AND AC.table_name NOT LIKE '%_F%$' AND AC.table_name NOT LIKE '%_H%$' AND AC.table_name NOT LIKE '%_RT$%' AND AC.table_name NOT LIKE '%_SDOLAYER' AND AC.table_name NOT LIKE '%_SDODIM' AND AC.table_name NOT LIKE '%_SDOGEOM' AND AC.table_name NOT LIKE '%_SDOINDEX' AND AC.table_name NOT LIKE '%BIN$%' AND AC.table_name NOT LIKE 'DR$XML%' AND AC.table_name NOT LIKE 'KEYSET_%' AND AC.table_name NOT LIKE 'ZEL/_%' ESCAPE '/' AND NOT (AC.owner IN (SELECT UPPER(instance_name) FROM ZEL.INSTANCES) AND AC.table_name IN ('COLUMN_REGISTRY','GEOMETRY_COLUMNS','LAYERS','LOCATORS','METADATA','GCDRULES','MVTABLES_MODIFIED','ZEL_LOGFILES','ZEL_LOGFILE_DATA','SPATIAL_REFERENCES','STATE_LINEAGES','STATES','STATE_ID_GENERATOR','TABLE_REGISTRY','VERSION','VERSIONS','DBTUNE','LAYER_LOCKS','OBJECT_LOCKS','PROCESS_INFORMATION','ZEL_TABLES_MODIFIED','STATE_LOCKS','TABLE_LOCKS','LINEAGES_MODIFIED','SERVER_CONFIG','ZEL_XML_TAGS','ZEL_XML_INDEX_TAGS','ZEL_XML_INDEXES','ZEL_XML_COLUMNS','ZEL_LOGFILE_POOL','INSTANCES','ALL_ST_GEOMETRY_COLUMNS_V','ST_COORDINATE_SYSTEMS','ST_GEOMETRY_COLUMNS','ST_GEOMETRY_INDEX','ST_SPATIAL_REFERENCES','USER_ST_GEOM_INDEX_V','USER_ST_GEOMETRY_COLUMNS_V','ST_UNITS_OF_MEASURE')) AND (AC.owner = :user_name OR EXISTS (SELECT 1 FROM ALL_TAB_PRIVS_RECD AT WHERE AT.owner = AC.owner AND AT.table_name = AC.table_name AND AT.owner NOT IN ('SYS','SYSTEM','MDSYS','ORDSYS','PUBLIC','DBSNMP','OUTLN','CTXSYS') AND AT.privilege = 'UPDATE')) ORDER BY AC.owner, AC.table_name
/
SELECT DISTINCT AC.owner, AC.table_name FROM ALL_CATALOG AC WHERE AC.owner NOT IN ('AURORA$JIS$UTILITY$','OSE$HTTP$ADMIN','QS','QS_CBADM','QS_CS','QS_ES','QS_OS','QS_WS','WMSYS','XDB','WKSYS','OLAPSYS','RMAN','ODM','ODM_MRT') AND AC.table_type <> 'SEQUENCE' AND AC.table_name NOT IN ('RASTER_COLUMNS','RECONCILED_STATES','ZEL_UUID_TEMP$','SDO_GEOM_METADATA') AND AC.table_name NOT LIKE 'F%_SQL_IX1_%' AND AC.table_name NOT LIKE 'S%_IDX$' AND AC.table_name NOT LIKE 'S%_PX$' AND AC.table_name NOT LIKE '%_IX1_%$' AND AC.table_name NOT LIKE '%_F%$' AND AC.table_name NOT LIKE '%_H%$' AND AC.table_name NOT LIKE '%_RT$%' AND AC.table_name NOT LIKE '%_SDOLAYER' AND AC.table_name NOT LIKE '%_SDODIM' AND AC.table_name NOT LIKE '%_SDOGEOM' AND AC.table_name NOT LIKE '%_SDOINDEX' AND AC.table_name NOT LIKE 'DR$XMLIX%' AND AC.table_name NOT LIKE 'KEYSET_%' AND AC.table_name NOT LIKE 'ZEL/_%' ESCAPE '/' AND NOT (AC.owner IN (SELECT UPPER(instance_name) FROM ZEL.INSTANCES) AND AC.table_name IN ('COLUMN_REGISTRY','GEOMETRY_COLUMNS','LAYERS','LOCATORS','METADATA','GCDRULES','MVTABLES_MODIFIED','ZEL_LOGFILES','ZEL_LOGFILE_DATA','SPATIAL_REFERENCES','STATE_LINEAGES','STATES','STATE_ID_GENERATOR','TABLE_REGISTRY','VERSION','VERSIONS','DBTUNE','LAYER_LOCKS','OBJECT_LOCKS','PROCESS_INFORMATION','ZEL_TABLES_MODIFIED','STATE_LOCKS','TABLE_LOCKS','LINEAGES_MODIFIED','SERVER_CONFIG','ZEL_XML_TAGS','ZEL_XML_INDEX_TAGS','ZEL_XML_INDEXES','ZEL_XML_COLUMNS','ZEL_LOGFILE_POOL','INSTANCES','ALL_ST_GEOMETRY_COLUMNS_V','ST_COORDINATE_SYSTEMS','ST_GEOMETRY_COLUMNS','ST_GEOMETRY_INDEX','ST_SPATIAL_REFERENCES','USER_ST_GEOM_INDEX_V','USER_ST_GEOMETRY_COLUMNS_V','ST_UNITS_OF_MEASURE')) AND (AC.owner = :user_name OR (SELECT COUNT(DISTINCT AT.privilege) FROM ALL_TAB_PRIVS_RECD AT WHERE AT.owner = AC.owner AND AT.table_name = AC.table_name AND AT.owner NOT IN ('SYS','SYSTEM','MDSYS','ORDSYS','PUBLIC','DBSNMP','OUTLN','CTXSYS') AND AT.privilege IN ('UPDATE','DELETE')) >= 2) ORDER BY AC.owner, AC.table_name
/
SELECT DISTINCT AC.owner, AC.table_name FROM ALL_CATALOG AC WHERE AC.owner NOT IN ('AURORA$JIS$UTILITY$','OSE$HTTP$ADMIN','QS','QS_CBADM','QS_CS','QS_ES','QS_OS','QS_WS','WMSYS','XDB','WKSYS','OLAPSYS','RMAN','ODM','ODM_MRT') AND AC.table_type <> 'SEQUENCE' AND AC.table_name NOT IN ('RASTER_COLUMNS','RECONCILED_STATES','ZEL_UUID_TEMP$','SDO_GEOM_METADATA') AND AC.table_name NOT LIKE 'F%_SQL_IX1_%' AND AC.table_name NOT LIKE 'S%_IDX$' AND AC.table_name NOT LIKE 'S%_PX$' AND AC.table_name NOT LIKE '%_IX1_%$' AND AC.table_name NOT LIKE '%_F%$' AND AC.table_name NOT LIKE '%_H%$' AND AC.table_name NOT LIKE '%_RT$%' AND AC.table_name NOT LIKE '%_SDOLAYER' AND AC.table_name NOT LIKE '%_SDODIM' AND AC.table_name NOT LIKE '%_SDOGEOM' AND AC.table_name NOT LIKE '%_SDOINDEX' AND AC.table_name NOT LIKE 'DR$XMLIX%' AND AC.table_name NOT LIKE 'KEYSET_%' AND AC.table_name NOT LIKE 'ZEL/_%' ESCAPE '/' AND NOT (AC.owner IN (SELECT UPPER(instance_name) FROM ZEL.INSTANCES) AND AC.table_name IN ('COLUMN_REGISTRY','GEOMETRY_COLUMNS','LAYERS','LOCATORS','METADATA','GCDRULES','MVTABLES_MODIFIED','ZEL_LOGFILES','ZEL_LOGFILE_DATA','SPATIAL_REFERENCES','STATE_LINEAGES','STATES','STATE_ID_GENERATOR','TABLE_REGISTRY','VERSION','VERSIONS','DBTUNE','LAYER_LOCKS','OBJECT_LOCKS','PROCESS_INFORMATION','ZEL_TABLES_MODIFIED','STATE_LOCKS','TABLE_LOCKS','LINEAGES_MODIFIED','SERVER_CONFIG','ZEL_XML_TAGS','ZEL_XML_INDEX_TAGS','ZEL_XML_INDEXES','ZEL_XML_COLUMNS','ZEL_LOGFILE_POOL','INSTANCES','ALL_ST_GEOMETRY_COLUMNS_V','ST_COORDINATE_SYSTEMS','ST_GEOMETRY_COLUMNS','ST_GEOMETRY_INDEX','ST_SPATIAL_REFERENCES','USER_ST_GEOM_INDEX_V','USER_ST_GEOMETRY_COLUMNS_V','ST_UNITS_OF_MEASURE')) AND (AC.owner = :user_name OR (SELECT COUNT(DISTINCT AT.privilege) FROM ALL_TAB_PRIVS_RECD AT WHERE AT.owner = AC.owner AND AT.table_name = AC.table_name AND AT.owner NOT IN ('SYS','SYSTEM','MDSYS','ORDSYS','PUBLIC','DBSNMP','OUTLN','CTXSYS') AND AT.privilege IN ('SELECT','UPDATE','INSERT','DELETE')) >= 4) ORDER BY AC.owner, AC.table_name
/
SELECT AC.owner, AC.table_name FROM ALL_CATALOG AC WHERE AC.owner NOT IN ('MTSSYS','SYS','SYSTEM','PERFSTAT','DMSYS','EXFSYS','WK_TEST','PUBLIC','SYSMAN','SI_INFORMTN_SCHEMA','MDSYS','ORDSYS','AURORA$JIS$UTILITY$','OSE$HTTP$ADMIN','QS','QS_CBADM','QS_CS','QS_ES','QS_OS','QS_WS','WMSYS','XDB','WKSYS','OLAPSYS','RMAN','ODM','ODM_MRT','DBSNMP','OUTLN','CTXSYS') AND AC.table_type <> 'SEQUENCE' AND AC.table_name NOT IN ('RASTER_COLUMNS','RECONCILED_STATES','ZEL_UUID_TEMP$','SDO_GEOM_METADATA') AND AC.table_name NOT LIKE 'F%_SQL_IX1_%' AND AC.table_name NOT LIKE 'S%_IDX$' AND AC.table_name NOT LIKE 'S%_PX$' AND AC.table_name NOT LIKE '%_IX1_%$' AND AC.table_name NOT LIKE '%_F%$' AND AC.table_name NOT LIKE '%_H%$' AND AC.table_name NOT LIKE '%_RT$%' AND AC.table_name NOT LIKE '%_SDOLAYER' AND AC.table_name NOT LIKE '%_SDODIM' AND AC.table_name NOT LIKE '%_SDOGEOM' AND AC.table_name NOT LIKE '%_SDOINDEX' AND AC.table_name NOT LIKE '%RT_%$' AND AC.table_name NOT LIKE '%QT_%$' AND AC.table_name NOT LIKE '%BIN$%' AND AC.table_name NOT LIKE 'DR$XML%' AND AC.table_name NOT LIKE 'KEYSET_%' AND AC.table_name NOT LIKE 'ZEL/_%' ESCAPE '/' AND NOT (AC.owner IN (SELECT UPPER(instance_name) FROM ZEL.INSTANCES) AND AC.table_name IN ('COLUMN_REGISTRY','GEOMETRY_COLUMNS','LAYERS','LOCATORS','METADATA','GCDRULES','MVTABLES_MODIFIED','ZEL_LOGFILES','ZEL_LOGFILE_DATA','SPATIAL_REFERENCES','STATE_LINEAGES','STATES','STATE_ID_GENERATOR','TABLE_REGISTRY','VERSION','VERSIONS','DBTUNE','LAYER_LOCKS','OBJECT_LOCKS','PROCESS_INFORMATION','ZEL_TABLES_MODIFIED','STATE_LOCKS','TABLE_LOCKS','LINEAGES_MODIFIED','SERVER_CONFIG','ZEL_XML_TAGS','ZEL_XML_INDEX_TAGS','ZEL_XML_INDEXES','ZEL_XML_COLUMNS','ZEL_LOGFILE_POOL','INSTANCES','ALL_ST_GEOMETRY_COLUMNS_V','ST_COORDINATE_SYSTEMS','ST_GEOMETRY_COLUMNS','ST_GEOMETRY_INDEX','ST_SPATIAL_REFERENCES','USER_ST_GEOM_INDEX_V','USER_ST_GEOMETRY_COLUMNS_V','ST_UNITS_OF_MEASURE')) AND NOT (AC.owner,AC.table_name) IN ( select owner,table_name from POSTGRES.table_registry  ) ORDER BY AC.owner, AC.table_name
/
SELECT spatial_column FROM POSTGRES.LAYERS WHERE table_name = :table_name AND owner = :owner AND ( spatial_column = :column1 OR  spatial_column = :column2)
/
SELECT layer_id FROM  POSTGRES.layers where rownum=1
/
DECLARE PRAGMA AUTONOMOUS_TRANSACTION; CURSOR check_tlm_cursor (check_schema_name  IN  NVARCHAR2) IS SELECT time_last_modified FROM   ZEL.instances WHERE  instance_name = check_schema_name FOR UPDATE; passed_time_last_modified  DATE := :time_last_modified; found_time_last_modified   DATE; new_time_last_modified     DATE; passed_schema_name         NVARCHAR2(30) := :schema_name; a_second                   NUMBER := 1/(24 * 60 * 60); BEGIN /* VelZEL plsql */ OPEN check_tlm_cursor (passed_schema_name); FETCH check_tlm_cursor INTO found_time_last_modified; CLOSE check_tlm_cursor;IF passed_time_last_modified > found_time_last_modified THEN new_time_last_modified := passed_time_last_modified; ELSE new_time_last_modified := found_time_last_modified + a_second; END IF; UPDATE ZEL.instances SET    time_last_modified = new_time_last_modified WHERE  instance_name = passed_schema_name; COMMIT; :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; ROLLBACK; END;
/
SELECT instance_name,time_last_modified FROM   postgres.instances WHERE instance_name <> 'ZEL'
/
BEGIN /* VelZEL plsql */ postgres.version_util.touch_lineage (:lineage_name,:time_last_modified); :sql_code := postgres.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;
/
CREATE TABLE lineages_modified (lineage_name INTEGER NOT NULL, time_last_modified DATE NOT NULL, CONSTRAINT lineages_mod_pk PRIMARY KEY (lineage_name) USING INDEX PCTFREE 5 INITRANS 2)
/
SELECT lineage_name, time_last_modified FROM POSTGRES.LINEAGES_MODIFIED WHERE lineage_name = :lineage_name OR lineage_name = -1
/
