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
