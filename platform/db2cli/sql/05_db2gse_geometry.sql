-- The spatial extender's shape type and the functions the engine calls on
-- it. A shape value keeps its reference system id, its envelope with the z
-- and measure ranges (each with the flag that the shape has it), its area,
-- length, point count and entity, the engine's compressed buffer and the
-- annotation. The envelope is what the searches and the extent aggregates
-- read; the buffer is what the engine reads back.
--
-- Every field of a shape value is set (an absent buffer or annotation is
-- the empty one): a row value with a NULL field is neither NULL nor NOT
-- NULL, and "shape IS NOT NULL" must hold for every shape.
CREATE SCHEMA IF NOT EXISTS db2gse;
GRANT USAGE ON SCHEMA db2gse TO PUBLIC;

CREATE TYPE db2gse.st_geometry AS (
  srid integer,
  minx double precision,
  miny double precision,
  maxx double precision,
  maxy double precision,
  hasz boolean,
  minz double precision,
  maxz double precision,
  hasm boolean,
  minm double precision,
  maxm double precision,
  area double precision,
  len double precision,
  numpts integer,
  entity integer,
  shape bytea,
  anno bytea);

-- The subtypes a column may be declared with.
CREATE DOMAIN db2gse.st_point AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_curve AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_linestring AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_surface AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_polygon AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_geomcollection AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_geometrycollection AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_multipoint AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_multicurve AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_multilinestring AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_multisurface AS db2gse.st_geometry;
CREATE DOMAIN db2gse.st_multipolygon AS db2gse.st_geometry;

CREATE FUNCTION db2gse.st_minx(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).minx $$;
CREATE FUNCTION db2gse.st_miny(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).miny $$;
CREATE FUNCTION db2gse.st_maxx(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).maxx $$;
CREATE FUNCTION db2gse.st_maxy(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).maxy $$;
CREATE FUNCTION db2gse.st_minz(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN (g).hasz THEN (g).minz END $$;
CREATE FUNCTION db2gse.st_maxz(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN (g).hasz THEN (g).maxz END $$;
CREATE FUNCTION db2gse.st_minm(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN (g).hasm THEN (g).minm END $$;
CREATE FUNCTION db2gse.st_maxm(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN (g).hasm THEN (g).maxm END $$;
CREATE FUNCTION db2gse.st_area(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).area $$;
CREATE FUNCTION db2gse.st_length(g db2gse.st_geometry) RETURNS double precision
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).len $$;
CREATE FUNCTION db2gse.st_srid(g db2gse.st_geometry) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).srid $$;

-- The engine's buffer of a shape, whole and as its points.
CREATE FUNCTION db2gse.aszel(g db2gse.st_geometry) RETURNS bytea
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).shape $$;
CREATE FUNCTION db2gse.zelpoints(g db2gse.st_geometry) RETURNS bytea
  LANGUAGE sql IMMUTABLE AS $$ SELECT (g).shape $$;

-- 1 when the shape's envelope meets the box (edges included), 0 when it
-- does not or the shape is NULL or empty. The reference system of the box
-- must be the shape's.
CREATE FUNCTION db2gse.envelopesintersect(g db2gse.st_geometry, x1 double precision,
    y1 double precision, x2 double precision, y2 double precision, srs integer)
  RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF g IS NULL OR (g).minx IS NULL OR (g).minx > (g).maxx THEN
    RETURN 0;
  END IF;
  IF srs IS DISTINCT FROM (g).srid THEN
    RAISE EXCEPTION 'the box''s reference system % is not the shape''s', srs
      USING ERRCODE = '22023';
  END IF;
  IF (g).minx <= x2 AND (g).maxx >= x1 AND (g).miny <= y2 AND (g).maxy >= y1 THEN
    RETURN 1;
  END IF;
  RETURN 0;
END $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA db2gse TO PUBLIC;
