-- The engine's own spatial type as the database keeps it: ST_GEOMETRY with
-- its fourteen attributes (entity, point count, envelope, Z and measure
-- ranges, area, length, spatial reference id and the points BLOB, which
-- holds the engine's compressed shape exactly as the engine wrote it), the
-- subtypes a column may be declared with, its constructor, the functions
-- behind its operators that read the attributes, the envelope search
-- ST_EnvIntersects and the domain index ST_SPATIAL_INDEX (a GiST index over
-- the envelope).
--
-- The names are reached without an owner, as the public synonyms of the
-- type's installation make them reachable: they live in schema oracompat,
-- on every session's search path. The engine computes every attribute
-- itself when it writes a value; the database only reads them. The
-- envelope search is written so that the planner inlines it: the layer's
-- "ST_EnvIntersects(shape, x1, y1, x2, y2) = 1" becomes an overlap of the
-- envelope's box with the window's, which the domain index serves.
--
-- Not kept here: the relations (ST_Intersects ...) and the constructive
-- functions, which need the points decoded; the metadata packages of the
-- installation (st_cref_util, st_spref_util, st_geom_cols_util) and the
-- release rows that the installation check reads (the dictionary lists no
-- type versions, so an instance sees no installed type).

CREATE TYPE oracompat.st_geometry AS (
  entity numeric,
  numpts numeric,
  minx numeric,
  miny numeric,
  maxx numeric,
  maxy numeric,
  minz numeric,
  maxz numeric,
  minm numeric,
  maxm numeric,
  area numeric,
  len numeric,
  srid numeric,
  points bytea);

CREATE DOMAIN oracompat.st_point AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_curve AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_linestring AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_surface AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_polygon AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_geomcollection AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_multipoint AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_multicurve AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_multilinestring AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_multisurface AS oracompat.st_geometry;
CREATE DOMAIN oracompat.st_multipolygon AS oracompat.st_geometry;

-- The type's constructor, as Oracle names an object type's. Its numbers
-- are taken as doubles, which every bound number (integer or double)
-- becomes without a cast, and kept as the type's numbers.
CREATE FUNCTION oracompat.st_geometry(entity float8, numpts float8, minx float8, miny float8,
    maxx float8, maxy float8, minz float8, maxz float8, minm float8, maxm float8, area float8,
    len float8, srid float8, points bytea)
RETURNS oracompat.st_geometry LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT ROW(entity::numeric, numpts::numeric, minx::numeric, miny::numeric, maxx::numeric,
             maxy::numeric, minz::numeric, maxz::numeric, minm::numeric, maxm::numeric,
             area::numeric, len::numeric, srid::numeric, points)::oracompat.st_geometry$$;

-- ---- The envelope and its search --------------------------------------------------------

-- The envelope as a box; NULL for a NULL value and for an empty shape (no
-- points or entity 0), which meets no window. The domain index is an index
-- of this expression.
CREATE FUNCTION oracompat.st_envbox(g oracompat.st_geometry) RETURNS box
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN (g).entity > 0 AND (g).numpts > 0
              THEN box(point((g).minx::float8, (g).miny::float8),
                       point((g).maxx::float8, (g).maxy::float8)) END$$;

-- True when the shape's envelope meets the window (edges included).
CREATE FUNCTION oracompat.st_envintersects(g oracompat.st_geometry, x1 float8, y1 float8,
                                           x2 float8, y2 float8)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(g) OPERATOR(pg_catalog.&&)
         box(point(x1, y1), point(x2, y2))$$;

-- True when the two shapes' envelopes meet.
CREATE FUNCTION oracompat.st_envintersects(g oracompat.st_geometry, other oracompat.st_geometry)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(g) OPERATOR(pg_catalog.&&) oracompat.st_envbox(other)$$;

-- An operator's truth compared with a number, as "ST_EnvIntersects(...) = 1"
-- compares it: true for 1 (any number but 0), false for 0. Inlined, the
-- comparison with 1 is the truth itself.
CREATE FUNCTION oracompat.st_truth_equals(truth boolean, n integer) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT truth = (n <> 0)$$;
CREATE OPERATOR oracompat.= (LEFTARG = boolean, RIGHTARG = integer,
                             FUNCTION = oracompat.st_truth_equals);

-- ---- Attributes -------------------------------------------------------------------------

CREATE FUNCTION oracompat.st_entity(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).entity$$;
CREATE FUNCTION oracompat.st_numpoints(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).numpts$$;
CREATE FUNCTION oracompat.st_minx(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).minx$$;
CREATE FUNCTION oracompat.st_miny(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).miny$$;
CREATE FUNCTION oracompat.st_maxx(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).maxx$$;
CREATE FUNCTION oracompat.st_maxy(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).maxy$$;
CREATE FUNCTION oracompat.st_minz(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).minz$$;
CREATE FUNCTION oracompat.st_maxz(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).maxz$$;
CREATE FUNCTION oracompat.st_minm(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).minm$$;
CREATE FUNCTION oracompat.st_maxm(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).maxm$$;
CREATE FUNCTION oracompat.st_area(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).area$$;
CREATE FUNCTION oracompat.st_length(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).len$$;
CREATE FUNCTION oracompat.st_srid(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (g).srid$$;

-- 1 for an empty shape (no points or entity 0), else 0.
CREATE FUNCTION oracompat.st_isempty(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN coalesce((g).entity, 0) <= 0 OR coalesce((g).numpts, 0) <= 0 THEN 1
              ELSE 0 END::numeric$$;
-- 1 when the shape has a Z range, a measure range.
CREATE FUNCTION oracompat.st_is3d(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN (g).minz IS NULL THEN 0 ELSE 1 END::numeric$$;
CREATE FUNCTION oracompat.st_ismeasured(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN (g).minm IS NULL THEN 0 ELSE 1 END::numeric$$;

-- The type name of the shape's entity (1 point, 2 and 4 lines, 8 area,
-- each plus 256 when multipart); NULL for an empty shape.
CREATE FUNCTION oracompat.st_geometrytype(g oracompat.st_geometry) RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE (g).entity::integer
              WHEN 1 THEN 'ST_POINT' WHEN 2 THEN 'ST_LINESTRING' WHEN 4 THEN 'ST_LINESTRING'
              WHEN 8 THEN 'ST_POLYGON' WHEN 257 THEN 'ST_MULTIPOINT'
              WHEN 258 THEN 'ST_MULTILINESTRING' WHEN 260 THEN 'ST_MULTILINESTRING'
              WHEN 264 THEN 'ST_MULTIPOLYGON' END::varchar$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA oracompat TO PUBLIC;

-- ---- The packages behind the operators -------------------------------------------------

-- What the operators of the installation name with USING: the envelope
-- search, as numbers.
CREATE SCHEMA st_domain_operators;
GRANT USAGE ON SCHEMA st_domain_operators TO PUBLIC;
CREATE FUNCTION st_domain_operators.st_envintersects_env_f(g oracompat.st_geometry, x1 float8,
    y1 float8, x2 float8, y2 float8) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN oracompat.st_envintersects(g, x1, y1, x2, y2) THEN 1 ELSE 0 END::numeric$$;
CREATE FUNCTION st_domain_operators.st_envintersects_shape_f(g oracompat.st_geometry,
    other oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN oracompat.st_envintersects(g, other) THEN 1 ELSE 0 END::numeric$$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA st_domain_operators TO PUBLIC;

-- The attribute operators.
CREATE SCHEMA st_geometry_operators;
GRANT USAGE ON SCHEMA st_geometry_operators TO PUBLIC;
DO $$
DECLARE
  f text;
BEGIN
  FOREACH f IN ARRAY ARRAY['entity', 'numpoints', 'minx', 'miny', 'maxx', 'maxy', 'minz',
                           'maxz', 'minm', 'maxm', 'area', 'length', 'srid', 'isempty',
                           'is3d', 'ismeasured'] LOOP
    EXECUTE format('CREATE FUNCTION st_geometry_operators.%I(g oracompat.st_geometry) '
                   'RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS '
                   '$f$SELECT oracompat.%I(g)$f$', 'st_' || f || '_f', 'st_' || f);
  END LOOP;
END
$$;
CREATE FUNCTION st_geometry_operators.st_geometrytype_f(g oracompat.st_geometry)
RETURNS varchar LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT oracompat.st_geometrytype(g)$$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA st_geometry_operators TO PUBLIC;
