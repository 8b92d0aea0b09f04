# Statement texts the database layer's tests prepared on the fake driver,
# gathered by scripts/record-ora-corpus.sh. Each entry: its corpus key
# (a "#k" line), the text, a line holding "/".
#k SELECT 0 FROM NOWHERE
SELECT 1 FROM nowhere
/
#k INSERT INTO T(A, AB) VALUES(:A, :AB)
INSERT INTO t (a, ab) VALUES (:a, :ab)
/
#k INSERT INTO T(A, B, C) VALUES(:X, :Y, :Z)
INSERT INTO t (a, b, c) VALUES (:x, :y, :z)
/
#k INSERT INTO T(S) VALUES(:S)
INSERT INTO t (s) VALUES (:s)
/
#k SELECT NAME FROM ROADS
SELECT name FROM roads
/
#k SET TRANSACTION USE ROLLBACK SEGMENT RBS0
SET TRANSACTION USE ROLLBACK SEGMENT RBS1
/
#k DELETE FROM T
DELETE FROM t
/
#k UPDATE T SET A = 0
UPDATE t SET a = 1
/
#k UPDATE T SET A = (SELECT MAX(B) FROM T)
UPDATE t SET a = (SELECT max(b) FROM t)
/
#k SELECT A FROM T
SELECT a FROM t
/
#k SELECT SDO_INDEX_TABLE FROM USER_SDO_INDEX_METADATA WHERE SDO_INDEX_NAME = (SELECT INDEX_NAME FROM USER_IND_COLUMNS WHERE TABLE_NAME = :TABLE_NAME AND COLUMN_NAME = :COLUMN_NAME)
select sdo_index_table from user_sdo_index_metadata where sdo_index_name = (select index_name from user_ind_columns where table_name = :table_name and column_name = :column_name )
/
#k SELECT ID, GIS.DC_A.LABEL, SUM(GIS.DC_A.LEN) FROM GIS.DC_A WHERE LEN > 0
SELECT id,GIS.DC_A.LABEL,SUM(GIS.DC_A.LEN) FROM GIS.DC_A WHERE len > 3
/
