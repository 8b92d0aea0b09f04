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
-- Also kept here: the decoder of the points BLOB into a planar geometry
-- (in the coordinates of the value's spatial reference), the relations
-- (ST_Intersects ...) over it, the metadata tables of the installation
-- (coordinate systems, spatial references, geometry columns and their
-- indexes) with the packages that write them (st_cref_util, st_spref_util,
-- st_geom_cols_util, st_type_user), and the release rows of the type, its
-- bodies and its packages, which an instance reads to find the type
-- installed. The template's installation is owned by this schema
-- (ORACOMPAT): an instance finds it installed by another owner and uses it.
-- An instance's set-up may make its own in its administrative schema from
-- the installation's source files (oracompat.st_install_type ..., below):
-- the owner's type, and the owner's own copy of this library's code bound
-- to it (its operators' routines in the owner's schema, the decoder and
-- the rest of the code in a schema of the installer's, <owner>$st, each
-- package's routines in <owner>$<package>), the routines of the package
-- bodies checking the owner's library when they are used.
-- Kept too: the text and binary forms of a value, and the constructive
-- functions (ST_Buffer ...), which write a new value as the engine would
-- (its points compressed, its attributes computed), from the geometry
-- functions of PostGIS; the typed text constructors (ST_PointFromText ...),
-- Z and measures of a value, and ST_Transform between spatial references
-- by PROJ through PostGIS.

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

-- ---- The points BLOB -------------------------------------------------------------------

-- The engine's variable-length integer at byte off (0-based) of b: the
-- first byte holds the sign (0x40), six bits of the magnitude and the
-- continuation bit (0x80); each further byte seven bits and the
-- continuation bit; at most ten bytes. Its value (exact, as numeric) and
-- the offset behind it.
CREATE FUNCTION oracompat.st_varint(b bytea, off integer, OUT val numeric, OUT next integer)
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  c integer;
  neg boolean;
  scale numeric := 64;
  used integer := 1;
BEGIN
  IF off < 0 OR off >= length(b) THEN
    RAISE EXCEPTION 'a points value runs past its BLOB' USING ERRCODE = '22023';
  END IF;
  c := get_byte(b, off);
  neg := (c & 64) <> 0;
  val := c & 63;
  next := off + 1;
  WHILE (c & 128) <> 0 LOOP
    IF next >= length(b) OR used >= 10 THEN
      RAISE EXCEPTION 'a points value runs past its BLOB' USING ERRCODE = '22023';
    END IF;
    c := get_byte(b, next);
    val := val + (c & 127) * scale;
    scale := scale * 128;
    next := next + 1;
    used := used + 1;
  END LOOP;
  IF neg THEN
    val := -val;
  END IF;
END $$;

-- The points of a value in system units, as the engine compressed them:
-- from byte 8 the point count's x and y differences (each against the
-- point before, the first against 0, modulo 2^64), then the Z and the
-- measure blocks when the part flags (byte 5: 1 Z, 2 measures) say so.
-- One row per point in order; the separator between two parts has both
-- coordinates -2^63 and comes out as a row with sep true.
CREATE FUNCTION oracompat.st_points_system(points bytea, numpts integer)
RETURNS TABLE (i integer, x numeric, y numeric, z numeric, m numeric, sep boolean)
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  two64 constant numeric := 18446744073709551616;
  two63 constant numeric := 9223372036854775808;
  body integer;
  total integer;
  flags integer;
  per integer;
  hv record;
  vals numeric[];
  off integer := 8;
  c integer;
  mag bigint;
  big numeric;
  shift integer;
  used integer;
  neg boolean;
  acc numeric[] := ARRAY[0, 0, 0, 0]::numeric[];
  k integer;
  a integer;
  n integer;
BEGIN
  IF numpts < 0 OR length(points) < 8 THEN
    RAISE EXCEPTION 'a points BLOB of % bytes for % points', length(points), numpts
      USING ERRCODE = '22023';
  END IF;
  hv := oracompat.st_varint(substring(points FROM 1 FOR 4), 0);
  body := hv.val::integer;
  total := 8 + body;
  IF body < 0 OR total > length(points) THEN
    RAISE EXCEPTION 'a points BLOB shorter than it announces' USING ERRCODE = '22023';
  END IF;
  flags := get_byte(points, 5);
  per := 2 + (flags & 1) + ((flags & 2) >> 1);
  IF numpts::bigint * per > body THEN
    RAISE EXCEPTION 'a points BLOB shorter than its % points', numpts USING ERRCODE = '22023';
  END IF;
  -- Each value read in place (as oracompat.st_varint reads one: at most
  -- ten bytes, none past the body), its magnitude gathered in a 64-bit
  -- integer up to the ninth byte; then the running sums of each
  -- coordinate's differences, wrapped into the signed 64-bit range as the
  -- engine's sums wrap.
  n := numpts * per;
  vals := array_fill(NULL::numeric, ARRAY[n]);
  FOR k IN 1..n LOOP
    IF off >= total THEN
      RAISE EXCEPTION 'a points value runs past its BLOB' USING ERRCODE = '22023';
    END IF;
    c := get_byte(points, off);
    off := off + 1;
    neg := (c & 64) <> 0;
    mag := c & 63;
    big := NULL;
    shift := 6;
    used := 1;
    WHILE (c & 128) <> 0 LOOP
      IF off >= total OR used >= 10 THEN
        RAISE EXCEPTION 'a points value runs past its BLOB' USING ERRCODE = '22023';
      END IF;
      c := get_byte(points, off);
      off := off + 1;
      used := used + 1;
      IF shift < 62 THEN
        mag := mag | ((c & 127)::bigint << shift);
      ELSE
        big := (c & 127)::numeric * 4611686018427387904;
      END IF;
      shift := shift + 7;
    END LOOP;
    -- The axis: x and y alternate for the points, then the Z and the
    -- measure blocks.
    a := CASE WHEN k <= 2 * numpts THEN (k + 1) % 2 + 1
              WHEN k <= 3 * numpts AND (flags & 1) <> 0 THEN 3 ELSE 4 END;
    acc[a] := acc[a] + CASE WHEN neg THEN -(mag + coalesce(big, 0)) ELSE mag + coalesce(big, 0) END;
    IF acc[a] >= two63 OR acc[a] < -two63 THEN
      acc[a] := mod(mod(acc[a] + two63, two64) + two64, two64) - two63;
    END IF;
    vals[k] := acc[a];
  END LOOP;
  FOR k IN 1..numpts LOOP
    i := k;
    x := vals[2 * k - 1];
    y := vals[2 * k];
    z := CASE WHEN (flags & 1) <> 0 THEN vals[2 * numpts + k] END;
    m := CASE WHEN (flags & 2) <> 0
              THEN vals[2 * numpts + CASE WHEN (flags & 1) <> 0 THEN numpts ELSE 0 END + k] END;
    sep := x = -two63 AND y = -two63;
    RETURN NEXT;
  END LOOP;
END $$;

-- ---- The metadata of the installation ---------------------------------------------------

CREATE TABLE oracompat.st_coordinate_systems (
  name varchar(128), type varchar(128), definition varchar(2048), organization varchar(128),
  id integer PRIMARY KEY, description varchar(256));

-- The type of a coordinate system from its definition's first word.
CREATE FUNCTION oracompat.st_cref_type() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.type := CASE substr(NEW.definition, 1, 6) WHEN 'GEOGCS' THEN 'GEOGRAPHIC'
                WHEN 'PROJCS' THEN 'PROJECTED' ELSE 'UNSPECIFIED' END;
  RETURN NEW;
END $$;
CREATE TRIGGER tg_st_cref_sys BEFORE INSERT ON oracompat.st_coordinate_systems
  FOR EACH ROW EXECUTE FUNCTION oracompat.st_cref_type();

CREATE SEQUENCE oracompat.st_spref_seq START WITH 1 INCREMENT BY 1 NO CYCLE;
CREATE TABLE oracompat.st_spatial_references (
  sr_name varchar(128) NOT NULL,
  srid integer PRIMARY KEY DEFAULT nextval('oracompat.st_spref_seq'),
  x_offset float8 NOT NULL, y_offset float8 NOT NULL, xyunits float8 NOT NULL,
  z_offset float8 NOT NULL, z_scale float8 NOT NULL, m_offset float8 NOT NULL,
  m_scale float8 NOT NULL, min_x float8 NOT NULL, max_x float8 NOT NULL,
  min_y float8 NOT NULL, max_y float8 NOT NULL, min_z float8, max_z float8, min_m float8,
  max_m float8, cs_id integer REFERENCES oracompat.st_coordinate_systems(id),
  cs_name varchar(128) NOT NULL, cs_type varchar(128) NOT NULL, organization varchar(128),
  org_coordsys_id integer, definition varchar(2048) NOT NULL, description varchar(256));

CREATE SEQUENCE oracompat.st_geom_id_seq START WITH 1 INCREMENT BY 1 NO CYCLE;
CREATE TABLE oracompat.st_geometry_columns (
  owner varchar(32) DEFAULT upper(current_user), table_name varchar(32),
  column_name varchar(32), geometry_type varchar(32), properties integer, srid integer
  REFERENCES oracompat.st_spatial_references(srid),
  geom_id integer NOT NULL UNIQUE DEFAULT nextval('oracompat.st_geom_id_seq'),
  PRIMARY KEY (owner, table_name, column_name));

-- Names in upper case, as the type's metadata keeps them.
CREATE FUNCTION oracompat.st_gcol_names() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.owner := upper(NEW.owner);
  NEW.table_name := upper(NEW.table_name);
  NEW.column_name := upper(NEW.column_name);
  NEW.geometry_type := upper(NEW.geometry_type);
  RETURN NEW;
END $$;
CREATE TRIGGER tg_gcol_name BEFORE INSERT OR UPDATE ON oracompat.st_geometry_columns
  FOR EACH ROW EXECUTE FUNCTION oracompat.st_gcol_names();

CREATE TYPE oracompat.sp_grid_info AS (grid1 numeric, grid2 numeric, grid3 numeric);
CREATE TABLE oracompat.st_geometry_index (
  owner varchar(32) DEFAULT upper(current_user), table_name varchar(32),
  column_name varchar(32), index_id integer NOT NULL UNIQUE, grid oracompat.sp_grid_info,
  srid integer NOT NULL REFERENCES oracompat.st_spatial_references(srid),
  commit_int integer DEFAULT 0, version integer DEFAULT 920,
  status varchar(10) DEFAULT 'ENABLED' CHECK (upper(status) IN ('ENABLED', 'DISABLED',
                                                               'LOADING')),
  index_name varchar(30), uniqueness varchar(9), distinct_keys numeric, blevel numeric,
  leaf_blocks numeric, clustering_factor numeric, density numeric, num_rows numeric,
  num_nulls numeric, sample_size numeric, last_analyzed timestamp, user_stats varchar(3),
  st_funcs varchar(64)[],
  UNIQUE (owner, table_name, column_name),
  FOREIGN KEY (owner, table_name, column_name)
    REFERENCES oracompat.st_geometry_columns (owner, table_name, column_name)
    ON UPDATE CASCADE);
CREATE TABLE oracompat.st_units_of_measure (
  unit_name varchar(128) NOT NULL, unit_type varchar(128) NOT NULL,
  conversion_factor float8 NOT NULL, description varchar(256));

CREATE VIEW oracompat.user_st_geometry_columns_v AS
  SELECT table_name, column_name, geometry_type, properties, srid
  FROM oracompat.st_geometry_columns WHERE owner = upper(current_user);
CREATE VIEW oracompat.all_st_geometry_columns_v AS
  SELECT owner, table_name, column_name, geometry_type, properties, srid
  FROM oracompat.st_geometry_columns;
CREATE VIEW oracompat.user_st_geometry_columns AS SELECT * FROM oracompat.user_st_geometry_columns_v;
CREATE VIEW oracompat.all_st_geometry_columns AS SELECT * FROM oracompat.all_st_geometry_columns_v;
CREATE VIEW oracompat.user_st_geom_index_v AS
  SELECT s.table_name, s.column_name, s.grid, s.srid, s.commit_int, s.version, s.status,
         s.index_name, s.uniqueness, s.distinct_keys, s.blevel, s.leaf_blocks,
         s.clustering_factor, s.density, s.num_rows, s.num_nulls, s.sample_size,
         s.last_analyzed, s.user_stats, s.st_funcs
  FROM oracompat.st_geometry_index s WHERE s.owner = upper(current_user);
CREATE VIEW oracompat.user_st_geom_index AS SELECT * FROM oracompat.user_st_geom_index_v;
GRANT SELECT ON oracompat.st_coordinate_systems, oracompat.st_spatial_references,
  oracompat.st_geometry_columns, oracompat.st_geometry_index, oracompat.st_units_of_measure,
  oracompat.user_st_geometry_columns_v, oracompat.all_st_geometry_columns_v,
  oracompat.user_st_geometry_columns, oracompat.all_st_geometry_columns,
  oracompat.user_st_geom_index_v, oracompat.user_st_geom_index TO PUBLIC;

-- ---- The planar form and the relations ---------------------------------------------------

-- An area from its rings, as the engine keeps them: each clockwise ring a
-- shell, each counter-clockwise ring a hole of the smallest shell that
-- holds it (a hole no shell holds is taken as a shell).
CREATE FUNCTION oracompat.st_nest_rings(rings public.geometry[]) RETURNS public.geometry
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE SET search_path = oracompat, public, pg_catalog
  SET jit = off AS $$
DECLARE
  shells public.geometry[] := '{}';
  hs public.geometry[] := '{}';
  polys public.geometry[] := '{}';
  r public.geometry;
  p public.geometry;
  best integer;
  k integer;
  owner integer[] := '{}';
BEGIN
  FOREACH r IN ARRAY rings LOOP
    IF public.st_npoints(r) < 4 OR NOT public.st_isclosed(r) THEN
      CONTINUE;
    END IF;
    p := public.st_makepolygon(r);
    IF public.st_ispolygoncw(p) THEN
      shells := shells || r;
    ELSE
      hs := hs || r;
    END IF;
  END LOOP;
  -- Each hole goes to the smallest shell that covers a point of it.
  FOR k IN 1..coalesce(cardinality(hs), 0) LOOP
    best := NULL;
    FOR j IN 1..coalesce(cardinality(shells), 0) LOOP
      IF public.st_covers(public.st_makepolygon(shells[j]),
                          public.st_pointn(hs[k], 1))
         AND (best IS NULL OR public.st_area(public.st_makepolygon(shells[j]))
                              < public.st_area(public.st_makepolygon(shells[best]))) THEN
        best := j;
      END IF;
    END LOOP;
    IF best IS NULL THEN
      shells := shells || public.st_reverse(hs[k]);
      owner := owner || 0;
    ELSE
      owner := owner || best;
    END IF;
  END LOOP;
  FOR j IN 1..coalesce(cardinality(shells), 0) LOOP
    polys := polys || public.st_makepolygon(shells[j],
               ARRAY(SELECT hs[h.n] FROM generate_subscripts(hs, 1) AS h(n)
                     WHERE owner[h.n] = j));
  END LOOP;
  IF cardinality(polys) = 0 THEN
    RETURN NULL;
  ELSIF cardinality(polys) = 1 THEN
    RETURN polys[1];
  END IF;
  RETURN public.st_collect(polys);
END $$;

-- The value as a planar geometry in the coordinates of its spatial
-- reference (x = x_offset + X / xyunits, z = z_offset + Z / z_scale and
-- m = m_offset + M / m_scale when the value carries them): points, lines
-- of each part, areas whose rings (one part each) nest as holes in shells
-- (a single point as a point); NULL for a NULL or empty value. A srid the
-- metadata does not know is an error.
CREATE FUNCTION oracompat.st_geom(g oracompat.st_geometry) RETURNS public.geometry
LANGUAGE plpgsql STABLE PARALLEL SAFE SET search_path = oracompat, public, pg_catalog
  SET jit = off AS $$
DECLARE
  r record;
  sr record;
  cur public.geometry[] := '{}';
  parts public.geometry[] := '{}';
  kind integer;
  x float8;
  y float8;
  z float8;
  m float8;
BEGIN
  IF g IS NULL OR coalesce((g).entity, 0) <= 0 OR coalesce((g).numpts, 0) <= 0
     OR (g).points IS NULL OR length((g).points) = 0 THEN
    RETURN NULL;
  END IF;
  SELECT x_offset, y_offset, xyunits, z_offset, z_scale, m_offset, m_scale INTO sr
    FROM oracompat.st_spatial_references WHERE srid = (g).srid;
  IF NOT FOUND OR NOT sr.xyunits > 0 THEN
    RAISE EXCEPTION 'ST_GEOMETRY spatial reference % not found', (g).srid
      USING ERRCODE = 'Z0007';
  END IF;
  kind := (g).entity::integer & 255;
  FOR r IN SELECT * FROM oracompat.st_points_system((g).points, (g).numpts::integer) LOOP
    IF r.sep THEN
      IF cardinality(cur) > 0 THEN
        parts := parts || CASE WHEN kind = 1 THEN public.st_collect(cur)
                               ELSE public.st_makeline(cur) END;
      END IF;
      cur := '{}';
    ELSE
      IF (r.z IS NOT NULL AND NOT sr.z_scale > 0) OR (r.m IS NOT NULL AND NOT sr.m_scale > 0) THEN
        RAISE EXCEPTION 'ST_GEOMETRY spatial reference % has no Z or measure scale', (g).srid
          USING ERRCODE = '22023';
      END IF;
      x := (sr.x_offset + r.x / sr.xyunits::numeric)::float8;
      y := (sr.y_offset + r.y / sr.xyunits::numeric)::float8;
      z := (sr.z_offset + r.z / sr.z_scale::numeric)::float8;
      m := (sr.m_offset + r.m / sr.m_scale::numeric)::float8;
      cur := cur || CASE WHEN r.z IS NULL AND r.m IS NULL THEN public.st_makepoint(x, y)
                         WHEN r.m IS NULL THEN public.st_makepoint(x, y, z)
                         WHEN r.z IS NULL THEN public.st_makepointm(x, y, m)
                         ELSE public.st_makepoint(x, y, z, m) END;
    END IF;
  END LOOP;
  IF cardinality(cur) > 0 THEN
    parts := parts || CASE WHEN kind = 1 THEN public.st_collect(cur)
                           ELSE public.st_makeline(cur) END;
  END IF;
  IF cardinality(parts) = 0 THEN
    RETURN NULL;
  END IF;
  IF kind = 1 AND (g).entity::integer = 1 AND (g).numpts = 1 THEN
    RETURN public.st_geometryn(public.st_collectionextract(public.st_collect(parts), 1), 1);
  ELSIF kind = 1 THEN
    RETURN public.st_collectionextract(public.st_collect(parts), 1);
  ELSIF kind = 8 THEN
    RETURN oracompat.st_nest_rings(parts);
  ELSIF cardinality(parts) = 1 THEN
    RETURN parts[1];
  END IF;
  RETURN public.st_collect(parts);
END $$;

-- The relations: true when the two values stand in the relation (the
-- envelopes are compared first, so the domain index serves the search of
-- a table's values against one shape). A NULL or empty value stands in
-- none but ST_Disjoint.
CREATE FUNCTION oracompat.st_intersects(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(a) OPERATOR(pg_catalog.&&) oracompat.st_envbox(b)
         AND public.st_intersects(oracompat.st_geom(a), oracompat.st_geom(b))$$;
CREATE FUNCTION oracompat.st_contains(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(a) OPERATOR(pg_catalog.&&) oracompat.st_envbox(b)
         AND public.st_contains(oracompat.st_geom(a), oracompat.st_geom(b))$$;
CREATE FUNCTION oracompat.st_within(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(a) OPERATOR(pg_catalog.&&) oracompat.st_envbox(b)
         AND public.st_within(oracompat.st_geom(a), oracompat.st_geom(b))$$;
CREATE FUNCTION oracompat.st_touches(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(a) OPERATOR(pg_catalog.&&) oracompat.st_envbox(b)
         AND public.st_touches(oracompat.st_geom(a), oracompat.st_geom(b))$$;
CREATE FUNCTION oracompat.st_crosses(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(a) OPERATOR(pg_catalog.&&) oracompat.st_envbox(b)
         AND public.st_crosses(oracompat.st_geom(a), oracompat.st_geom(b))$$;
CREATE FUNCTION oracompat.st_overlaps(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(a) OPERATOR(pg_catalog.&&) oracompat.st_envbox(b)
         AND public.st_overlaps(oracompat.st_geom(a), oracompat.st_geom(b))$$;
CREATE FUNCTION oracompat.st_equals(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(a) OPERATOR(pg_catalog.&&) oracompat.st_envbox(b)
         AND public.st_equals(oracompat.st_geom(a), oracompat.st_geom(b))$$;
CREATE FUNCTION oracompat.st_orderingequals(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_envbox(a) OPERATOR(pg_catalog.&&) oracompat.st_envbox(b)
         AND public.st_orderingequals(oracompat.st_geom(a), oracompat.st_geom(b))$$;
CREATE FUNCTION oracompat.st_disjoint(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT NOT coalesce(oracompat.st_intersects(a, b), false)$$;
CREATE FUNCTION oracompat.st_relate(a oracompat.st_geometry, b oracompat.st_geometry,
                                    matrix varchar)
RETURNS boolean LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT public.st_relate(oracompat.st_geom(a), oracompat.st_geom(b), matrix)$$;
CREATE FUNCTION oracompat.st_distance(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS numeric LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT public.st_distance(oracompat.st_geom(a), oracompat.st_geom(b))::numeric$$;

-- What the value says of itself through its planar geometry: its text and
-- binary forms, its parts, rings and points (1 or 0 for the tests; NULL for
-- a NULL or empty value).
CREATE FUNCTION oracompat.st_astext(g oracompat.st_geometry) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$SELECT public.st_astext(oracompat.st_geom(g))$$;
CREATE FUNCTION oracompat.st_asbinary(g oracompat.st_geometry) RETURNS bytea
LANGUAGE sql STABLE PARALLEL SAFE AS $$SELECT public.st_asbinary(oracompat.st_geom(g))$$;
CREATE FUNCTION oracompat.st_numgeometries(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT public.st_numgeometries(oracompat.st_geom(g))::numeric$$;
-- The interior rings of a polygon (of a multipolygon: of all its polygons).
CREATE FUNCTION oracompat.st_numinteriorring(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT (public.st_nrings(oracompat.st_geom(g)) -
          public.st_numgeometries(oracompat.st_geom(g)))::numeric
   WHERE public.st_dimension(oracompat.st_geom(g)) = 2$$;
-- A line whose every part ends where it starts (points and areas: 0).
CREATE FUNCTION oracompat.st_isclosed(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN public.st_dimension(oracompat.st_geom(g)) = 1
                   AND public.st_isclosed(oracompat.st_geom(g)) THEN 1 ELSE 0 END::numeric$$;
CREATE FUNCTION oracompat.st_issimple(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN public.st_issimple(oracompat.st_geom(g)) THEN 1 ELSE 0 END::numeric$$;
-- A closed and simple line.
CREATE FUNCTION oracompat.st_isring(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN public.st_dimension(oracompat.st_geom(g)) = 1
                   AND public.st_isclosed(oracompat.st_geom(g))
                   AND public.st_issimple(oracompat.st_geom(g)) THEN 1 ELSE 0 END::numeric$$;
-- 0 for points, 1 for lines, 2 for areas.
CREATE FUNCTION oracompat.st_dimension(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT public.st_dimension(oracompat.st_geom(g))::numeric$$;
-- 2, 3 with z or measures, 4 with both.
CREATE FUNCTION oracompat.st_coorddim(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT (2 + oracompat.st_is3d(g) + oracompat.st_ismeasured(g))
   WHERE oracompat.st_isempty(g) = 0$$;
-- The coordinates of a single point.
CREATE FUNCTION oracompat.st_x(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT public.st_x(oracompat.st_geom(g))::numeric WHERE (g).entity = 1$$;
CREATE FUNCTION oracompat.st_y(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT public.st_y(oracompat.st_geom(g))::numeric WHERE (g).entity = 1$$;

-- The engine's variable-length form of a signed integer: six bits and the
-- sign in the first byte, seven in each further one, the high bit saying
-- that another follows.
CREATE FUNCTION oracompat.st_varint_bytes(v numeric) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  mag numeric := abs(v);
  first integer := (CASE WHEN v < 0 THEN 64 ELSE 0 END) + mod(abs(v), 64)::integer;
  out bytea;
  b integer;
BEGIN
  mag := div(mag, 64);
  IF mag > 0 THEN
    first := first + 128;
  END IF;
  out := set_byte('\x00'::bytea, 0, first);
  WHILE mag > 0 LOOP
    b := mod(mag, 128)::integer;
    mag := div(mag, 128);
    IF mag > 0 THEN
      b := b + 128;
    END IF;
    out := out || set_byte('\x00'::bytea, 0, b);
  END LOOP;
  RETURN out;
END $$;

-- A planar geometry (in the coordinates of the spatial reference srid) as
-- a value of the type, as the engine writes one: its points in system
-- units, parts and rings apart by the separator (shells clockwise, holes
-- counter-clockwise), each coordinate the difference from the one before,
-- the Z and measure blocks when the geometry has them (the separator
-- repeats the value before it), and its attributes from the points. An
-- empty geometry gives an empty value; NULL gives NULL. A coordinate whose
-- system value does not fit 64 bits is an error, not a wrapped value.
CREATE FUNCTION oracompat.st_from_geom(g public.geometry, srid numeric)
RETURNS oracompat.st_geometry
LANGUAGE plpgsql STABLE PARALLEL SAFE SET search_path = oracompat, public, pg_catalog
  SET jit = off AS $$
DECLARE
  two63 constant numeric := 9223372036854775808;
  two64 constant numeric := 18446744073709551616;
  sr record;
  d integer;
  parts public.geometry[] := '{}';
  part public.geometry;
  body bytea := '';
  zbody bytea := '';
  mbody bytea := '';
  head bytea;
  px numeric := 0;
  py numeric := 0;
  pz numeric := 0;
  pm numeric := 0;
  x numeric;
  y numeric;
  z numeric;
  m numeric;
  n integer := 0;
  k integer;
  kind integer;
  multi boolean;
  hasz boolean;
  hasm boolean;
  minm float8;
  maxm float8;
  e public.box3d;
BEGIN
  IF g IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT x_offset, y_offset, xyunits, z_offset, z_scale, m_offset, m_scale INTO sr
    FROM oracompat.st_spatial_references s WHERE s.srid = st_from_geom.srid;
  IF NOT FOUND OR NOT sr.xyunits > 0 THEN
    RAISE EXCEPTION 'ST_GEOMETRY spatial reference % not found', srid USING ERRCODE = 'Z0007';
  END IF;
  hasz := public.st_zmflag(g) IN (2, 3);
  hasm := public.st_zmflag(g) IN (1, 3);
  IF (hasz AND NOT sr.z_scale > 0) OR (hasm AND NOT sr.m_scale > 0) THEN
    RAISE EXCEPTION 'ST_GEOMETRY spatial reference % has no Z or measure scale', srid
      USING ERRCODE = '22023';
  END IF;
  IF public.st_isempty(g) THEN
    RETURN oracompat.st_geometry(0, 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, 0, 0, srid,
                                 '\x0000000000000000'::bytea);
  END IF;
  d := public.st_dimension(g);
  IF public.st_geometrytype(g) = 'ST_GeometryCollection' THEN
    g := public.st_collectionextract(g, d + 1);
  END IF;
  multi := public.st_numgeometries(g) > 1;
  kind := CASE d WHEN 0 THEN 1 WHEN 1 THEN 4 ELSE 8 END;
  IF d = 2 THEN
    g := public.st_forcepolygoncw(g);
    -- (A lateral join, not the set-returning call in the select list:
    -- that one's estimate of a million rows had every call compiled.)
    FOR part IN SELECT r.geom FROM public.st_dump(g) p, public.st_dumprings(p.geom) r LOOP
      parts := parts || public.st_exteriorring(part);
    END LOOP;
  ELSE
    FOR part IN SELECT p.geom FROM public.st_dump(g) p LOOP
      parts := parts || part;
    END LOOP;
  END IF;
  FOR k IN 1..cardinality(parts) LOOP
    IF k > 1 AND d > 0 THEN
      -- The separator: both coordinates -2^63.
      body := body || oracompat.st_varint_bytes(mod(mod(-px, two64) + two64, two64) - two63)
                   || oracompat.st_varint_bytes(mod(mod(-py, two64) + two64, two64) - two63);
      px := -two63;
      py := -two63;
      IF hasz THEN
        zbody := zbody || oracompat.st_varint_bytes(0);
      END IF;
      IF hasm THEN
        mbody := mbody || oracompat.st_varint_bytes(0);
      END IF;
      n := n + 1;
    END IF;
    FOR part IN SELECT p.geom FROM public.st_dumppoints(parts[k]) p LOOP
      x := round((public.st_x(part)::numeric - sr.x_offset::numeric) * sr.xyunits::numeric);
      y := round((public.st_y(part)::numeric - sr.y_offset::numeric) * sr.xyunits::numeric);
      IF abs(x) >= two63 OR abs(y) >= two63 THEN
        RAISE EXCEPTION 'ST_GEOMETRY coordinates (%, %) outside spatial reference %',
          public.st_x(part), public.st_y(part), srid USING ERRCODE = '22003';
      END IF;
      body := body || oracompat.st_varint_bytes(mod(mod(x - px + two63, two64) + two64, two64)
                                                - two63)
                   || oracompat.st_varint_bytes(mod(mod(y - py + two63, two64) + two64, two64)
                                                - two63);
      px := x;
      py := y;
      IF hasz THEN
        z := round((public.st_z(part)::numeric - sr.z_offset::numeric) * sr.z_scale::numeric);
        IF abs(z) >= two63 THEN
          RAISE EXCEPTION 'ST_GEOMETRY z % outside spatial reference %', public.st_z(part), srid
            USING ERRCODE = '22003';
        END IF;
        zbody := zbody || oracompat.st_varint_bytes(z - pz);
        pz := z;
      END IF;
      IF hasm THEN
        m := round((public.st_m(part)::numeric - sr.m_offset::numeric) * sr.m_scale::numeric);
        IF abs(m) >= two63 THEN
          RAISE EXCEPTION 'ST_GEOMETRY measure % outside spatial reference %', public.st_m(part),
            srid USING ERRCODE = '22003';
        END IF;
        mbody := mbody || oracompat.st_varint_bytes(m - pm);
        pm := m;
        minm := least(minm, public.st_m(part));
        maxm := greatest(maxm, public.st_m(part));
      END IF;
      n := n + 1;
    END LOOP;
  END LOOP;
  body := body || zbody || mbody;
  head := oracompat.st_varint_bytes(length(body));
  head := head || substring('\x0000000000000000'::bytea FROM 1 FOR 8 - length(head));
  head := set_byte(head, 5, CASE WHEN hasz THEN 1 ELSE 0 END + CASE WHEN hasm THEN 2 ELSE 0 END);
  e := public.box3d(g);
  RETURN oracompat.st_geometry(kind + CASE WHEN multi THEN 256 ELSE 0 END, n,
                               public.st_xmin(e), public.st_ymin(e), public.st_xmax(e),
                               public.st_ymax(e),
                               CASE WHEN hasz THEN public.st_zmin(e) END,
                               CASE WHEN hasz THEN public.st_zmax(e) END, minm, maxm,
                               CASE WHEN d = 2 THEN public.st_area(g) ELSE 0 END,
                               CASE WHEN d = 2 THEN public.st_perimeter(g)
                                    WHEN d = 1 THEN public.st_length(g) ELSE 0 END,
                               srid, head || body);
END $$;

-- The constructive functions: a new value in the spatial reference of the
-- first (NULL for NULL input).
CREATE FUNCTION oracompat.st_boundary(g oracompat.st_geometry) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_boundary(oracompat.st_geom(g)), (g).srid)$$;
CREATE FUNCTION oracompat.st_buffer(g oracompat.st_geometry, distance float8)
RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_buffer(oracompat.st_geom(g), distance), (g).srid)$$;
CREATE FUNCTION oracompat.st_centroid(g oracompat.st_geometry) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_centroid(oracompat.st_geom(g)), (g).srid)$$;
CREATE FUNCTION oracompat.st_convexhull(g oracompat.st_geometry) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_convexhull(oracompat.st_geom(g)), (g).srid)$$;
CREATE FUNCTION oracompat.st_envelope(g oracompat.st_geometry) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_envelope(oracompat.st_geom(g)), (g).srid)$$;
CREATE FUNCTION oracompat.st_pointonsurface(g oracompat.st_geometry)
RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_pointonsurface(oracompat.st_geom(g)), (g).srid)$$;
CREATE FUNCTION oracompat.st_startpoint(g oracompat.st_geometry) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_startpoint(public.st_geometryn(oracompat.st_geom(g), 1)),
                                (g).srid)$$;
CREATE FUNCTION oracompat.st_endpoint(g oracompat.st_geometry) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_endpoint(public.st_geometryn(oracompat.st_geom(g), 1)),
                                (g).srid)$$;
CREATE FUNCTION oracompat.st_pointn(g oracompat.st_geometry, n integer)
RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_pointn(public.st_geometryn(oracompat.st_geom(g), 1), n),
                                (g).srid)$$;
CREATE FUNCTION oracompat.st_geometryn(g oracompat.st_geometry, n integer)
RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_geometryn(oracompat.st_geom(g), n), (g).srid)$$;
CREATE FUNCTION oracompat.st_exteriorring(g oracompat.st_geometry) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_exteriorring(public.st_geometryn(oracompat.st_geom(g),
                                                                           1)), (g).srid)$$;
CREATE FUNCTION oracompat.st_interiorringn(g oracompat.st_geometry, n integer)
RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_interiorringn(public.st_geometryn(oracompat.st_geom(g),
                                                                            1), n), (g).srid)$$;
CREATE FUNCTION oracompat.st_intersection(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_intersection(oracompat.st_geom(a), oracompat.st_geom(b)),
                                (a).srid)$$;
CREATE FUNCTION oracompat.st_union(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_union(oracompat.st_geom(a), oracompat.st_geom(b)),
                                (a).srid)$$;
CREATE FUNCTION oracompat.st_difference(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_difference(oracompat.st_geom(a), oracompat.st_geom(b)),
                                (a).srid)$$;
CREATE FUNCTION oracompat.st_symmetricdiff(a oracompat.st_geometry, b oracompat.st_geometry)
RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_symdifference(oracompat.st_geom(a),
                                                        oracompat.st_geom(b)), (a).srid)$$;
-- Values from their text and binary forms in a spatial reference (the
-- names PostGIS has too: found first on the sessions' search path).
CREATE FUNCTION oracompat.st_geomfromtext(wkt text, srid integer) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_geomfromtext(wkt), srid)$$;
CREATE FUNCTION oracompat.st_geomfromwkb(wkb bytea, srid integer) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_geomfromwkb(wkb), srid)$$;
-- The srid of a call may come as an integer or as any bound number.
CREATE FUNCTION oracompat.st_geomfromtext(wkt text, srid float8) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_geomfromtext(wkt), srid::numeric)$$;
CREATE FUNCTION oracompat.st_geomfromwkb(wkb bytea, srid float8) RETURNS oracompat.st_geometry
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT oracompat.st_from_geom(public.st_geomfromwkb(wkb), srid::numeric)$$;

-- The typed constructors: a value from the text of one kind of geometry;
-- text of another kind is an error.
CREATE FUNCTION oracompat.st_typed_fromtext(wkt text, srid numeric, kind text)
RETURNS oracompat.st_geometry
LANGUAGE plpgsql STABLE PARALLEL SAFE SET search_path = oracompat, public, pg_catalog AS $$
DECLARE
  g public.geometry;
BEGIN
  IF wkt IS NULL OR srid IS NULL THEN
    RETURN NULL;
  END IF;
  g := public.st_geomfromtext(wkt);
  IF public.st_geometrytype(g) <> kind THEN
    RAISE EXCEPTION 'ST_GEOMETRY text of a % where a % is asked',
      substr(public.st_geometrytype(g), 4), substr(kind, 4) USING ERRCODE = '22023';
  END IF;
  RETURN oracompat.st_from_geom(g, srid);
END $$;
DO $$
DECLARE
  r record;
  t text;
BEGIN
  FOR r IN SELECT * FROM (VALUES ('st_pointfromtext', 'ST_Point'),
      ('st_linefromtext', 'ST_LineString'), ('st_polyfromtext', 'ST_Polygon'),
      ('st_mpointfromtext', 'ST_MultiPoint'), ('st_mlinefromtext', 'ST_MultiLineString'),
      ('st_mpolyfromtext', 'ST_MultiPolygon')) AS k(name, kind) LOOP
    FOREACH t IN ARRAY ARRAY['integer', 'float8'] LOOP
      EXECUTE format('CREATE FUNCTION oracompat.%I(wkt text, srid %s) '
                     'RETURNS oracompat.st_geometry LANGUAGE sql STABLE PARALLEL SAFE AS '
                     '$f$SELECT oracompat.st_typed_fromtext(wkt, srid::numeric, %L)$f$',
                     r.name, t, r.kind);
    END LOOP;
  END LOOP;
END
$$;

-- The Z and the measure of a single point (NULL when the value has none).
CREATE FUNCTION oracompat.st_z(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT public.st_z(oracompat.st_geom(g))::numeric WHERE (g).entity = 1$$;
CREATE FUNCTION oracompat.st_m(g oracompat.st_geometry) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT public.st_m(oracompat.st_geom(g))::numeric WHERE (g).entity = 1$$;

-- The value in another spatial reference: its points carried from the
-- coordinate system of its own to the one of srid by PROJ (through
-- PostGIS, from the two definitions), then written in the target's
-- offsets and units. Two references of one coordinate system only
-- rewrite the points in the target's units. A spatial reference the
-- metadata does not know, and a definition PROJ cannot read, are errors.
CREATE FUNCTION oracompat.st_transform(g oracompat.st_geometry, srid float8)
RETURNS oracompat.st_geometry
LANGUAGE plpgsql STABLE PARALLEL SAFE SET search_path = oracompat, public, pg_catalog AS $$
DECLARE
  src record;
  dst record;
  geom public.geometry;
BEGIN
  IF g IS NULL OR srid IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT s.definition, s.cs_id INTO src FROM oracompat.st_spatial_references s
   WHERE s.srid = (g).srid;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ST_GEOMETRY spatial reference % not found', (g).srid
      USING ERRCODE = 'Z0007';
  END IF;
  SELECT s.definition, s.cs_id INTO dst FROM oracompat.st_spatial_references s
   WHERE s.srid = st_transform.srid;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ST_GEOMETRY spatial reference % not found', srid USING ERRCODE = 'Z0007';
  END IF;
  IF oracompat.st_isempty(g) = 1 THEN
    RETURN oracompat.st_geometry(0, 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, 0, 0, srid,
                                 '\x0000000000000000'::bytea);
  END IF;
  geom := oracompat.st_geom(g);
  IF src.definition IS DISTINCT FROM dst.definition
     AND (src.cs_id IS NULL OR src.cs_id IS DISTINCT FROM dst.cs_id) THEN
    geom := public.st_transform(geom, src.definition::text, dst.definition::text);
  END IF;
  RETURN oracompat.st_from_geom(geom, srid::numeric);
END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA oracompat TO PUBLIC;

-- The linear units an area may be asked in (metres per unit).
INSERT INTO oracompat.st_units_of_measure VALUES
  ('METER', 'LINEAR', 1, 'International meter'), ('CENTIMETER', 'LINEAR', 0.01, 'Centimeter'),
  ('MILLIMETER', 'LINEAR', 0.001, 'Millimeter'), ('KILOMETER', 'LINEAR', 1000, 'Kilometer'),
  ('FOOT', 'LINEAR', 0.3048, 'International foot'),
  ('FOOT_US', 'LINEAR', 0.3048006096012192, 'US survey foot'),
  ('INCH', 'LINEAR', 0.0254, 'International inch'), ('YARD', 'LINEAR', 0.9144, 'Yard'),
  ('MILE_US', 'LINEAR', 1609.347218694437, 'US survey mile'),
  ('STATUTE_MILE', 'LINEAR', 1609.344, 'International mile'),
  ('NAUTICAL_MILE', 'LINEAR', 1852, 'International nautical mile');

-- A value's area in square units of a linear unit of the installation:
-- its area in its coordinate system's unit (the definition's last UNIT,
-- metres per unit) converted. A unit the installation does not know, and
-- a value of a geographic spatial reference (whose area is in square
-- degrees), are errors.
CREATE FUNCTION oracompat.st_area(g oracompat.st_geometry, unit varchar) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE SET search_path = oracompat, public, pg_catalog AS $$
DECLARE
  wanted float8;
  def text;
  own float8;
BEGIN
  IF g IS NULL OR unit IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT conversion_factor INTO wanted FROM oracompat.st_units_of_measure
   WHERE upper(unit_name) = upper(unit) AND upper(unit_type) = 'LINEAR';
  IF NOT FOUND OR NOT wanted > 0 THEN
    RAISE EXCEPTION 'ST_GEOMETRY unit % not found', unit USING ERRCODE = '22023';
  END IF;
  SELECT s.definition INTO def FROM oracompat.st_spatial_references s WHERE s.srid = (g).srid;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ST_GEOMETRY spatial reference % not found', (g).srid
      USING ERRCODE = 'Z0007';
  END IF;
  IF upper(ltrim(def)) LIKE 'GEOGCS%' THEN
    RAISE EXCEPTION 'ST_GEOMETRY area in % needs a projected spatial reference', unit
      USING ERRCODE = '22023';
  END IF;
  own := coalesce((SELECT (regexp_match(def,
                     '.*UNIT\s*\[\s*"[^"]*"\s*,\s*([-+0-9.eE]+)\s*\]'))[1]::float8), 1);
  RETURN (g).area * ((own / wanted) ^ 2)::numeric;
END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA oracompat TO PUBLIC;
CREATE FUNCTION st_geometry_operators.st_areaunits_f(g oracompat.st_geometry, unit varchar)
RETURNS numeric LANGUAGE sql STABLE PARALLEL SAFE AS $$SELECT oracompat.st_area(g, unit)$$;

-- The rest of the geometry operators' package: each operator's function
-- over the value's own.
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT * FROM (VALUES
      ('x', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('y', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('z', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('m', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('coorddim', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('dimension', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('isclosed', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('isring', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('issimple', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('numinteriorring', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('numgeometries', 'g oracompat.st_geometry', 'g', 'numeric'),
      ('astext', 'g oracompat.st_geometry', 'g', 'text'),
      ('asbinary', 'g oracompat.st_geometry', 'g', 'bytea'),
      ('boundary', 'g oracompat.st_geometry', 'g', 'oracompat.st_geometry'),
      ('envelope', 'g oracompat.st_geometry', 'g', 'oracompat.st_geometry'),
      ('centroid', 'g oracompat.st_geometry', 'g', 'oracompat.st_geometry'),
      ('convexhull', 'g oracompat.st_geometry', 'g', 'oracompat.st_geometry'),
      ('startpoint', 'g oracompat.st_geometry', 'g', 'oracompat.st_geometry'),
      ('endpoint', 'g oracompat.st_geometry', 'g', 'oracompat.st_geometry'),
      ('pointonsurface', 'g oracompat.st_geometry', 'g', 'oracompat.st_geometry'),
      ('exteriorring', 'g oracompat.st_geometry', 'g', 'oracompat.st_geometry'),
      ('interiorringn', 'g oracompat.st_geometry, n float8', 'g, n::integer',
       'oracompat.st_geometry'),
      ('geometryn', 'g oracompat.st_geometry, n float8', 'g, n::integer',
       'oracompat.st_geometry'),
      ('pointn', 'g oracompat.st_geometry, n float8', 'g, n::integer', 'oracompat.st_geometry'),
      ('buffer', 'g oracompat.st_geometry, distance float8', 'g, distance',
       'oracompat.st_geometry'),
      ('transform', 'g oracompat.st_geometry, srid float8', 'g, srid', 'oracompat.st_geometry'),
      ('geomfromwkb', 'wkb bytea, srid float8', 'wkb, srid', 'oracompat.st_geometry'),
      ('difference', 'a oracompat.st_geometry, b oracompat.st_geometry', 'a, b',
       'oracompat.st_geometry'),
      ('union', 'a oracompat.st_geometry, b oracompat.st_geometry', 'a, b',
       'oracompat.st_geometry'),
      ('symmetricdiff', 'a oracompat.st_geometry, b oracompat.st_geometry', 'a, b',
       'oracompat.st_geometry'),
      ('intersection', 'a oracompat.st_geometry, b oracompat.st_geometry', 'a, b',
       'oracompat.st_geometry')) AS f(name, args, pass, result) LOOP
    EXECUTE format('CREATE FUNCTION st_geometry_operators.%I(%s) RETURNS %s LANGUAGE sql '
                   'STABLE PARALLEL SAFE AS $f$SELECT oracompat.%I(%s)$f$',
                   'st_' || r.name || '_f', r.args, r.result, 'st_' || r.name, r.pass);
  END LOOP;
END
$$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA st_geometry_operators TO PUBLIC;

-- The package behind the relation operators: each relation as 1 or 0.
CREATE SCHEMA st_relation_operators;
GRANT USAGE ON SCHEMA st_relation_operators TO PUBLIC;
DO $$
DECLARE
  f text;
BEGIN
  FOREACH f IN ARRAY ARRAY['intersects', 'contains', 'within', 'touches', 'crosses', 'overlaps',
                           'equals', 'orderingequals', 'disjoint'] LOOP
    EXECUTE format('CREATE FUNCTION st_relation_operators.%I(a oracompat.st_geometry, '
                   'b oracompat.st_geometry) RETURNS numeric LANGUAGE sql STABLE AS '
                   '$f$SELECT CASE WHEN oracompat.%I(a, b) THEN 1 ELSE 0 END::numeric$f$',
                   'st_' || f || '_f', 'st_' || f);
  END LOOP;
END
$$;
CREATE FUNCTION st_relation_operators.st_relate_f(a oracompat.st_geometry,
    b oracompat.st_geometry, matrix varchar) RETURNS numeric LANGUAGE sql STABLE AS
$$SELECT CASE WHEN oracompat.st_relate(a, b, matrix) THEN 1 ELSE 0 END::numeric$$;
CREATE FUNCTION st_relation_operators.st_distance_f(a oracompat.st_geometry,
    b oracompat.st_geometry) RETURNS numeric LANGUAGE sql STABLE AS
$$SELECT oracompat.st_distance(a, b)$$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA st_relation_operators TO PUBLIC;

-- ---- The metadata packages ---------------------------------------------------------------

-- Their writes run with the installation's rights (its tables are only
-- read by others) on a fixed search path.
CREATE SCHEMA st_type_user;
GRANT USAGE ON SCHEMA st_type_user TO PUBLIC;
CREATE FUNCTION st_type_user.ze_success() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 0';

CREATE SCHEMA st_cref_util;
GRANT USAGE ON SCHEMA st_cref_util TO PUBLIC;
CREATE DOMAIN st_cref_util.cref_name_t AS varchar(128);
CREATE DOMAIN st_cref_util.cref_def_t AS varchar(2048);
CREATE TYPE st_cref_util.cref_record_t AS (
  id integer, name varchar(128), organization varchar(128), description varchar(256),
  definition varchar(2048));

-- The id of the coordinate system of a name and definition; -20006 when
-- there is none.
CREATE PROCEDURE st_cref_util.get_cref_id(cref_name varchar, cref_def varchar,
                                          INOUT cref_id numeric)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = oracompat, pg_catalog AS $$
BEGIN
  SELECT c.id INTO cref_id FROM oracompat.st_coordinate_systems c
   WHERE c.name = cref_name AND c.definition = cref_def ORDER BY c.id LIMIT 1;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'coordinate system % not found', cref_name USING ERRCODE = 'Z0006';
  END IF;
END $$;

-- The coordinate systems are every installation's: one that another
-- installation made already with the same definition is there; a
-- different one of the same id is a duplicate.
CREATE PROCEDURE st_cref_util.insert_cref(cref_r st_cref_util.cref_record_t)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = oracompat, pg_catalog AS $$
BEGIN
  INSERT INTO oracompat.st_coordinate_systems (name, definition, organization, id,
                                               description)
  VALUES (cref_r.name, cref_r.definition, cref_r.organization, cref_r.id,
          cref_r.description)
  ON CONFLICT (id) DO NOTHING;
  IF NOT FOUND AND NOT EXISTS (
       SELECT 1 FROM oracompat.st_coordinate_systems c
        WHERE c.id = cref_r.id AND c.name IS NOT DISTINCT FROM cref_r.name
          AND c.definition IS NOT DISTINCT FROM cref_r.definition) THEN
    RAISE EXCEPTION USING ERRCODE = '23505',
      MESSAGE = 'duplicate key value violates unique constraint "st_coordinate_systems_pkey"';
  END IF;
END $$;

CREATE SCHEMA st_spref_util;
GRANT USAGE ON SCHEMA st_spref_util TO PUBLIC;
CREATE TYPE st_spref_util.spatial_ref_record_t AS (
  sr_name varchar(128), srid integer, x_offset float8, y_offset float8, xyunits float8,
  z_offset float8, z_scale float8, m_offset float8, m_scale float8, min_x float8,
  max_x float8, min_y float8, max_y float8, min_z float8, max_z float8, min_m float8,
  max_m float8, cs_id integer, cs_name varchar(128), cs_type varchar(128),
  organization varchar(128), org_coordsys_id integer, definition varchar(2048),
  description varchar(256));

-- Inserts a spatial reference with the next srid and answers it.
CREATE PROCEDURE st_spref_util.insert_spref(spatial st_spref_util.spatial_ref_record_t,
                                            INOUT srid numeric)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = oracompat, pg_catalog AS $$
BEGIN
  INSERT INTO oracompat.st_spatial_references (sr_name, x_offset, y_offset, xyunits,
    z_offset, z_scale, m_offset, m_scale, min_x, max_x, min_y, max_y, min_z, max_z, min_m,
    max_m, cs_id, cs_name, cs_type, organization, org_coordsys_id, definition, description)
  VALUES (spatial.sr_name, spatial.x_offset, spatial.y_offset, spatial.xyunits,
    spatial.z_offset, spatial.z_scale, spatial.m_offset, spatial.m_scale, spatial.min_x,
    spatial.max_x, spatial.min_y, spatial.max_y, spatial.min_z, spatial.max_z, spatial.min_m,
    spatial.max_m, spatial.cs_id, spatial.cs_name, spatial.cs_type, spatial.organization,
    spatial.org_coordsys_id, spatial.definition, spatial.description)
  RETURNING st_spatial_references.srid INTO insert_spref.srid;
END $$;

CREATE SCHEMA st_geom_cols_util;
GRANT USAGE ON SCHEMA st_geom_cols_util TO PUBLIC;

-- A table's new name in its columns' metadata; only the owner's own rows
-- (or, for an administrator, any owner's) are touched.
CREATE PROCEDURE st_geom_cols_util.update_gcol_table(owner varchar, old_table varchar,
                                                     new_table varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = oracompat, pg_catalog AS $$
BEGIN
  IF upper(owner) <> upper(session_user) AND NOT pg_has_role(session_user, 'pg_write_all_data',
                                                               'MEMBER') THEN
    RAISE EXCEPTION 'not the owner of %.%', owner, old_table USING ERRCODE = 'Z0031';
  END IF;
  -- The index rows follow their column's (ON UPDATE CASCADE).
  UPDATE oracompat.st_geometry_columns c SET table_name = upper(new_table)
   WHERE c.owner = upper(update_gcol_table.owner) AND c.table_name = upper(old_table);
END $$;

CREATE PROCEDURE st_geom_cols_util.delete_st_geom_metadata(owner varchar, table_name varchar,
                                                           column_name varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = oracompat, pg_catalog AS $$
BEGIN
  IF upper(owner) <> upper(session_user) AND NOT pg_has_role(session_user, 'pg_write_all_data',
                                                               'MEMBER') THEN
    RAISE EXCEPTION 'not the owner of %.%', owner, table_name USING ERRCODE = 'Z0031';
  END IF;
  DELETE FROM oracompat.st_geometry_index i
   WHERE i.owner = upper(delete_st_geom_metadata.owner)
     AND i.table_name = upper(delete_st_geom_metadata.table_name)
     AND i.column_name = upper(delete_st_geom_metadata.column_name);
  DELETE FROM oracompat.st_geometry_columns c
   WHERE c.owner = upper(delete_st_geom_metadata.owner)
     AND c.table_name = upper(delete_st_geom_metadata.table_name)
     AND c.column_name = upper(delete_st_geom_metadata.column_name);
END $$;

-- The engine's side of the pairing: its spatial reference's authority
-- (auth_name 'ST_GEOMETRY' and the type's srid), in SPATIAL_REFERENCES of
-- the instance owner's schema (first on the search path of the calling
-- block, as for the package's other writes).
CREATE DOMAIN layers_util.spref_srid_t AS integer;
CREATE DOMAIN layers_util.spref_authname_t AS varchar(256);
CREATE PROCEDURE layers_util.update_spref_auth_srid(srid_in numeric, auth_srid_in numeric,
                                                    auth_name_in varchar)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE spatial_references SET auth_srid = auth_srid_in, auth_name = auth_name_in
   WHERE srid = srid_in;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no spatial reference %', srid_in USING ERRCODE = 'Z0255';
  END IF;
END
$$;

-- ---- The domain index's metadata -------------------------------------------------------

-- A domain index made on a column of the type (CREATE INDEX ... INDEXTYPE
-- IS ST_SPATIAL_INDEX, which the translator turns into the GiST index and a
-- call of this): the column's row in st_geometry_columns (made when it has
-- none; its geom_id names the column's index table S<geom_id>_IDX$) and the
-- index's row in st_geometry_index, with the grid sizes, srid and commit
-- interval of the index's parameters ("ST_GRIDS=g1,g2,g3 ST_SRID=n
-- ST_COMMIT_ROWS=k", in any case; without ST_SRID the srid of the column's
-- first value). The caller must own the table; an srid that is no spatial
-- reference of the type is refused.
CREATE FUNCTION oracompat.st_note_domain_index(rel regclass, idx text, col text, params text,
                                               itype_owner text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  -- The index type's installation: the named owner's, else the session's
  -- own, else this schema's (which every session reaches; a name of an
  -- owner without an installation of its own finds it too).
  io constant text := coalesce(
    (SELECT x.owner FROM oracompat.st_install_objects x
      WHERE x.kind = 'LIBRARY' AND x.owner IN (upper(itype_owner), upper(session_user::text))
      ORDER BY x.owner = upper(itype_owner) DESC LIMIT 1), 'ORACOMPAT');
  r record;
  p text := upper(coalesce(params, ''));
  num constant text := '([-+]?[0-9]*\.?[0-9]+(?:E[-+]?[0-9]+)?)';
  g text[];
  sr integer;
  commit_rows integer;
  cname name;
  ctype text;
  gid integer;
BEGIN
  SELECT n.nspname AS sch, c.relname AS tname, c.relowner AS owner INTO r
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = rel;
  IF NOT FOUND OR NOT pg_has_role(session_user, r.owner, 'USAGE') THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'not the owner of the table';
  END IF;
  -- The index type of the installation's catalogue (ORA-29833).
  IF NOT EXISTS (SELECT 1 FROM oracompat.st_indextypes x
                  WHERE x.owner = io AND x.indextype_name = 'ST_SPATIAL_INDEX') THEN
    RAISE EXCEPTION USING ERRCODE = '42704',
      MESSAGE = format('indextype %s.ST_SPATIAL_INDEX does not exist', io);
  END IF;
  SELECT a.attname, upper(t.typname) INTO cname, ctype
    FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid
   WHERE a.attrelid = rel AND a.attnum > 0 AND NOT a.attisdropped
     AND a.attname IN (btrim(col, '"'), lower(col))
   ORDER BY (a.attname = btrim(col, '"')) DESC LIMIT 1;
  IF cname IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42703', MESSAGE = format('column "%s" does not exist', col);
  END IF;
  -- One domain index of the type on a column (ORA-29879).
  IF EXISTS (SELECT 1 FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid
              WHERE i.indrelid = rel AND i.indexprs IS NOT NULL
                AND x.relname <> lower(btrim(idx, '"')) AND x.relname <> btrim(idx, '"')
                AND pg_get_expr(i.indexprs, i.indrelid)
                      = format('oracompat.st_envbox(%I)', cname)) THEN
    RAISE EXCEPTION USING ERRCODE = 'ZS001',
      MESSAGE = 'cannot create multiple domain indexes on a column list using same indextype';
  END IF;
  g := regexp_match(p, 'ST_GRIDS\s*=\s*' || num || '(?:\s*,\s*' || num || ')?(?:\s*,\s*' ||
                       num || ')?');
  sr := (regexp_match(p, 'ST_SRID\s*=\s*([0-9]+)'))[1]::integer;
  commit_rows := coalesce((regexp_match(p, 'ST_COMMIT_ROWS\s*=\s*([0-9]+)'))[1]::integer, 0);
  IF sr IS NULL THEN
    EXECUTE format('SELECT (%I).srid FROM %s WHERE (%I).srid IS NOT NULL LIMIT 1', cname, rel,
                   cname)
      INTO sr;
  END IF;
  IF sr IS NULL OR NOT EXISTS (SELECT 1 FROM oracompat.st_spatial_references s
                                WHERE s.srid = sr) THEN
    RAISE EXCEPTION USING ERRCODE = 'Z0255',
      MESSAGE = format('ST_SRID %s is not a spatial reference of the type',
                       coalesce(sr::text, '(none)'));
  END IF;
  INSERT INTO oracompat.st_geometry_columns (owner, table_name, column_name, geometry_type, srid)
  VALUES (r.sch, r.tname, cname, ctype, sr)
  ON CONFLICT (owner, table_name, column_name) DO UPDATE SET srid = EXCLUDED.srid
  RETURNING geom_id INTO gid;
  DELETE FROM oracompat.st_geometry_index i
   WHERE i.owner = upper(r.sch) AND i.table_name = upper(r.tname)
     AND i.column_name = upper(cname);
  INSERT INTO oracompat.st_geometry_index (owner, table_name, column_name, index_id, grid, srid,
                                           commit_int, index_name, status)
  VALUES (upper(r.sch), upper(r.tname), upper(cname), gid,
          ROW(coalesce(g[1]::numeric, 0), coalesce(g[2]::numeric, 0),
              coalesce(g[3]::numeric, 0))::oracompat.sp_grid_info,
          sr, commit_rows, upper(btrim(idx, '"')), 'ENABLED');
END $$;
REVOKE ALL ON FUNCTION oracompat.st_note_domain_index FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_note_domain_index TO PUBLIC;

-- A dropped domain index takes its row of st_geometry_index along; a
-- dropped table the rows of its columns in both tables.
CREATE FUNCTION oracompat.st_forget_dropped() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM oracompat.st_geometry_index x
   USING pg_event_trigger_dropped_objects() d
   WHERE (d.object_type = 'index' AND x.owner = upper(d.schema_name)
          AND x.index_name = upper(d.object_name))
      OR (d.object_type = 'table' AND x.owner = upper(d.schema_name)
          AND x.table_name = upper(d.object_name));
  DELETE FROM oracompat.st_geometry_columns x
   USING pg_event_trigger_dropped_objects() d
   WHERE d.object_type = 'table' AND x.owner = upper(d.schema_name)
     AND x.table_name = upper(d.object_name);
END $$;
CREATE EVENT TRIGGER st_metadata_dropped ON sql_drop
  EXECUTE FUNCTION oracompat.st_forget_dropped();

-- ---- The installation's objects ---------------------------------------------------------

-- What of each owner's installation exists: its types and packages (made
-- from their source files; their code is this schema's), the library, the
-- operators (st_operators, below), the domain index type, the statistics
-- associations, the public synonyms and the metadata schema (tables,
-- sequences, triggers, views and the index table's two supporting types).
-- The template's installation (owner ORACOMPAT) is complete.
-- The installation DDL of an instance's set-up (CREATE OR REPLACE LIBRARY
-- st_vexlib, ASSOCIATE STATISTICS, CREATE PUBLIC SYNONYM, the metadata
-- schema's CREATE statements and their drops, the removal's DROP TYPE,
-- DROP PACKAGE, DROP OPERATOR and DROP INDEXTYPE) comes here through
-- st_install_ddl, CREATE OPERATOR through st_install_operator and CREATE
-- INDEXTYPE through st_install_indextype (below); the dictionary
-- (ALL_TYPE_VERSIONS, USER_OPERATORS, USER_OPBINDINGS, USER_INDEXTYPES,
-- USER_ASSOCIATIONS, ALL_SYNONYMS, the packages' and type bodies'
-- releases) shows only what exists.
-- A public synonym's row names what it stands for (target, OWNER.NAME), a
-- statistics association's its statistics type; made orders the public
-- synonyms of one name (the latest made resolves it).
CREATE SEQUENCE oracompat.st_install_seq;
CREATE TABLE oracompat.st_install_objects (kind text, name text,
                                           owner text NOT NULL DEFAULT 'ORACOMPAT',
                                           release integer, version_text text, target text,
                                           made bigint NOT NULL DEFAULT 0,
                                           PRIMARY KEY (owner, kind, name));
INSERT INTO oracompat.st_install_objects
SELECT 'TYPE', n FROM unnest(ARRAY['ST_GEOMETRY', 'ST_POINT', 'ST_CURVE', 'ST_SURFACE',
  'ST_GEOMCOLLECTION', 'ST_LINESTRING', 'ST_POLYGON', 'ST_MULTIPOINT', 'ST_MULTICURVE',
  'ST_MULTISURFACE', 'ST_MULTILINESTRING', 'ST_MULTIPOLYGON', 'ST_POINTFROMTEXT',
  'ST_MPOINTFROMTEXT', 'ST_LINEFROMTEXT', 'ST_MLINEFROMTEXT', 'ST_POLYFROMTEXT',
  'ST_MPOLYFROMTEXT', 'ST_GEOMFROMTEXT', 'ST_DOMAIN_METHODS', 'ST_DOMAIN_STATS', 'SP_GRID_INFO',
  'ST_FUNCS_ARRAY']) AS t(n)
UNION ALL
SELECT 'PACKAGE', n FROM unnest(ARRAY['ST_GEOMETRY_VEXLIB_PKG', 'ST_TYPE_USER', 'ST_TYPE_UTIL',
  'ST_GEOM_UTIL', 'ST_GEOM_COLS_UTIL', 'ST_SPREF_UTIL', 'ST_CREF_UTIL', 'SPX_UTIL',
  'ST_TYPE_EXPORT', 'ST_DOMAIN_OPERATORS', 'ST_RELATION_OPERATORS',
  'ST_GEOMETRY_OPERATORS']) AS p(n)
UNION ALL SELECT 'LIBRARY', 'ST_VEXLIB'
UNION ALL SELECT 'INDEXTYPE', 'ST_SPATIAL_INDEX'
UNION ALL
SELECT 'STATISTICS', n FROM unnest(ARRAY['TYPES ST_GEOMETRY', 'INDEXTYPES ST_SPATIAL_INDEX',
  'PACKAGES ST_DOMAIN_OPERATORS', 'PACKAGES ST_RELATION_OPERATORS']) AS a(n)
UNION ALL
SELECT 'TABLE', n FROM unnest(ARRAY['ST_COORDINATE_SYSTEMS', 'ST_SPATIAL_REFERENCES',
  'ST_GEOMETRY_COLUMNS', 'ST_GEOMETRY_INDEX', 'ST_UNITS_OF_MEASURE']) AS m(n)
UNION ALL
SELECT 'SEQUENCE', n FROM unnest(ARRAY['ST_SPREF_SEQ', 'ST_GEOM_ID_SEQ']) AS q(n)
UNION ALL
SELECT 'TRIGGER', n FROM unnest(ARRAY['TG_ST_CREF_SYS', 'TG_ST_SPATIAL_REF_SRID',
  'TG_GCOL_NAME', 'TG_ST_GEOMINDEX_NAME']) AS g(n)
UNION ALL
SELECT 'VIEW', n FROM unnest(ARRAY['USER_ST_GEOMETRY_COLUMNS_V', 'ALL_ST_GEOMETRY_COLUMNS_V',
  'USER_ST_GEOM_INDEX_V']) AS v(n)
UNION ALL
SELECT 'SYNONYM', upper(n) FROM unnest(ARRAY['ST_Geometry', 'ST_Point', 'ST_Curve',
  'ST_Surface', 'ST_GeomCollection', 'ST_Linestring', 'ST_Polygon', 'ST_MultiPoint',
  'ST_MultiLinestring', 'ST_MultiPolygon', 'ST_MultiCurve', 'ST_MultiSurface',
  'ST_GeomFromText', 'ST_PointFromText', 'ST_LineFromText', 'ST_PolyFromText',
  'ST_MPointFromtext', 'ST_MLineFromText', 'ST_MPolyFromText', 'ST_Contains', 'ST_Within',
  'ST_Intersects', 'ST_Overlaps', 'ST_Touches', 'ST_Crosses', 'ST_Orderingequals', 'ST_Equals',
  'ST_Disjoint', 'ST_Distance', 'ST_AsText', 'ST_AsBinary', 'ST_GeomFromWkb', 'ST_Boundary',
  'ST_CoordDim', 'ST_Dimension', 'ST_Envelope', 'ST_Is3D', 'ST_IsMeasured', 'ST_IsClosed',
  'ST_IsEmpty', 'ST_IsRing', 'ST_IsSimple', 'ST_Area', 'ST_Buffer', 'ST_Relate', 'ST_Centroid',
  'ST_ConvexHull', 'ST_StartPoint', 'ST_EndPoint', 'ST_PointOnSurface', 'ST_ExteriorRing',
  'ST_InteriorRingN', 'ST_NumInteriorRing', 'ST_NumGeometries', 'ST_GeometryN',
  'ST_GeometryType', 'ST_Difference', 'ST_Union', 'ST_SymmetricDiff', 'ST_PointN',
  'ST_Intersection', 'ST_Transform', 'ST_Entity', 'ST_Numpoints', 'ST_MinX', 'ST_MaxX',
  'ST_MinY', 'ST_MaxY', 'ST_MinZ', 'ST_MaxZ', 'ST_MinM', 'ST_MaxM', 'ST_Length', 'ST_Srid',
  'ST_X', 'ST_Y', 'ST_Z', 'ST_M', 'ST_EnvIntersects', 'USER_ST_GEOMETRY_COLUMNS',
  'ALL_ST_GEOMETRY_COLUMNS', 'USER_ST_GEOM_INDEX']) AS y(n);
UPDATE oracompat.st_install_objects SET target = 'ORACOMPAT.' || name WHERE kind = 'SYNONYM';
UPDATE oracompat.st_install_objects SET target = 'ST_DOMAIN_STATS' WHERE kind = 'STATISTICS';
GRANT SELECT ON oracompat.st_install_objects TO PUBLIC;

-- Whether this schema's own installation (the template's) holds the object,
-- as its release constants answer it: not to a session whose own schema
-- has an installation (its library), whose call of its own package or type
-- body reaches these only when its own lacks it.
CREATE FUNCTION oracompat.st_installed(kind text, name text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$$SELECT EXISTS (SELECT 1 FROM oracompat.st_install_objects o
                  WHERE o.owner = 'ORACOMPAT' AND o.kind = upper($1) AND o.name = upper($2))
     AND (upper(session_user::text) = 'ORACOMPAT' OR NOT EXISTS (
          SELECT 1 FROM oracompat.st_install_objects o
           WHERE o.owner = upper(session_user::text) AND o.kind = 'LIBRARY'))$$;
GRANT EXECUTE ON FUNCTION oracompat.st_installed(text, text) TO PUBLIC;

-- The owner of an installation a statement names (its own owner name, or
-- none: the session's schema), upper case. A session makes and drops only
-- its own schema's installation (ORA-01031 for another's); the cluster's
-- superuser, which builds the template, any.
CREATE FUNCTION oracompat.st_install_owner(owner text) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  o constant text := upper(coalesce(nullif(owner, ''), session_user::text));
BEGIN
  IF o <> upper(session_user::text) AND NOT EXISTS (
       SELECT 1 FROM pg_roles r WHERE r.rolname = session_user AND r.rolsuper) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'insufficient privileges';
  END IF;
  RETURN o;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_install_owner FROM PUBLIC;

-- One statement of the installation's DDL: verb CREATE, DROP or GRANT, the
-- kind of object and its name; replace for CREATE OR REPLACE; the owner
-- whose installation it is (none: the session's). Each owner's
-- installation is its own: a CREATE of an object the owner's installation
-- has fails as Oracle's does (ORA-00955) unless replaced; a DROP or GRANT
-- of one it lacks fails (ORA-04043). A dropped type or package takes the
-- owner's objects of it along (its type in the owner's schema, the entries
-- of its routines). The metadata tables are the database's (their rows
-- belong to every installation): the drop of the last installation's
-- table takes its rows. A table of the metadata's names that the
-- session's own schema holds is the user's own: the statement is then the
-- caller's to run, which the answer true says (a CREATE when the
-- installation's table exists, a DROP when the schema has one).
CREATE FUNCTION oracompat.st_install_ddl(verb text, kind text, name text, replace boolean,
                                         owner text DEFAULT NULL, target text DEFAULT NULL)
RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  k constant text := upper(kind);
  n constant text := upper(name);
  o constant text := oracompat.st_install_owner(owner);
  there boolean;
  r record;
  base oid;
BEGIN
  IF k = 'OPERATOR' THEN
    there := EXISTS (SELECT 1 FROM oracompat.st_operators x
                      WHERE x.owner = o AND x.operator_name = n);
  ELSE
    there := EXISTS (SELECT 1 FROM oracompat.st_install_objects x
                      WHERE x.owner = o AND x.kind = k AND x.name = n);
  END IF;
  IF upper(verb) = 'CREATE' THEN
    -- A metadata table is the installation's while the owner's
    -- installation is being made (its library exists, the table not yet).
    IF k = 'TABLE' AND (there OR NOT EXISTS (
         SELECT 1 FROM oracompat.st_install_objects x
          WHERE x.owner = o AND x.kind = 'LIBRARY')) THEN
      RETURN true;
    END IF;
    IF there AND NOT replace THEN
      RAISE EXCEPTION USING ERRCODE = '42710',
        MESSAGE = 'name is already used by an existing object';
    END IF;
    -- (An operator and an index type are made with what they consist of.)
    IF k IN ('OPERATOR', 'INDEXTYPE') THEN
      RAISE EXCEPTION USING ERRCODE = '42601',
        MESSAGE = format('%s %s needs its bindings', k, n);
    END IF;
    IF k = 'SYNONYM' AND (NOT EXISTS (
         SELECT 1 FROM oracompat.st_install_objects x
          WHERE x.owner = 'ORACOMPAT' AND x.kind = 'SYNONYM' AND x.name = n)
         OR (position('.' IN coalesce(target, '')) > 0
             AND upper(split_part(target, '.', 1)) <> o)) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'insufficient privileges';
    END IF;
    IF k = 'SYNONYM' THEN
      -- What it stands for: an object of the owner's schema.
      INSERT INTO oracompat.st_install_objects (kind, name, owner, target, made)
      VALUES (k, n, o, CASE WHEN position('.' IN coalesce(target, '')) > 0 THEN upper(target)
                            ELSE o || '.' || upper(coalesce(target, n)) END,
              nextval('oracompat.st_install_seq'))
      ON CONFLICT ON CONSTRAINT st_install_objects_pkey DO UPDATE SET target = EXCLUDED.target,
                                                    made = EXCLUDED.made;
      PERFORM oracompat.st_synonym_resolve(n);
      RETURN false;
    END IF;
    -- A statistics association: its object and its statistics type the
    -- owner's installation's (ORA-04043 otherwise).
    IF k = 'STATISTICS' AND o <> 'ORACOMPAT' AND (
         (st_install_ddl.target IS NOT NULL AND NOT EXISTS (
            SELECT 1 FROM oracompat.st_install_objects x
             WHERE x.owner = o AND x.kind = 'TYPE' AND x.name = upper(st_install_ddl.target)))
         OR (split_part(n, ' ', 1) IN ('TYPES', 'PACKAGES') AND NOT EXISTS (
            SELECT 1 FROM oracompat.st_install_objects x
             WHERE x.owner = o AND x.kind = rtrim(split_part(n, ' ', 1), 'S')
               AND x.name = split_part(n, ' ', 2)))
         OR (split_part(n, ' ', 1) = 'INDEXTYPES' AND NOT EXISTS (
            SELECT 1 FROM oracompat.st_indextypes x
             WHERE x.owner = o AND x.indextype_name = split_part(n, ' ', 2)))) THEN
      RAISE EXCEPTION USING ERRCODE = '42704',
        MESSAGE = format('object of the association %s (%s) does not exist', n,
                         coalesce(upper(target), '-'));
    END IF;
    -- A library names its file as written (CREATE LIBRARY n IS 'file'),
    -- which its routines' use checks.
    IF k = 'LIBRARY' AND coalesce(target, '') = '' THEN
      RAISE EXCEPTION USING ERRCODE = '42601', MESSAGE = format('library %s names no file', n);
    END IF;
    INSERT INTO oracompat.st_install_objects (kind, name, owner, target)
    VALUES (k, n, o, CASE WHEN k = 'LIBRARY' THEN target ELSE upper(target) END)
      ON CONFLICT ON CONSTRAINT st_install_objects_pkey DO UPDATE SET target = EXCLUDED.target;
    -- A metadata table or view of the owner's schema: the database's,
    -- reached under the owner's name (owner.ST_SPATIAL_REFERENCES ...).
    IF k IN ('TABLE', 'VIEW') AND o <> 'ORACOMPAT'
       AND to_regclass(format('oracompat.%I', lower(n))) IS NOT NULL
       AND to_regclass(format('%I.%I', lower(o), lower(n))) IS NULL THEN
      EXECUTE format('CREATE VIEW %I.%I AS SELECT * FROM oracompat.%I', lower(o), lower(n),
                     lower(n));
      EXECUTE format('GRANT SELECT ON %I.%I TO PUBLIC', lower(o), lower(n));
      IF EXISTS (SELECT 1 FROM pg_roles rl WHERE rl.rolname = lower(o)) THEN
        EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON %I.%I TO %I', lower(o),
                       lower(n), lower(o));
      END IF;
    END IF;
    RETURN false;
  END IF;
  IF upper(verb) = 'DROP' AND k = 'TABLE' AND EXISTS (
       SELECT 1 FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace
        WHERE s.nspname = session_user::text AND c.relname = lower(n) AND c.relkind = 'r') THEN
    RETURN true;
  END IF;
  IF NOT there THEN
    RAISE EXCEPTION USING ERRCODE = '42704',
      MESSAGE = format('object %s does not exist', n);
  END IF;
  IF upper(verb) = 'DROP' THEN
    IF k = 'OPERATOR' THEN
      PERFORM oracompat.st_drop_operator_functions(o, n);
      DELETE FROM oracompat.st_operators x WHERE x.owner = o AND x.operator_name = n;
    ELSIF k = 'INDEXTYPE' THEN
      DELETE FROM oracompat.st_indextype_operators x
       WHERE x.owner = o AND x.indextype_name = n;
      DELETE FROM oracompat.st_indextypes x WHERE x.owner = o AND x.indextype_name = n;
      DELETE FROM oracompat.st_install_objects x
       WHERE x.owner = o AND x.kind = k AND x.name = n;
    ELSE
      DELETE FROM oracompat.st_install_objects x
       WHERE x.owner = o AND (x.kind = k OR x.kind = k || ' BODY') AND x.name = n;
    END IF;
    IF k IN ('TABLE', 'VIEW') AND o <> 'ORACOMPAT' AND EXISTS (
         SELECT 1 FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace
          WHERE s.nspname = lower(o) AND c.relname = lower(n) AND c.relkind = 'v') THEN
      -- (A public synonym's view of it goes along and the synonym's name
      -- is resolved again.)
      EXECUTE format('DROP VIEW %I.%I CASCADE', lower(o), lower(n));
      PERFORM oracompat.st_synonym_resolve(x.name) FROM oracompat.st_install_objects x
       WHERE x.kind = 'SYNONYM' AND x.target = o || '.' || n;
    END IF;
    IF k = 'TABLE' AND NOT EXISTS (SELECT 1 FROM oracompat.st_install_objects x
                                    WHERE x.kind = 'TABLE' AND x.name = n) THEN
      EXECUTE format('DELETE FROM oracompat.%I', lower(n));
    END IF;
    IF k = 'SYNONYM' THEN
      PERFORM oracompat.st_synonym_resolve(n);
    END IF;
    -- A dropped type, index type or package takes its statistics
    -- association along.
    IF k IN ('TYPE', 'INDEXTYPE', 'PACKAGE') THEN
      DELETE FROM oracompat.st_install_objects x
       WHERE x.owner = o AND x.kind = 'STATISTICS' AND x.name = k || 'S ' || n;
    END IF;
    -- The owner's type and the entries of its routines (this schema's own
    -- installation is the library's code itself, and stays).
    IF k IN ('TYPE', 'PACKAGE') AND o <> 'ORACOMPAT' THEN
      IF k = 'TYPE' AND EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace s
                                    ON s.oid = t.typnamespace
                                 WHERE s.nspname = lower(o) AND t.typname = lower(n)) THEN
        -- Tables' columns of the type or of its subtypes keep their
        -- values: they take the library's stored form, which the type
        -- names (the drop would take the columns along otherwise).
        base := format('%I.%I', lower(o), lower(n))::regtype::oid;
        WHILE (SELECT t.typtype FROM pg_type t WHERE t.oid = base) = 'd' LOOP
          base := (SELECT t.typbasetype FROM pg_type t WHERE t.oid = base);
        END LOOP;
        FOR r IN WITH RECURSIVE d(oid) AS (
                   SELECT format('%I.%I', lower(o), lower(n))::regtype::oid
                   UNION SELECT t.oid FROM pg_type t JOIN d ON t.typbasetype = d.oid)
                 SELECT a.attrelid::regclass AS rel, a.attname FROM pg_attribute a
                   JOIN pg_class c ON c.oid = a.attrelid
                  WHERE a.atttypid IN (SELECT d.oid FROM d) AND a.attnum > 0
                    AND NOT a.attisdropped AND c.relkind IN ('r', 'p')
                    AND base = 'oracompat.st_geometry'::regtype
        LOOP
          EXECUTE format('ALTER TABLE %s ALTER COLUMN %I TYPE oracompat.st_geometry', r.rel,
                         r.attname);
        END LOOP;
        -- (With the owner's copy of the library's code.)
        IF n = 'ST_GEOMETRY' THEN
          PERFORM oracompat.st_code_remove(o);
        END IF;
        EXECUTE format('DROP TYPE %I.%I CASCADE', lower(o), lower(n));
      END IF;
      FOR r IN SELECT p.oid::regprocedure AS sig, p.prokind FROM pg_proc p
                 JOIN pg_namespace s ON s.oid = p.pronamespace
                WHERE s.nspname = lower(o) AND p.proname LIKE lower(n) || '.%' LOOP
        EXECUTE format('DROP %s %s', CASE r.prokind WHEN 'p' THEN 'PROCEDURE'
                                                    ELSE 'FUNCTION' END, r.sig);
      END LOOP;
      -- (The owner's copies of the package's routines.)
      IF k = 'PACKAGE' THEN
        EXECUTE format('DROP SCHEMA IF EXISTS %I CASCADE', lower(o) || '$' || lower(n));
      END IF;
    END IF;
  END IF;
  RETURN false;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_install_ddl FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_install_ddl TO PUBLIC;

-- ---- An owner's types and packages, from their source files -------------------------------

-- The entries of an owner's package or type body: for each routine of the
-- library's schema of that name (names: those; none: every one) a routine
-- "package.member" in the owner's schema with the same arguments that
-- calls it, as a call block names the member (owner.package.member). A
-- name the library lacks is an error (PLS-00201).
-- The use of a routine of an owner's package body that is a call into a
-- library (AS LANGUAGE C LIBRARY name): the owner's library of that name
-- must exist (ORA-06508 otherwise: the body's routines are not found once
-- the library is dropped) and name a file the database can read, a shared
-- object (ORA-06520 otherwise: the library cannot be loaded). The routines'
-- code is this database's own; the file is what the library stands for.
CREATE FUNCTION oracompat.st_library_check(o text, pkg text) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  lib text;
  file text;
  head bytea;
BEGIN
  SELECT b.target, l.target INTO lib, file
    FROM oracompat.st_install_objects b
    LEFT JOIN oracompat.st_install_objects l
      ON l.owner = b.owner AND l.kind = 'LIBRARY' AND l.name = b.target
   WHERE b.owner = o AND b.kind = 'PACKAGE BODY' AND b.name = pkg;
  IF lib IS NULL THEN
    RETURN;
  END IF;
  IF file IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'ZL508',
      MESSAGE = format('could not find program unit being called: %s.%s (library %s.%s does '
                       'not exist)', o, pkg, o, lib);
  END IF;
  BEGIN
    head := pg_read_binary_file(file, 0, 4, true);
  EXCEPTION WHEN OTHERS THEN
    head := NULL;
  END;
  IF head IS DISTINCT FROM '\x7f454c46'::bytea THEN
    RAISE EXCEPTION USING ERRCODE = 'ZL520',
      MESSAGE = format('error loading external library %s.%s: %s is not a readable shared '
                       'object', o, lib, file);
  END IF;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_library_check FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_library_check TO PUBLIC;

-- The libraries as the dictionary lists them; the session's own for USER_.
CREATE VIEW oracompat.all_libraries AS
  SELECT x.owner, x.name AS library_name, x.target AS file_spec, 'Y'::text AS dynamic,
         'VALID'::text AS status
    FROM oracompat.st_install_objects x WHERE x.kind = 'LIBRARY';
CREATE VIEW oracompat.user_libraries AS
  SELECT library_name, file_spec, dynamic, status FROM oracompat.all_libraries
   WHERE owner = upper(session_user::text);
GRANT SELECT ON oracompat.all_libraries, oracompat.user_libraries TO PUBLIC;

CREATE FUNCTION oracompat.st_make_entries(o text, pkg text, names text[])
RETURNS integer LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
  k integer;
  modes text[];
  pnames text[];
  args text;
  outs text;
  ref text;
  routine text;
  body text;
  made integer := 0;
  missing text;
BEGIN
  SELECT string_agg(m, ', ') INTO missing FROM unnest(names) AS m
   WHERE NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace
                      WHERE s.nspname = lower(pkg) AND p.proname = lower(m));
  IF missing IS NOT NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42883',
      MESSAGE = format('identifier %s.%s must be declared: the library has no such routine',
                       upper(pkg), upper(missing));
  END IF;
  FOR r IN SELECT p.oid, p.proname, p.prokind, p.proretset, p.prorettype,
                  p.proargmodes::text[] AS modes, p.proargnames,
                  coalesce(array_length(p.proallargtypes, 1), p.pronargs) AS nargs
             FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace
            WHERE s.nspname = lower(pkg) AND p.prokind IN ('f', 'p')
              AND (names IS NULL OR p.proname = ANY (SELECT lower(m) FROM unnest(names) m))
            ORDER BY p.proname, p.oid LOOP
    modes := coalesce(r.modes, array_fill('i'::text, ARRAY[greatest(r.nargs, 1)]));
    pnames := coalesce(r.proargnames, array_fill(''::text, ARRAY[greatest(r.nargs, 1)]));
    args := '';
    outs := '';
    FOR k IN 1 .. r.nargs LOOP
      ref := CASE WHEN coalesce(pnames[k], '') = '' THEN '$' || k ELSE quote_ident(pnames[k]) END;
      IF modes[k] = 'v' THEN
        ref := 'VARIADIC ' || ref;
      END IF;
      IF r.prokind = 'p' OR modes[k] IN ('i', 'b', 'v') THEN
        args := args || CASE WHEN args = '' THEN '' ELSE ', ' END || ref;
      END IF;
      IF modes[k] IN ('o', 'b', 't') THEN
        outs := outs || CASE WHEN outs = '' THEN '' ELSE ', ' END || ref;
      END IF;
    END LOOP;
    -- An owner's own copy of the package's routine, bound to its type, in
    -- the owner's schema of the package (this schema's installation calls
    -- the library's).
    IF o = 'ORACOMPAT' THEN
      routine := quote_ident(lower(pkg)) || '.' || quote_ident(r.proname);
    ELSE
      PERFORM oracompat.st_copy_routine(o, r.oid, oracompat.st_code_schema(o, pkg), r.proname);
      routine := quote_ident(lower(o) || '$' || lower(pkg)) || '.' || quote_ident(r.proname);
    END IF;
    body := CASE
      WHEN r.prokind = 'p' THEN 'CALL ' || routine || '(' || args || ');'
      WHEN r.proretset THEN 'RETURN QUERY SELECT * FROM ' || routine || '(' || args || ');'
      WHEN outs <> '' THEN 'SELECT * INTO ' || outs || ' FROM ' || routine || '(' || args || ');'
      WHEN r.prorettype = 'void'::regtype THEN 'PERFORM ' || routine || '(' || args || ');'
      ELSE 'RETURN ' || routine || '(' || args || ');'
    END;
    -- A routine of a body that names a library checks it first.
    IF EXISTS (SELECT 1 FROM oracompat.st_install_objects x
                WHERE x.owner = o AND x.kind = 'PACKAGE BODY' AND x.name = upper(pkg)
                  AND x.target IS NOT NULL) THEN
      body := format('PERFORM oracompat.st_library_check(%L, %L); ', o, upper(pkg)) || body;
    END IF;
    EXECUTE format('CREATE OR REPLACE %s %I.%I(%s)%s LANGUAGE plpgsql AS %L',
                   CASE r.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END,
                   lower(o), lower(pkg) || '.' || r.proname,
                   oracompat.st_owner_typed(o, pg_get_function_arguments(r.oid)),
                   CASE WHEN r.prokind = 'p' THEN ''
                        ELSE ' RETURNS ' ||
                             oracompat.st_owner_typed(o, pg_get_function_result(r.oid)) END,
                   'BEGIN ' || body || ' END');
    EXECUTE format('GRANT EXECUTE ON %s %I.%I(%s) TO PUBLIC',
                   CASE r.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, lower(o),
                   lower(pkg) || '.' || r.proname,
                   oracompat.st_owner_typed(o, pg_get_function_identity_arguments(r.oid)));
    made := made + 1;
  END LOOP;
  IF made > 0 THEN
    DISCARD PLANS; -- (as st_release_entry)
  END IF;
  RETURN made;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_make_entries FROM PUBLIC;

-- A routine "name.member" of the owner's schema that answers a constant
-- (an integer one as an integer).
CREATE FUNCTION oracompat.st_release_entry(o text, name text, member text, val numeric)
RETURNS void LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  EXECUTE format('CREATE OR REPLACE FUNCTION %I.%I() RETURNS %s LANGUAGE sql '
                 'IMMUTABLE AS %L', lower(o), lower(name) || '.' || lower(member),
                 CASE WHEN val = trunc(val) THEN 'integer' ELSE 'numeric' END,
                 'SELECT ' || val::text);
  EXECUTE format('GRANT EXECUTE ON FUNCTION %I.%I() TO PUBLIC', lower(o),
                 lower(name) || '.' || lower(member));
  -- A call this session compiled while the entry was missing reached
  -- another's: compiled again, it finds this one.
  DISCARD PLANS;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_release_entry FROM PUBLIC;

-- The registration of an owner's object made by a source file; a CREATE
-- of an existing one without OR REPLACE fails (ORA-00955).
CREATE FUNCTION oracompat.st_register(o text, k text, n text, replace boolean, rel integer,
                                      version_text text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT replace AND EXISTS (SELECT 1 FROM oracompat.st_install_objects x
                              WHERE x.owner = o AND x.kind = k AND x.name = n) THEN
    RAISE EXCEPTION USING ERRCODE = '42710',
      MESSAGE = 'name is already used by an existing object';
  END IF;
  INSERT INTO oracompat.st_install_objects (kind, name, owner, release, version_text)
  VALUES (k, n, o, rel, version_text)
  ON CONFLICT (owner, kind, name) DO UPDATE
    SET release = EXCLUDED.release, version_text = EXCLUDED.version_text;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_register FROM PUBLIC;

-- The library's code an owner's installation holds its own copy of: the
-- routines of this schema named st_... that are neither the installation's
-- machinery nor the constructor (made with the owner's type), the domain
-- index's expression st_envbox (the owner's envelope searches keep
-- reaching the index the index type makes over it) or the support of
-- "operator = 1" (st_truth_equals, an operator's function).
CREATE FUNCTION oracompat.st_code_routines() RETURNS SETOF oid
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT p.oid FROM pg_proc p
   WHERE p.pronamespace = 'oracompat'::regnamespace AND p.prokind = 'f'
     AND p.proname LIKE 'st\_%' AND p.proname NOT LIKE '%.%'
     AND p.proname NOT IN ('st_geometry', 'st_envbox', 'st_truth_equals', 'st_cref_type')
     AND p.proname !~ ('^st_(install|register|make_entries|release_entry|session_owner|synonym|'
                       'note_domain_index|drop_operator_functions|indextype_add|alter_indextype|'
                       'gcol_names|forget_dropped|library_check|code_|copy_routine|owner_typed)')
$$;
REVOKE ALL ON FUNCTION oracompat.st_code_routines FROM PUBLIC;

-- The schema of an owner's copy of the library's code (suffix st) or of a
-- package's routines (suffix the package): the installer's (no login may add
-- a routine to it that the copies would reach: a schema of the name that a
-- login made is refused, ORA-01031), its routines executable by all.
CREATE FUNCTION oracompat.st_code_schema(o text, suffix text DEFAULT 'st') RETURNS text
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  sch constant text := lower(o) || '$' || lower(suffix);
BEGIN
  EXECUTE format('CREATE SCHEMA IF NOT EXISTS %I', sch);
  IF NOT (SELECT r.rolsuper FROM pg_namespace n JOIN pg_roles r ON r.oid = n.nspowner
           WHERE n.nspname = sch) THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = format('insufficient privileges: schema %s is not the installation''s', sch);
  END IF;
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO PUBLIC', sch);
  RETURN sch;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_code_schema FROM PUBLIC;

-- An owner's own copy of a routine (src): its text in schema sch (the
-- owner's for an operator's routine, else the installer's schema of the
-- owner's code or of its package) under name, bound to the owner's type,
-- calling the owner's copies of the library's code (their names qualified
-- by its code schema, which is first on a library routine's own search
-- path).
CREATE FUNCTION oracompat.st_copy_routine(o text, src oid, sch text, name text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  s constant text := quote_ident(lower(o));
  c constant text := quote_ident(lower(o) || '$st');
  q constant text := quote_ident(sch);
  def text := pg_get_functiondef(src);
  args text := pg_get_function_identity_arguments(src);
  names text;
BEGIN
  def := regexp_replace(def, '^CREATE OR REPLACE (FUNCTION|PROCEDURE) [^(]+\(',
                        'CREATE OR REPLACE \1 ' || q || '.' || quote_ident(name) || '(');
  SELECT string_agg(DISTINCT p.proname::text, '|') INTO names FROM pg_proc p
   WHERE p.oid IN (SELECT oracompat.st_code_routines());
  def := regexp_replace(def, 'oracompat\.(' || names || ')\(', c || '.\1(', 'g');
  def := regexp_replace(def, 'oracompat\.st_geometry\M', s || '.st_geometry', 'g');
  args := regexp_replace(args, 'oracompat\.st_geometry\M', s || '.st_geometry', 'g');
  -- (The library's own routines only: a package's keep their path.)
  IF (SELECT p.pronamespace FROM pg_proc p WHERE p.oid = src) = 'oracompat'::regnamespace THEN
    def := regexp_replace(def, 'SET search_path TO ''oracompat''',
                          'SET search_path TO ' || quote_literal(lower(o) || '$st') ||
                          ', ''oracompat''');
  END IF;
  PERFORM set_config('check_function_bodies', 'off', true);
  EXECUTE def;
  PERFORM set_config('check_function_bodies', 'on', true);
  EXECUTE format('GRANT EXECUTE ON %s %s.%I(%s) TO PUBLIC',
                 CASE (SELECT p.prokind FROM pg_proc p WHERE p.oid = src)
                   WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, q, name, args);
END $$;
REVOKE ALL ON FUNCTION oracompat.st_copy_routine FROM PUBLIC;

-- A signature's text with the owner's type for the library's.
CREATE FUNCTION oracompat.st_owner_typed(o text, sig text) RETURNS text
LANGUAGE sql IMMUTABLE AS
$$SELECT regexp_replace(sig, 'oracompat\.st_geometry\M', quote_ident(lower(o)) || '.st_geometry',
                        'g')$$;
REVOKE ALL ON FUNCTION oracompat.st_owner_typed FROM PUBLIC;

-- The owner's copy of the library's code (st_code_routines), made with its
-- type; removed with it.
CREATE FUNCTION oracompat.st_code_install(o text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT p.oid, p.proname::text AS n FROM pg_proc p
            WHERE p.oid IN (SELECT oracompat.st_code_routines()) ORDER BY p.oid LOOP
    PERFORM oracompat.st_copy_routine(o, r.oid, oracompat.st_code_schema(o), r.n);
  END LOOP;
  DISCARD PLANS;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_code_install FROM PUBLIC;

CREATE FUNCTION oracompat.st_code_remove(o text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT p.oid::regprocedure AS sig FROM pg_proc p
            WHERE p.pronamespace = to_regnamespace(lower(o))
              AND p.proname IN (SELECT q.proname FROM pg_proc q
                                 WHERE q.oid IN (SELECT oracompat.st_code_routines())) LOOP
    EXECUTE format('DROP FUNCTION IF EXISTS %s CASCADE', r.sig);
  END LOOP;
  EXECUTE format('DROP SCHEMA IF EXISTS %I CASCADE', lower(o) || '$st');
  DISCARD PLANS;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_code_remove FROM PUBLIC;

-- An object type of the library in the owner's schema (CREATE TYPE
-- owner.name AS OBJECT (...) or UNDER base): ST_GEOMETRY, whose attributes
-- must be the stored form the library reads (the same names in the same
-- order), is that form under the owner's name; a subtype is its base
-- type's; another object type a composite of its attributes. The version
-- text (the line of the source that carries the release constant) is what
-- the dictionary's type versions show.
CREATE FUNCTION oracompat.st_install_type(owner text, name text, under text, attr_names text[],
                                          attr_types text[], version_text text,
                                          replace boolean)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  o constant text := oracompat.st_install_owner(owner);
  n constant text := upper(name);
  rel integer := (regexp_match(coalesce(version_text, ''), 'C_Type_Release\D*(\d+)'))[1]::integer;
  want text[];
  cols text := '';
  k integer;
  t text;
BEGIN
  IF rel IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42P13',
      MESSAGE = format('type %s carries no release constant', n);
  END IF;
  PERFORM oracompat.st_register(o, 'TYPE', n, replace, rel, version_text);
  IF o = 'ORACOMPAT' THEN
    RETURN;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_type y JOIN pg_namespace s ON s.oid = y.typnamespace
              WHERE s.nspname = lower(o) AND y.typname = lower(n)) THEN
    RETURN; -- replaced: the type stays with its columns
  END IF;
  IF under IS NOT NULL THEN
    IF to_regtype(format('%I.%I', lower(o), lower(under))) IS NULL THEN
      RAISE EXCEPTION USING ERRCODE = '42704',
        MESSAGE = format('type %s.%s does not exist', o, upper(under));
    END IF;
    EXECUTE format('CREATE DOMAIN %I.%I AS %I.%I', lower(o), lower(n), lower(o), lower(under));
  ELSIF n = 'ST_GEOMETRY' THEN
    SELECT array_agg(a.attname::text ORDER BY a.attnum) INTO want FROM pg_attribute a
     WHERE a.attrelid = 'oracompat.st_geometry'::regclass AND a.attnum > 0
       AND NOT a.attisdropped;
    IF array(SELECT lower(x) FROM unnest(attr_names) x) IS DISTINCT FROM want THEN
      RAISE EXCEPTION USING ERRCODE = '42P16',
        MESSAGE = format('type ST_GEOMETRY attributes (%s) are not the stored form (%s)',
                         array_to_string(attr_names, ','), array_to_string(want, ','));
    END IF;
    EXECUTE format('CREATE DOMAIN %I.st_geometry AS oracompat.st_geometry', lower(o));
    -- Its constructor, the library's under the owner's name.
    EXECUTE format('CREATE FUNCTION %I.st_geometry(entity float8, numpts float8, minx float8, '
                   'miny float8, maxx float8, maxy float8, minz float8, maxz float8, '
                   'minm float8, maxm float8, area float8, len float8, srid float8, '
                   'points bytea) RETURNS %I.st_geometry LANGUAGE sql IMMUTABLE PARALLEL SAFE '
                   'AS %L', lower(o), lower(o),
                   'SELECT oracompat.st_geometry(entity, numpts, minx, miny, maxx, maxy, minz, '
                   'maxz, minm, maxm, area, len, srid, points)');
    EXECUTE format('GRANT EXECUTE ON FUNCTION %I.st_geometry(float8, float8, float8, float8, '
                   'float8, float8, float8, float8, float8, float8, float8, float8, float8, '
                   'bytea) TO PUBLIC', lower(o));
    -- The library's code, the owner's own.
    PERFORM oracompat.st_code_install(o);
  ELSE
    FOR k IN 1 .. coalesce(array_length(attr_names, 1), 0) LOOP
      t := upper(attr_types[k]);
      t := CASE WHEN t LIKE 'NUMBER%' OR t LIKE 'FLOAT%' OR t = 'PLS_INTEGER' THEN 'numeric'
                WHEN t = 'INTEGER' THEN 'integer'
                WHEN t LIKE 'VARCHAR2%' OR t LIKE 'NVARCHAR2%' THEN 'text'
                WHEN t = 'BLOB' OR t LIKE 'RAW%' THEN 'bytea'
                WHEN t = 'DATE' THEN 'timestamp' END;
      IF t IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '42704',
          MESSAGE = format('attribute type %s of type %s is not supported', attr_types[k], n);
      END IF;
      cols := cols || CASE WHEN cols = '' THEN '' ELSE ', ' END ||
              quote_ident(lower(attr_names[k])) || ' ' || t;
    END LOOP;
    EXECUTE format('CREATE TYPE %I.%I AS (%s)', lower(o), lower(n), cols);
  END IF;
  EXECUTE format('GRANT USAGE ON TYPE %I.%I TO PUBLIC', lower(o), lower(n));
END $$;
REVOKE ALL ON FUNCTION oracompat.st_install_type FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_install_type TO PUBLIC;

-- A type body (its get_release, answered by "owner.type.get_release"): the
-- type must exist.
CREATE FUNCTION oracompat.st_install_type_body(owner text, name text, release integer)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  o constant text := oracompat.st_install_owner(owner);
  n constant text := upper(name);
BEGIN
  IF NOT EXISTS (SELECT 1 FROM oracompat.st_install_objects x
                  WHERE x.owner = o AND x.kind = 'TYPE' AND x.name = n) THEN
    RAISE EXCEPTION USING ERRCODE = '42704', MESSAGE = format('type %s does not exist', n);
  END IF;
  PERFORM oracompat.st_register(o, 'TYPE BODY', n, true, release, NULL);
  IF o <> 'ORACOMPAT' THEN
    PERFORM oracompat.st_release_entry(o, n, 'get_release', release);
  END IF;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_install_type_body FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_install_type_body TO PUBLIC;

-- A package declaration: its numeric constants ("owner.package.name"),
-- its release constant C_package_release among them.
CREATE FUNCTION oracompat.st_install_package(owner text, name text, const_names text[],
                                             const_values numeric[], replace boolean)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  o constant text := oracompat.st_install_owner(owner);
  n constant text := upper(name);
  k integer;
  rel integer;
BEGIN
  FOR k IN 1 .. coalesce(array_length(const_names, 1), 0) LOOP
    IF upper(const_names[k]) = 'C_PACKAGE_RELEASE' THEN
      rel := const_values[k];
    END IF;
  END LOOP;
  IF rel IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42P13',
      MESSAGE = format('package %s carries no release constant', n);
  END IF;
  PERFORM oracompat.st_register(o, 'PACKAGE', n, replace, rel, NULL);
  IF o <> 'ORACOMPAT' THEN
    FOR k IN 1 .. array_length(const_names, 1) LOOP
      PERFORM oracompat.st_release_entry(o, n, const_names[k], const_values[k]);
    END LOOP;
  END IF;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_install_package FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_install_package TO PUBLIC;

-- A package body whose routines are calls into the external library
-- (... AS LANGUAGE C LIBRARY st_vexlib NAME "..."): the package's
-- declaration and the owner's library must exist, and every routine the
-- body names must be the library's; each gets its entry.
CREATE FUNCTION oracompat.st_install_package_body(owner text, name text, library text,
                                                  members text[])
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  o constant text := oracompat.st_install_owner(owner);
  n constant text := upper(name);
BEGIN
  IF NOT EXISTS (SELECT 1 FROM oracompat.st_install_objects x
                  WHERE x.owner = o AND x.kind = 'PACKAGE' AND x.name = n) THEN
    RAISE EXCEPTION USING ERRCODE = '42704', MESSAGE = format('package %s does not exist', n);
  END IF;
  IF library IS NOT NULL AND NOT EXISTS (
       SELECT 1 FROM oracompat.st_install_objects x
        WHERE x.owner = o AND x.kind = 'LIBRARY' AND x.name = upper(library)) THEN
    RAISE EXCEPTION USING ERRCODE = '42704',
      MESSAGE = format('library %s does not exist', upper(library));
  END IF;
  PERFORM oracompat.st_register(o, 'PACKAGE BODY', n, true, NULL, NULL);
  UPDATE oracompat.st_install_objects x SET target = upper(library)
   WHERE x.owner = o AND x.kind = 'PACKAGE BODY' AND x.name = n;
  IF o <> 'ORACOMPAT' THEN
    PERFORM oracompat.st_make_entries(o, n, members);
  END IF;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_install_package_body FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_install_package_body TO PUBLIC;

-- ---- Releases ----------------------------------------------------------------------------

-- What the instance's release checks read: the packages' release
-- constants, the type bodies' get_release, and the dictionary's type
-- versions (one row with the release constant of each declared type).
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT * FROM (VALUES
      ('st_geometry_vexlib_pkg', 1003), ('st_type_user', 1001), ('st_type_util', 1003),
      ('st_geom_util', 1003), ('st_geom_cols_util', 1002), ('st_spref_util', 1001),
      ('st_cref_util', 1001), ('spx_util', 1009), ('st_type_export', 1001),
      ('st_domain_operators', 1002), ('st_relation_operators', 1005),
      ('st_geometry_operators', 1005)) AS p(name, release) LOOP
    EXECUTE format('CREATE SCHEMA IF NOT EXISTS %I', r.name);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO PUBLIC', r.name);
    EXECUTE format('CREATE FUNCTION %I.c_package_release() RETURNS integer LANGUAGE plpgsql '
                   'STABLE AS %L', r.name,
                   format('BEGIN IF NOT oracompat.st_installed(%L, %L) THEN RAISE EXCEPTION '
                          'USING ERRCODE = %L, MESSAGE = %L; END IF; RETURN %s; END',
                          'PACKAGE', upper(r.name), '42883',
                          'package ' || upper(r.name) || ' is not installed', r.release));
  END LOOP;
END
$$;

CREATE TABLE oracompat.st_type_release_rows (type_name text PRIMARY KEY, spec_release integer,
                                             body_release integer);
INSERT INTO oracompat.st_type_release_rows VALUES
  ('ST_GEOMETRY', 1007, 1002), ('ST_POINT', 1001, 1002), ('ST_CURVE', 1001, 1002),
  ('ST_SURFACE', 1001, 1002), ('ST_GEOMCOLLECTION', 1001, 1002),
  ('ST_LINESTRING', 1001, 1002), ('ST_POLYGON', 1001, 1002), ('ST_MULTIPOINT', 1001, 1003),
  ('ST_MULTICURVE', 1001, 1002), ('ST_MULTISURFACE', 1001, 1002),
  ('ST_MULTILINESTRING', 1001, 1002), ('ST_MULTIPOLYGON', 1001, 1002),
  ('ST_POINTFROMTEXT', 1001, 1002), ('ST_MPOINTFROMTEXT', 1001, 1002),
  ('ST_LINEFROMTEXT', 1001, 1002), ('ST_MLINEFROMTEXT', 1001, 1002),
  ('ST_POLYFROMTEXT', 1001, 1002), ('ST_MPOLYFROMTEXT', 1001, 1002),
  ('ST_GEOMFROMTEXT', 1001, 1002), ('ST_DOMAIN_METHODS', 1001, 1016),
  ('ST_DOMAIN_STATS', 1001, 1008);
-- The releases of the types that exist (st_install_objects).
CREATE VIEW oracompat.st_type_releases AS
  SELECT r.type_name, r.spec_release, r.body_release FROM oracompat.st_type_release_rows r
   WHERE EXISTS (SELECT 1 FROM oracompat.st_install_objects o
                  WHERE o.owner = 'ORACOMPAT' AND o.kind = 'TYPE' AND o.name = r.type_name);
GRANT SELECT ON oracompat.st_type_release_rows, oracompat.st_type_releases TO PUBLIC;
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT * FROM oracompat.st_type_release_rows LOOP
    EXECUTE format('CREATE SCHEMA IF NOT EXISTS %I', lower(r.type_name));
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO PUBLIC', lower(r.type_name));
    EXECUTE format('CREATE FUNCTION %I.get_release() RETURNS integer LANGUAGE plpgsql '
                   'STABLE AS %L', lower(r.type_name),
                   format('BEGIN IF NOT oracompat.st_installed(%L, %L) THEN RAISE EXCEPTION '
                          'USING ERRCODE = %L, MESSAGE = %L; END IF; RETURN %s; END',
                          'TYPE', r.type_name, '42883',
                          'type ' || r.type_name || ' is not installed', r.body_release));
  END LOOP;
END
$$;

-- The methods of the installation's index and statistics types and its
-- operators, as the dictionary lists them to the set-up's upgrade checks.
-- Every session sees them: every session reaches the installation through
-- its public names.
CREATE TABLE oracompat.st_type_methods (type_name text, method_name text, method_no integer);
INSERT INTO oracompat.st_type_methods VALUES
  ('ST_DOMAIN_METHODS', 'ODCIGETINTERFACES', 1), ('ST_DOMAIN_METHODS', 'ODCIINDEXCREATE', 2),
  ('ST_DOMAIN_METHODS', 'ODCIINDEXDROP', 3), ('ST_DOMAIN_METHODS', 'ODCIINDEXTRUNCATE', 4),
  ('ST_DOMAIN_METHODS', 'ODCIINDEXSTART', 5), ('ST_DOMAIN_METHODS', 'ODCIINDEXSTART', 6),
  ('ST_DOMAIN_STATS', 'ODCISTATSDELETE', 1), ('ST_DOMAIN_STATS', 'ODCISTATSDELETE', 2),
  ('ST_DOMAIN_STATS', 'ODCISTATSSELECTIVITY', 3), ('ST_DOMAIN_STATS', 'ODCISTATSSELECTIVITY', 4),
  ('ST_DOMAIN_STATS', 'ODCISTATSSELECTIVITY', 5), ('ST_DOMAIN_STATS', 'ODCISTATSINDEXCOST', 6),
  ('ST_DOMAIN_STATS', 'ODCISTATSFUNCTIONCOST', 7);
CREATE VIEW oracompat.user_type_methods AS
  SELECT type_name, method_name, method_no FROM oracompat.st_type_methods;
CREATE TABLE oracompat.st_operators (operator_name text,
                                     owner text NOT NULL DEFAULT 'ORACOMPAT',
                                     PRIMARY KEY (owner, operator_name));
INSERT INTO oracompat.st_operators SELECT upper(n) FROM unnest(ARRAY['ST_EnvIntersects',
  'ST_Contains', 'ST_Within', 'ST_Intersects', 'ST_Overlaps', 'ST_Touches', 'ST_Crosses',
  'ST_Orderingequals', 'ST_Equals', 'ST_Disjoint', 'ST_Distance', 'ST_Relate', 'ST_AsText',
  'ST_AsBinary', 'ST_GeomFromWkb', 'ST_Boundary', 'ST_CoordDim', 'ST_Dimension', 'ST_Envelope',
  'ST_Is3D', 'ST_IsMeasured', 'ST_IsClosed', 'ST_IsEmpty', 'ST_IsRing', 'ST_IsSimple',
  'ST_Area', 'ST_Buffer', 'ST_Centroid', 'ST_ConvexHull', 'ST_StartPoint', 'ST_EndPoint',
  'ST_PointOnSurface', 'ST_ExteriorRing', 'ST_InteriorRingN', 'ST_NumInteriorRing',
  'ST_NumGeometries', 'ST_GeometryN', 'ST_GeometryType', 'ST_Difference', 'ST_Union',
  'ST_SymmetricDiff', 'ST_PointN', 'ST_Intersection', 'ST_Transform', 'ST_Entity',
  'ST_Numpoints', 'ST_MinX', 'ST_MaxX', 'ST_MinY', 'ST_MaxY', 'ST_MinZ', 'ST_MaxZ', 'ST_MinM',
  'ST_MaxM', 'ST_Length', 'ST_Srid', 'ST_X', 'ST_Y', 'ST_Z', 'ST_M']) AS o(n);
-- The session's own installation, else this schema's.
CREATE FUNCTION oracompat.st_session_owner() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM oracompat.st_install_objects x
                            WHERE x.owner = upper(session_user::text))
              THEN upper(session_user::text) ELSE 'ORACOMPAT' END
$$;
GRANT EXECUTE ON FUNCTION oracompat.st_session_owner() TO PUBLIC;
CREATE VIEW oracompat.user_operators AS
  SELECT operator_name, owner FROM oracompat.st_operators
   WHERE owner = oracompat.st_session_owner();
GRANT SELECT ON oracompat.st_type_methods, oracompat.user_type_methods, oracompat.st_operators,
  oracompat.user_operators TO PUBLIC;

-- Every installation's types; the session's own installation first (the
-- one its instance works with), then this schema's.
CREATE OR REPLACE VIEW oracompat.all_type_versions AS
  SELECT v.owner, v.type_name, v."version#", v.line, v.text FROM (
    SELECT 'ORACOMPAT'::text AS owner, type_name, 1::integer AS "version#", 2::integer AS line,
           '  C_Type_Release CONSTANT PLS_INTEGER := ' || spec_release || ';'::text AS text
      FROM oracompat.st_type_releases
    UNION ALL
    SELECT x.owner, x.name, 1, 2, x.version_text FROM oracompat.st_install_objects x
     WHERE x.kind = 'TYPE' AND x.owner <> 'ORACOMPAT' AND x.version_text IS NOT NULL) v
   ORDER BY (v.owner = upper(session_user::text)) DESC, (v.owner = 'ORACOMPAT') DESC, v.owner;
GRANT SELECT ON oracompat.all_type_versions TO PUBLIC;

-- This schema's installation as the call blocks reach an owner's: the
-- routines "package.member" of its packages and type bodies (release
-- constants and the library's routines), which call the library's.
DO $$
DECLARE
  p text;
BEGIN
  FOR p IN SELECT lower(x.name) FROM oracompat.st_install_objects x
            WHERE x.owner = 'ORACOMPAT' AND x.kind IN ('PACKAGE', 'TYPE')
              AND to_regnamespace(lower(x.name)) IS NOT NULL LOOP
    PERFORM oracompat.st_make_entries('ORACOMPAT', p, NULL);
  END LOOP;
END
$$;

-- ---- Operators, the index type, public synonyms and statistics of an installation ----------

-- Each binding of an installation's operator: its argument types and
-- result as the statement gave them, the package function it names
-- (USING) and the routine of the owner's schema that is the operator's
-- binding: "owner.ST_EnvIntersects(...)" (the owner's schema is first on
-- its sessions' search path, so the owner's sessions reach it without the
-- owner's name). The routine forwards to the library's own function of
-- the operator's name and the binding's argument types where the library
-- has one (the envelope search, which the planner inlines down to the
-- domain index's box overlap), else to the package function itself; it
-- names it by its identity (a body bound when made), and it belongs to
-- the installer, not to the owner, as the library's code does.
CREATE TABLE oracompat.st_operator_bindings (owner text, operator_name text, binding_no integer,
                                             arg_types text, return_type text,
                                             function_name text, routine regprocedure,
                                             PRIMARY KEY (owner, operator_name, binding_no));
GRANT SELECT ON oracompat.st_operator_bindings TO PUBLIC;

-- The routines of an owner's operator dropped with its bindings (the
-- template's operators are the library's own functions and have none).
CREATE FUNCTION oracompat.st_drop_operator_functions(o text, n text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  FOR r IN DELETE FROM oracompat.st_operator_bindings b
            WHERE b.owner = o AND b.operator_name = n RETURNING b.routine LOOP
    IF r.routine IS NOT NULL AND EXISTS (SELECT 1 FROM pg_proc p WHERE p.oid = r.routine) THEN
      -- (with the public synonyms' routines that call it)
      EXECUTE format('DROP FUNCTION %s CASCADE', r.routine);
    END IF;
  END LOOP;
  DISCARD PLANS; -- (statements planned with the routine find it gone)
  PERFORM oracompat.st_synonym_resolve(x.name) FROM oracompat.st_install_objects x
   WHERE x.kind = 'SYNONYM' AND x.target = o || '.' || n;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_drop_operator_functions FROM PUBLIC;

-- CREATE [OR REPLACE] OPERATOR [owner.]name BINDING (types) RETURN type
-- USING package.function [, (types) RETURN type USING ...]: bindings are
-- the argument type lists, returns the result types and usings the
-- package functions, one each a binding. The owner's installation must
-- hold the package function (its package body's entry; PLS-00201
-- otherwise); an operator the owner has fails (ORA-00955) unless
-- replaced, when its bindings are made anew.
CREATE FUNCTION oracompat.st_install_operator(owner text, name text, replace boolean,
                                              bindings text[], returns text[], usings text[])
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  o constant text := oracompat.st_install_owner(owner);
  n constant text := upper(name);
  k integer;
  pkg text;
  fn text;
  nargs integer;
  shared oid;
  impl regprocedure;
  argtypes text;
  pass text;
  f record;
  routine regprocedure;
BEGIN
  IF coalesce(array_length(bindings, 1), 0) = 0
     OR array_length(bindings, 1) <> coalesce(array_length(usings, 1), 0)
     OR array_length(bindings, 1) <> coalesce(array_length(returns, 1), 0) THEN
    RAISE EXCEPTION USING ERRCODE = '42601',
      MESSAGE = format('operator %s needs a function for each binding', n);
  END IF;
  IF EXISTS (SELECT 1 FROM oracompat.st_operators x WHERE x.owner = o AND x.operator_name = n) THEN
    IF NOT replace THEN
      RAISE EXCEPTION USING ERRCODE = '42710',
        MESSAGE = 'name is already used by an existing object';
    END IF;
    PERFORM oracompat.st_drop_operator_functions(o, n);
  END IF;
  INSERT INTO oracompat.st_operators (operator_name, owner) VALUES (n, o) ON CONFLICT DO NOTHING;
  FOR k IN 1 .. array_length(bindings, 1) LOOP
    pkg := lower(split_part(usings[k], '.', 1));
    fn := lower(split_part(usings[k], '.', 2));
    nargs := coalesce(array_length(string_to_array(nullif(bindings[k], ''), ','), 1), 0);
    SELECT p.oid INTO shared FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace
     WHERE s.nspname = pkg AND p.proname = fn AND p.pronargs = nargs AND p.prokind = 'f';
    IF shared IS NULL OR (o <> 'ORACOMPAT' AND NOT EXISTS (
         SELECT 1 FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace
          WHERE s.nspname = lower(o) AND p.proname = pkg || '.' || fn
            AND p.pronargs = nargs)) THEN
      RAISE EXCEPTION USING ERRCODE = '42883',
        MESSAGE = format('identifier %s.%s must be declared', upper(pkg), upper(fn));
    END IF;
    routine := NULL;
    IF o <> 'ORACOMPAT' THEN
      SELECT string_agg(format_type(t.oid, NULL), ', ' ORDER BY a.i),
             string_agg('$' || a.i, ', ' ORDER BY a.i)
        INTO argtypes, pass
        FROM pg_proc p, unnest(p.proargtypes::oid[]) WITH ORDINALITY AS a(t, i)
        JOIN pg_type t ON t.oid = a.t
       WHERE p.oid = shared;
      impl := to_regprocedure(format('oracompat.%I(%s)', lower(n), coalesce(argtypes, '')));
      -- The routine takes the owner's type.
      argtypes := regexp_replace(coalesce(argtypes, ''), 'oracompat\.st_geometry\M',
                                 quote_ident(lower(o)) || '.st_geometry', 'g');
      IF impl IS NOT NULL AND impl IN (SELECT oracompat.st_code_routines()) THEN
        -- The library's own function of the name: the owner's copy of it.
        routine := to_regprocedure(format('%I.%I(%s)', lower(o), lower(n), argtypes));
        IF routine IS NULL THEN
          PERFORM oracompat.st_copy_routine(o, impl, lower(o), lower(n));
          routine := to_regprocedure(format('%I.%I(%s)', lower(o), lower(n), argtypes));
        END IF;
      ELSE
        IF impl IS NULL THEN
          impl := shared::regprocedure;
        END IF;
        SELECT p.provolatile, p.proparallel, p.prorettype,
               format('%I.%I', s.nspname, p.proname) AS called INTO f
          FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace WHERE p.oid = impl;
        EXECUTE format('CREATE OR REPLACE FUNCTION %I.%I(%s) RETURNS %s LANGUAGE sql %s '
                       'PARALLEL %s BEGIN ATOMIC %s; END', lower(o), lower(n), argtypes,
                       format_type(f.prorettype, NULL),
                       CASE f.provolatile WHEN 'i' THEN 'IMMUTABLE' WHEN 's' THEN 'STABLE'
                                          ELSE 'VOLATILE' END,
                       CASE f.proparallel WHEN 's' THEN 'SAFE' WHEN 'r' THEN 'RESTRICTED'
                                          ELSE 'UNSAFE' END,
                       format('SELECT %s(%s)', f.called, coalesce(pass, '')));
        routine := to_regprocedure(format('%I.%I(%s)', lower(o), lower(n), argtypes));
      END IF;
      EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO PUBLIC', routine);
    END IF;
    INSERT INTO oracompat.st_operator_bindings VALUES (o, n, k, upper(bindings[k]),
                                                       upper(returns[k]), upper(usings[k]), routine)
      ON CONFLICT ON CONSTRAINT st_operator_bindings_pkey DO UPDATE
        SET arg_types = EXCLUDED.arg_types, return_type = EXCLUDED.return_type,
            function_name = EXCLUDED.function_name, routine = EXCLUDED.routine;
  END LOOP;
  DISCARD PLANS; -- (statements planned before find the owner's operator)
  PERFORM oracompat.st_synonym_resolve(x.name) FROM oracompat.st_install_objects x
   WHERE x.kind = 'SYNONYM' AND x.target = o || '.' || n;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_install_operator FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_install_operator TO PUBLIC;

-- The operators' bindings as the dictionary lists them.
CREATE VIEW oracompat.user_opbindings AS
  SELECT b.owner, b.operator_name, b.binding_no AS "binding#", b.function_name,
         b.return_type, b.arg_types AS binding_arguments
    FROM oracompat.st_operator_bindings b WHERE b.owner = oracompat.st_session_owner();
CREATE VIEW oracompat.all_opbindings AS
  SELECT b.owner, b.operator_name, b.binding_no AS "binding#", b.function_name,
         b.return_type, b.arg_types AS binding_arguments
    FROM oracompat.st_operator_bindings b;
GRANT SELECT ON oracompat.user_opbindings, oracompat.all_opbindings TO PUBLIC;

-- Public synonyms. Each installation's CREATE PUBLIC SYNONYM keeps a row
-- of its own (kind SYNONYM, the target it names); the latest made of a
-- name's rows resolves the name: schema public_synonyms, on every
-- session's search path behind the session's own schema, holds for it a
-- routine forwarding to each routine of the target's name in the target's
-- schema (an operator's bindings, a constructor) and a view of the
-- target's table or view, of those the installation made (the
-- installer's, not objects an owner made itself under the name). A name
-- whose rows are gone, or whose target is the template's (this schema's
-- names, on every path), has none there. A type is not aliased (a column
-- declared through the synonym would take the synonym's own type): a type
-- name resolves to the stored form. Only the library's names are public
-- synonyms, and only for the creating owner's own objects (ORA-01031):
-- the schema stands before pg_catalog on every path.
CREATE SCHEMA public_synonyms;
GRANT USAGE ON SCHEMA public_synonyms TO PUBLIC;

CREATE FUNCTION oracompat.st_synonym_resolve(synonym text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  n constant text := lower(synonym);
  w record;
  r record;
  towner text;
  tname text;
  kind "char";
BEGIN
  FOR r IN SELECT p.oid::regprocedure AS sig FROM pg_proc p
             JOIN pg_namespace s ON s.oid = p.pronamespace
            WHERE s.nspname = 'public_synonyms' AND p.proname = n
              AND NOT EXISTS (SELECT 1 FROM pg_depend d
                               WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid
                                 AND d.deptype = 'e') LOOP
    -- (An extension made in this schema keeps its own routines.)
    EXECUTE format('DROP FUNCTION %s', r.sig);
  END LOOP;
  IF to_regclass(format('public_synonyms.%I', n)) IS NOT NULL THEN
    EXECUTE format('DROP VIEW public_synonyms.%I', n);
  END IF;
  DISCARD PLANS;
  SELECT x.owner, x.target INTO w FROM oracompat.st_install_objects x
   WHERE x.kind = 'SYNONYM' AND x.name = upper(synonym) ORDER BY x.made DESC LIMIT 1;
  IF NOT FOUND OR w.target IS NULL THEN
    RETURN;
  END IF;
  towner := lower(split_part(w.target, '.', 1));
  tname := lower(split_part(w.target, '.', 2));
  IF towner = 'oracompat' THEN
    RETURN;
  END IF;
  -- (A routine bound to its owner's type takes the stored form here, which
  -- every owner's type is made of: a user's value of any reaches it.)
  FOR r IN SELECT p.oid, p.provolatile, p.proparallel, p.pronargs,
                  regexp_replace(pg_get_function_identity_arguments(p.oid),
                                 quote_ident(towner) || '\.st_geometry\M',
                                 'oracompat.st_geometry', 'g') AS args,
                  regexp_replace(pg_get_function_result(p.oid),
                                 quote_ident(towner) || '\.st_geometry\M',
                                 'oracompat.st_geometry', 'g') AS result
             FROM pg_proc p
             JOIN pg_namespace s ON s.oid = p.pronamespace
             JOIN pg_roles m ON m.oid = p.proowner
            WHERE s.nspname = towner AND p.proname = tname AND p.prokind = 'f' AND m.rolsuper LOOP
    EXECUTE format('CREATE FUNCTION public_synonyms.%I(%s) RETURNS %s LANGUAGE sql %s PARALLEL %s '
                   'BEGIN ATOMIC %s; END', n, r.args, r.result,
                   CASE r.provolatile WHEN 'i' THEN 'IMMUTABLE' WHEN 's' THEN 'STABLE'
                                      ELSE 'VOLATILE' END,
                   CASE r.proparallel WHEN 's' THEN 'SAFE' WHEN 'r' THEN 'RESTRICTED'
                                      ELSE 'UNSAFE' END,
                   format('SELECT %I.%I(%s)', towner, tname,
                          (SELECT coalesce(string_agg('$' || i, ', '), '')
                             FROM generate_series(1, r.pronargs) i)));
    EXECUTE format('GRANT EXECUTE ON FUNCTION public_synonyms.%I(%s) TO PUBLIC', n, r.args);
  END LOOP;
  SELECT c.relkind INTO kind FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace
    JOIN pg_roles m ON m.oid = c.relowner
   WHERE s.nspname = towner AND c.relname = tname AND c.relkind IN ('r', 'v') AND m.rolsuper;
  IF kind IS NOT NULL THEN
    -- (The installer's, as the view it reads: no owner may replace it.)
    EXECUTE format('CREATE VIEW public_synonyms.%I AS SELECT * FROM %I.%I', n, towner, tname);
    EXECUTE format('GRANT SELECT ON public_synonyms.%I TO PUBLIC', n);
  END IF;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_synonym_resolve FROM PUBLIC;

-- Every name resolved again (what resolves a name whose rows went another
-- way than DROP PUBLIC SYNONYM goes too).
CREATE FUNCTION oracompat.st_synonyms_refresh() RETURNS void
LANGUAGE sql SET search_path = pg_catalog, pg_temp AS $$
  SELECT oracompat.st_synonym_resolve(n) FROM (
    SELECT p.proname::text FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace
     WHERE s.nspname = 'public_synonyms'
       AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass
                          AND d.objid = p.oid AND d.deptype = 'e')
    UNION SELECT c.relname::text FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace
     WHERE s.nspname = 'public_synonyms'
       AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass
                          AND d.objid = c.oid AND d.deptype = 'e')
    UNION SELECT lower(x.name) FROM oracompat.st_install_objects x
     WHERE x.kind = 'SYNONYM' AND x.owner <> 'ORACOMPAT') AS t(n);
$$;
REVOKE ALL ON FUNCTION oracompat.st_synonyms_refresh FROM PUBLIC;

-- The public synonyms as the dictionary lists them: the one that
-- resolves each name.
CREATE VIEW oracompat.all_synonyms AS
  SELECT 'PUBLIC'::text AS owner, x.name AS synonym_name, split_part(x.target, '.', 1) AS table_owner,
         split_part(x.target, '.', 2) AS table_name, NULL::text AS db_link
    FROM oracompat.st_install_objects x
   WHERE x.kind = 'SYNONYM' AND x.made = (SELECT max(y.made) FROM oracompat.st_install_objects y
                                           WHERE y.kind = 'SYNONYM' AND y.name = x.name);
GRANT SELECT ON oracompat.all_synonyms TO PUBLIC;

-- Index types: CREATE [OR REPLACE] INDEXTYPE [owner.]name FOR operator
-- (types), ... USING implementation type [WITH LOCAL RANGE PARTITION], its
-- operators (NAME(TYPES)) the owner's, its implementation type the owner's
-- installation's (ORA-29833 and PLS-00201 like failures otherwise).
CREATE TABLE oracompat.st_indextypes (owner text, indextype_name text,
                                      implementation_name text, partitioning text,
                                      PRIMARY KEY (owner, indextype_name));
CREATE TABLE oracompat.st_indextype_operators (owner text, indextype_name text,
                                               operator_name text, binding text,
                                               PRIMARY KEY (owner, indextype_name, operator_name,
                                                            binding));
INSERT INTO oracompat.st_indextypes VALUES ('ORACOMPAT', 'ST_SPATIAL_INDEX', 'ST_DOMAIN_METHODS',
                                            'RANGE');
INSERT INTO oracompat.st_indextype_operators
SELECT 'ORACOMPAT', 'ST_SPATIAL_INDEX', split_part(b, '(', 1), b FROM unnest(ARRAY[
  'ST_ENVINTERSECTS(ST_GEOMETRY,NUMBER,NUMBER,NUMBER,NUMBER)',
  'ST_ENVINTERSECTS(ST_GEOMETRY,ST_GEOMETRY)', 'ST_OVERLAPS(ST_GEOMETRY,ST_GEOMETRY)',
  'ST_INTERSECTS(ST_GEOMETRY,ST_GEOMETRY)', 'ST_CONTAINS(ST_GEOMETRY,ST_GEOMETRY)',
  'ST_CROSSES(ST_GEOMETRY,ST_GEOMETRY)', 'ST_DISJOINT(ST_GEOMETRY,ST_GEOMETRY)',
  'ST_DISTANCE(ST_GEOMETRY,ST_GEOMETRY)', 'ST_EQUALS(ST_GEOMETRY,ST_GEOMETRY)',
  'ST_ORDERINGEQUALS(ST_GEOMETRY,ST_GEOMETRY)', 'ST_TOUCHES(ST_GEOMETRY,ST_GEOMETRY)',
  'ST_WITHIN(ST_GEOMETRY,ST_GEOMETRY)', 'ST_RELATE(ST_GEOMETRY,ST_GEOMETRY,VARCHAR2)']) AS b;

-- One operator binding of an index type: the operator the owner's.
CREATE FUNCTION oracompat.st_indextype_add(o text, n text, binding text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  b constant text := upper(regexp_replace(binding, '\s', '', 'g'));
  op constant text := split_part(b, '(', 1);
BEGIN
  IF NOT EXISTS (SELECT 1 FROM oracompat.st_operators x
                  WHERE x.owner = o AND x.operator_name = op) THEN
    RAISE EXCEPTION USING ERRCODE = '42883',
      MESSAGE = format('operator %s.%s of index type %s does not exist', o, op, n);
  END IF;
  INSERT INTO oracompat.st_indextype_operators VALUES (o, n, op, b) ON CONFLICT DO NOTHING;
END $$;

CREATE FUNCTION oracompat.st_install_indextype(owner text, name text, replace boolean,
                                               operators text[], implementation text,
                                               partitioning text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  o constant text := oracompat.st_install_owner(owner);
  n constant text := upper(name);
  b text;
BEGIN
  IF EXISTS (SELECT 1 FROM oracompat.st_indextypes x
              WHERE x.owner = o AND x.indextype_name = n) AND NOT replace THEN
    RAISE EXCEPTION USING ERRCODE = '42710',
      MESSAGE = 'name is already used by an existing object';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM oracompat.st_install_objects x
                  WHERE x.owner = o AND x.kind = 'TYPE' AND x.name = upper(implementation)) THEN
    RAISE EXCEPTION USING ERRCODE = '42704',
      MESSAGE = format('implementation type %s does not exist', upper(implementation));
  END IF;
  DELETE FROM oracompat.st_indextype_operators x WHERE x.owner = o AND x.indextype_name = n;
  INSERT INTO oracompat.st_indextypes VALUES (o, n, upper(implementation), upper(partitioning))
    ON CONFLICT ON CONSTRAINT st_indextypes_pkey DO UPDATE
      SET implementation_name = EXCLUDED.implementation_name,
          partitioning = EXCLUDED.partitioning;
  FOREACH b IN ARRAY operators LOOP
    PERFORM oracompat.st_indextype_add(o, n, b);
  END LOOP;
  INSERT INTO oracompat.st_install_objects (kind, name, owner) VALUES ('INDEXTYPE', n, o)
    ON CONFLICT DO NOTHING;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_install_indextype FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_install_indextype TO PUBLIC;

-- ALTER INDEXTYPE [owner.]name ADD operator(types) | DROP operator(types)
-- | USING implementation type.
CREATE FUNCTION oracompat.st_alter_indextype(owner text, name text, action text, what text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  o constant text := oracompat.st_install_owner(owner);
  n constant text := upper(name);
BEGIN
  IF NOT EXISTS (SELECT 1 FROM oracompat.st_indextypes x
                  WHERE x.owner = o AND x.indextype_name = n) THEN
    RAISE EXCEPTION USING ERRCODE = '42704', MESSAGE = format('indextype %s does not exist', n);
  END IF;
  CASE upper(action)
  WHEN 'ADD' THEN
    PERFORM oracompat.st_indextype_add(o, n, what);
  WHEN 'DROP' THEN
    DELETE FROM oracompat.st_indextype_operators x
     WHERE x.owner = o AND x.indextype_name = n
       AND x.binding = upper(regexp_replace(what, '\s', '', 'g'));
  WHEN 'USING' THEN
    IF NOT EXISTS (SELECT 1 FROM oracompat.st_install_objects x
                    WHERE x.owner = o AND x.kind = 'TYPE' AND x.name = upper(what)) THEN
      RAISE EXCEPTION USING ERRCODE = '42704',
        MESSAGE = format('implementation type %s does not exist', upper(what));
    END IF;
    UPDATE oracompat.st_indextypes x SET implementation_name = upper(what)
     WHERE x.owner = o AND x.indextype_name = n;
  ELSE
    NULL; -- (a grant's check: the index type exists)
  END CASE;
END $$;
REVOKE ALL ON FUNCTION oracompat.st_alter_indextype FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.st_alter_indextype TO PUBLIC;

-- The index types and their operators as the dictionary lists them; the
-- session's own installation's (else this schema's) for USER_.
CREATE VIEW oracompat.all_indextypes AS
  SELECT i.owner, i.indextype_name, i.owner AS implementation_schema, i.implementation_name,
         2::integer AS interface_version, 1::integer AS implementation_version,
         (SELECT count(*) FROM oracompat.st_indextype_operators p
           WHERE p.owner = i.owner AND p.indextype_name = i.indextype_name)::integer
           AS number_of_operators,
         i.partitioning
    FROM oracompat.st_indextypes i;
CREATE VIEW oracompat.user_indextypes AS
  SELECT * FROM oracompat.all_indextypes WHERE owner = oracompat.st_session_owner();
CREATE VIEW oracompat.all_indextype_operators AS
  SELECT p.owner, p.indextype_name, p.owner AS operator_schema, p.operator_name,
         (row_number() OVER (PARTITION BY p.owner, p.indextype_name, p.operator_name
                             ORDER BY p.binding))::integer AS "binding#", p.binding
    FROM oracompat.st_indextype_operators p;
CREATE VIEW oracompat.user_indextype_operators AS
  SELECT * FROM oracompat.all_indextype_operators WHERE owner = oracompat.st_session_owner();
GRANT SELECT ON oracompat.st_indextypes, oracompat.st_indextype_operators,
  oracompat.all_indextypes, oracompat.user_indextypes, oracompat.all_indextype_operators,
  oracompat.user_indextype_operators TO PUBLIC;

-- The statistics associations (ASSOCIATE STATISTICS WITH TYPES ST_GEOMETRY
-- USING st_domain_stats ...) as the dictionary lists them.
CREATE VIEW oracompat.all_associations AS
  SELECT x.owner AS object_owner, split_part(x.name, ' ', 2) AS object_name,
         NULL::text AS column_name,
         CASE split_part(x.name, ' ', 1) WHEN 'TYPES' THEN 'TYPE' WHEN 'INDEXTYPES' THEN 'INDEXTYPE'
              WHEN 'PACKAGES' THEN 'PACKAGE' WHEN 'FUNCTIONS' THEN 'FUNCTION'
              ELSE split_part(x.name, ' ', 1) END AS object_type,
         x.owner AS statstype_schema, x.target AS statstype_name
    FROM oracompat.st_install_objects x WHERE x.kind = 'STATISTICS';
CREATE VIEW oracompat.user_associations AS
  SELECT * FROM oracompat.all_associations WHERE object_owner = oracompat.st_session_owner();
GRANT SELECT ON oracompat.all_associations, oracompat.user_associations TO PUBLIC;
