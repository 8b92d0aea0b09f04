-- Schema SYSFUN: DB2's scalar functions outside SYSIBM that the layer calls.

CREATE SCHEMA sysfun;
GRANT USAGE ON SCHEMA sysfun TO PUBLIC;

CREATE FUNCTION sysfun.mod(integer, integer) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT pg_catalog.mod($1, $2) $$;
CREATE FUNCTION sysfun.mod(bigint, bigint) RETURNS bigint
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT pg_catalog.mod($1, $2) $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysfun TO PUBLIC;
