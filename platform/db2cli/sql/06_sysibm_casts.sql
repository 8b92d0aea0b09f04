-- DB2's two-argument cast VARCHAR(x, n): the text of x cut to n
-- characters (the rewrite names it sysibm.db2_varchar).
CREATE FUNCTION sysibm.db2_varchar(v text, n integer) RETURNS varchar
LANGUAGE sql IMMUTABLE AS $$ SELECT left(v, n)::varchar $$;
GRANT EXECUTE ON FUNCTION sysibm.db2_varchar(text, integer) TO PUBLIC;
