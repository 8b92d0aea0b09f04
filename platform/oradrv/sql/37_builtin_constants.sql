-- Constants of Oracle's built-in packages that the engine's blocks read:
-- the longest wait of DBMS_PIPE and DBMS_LOCK (the privilege check of the
-- instance set-up reads them to learn whether the packages may be run).
CREATE SCHEMA IF NOT EXISTS dbms_lock;
GRANT USAGE ON SCHEMA dbms_lock TO PUBLIC;

CREATE OR REPLACE FUNCTION dbms_pipe.maxwait() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 86400000';
CREATE OR REPLACE FUNCTION dbms_lock.maxwait() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 32767';
GRANT EXECUTE ON FUNCTION dbms_pipe.maxwait(), dbms_lock.maxwait() TO PUBLIC;
