-- The engine's own shape functions beside the extender's: the entity code
-- of a shape (0 nil, 1 point, 2 line, 4 simple line, 8 area; 256 added for
-- a multipart shape), its point count and its length.
CREATE FUNCTION db2gse.zelentity(g db2gse.st_geometry) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).entity $$;
CREATE FUNCTION db2gse.zelnumpoints(g db2gse.st_geometry) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).numpts $$;
CREATE FUNCTION db2gse.zellength(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).len $$;
GRANT EXECUTE ON FUNCTION db2gse.zelentity, db2gse.zelnumpoints, db2gse.zellength TO PUBLIC;
