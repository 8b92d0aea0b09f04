-- The engine's own shape functions beside the extender's: the entity code
-- of a shape under both its names (0 nil, 1 point, 2 line, 4 simple line,
-- 8 area; 256 added for a multipart shape), its point count, its length and
-- its annotation text (NULL for none).
CREATE FUNCTION db2gse.zelentity(g db2gse.st_geometry) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).entity $$;
CREATE FUNCTION db2gse.zelgeomtype(g db2gse.st_geometry) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).entity $$;
CREATE FUNCTION db2gse.zelnumpoints(g db2gse.st_geometry) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).numpts $$;
CREATE FUNCTION db2gse.zellength(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).len $$;
CREATE FUNCTION db2gse.zelannotation(g db2gse.st_geometry) RETURNS varchar
  LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(convert_from((g).anno, 'UTF8'), '') $$;
GRANT EXECUTE ON FUNCTION db2gse.zelentity, db2gse.zelgeomtype, db2gse.zelnumpoints,
  db2gse.zellength, db2gse.zelannotation TO PUBLIC;
