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
