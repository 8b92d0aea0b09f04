-- The database's own geometry type and its services, as the engine's SDO
-- layers use them: the schema mdsys with the object types SDO_GEOMETRY,
-- SDO_POINT_TYPE, SDO_ELEM_INFO_ARRAY, SDO_ORDINATE_ARRAY, SDO_DIM_ELEMENT
-- and SDO_DIM_ARRAY, their constructors, the window filter and the
-- interaction test, the aggregate bounding rectangle, the extent of a
-- column, the geometry metadata views, the coordinate systems (CS_SRS) and
-- the spatial index (a GiST index over the geometry's planar form).
--
-- The planar form of a geometry (mdsys.sdo_geom) is a PostGIS geometry of its
-- x and y: the filter and the relations work in the plane, whatever the
-- coordinate system. PostGIS lives in schema public, last on the search
-- path, where the benchmarks beside it find it too; the code here names it
-- qualified.

CREATE EXTENSION postgis SCHEMA public;

CREATE SCHEMA mdsys;
GRANT USAGE ON SCHEMA mdsys TO PUBLIC;

CREATE TYPE mdsys.sdo_point_type AS (x numeric, y numeric, z numeric);
CREATE DOMAIN mdsys.sdo_elem_info_array AS numeric[];
CREATE DOMAIN mdsys.sdo_ordinate_array AS numeric[];
CREATE TYPE mdsys.sdo_geometry AS (
    sdo_gtype numeric,
    sdo_srid numeric,
    sdo_point mdsys.sdo_point_type,
    sdo_elem_info mdsys.sdo_elem_info_array,
    sdo_ordinates mdsys.sdo_ordinate_array);
CREATE TYPE mdsys.sdo_dim_element AS (
    sdo_dimname varchar(64),
    sdo_lb numeric,
    sdo_ub numeric,
    sdo_tolerance numeric);
CREATE DOMAIN mdsys.sdo_dim_array AS mdsys.sdo_dim_element[];

-- ---- Constructors -------------------------------------------------------------

CREATE FUNCTION mdsys.sdo_geometry(gtype numeric, srid numeric, point mdsys.sdo_point_type,
                                   elem_info numeric[], ordinates numeric[])
RETURNS mdsys.sdo_geometry LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT ROW(gtype, srid, point, elem_info, ordinates)::mdsys.sdo_geometry$$;

CREATE FUNCTION mdsys.sdo_point_type(x numeric, y numeric, z numeric)
RETURNS mdsys.sdo_point_type LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT ROW(x, y, z)::mdsys.sdo_point_type$$;

CREATE FUNCTION mdsys.sdo_elem_info_array(VARIADIC v numeric[])
RETURNS mdsys.sdo_elem_info_array LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT v::mdsys.sdo_elem_info_array$$;

CREATE FUNCTION mdsys.sdo_ordinate_array(VARIADIC v numeric[])
RETURNS mdsys.sdo_ordinate_array LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT v::mdsys.sdo_ordinate_array$$;

-- Bounds and tolerances come as numbers of any kind (binds of doubles too).
CREATE FUNCTION mdsys.sdo_dim_element(name text, lb float8, ub float8, tolerance float8)
RETURNS mdsys.sdo_dim_element LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT ROW(name, lb::numeric, ub::numeric, tolerance::numeric)::mdsys.sdo_dim_element$$;

CREATE FUNCTION mdsys.sdo_dim_array(VARIADIC v mdsys.sdo_dim_element[])
RETURNS mdsys.sdo_dim_array LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT v::mdsys.sdo_dim_array$$;

-- ---- The planar form ------------------------------------------------------------

-- The ring of a circle through three points, as a closed line.
CREATE FUNCTION mdsys.sdo_circle_ring(x1 float8, y1 float8, x2 float8, y2 float8,
                                      x3 float8, y3 float8)
RETURNS public.geometry LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    d float8 := 2 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    ux float8;
    uy float8;
BEGIN
    IF d = 0 THEN
        RETURN NULL; -- the points lie on one line: no circle
    END IF;
    ux := ((x1 * x1 + y1 * y1) * (y2 - y3) + (x2 * x2 + y2 * y2) * (y3 - y1)
           + (x3 * x3 + y3 * y3) * (y1 - y2)) / d;
    uy := ((x1 * x1 + y1 * y1) * (x3 - x2) + (x2 * x2 + y2 * y2) * (x1 - x3)
           + (x3 * x3 + y3 * y3) * (x2 - x1)) / d;
    RETURN public.st_exteriorring(public.st_buffer(public.st_makepoint(ux, uy),
                                                     sqrt((x1 - ux) ^ 2 + (y1 - uy) ^ 2), 16));
END $$;

-- The x and y of the vertices from ordinate s to ordinate f (1-based, both
-- within the element), d ordinates a vertex, as a line.
CREATE FUNCTION mdsys.sdo_line(o float8[], d integer, s integer, f integer)
RETURNS public.geometry LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT public.st_makeline(ARRAY(SELECT public.st_makepoint(o[k], o[k + 1])
                                   FROM generate_series(s, f - 1, d) k))$$;

-- The planar (x, y) form of a geometry as PostGIS holds it, SRID 0: points,
-- point clusters, lines, polygons with holes (rings of straight segments,
-- rectangles, circles), compound lines and rings (their vertices), and the
-- collections of these. Elements of an unknown kind (etype 0) and oriented
-- points are passed over; arcs are taken by their vertices. NULL for a NULL
-- geometry or one without shape.
CREATE FUNCTION mdsys.sdo_geom(g mdsys.sdo_geometry)
RETURNS public.geometry LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    gt integer;
    d integer;
    tt integer;
    e integer[];
    o float8[];
    n integer;
    no integer;
    i integer := 1;
    k integer;
    s integer;
    f integer;
    etype integer;
    interp integer;
    ring public.geometry;
    shell public.geometry;
    holes public.geometry[] := '{}';
    parts public.geometry[] := '{}';
BEGIN
    IF g IS NULL OR g.sdo_gtype IS NULL THEN
        RETURN NULL;
    END IF;
    gt := g.sdo_gtype;
    d := gt / 1000;
    tt := gt % 100;
    IF d < 2 THEN
        d := 2; -- a bare kind of the old releases
    END IF;
    IF g.sdo_elem_info IS NULL OR cardinality(g.sdo_elem_info) < 3 THEN
        IF g.sdo_point IS NULL OR (g.sdo_point).x IS NULL OR (g.sdo_point).y IS NULL THEN
            RETURN NULL;
        END IF;
        RETURN public.st_makepoint((g.sdo_point).x, (g.sdo_point).y);
    END IF;
    e := g.sdo_elem_info::integer[];
    o := coalesce(g.sdo_ordinates::float8[], '{}');
    no := cardinality(o);
    n := cardinality(e) / 3;
    WHILE i <= n LOOP
        s := e[3 * i - 2];
        etype := e[3 * i - 1];
        interp := e[3 * i];
        k := i;
        IF etype IN (4, 1005, 2005) THEN
            k := i + interp; -- a compound element: its parts follow
        END IF;
        f := CASE WHEN k < n THEN e[3 * k + 1] - 1 ELSE no END;
        IF s < 1 OR f > no OR f < s THEN
            RAISE EXCEPTION 'invalid element offset % in the geometry', s USING ERRCODE = '22023';
        END IF;
        ring := NULL;
        IF etype = 1 AND interp > 0 THEN
            FOR k2 IN 0 .. (f - s + 1) / d - 1 LOOP
                parts := parts || public.st_makepoint(o[s + k2 * d], o[s + k2 * d + 1]);
            END LOOP;
        ELSIF etype IN (2, 4) THEN
            parts := parts || mdsys.sdo_line(o, d, s, f);
        ELSIF etype % 1000 IN (3, 5) AND etype > 1000 THEN
            IF interp = 3 AND etype % 1000 = 3 THEN
                ring := public.st_exteriorring(public.st_makeenvelope(
                    least(o[s], o[s + d]), least(o[s + 1], o[s + d + 1]),
                    greatest(o[s], o[s + d]), greatest(o[s + 1], o[s + d + 1])));
            ELSIF interp = 4 AND etype % 1000 = 3 THEN
                ring := mdsys.sdo_circle_ring(o[s], o[s + 1], o[s + d], o[s + d + 1],
                                              o[s + 2 * d], o[s + 2 * d + 1]);
            ELSE
                ring := mdsys.sdo_line(o, d, s, f);
                IF ring IS NOT NULL AND public.st_npoints(ring) >= 3
                   AND NOT public.st_isclosed(ring) THEN
                    ring := public.st_addpoint(ring, public.st_startpoint(ring));
                END IF;
            END IF;
            IF ring IS NOT NULL AND public.st_npoints(ring) >= 4 THEN
                IF etype > 2000 THEN
                    IF shell IS NOT NULL THEN
                        holes := holes || ring;
                    END IF;
                ELSE
                    IF shell IS NOT NULL THEN
                        parts := parts || public.st_makepolygon(shell, holes);
                    END IF;
                    shell := ring;
                    holes := '{}';
                END IF;
            END IF;
        END IF;
        i := k + 1;
    END LOOP;
    IF shell IS NOT NULL THEN
        parts := parts || public.st_makepolygon(shell, holes);
    END IF;
    IF cardinality(parts) = 0 THEN
        RETURN NULL;
    END IF;
    IF cardinality(parts) = 1 AND tt NOT IN (5, 6, 7) THEN
        RETURN parts[1];
    END IF;
    IF tt IN (5, 6, 7) THEN
        RETURN public.st_multi(public.st_collect(parts));
    END IF;
    RETURN public.st_collect(parts);
END $$;

-- A PostGIS geometry as a two-dimensional geometry of the given SRID:
-- a point in SDO_POINT, lines, polygons (outer rings counter-clockwise,
-- inner rings clockwise) and their collections as elements and ordinates.
CREATE FUNCTION mdsys.sdo_from_geom(geom public.geometry, srid numeric)
RETURNS mdsys.sdo_geometry LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    kind text;
    e numeric[] := '{}';
    o numeric[] := '{}';
    part public.geometry;
    r integer;
    gt integer;
BEGIN
    IF geom IS NULL OR public.st_isempty(geom) THEN
        RETURN NULL;
    END IF;
    geom := public.st_force2d(geom);
    kind := public.geometrytype(geom);
    IF kind = 'POINT' THEN
        RETURN mdsys.sdo_geometry(2001, srid, mdsys.sdo_point_type(public.st_x(geom)::numeric,
                                  public.st_y(geom)::numeric, NULL), NULL, NULL);
    END IF;
    geom := public.st_forcepolygonccw(geom);
    FOR part IN SELECT (public.st_dump(geom)).geom LOOP
        IF public.geometrytype(part) = 'POINT' THEN
            e := e || ARRAY[cardinality(o) + 1, 1, 1]::numeric[];
            o := o || ARRAY[public.st_x(part), public.st_y(part)]::numeric[];
        ELSIF public.geometrytype(part) = 'LINESTRING' THEN
            e := e || ARRAY[cardinality(o) + 1, 2, 1]::numeric[];
            o := o || ARRAY(SELECT v FROM public.st_dumppoints(part) p,
                            LATERAL (VALUES (1, public.st_x(p.geom)), (2, public.st_y(p.geom))) c(j, v)
                            ORDER BY p.path, c.j)::numeric[];
        ELSE
            FOR r IN 0 .. public.st_numinteriorrings(part) LOOP
                e := e || ARRAY[cardinality(o) + 1, CASE WHEN r = 0 THEN 1003 ELSE 2003 END, 1]::numeric[];
                o := o || ARRAY(SELECT v FROM public.st_dumppoints(
                                    CASE WHEN r = 0 THEN public.st_exteriorring(part)
                                         ELSE public.st_interiorringn(part, r) END) p,
                                LATERAL (VALUES (1, public.st_x(p.geom)), (2, public.st_y(p.geom))) c(j, v)
                                ORDER BY p.path, c.j)::numeric[];
            END LOOP;
        END IF;
    END LOOP;
    gt := CASE public.geometrytype(geom)
              WHEN 'LINESTRING' THEN 2002 WHEN 'POLYGON' THEN 2003 WHEN 'MULTIPOINT' THEN 2005
              WHEN 'MULTILINESTRING' THEN 2006 WHEN 'MULTIPOLYGON' THEN 2007 ELSE 2004 END;
    RETURN mdsys.sdo_geometry(gt, srid, NULL, e, o);
END $$;

-- ---- Filter and relations ------------------------------------------------------------

-- The window filter: the geometries whose bounding rectangles meet the
-- window's. Written so that the planner inlines it, and a spatial index on
-- mdsys.sdo_geom(column) serves the search. The parameters
-- ('querytype=window') change nothing.
CREATE FUNCTION mdsys.sdo_filter(geometry mdsys.sdo_geometry, window_geometry mdsys.sdo_geometry,
                                 params text)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT mdsys.sdo_geom(geometry) OPERATOR(public.&&) mdsys.sdo_geom(window_geometry)$$;

CREATE FUNCTION mdsys.sdo_filter(geometry mdsys.sdo_geometry, window_geometry mdsys.sdo_geometry)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT mdsys.sdo_geom(geometry) OPERATOR(public.&&) mdsys.sdo_geom(window_geometry)$$;

CREATE FUNCTION mdsys.sdo_anyinteract(geometry mdsys.sdo_geometry,
                                      window_geometry mdsys.sdo_geometry)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT public.st_intersects(mdsys.sdo_geom(geometry), mdsys.sdo_geom(window_geometry))$$;

-- The relation a mask names ('mask=ANYINTERACT', 'mask=INSIDE+COVEREDBY', ...):
-- true when any of the masks holds.
CREATE FUNCTION mdsys.sdo_relate(geometry mdsys.sdo_geometry, window_geometry mdsys.sdo_geometry,
                                 params text)
RETURNS boolean LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    a public.geometry := mdsys.sdo_geom(geometry);
    b public.geometry := mdsys.sdo_geom(window_geometry);
    m text;
BEGIN
    IF a IS NULL OR b IS NULL THEN
        RETURN false;
    END IF;
    FOREACH m IN ARRAY regexp_split_to_array(
            upper(substring(params FROM '(?i)mask\s*=\s*([A-Z+]+)')), '\+') LOOP
        IF (m = 'ANYINTERACT' AND public.st_intersects(a, b))
           OR (m = 'DISJOINT' AND public.st_disjoint(a, b))
           OR (m = 'TOUCH' AND public.st_touches(a, b))
           OR (m = 'INSIDE' AND public.st_relate(a, b, 'T*F**F***'))
           OR (m = 'CONTAINS' AND public.st_relate(a, b, 'T*****FF*'))
           OR (m = 'COVEREDBY' AND public.st_coveredby(a, b) AND NOT public.st_relate(a, b, 'T*F**F***')
               AND NOT public.st_equals(a, b))
           OR (m = 'COVERS' AND public.st_covers(a, b) AND NOT public.st_relate(a, b, 'T*****FF*')
               AND NOT public.st_equals(a, b))
           OR (m = 'EQUAL' AND public.st_equals(a, b))
           OR (m = 'OVERLAPBDYINTERSECT' AND public.st_overlaps(a, b))
           OR (m = 'OVERLAPBDYDISJOINT' AND public.st_overlaps(a, b)
               AND NOT public.st_intersects(public.st_boundary(a), public.st_boundary(b)))
           OR (m = 'ON' AND public.st_relate(a, b, 'F*F*T*F**')) THEN
            RETURN true;
        END IF;
    END LOOP;
    RETURN false;
END $$;

-- The database's own names, found without an owner.
CREATE FUNCTION oracompat.sdo_anyinteract(geometry mdsys.sdo_geometry,
                                          window_geometry mdsys.sdo_geometry)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT public.st_intersects(mdsys.sdo_geom(geometry), mdsys.sdo_geom(window_geometry))$$;

CREATE FUNCTION oracompat.sdo_filter(geometry mdsys.sdo_geometry,
                                     window_geometry mdsys.sdo_geometry, params text)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT mdsys.sdo_geom(geometry) OPERATOR(public.&&) mdsys.sdo_geom(window_geometry)$$;

CREATE FUNCTION oracompat.sdo_relate(geometry mdsys.sdo_geometry,
                                     window_geometry mdsys.sdo_geometry, params text)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT mdsys.sdo_relate(geometry, window_geometry, params)$$;

-- ---- Bounding rectangles ---------------------------------------------------------------

-- The state of the bounding rectangle: the dimension count, then the
-- minimum and the maximum of each dimension.
CREATE FUNCTION mdsys.sdo_mbr_step(state float8[], g mdsys.sdo_geometry)
RETURNS float8[] LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    d integer;
    o float8[];
    j integer;
    lo float8;
    hi float8;
BEGIN
    IF g IS NULL OR g.sdo_gtype IS NULL THEN
        RETURN state;
    END IF;
    d := greatest(g.sdo_gtype::integer / 1000, 2);
    IF g.sdo_ordinates IS NOT NULL AND cardinality(g.sdo_ordinates) >= d THEN
        o := g.sdo_ordinates::float8[];
    ELSIF NOT (g.sdo_point IS NULL) AND (g.sdo_point).x IS NOT NULL THEN
        -- (a point's NULL z leaves it a point: IS NOT NULL of a row asks
        -- for every attribute)
        d := CASE WHEN (g.sdo_point).z IS NULL THEN 2 ELSE 3 END;
        o := ARRAY[(g.sdo_point).x, (g.sdo_point).y, (g.sdo_point).z]::float8[];
        o := o[1:d];
    ELSE
        RETURN state;
    END IF;
    IF state IS NULL THEN
        state := array_fill(NULL::float8, ARRAY[1 + 2 * d]);
        state[1] := d;
    END IF;
    d := least(d, state[1]::integer);
    FOR j IN 1 .. d LOOP
        SELECT min(o[k]), max(o[k]) INTO lo, hi
        FROM generate_series(j, cardinality(o), greatest(g.sdo_gtype::integer / 1000, 2)) k
        WHERE o[k] IS NOT NULL AND o[k] <> 'NaN';
        IF lo IS NOT NULL THEN
            state[1 + j] := least(state[1 + j], lo);
            state[1 + state[1]::integer + j] := greatest(state[1 + state[1]::integer + j], hi);
        END IF;
    END LOOP;
    RETURN state;
END $$;

-- The rectangle of the state: gtype d003, element (1, 1003, 3), the
-- lower corner then the upper corner.
CREATE FUNCTION mdsys.sdo_mbr_final(state float8[])
RETURNS mdsys.sdo_geometry LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN state IS NULL THEN NULL ELSE
    mdsys.sdo_geometry(state[1]::integer * 1000 + 3, NULL, NULL, '{1,1003,3}',
                       state[2:cardinality(state)]::numeric[]) END$$;

CREATE AGGREGATE mdsys.sdo_aggr_mbr(mdsys.sdo_geometry) (
    SFUNC = mdsys.sdo_mbr_step, STYPE = float8[], FINALFUNC = mdsys.sdo_mbr_final,
    PARALLEL = SAFE);
CREATE AGGREGATE oracompat.sdo_aggr_mbr(mdsys.sdo_geometry) (
    SFUNC = mdsys.sdo_mbr_step, STYPE = float8[], FINALFUNC = mdsys.sdo_mbr_final,
    PARALLEL = SAFE);

-- The two-dimensional extent of a column ('OWNER.TABLE' or 'TABLE', and
-- 'COLUMN'), as an optimized rectangle; NULL for a column without
-- geometries. The names are taken as names only.
CREATE SCHEMA sdo_tune;
GRANT USAGE ON SCHEMA sdo_tune TO PUBLIC;
CREATE FUNCTION sdo_tune.extent_of(table_name text, column_name text)
RETURNS mdsys.sdo_geometry LANGUAGE plpgsql STABLE AS $$
DECLARE
    t text[] := parse_ident(lower(table_name));
    r mdsys.sdo_geometry;
BEGIN
    EXECUTE format('SELECT (mdsys.sdo_aggr_mbr(%I)).* FROM %s', lower(column_name),
                   (SELECT string_agg(quote_ident(p), '.') FROM unnest(t) p)) INTO r;
    IF r IS NULL THEN
        RETURN NULL;
    END IF;
    -- The plane's rectangle of a three- or four-dimensional one.
    IF r.sdo_gtype >= 3000 THEN
        r := mdsys.sdo_geometry(2003, NULL, NULL, '{1,1003,3}',
                 ARRAY[r.sdo_ordinates[1], r.sdo_ordinates[2],
                       r.sdo_ordinates[cardinality(r.sdo_ordinates) / 2 + 1],
                       r.sdo_ordinates[cardinality(r.sdo_ordinates) / 2 + 2]]);
    END IF;
    RETURN r;
END $$;

-- The viewport of a geodetic layer: the window in the given coordinate
-- system. The window's ordinates are taken as they are (no transformation).
CREATE SCHEMA sdo_cs;
GRANT USAGE ON SCHEMA sdo_cs TO PUBLIC;
CREATE FUNCTION sdo_cs.viewport_transform(g mdsys.sdo_geometry, to_srid numeric)
RETURNS mdsys.sdo_geometry LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT mdsys.sdo_geometry(g.sdo_gtype, to_srid, g.sdo_point, g.sdo_elem_info,
                            g.sdo_ordinates)$$;

-- ---- Measures and counts ----------------------------------------------------------

-- The area, the length (of lines; the boundary's of polygons), the lowest
-- and highest ordinate of a dimension (1-based position within a vertex)
-- over the vertices, in the plane of the geometry's own units. The
-- tolerance changes nothing here. NULL for a NULL geometry.
CREATE SCHEMA sdo_geom;
GRANT USAGE ON SCHEMA sdo_geom TO PUBLIC;
CREATE FUNCTION sdo_geom.sdo_area(g mdsys.sdo_geometry, tolerance numeric)
RETURNS float8 LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT public.st_area(mdsys.sdo_geom(g))$$;

CREATE FUNCTION sdo_geom.sdo_length(g mdsys.sdo_geometry, tolerance numeric)
RETURNS float8 LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT public.st_length(x) + public.st_perimeter(x) FROM (SELECT mdsys.sdo_geom(g) x) p$$;

-- The ordinates of dimension pos of every vertex (the point's own for a
-- geometry kept in SDO_POINT).
CREATE FUNCTION mdsys.sdo_ordinates_of(g mdsys.sdo_geometry, pos integer)
RETURNS SETOF numeric LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    d integer := CASE WHEN g.sdo_gtype >= 1000 THEN div(g.sdo_gtype, 1000)::integer ELSE 2 END;
BEGIN
    IF g IS NULL OR pos < 1 OR pos > d THEN
        RETURN;
    END IF;
    IF g.sdo_ordinates IS NULL OR cardinality(g.sdo_ordinates) = 0 THEN
        IF g.sdo_point IS NOT NULL THEN
            RETURN NEXT CASE pos WHEN 1 THEN (g.sdo_point).x WHEN 2 THEN (g.sdo_point).y
                                 ELSE (g.sdo_point).z END;
        END IF;
        RETURN;
    END IF;
    RETURN QUERY SELECT g.sdo_ordinates[k]
                 FROM generate_series(pos, cardinality(g.sdo_ordinates), d) k;
END $$;

CREATE FUNCTION sdo_geom.sdo_min_mbr_ordinate(g mdsys.sdo_geometry, pos integer)
RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT min(v) FROM mdsys.sdo_ordinates_of(g, pos) v$$;

CREATE FUNCTION sdo_geom.sdo_max_mbr_ordinate(g mdsys.sdo_geometry, pos integer)
RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT max(v) FROM mdsys.sdo_ordinates_of(g, pos) v$$;

-- The geometry utilities (the database's SDO_UTIL package, kept apart from
-- the engine's own package of that name): the number of vertices; the
-- number of elements (a polygon with its holes is one, a compound element
-- one); the number of rings. NULL for a NULL geometry.
CREATE SCHEMA mdsys_sdo_util;
GRANT USAGE ON SCHEMA mdsys_sdo_util TO PUBLIC;
CREATE FUNCTION mdsys_sdo_util.getnumvertices(g mdsys.sdo_geometry)
RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE WHEN g IS NULL THEN NULL
            WHEN g.sdo_ordinates IS NULL OR cardinality(g.sdo_ordinates) = 0 THEN
                CASE WHEN g.sdo_point IS NULL THEN 0 ELSE 1 END
            ELSE cardinality(g.sdo_ordinates)
                 / CASE WHEN g.sdo_gtype >= 1000 THEN div(g.sdo_gtype, 1000)::integer ELSE 2 END
       END
$$;

-- The element types of the geometry's elements, the sub-elements of a
-- compound element left out.
CREATE FUNCTION mdsys.sdo_element_types(g mdsys.sdo_geometry)
RETURNS SETOF integer LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    i integer := 1;
    etype integer;
    n integer;
BEGIN
    IF g IS NULL OR g.sdo_elem_info IS NULL THEN
        RETURN;
    END IF;
    n := cardinality(g.sdo_elem_info);
    WHILE i + 2 <= n LOOP
        etype := g.sdo_elem_info[i + 1];
        RETURN NEXT etype;
        IF etype IN (4, 1005, 2005) THEN
            i := i + 3 * (1 + g.sdo_elem_info[i + 2]::integer);
        ELSE
            i := i + 3;
        END IF;
    END LOOP;
END $$;

CREATE FUNCTION mdsys_sdo_util.getnumelem(g mdsys.sdo_geometry)
RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE WHEN g IS NULL THEN NULL
            WHEN g.sdo_elem_info IS NULL THEN CASE WHEN g.sdo_point IS NULL THEN 0 ELSE 1 END
            ELSE (SELECT count(*)::integer FROM mdsys.sdo_element_types(g) t
                  WHERE t NOT IN (2003, 2005))
       END
$$;

CREATE FUNCTION mdsys_sdo_util.getnumrings(g mdsys.sdo_geometry)
RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE WHEN g IS NULL THEN NULL
            ELSE (SELECT count(*)::integer FROM mdsys.sdo_element_types(g) t
                  WHERE t IN (3, 1003, 2003, 1005, 2005))
       END
$$;

-- ---- Geometry metadata ------------------------------------------------------------------

CREATE TABLE mdsys.sdo_geom_metadata_table (
    sdo_owner varchar(32) NOT NULL DEFAULT upper(current_user),
    sdo_table_name varchar(160) NOT NULL,
    sdo_column_name varchar(1024) NOT NULL,
    sdo_diminfo mdsys.sdo_dim_array,
    sdo_srid numeric,
    PRIMARY KEY (sdo_owner, sdo_table_name, sdo_column_name));

-- A user's rows: written and removed by that user only (and no function of
-- a query on the view sees another's).
CREATE VIEW oracompat.user_sdo_geom_metadata WITH (security_barrier) AS
SELECT sdo_table_name AS table_name, sdo_column_name AS column_name, sdo_diminfo AS diminfo,
       sdo_srid AS srid
FROM mdsys.sdo_geom_metadata_table
WHERE sdo_owner = upper(current_user);
GRANT SELECT, INSERT, UPDATE, DELETE ON oracompat.user_sdo_geom_metadata TO PUBLIC;

-- Every user's rows of the tables one may read.
CREATE VIEW oracompat.all_sdo_geom_metadata WITH (security_barrier) AS
SELECT sdo_owner AS owner, sdo_table_name AS table_name, sdo_column_name AS column_name,
       sdo_diminfo AS diminfo, sdo_srid AS srid
FROM mdsys.sdo_geom_metadata_table m
WHERE sdo_owner = upper(current_user)
   OR EXISTS (SELECT 1 FROM pg_catalog.pg_class c
              JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
              WHERE n.nspname = lower(m.sdo_owner) AND c.relname = lower(m.sdo_table_name)
                AND pg_catalog.has_table_privilege(c.oid, 'SELECT'));
GRANT SELECT ON oracompat.all_sdo_geom_metadata TO PUBLIC;

-- The spatial indexes: a GiST index over mdsys.sdo_geom(column). Its index
-- table is the indexed table itself (gathering its statistics gathers the
-- index's).
CREATE VIEW oracompat.all_sdo_index_metadata AS
SELECT upper(n.nspname::text) AS sdo_index_owner, upper(ic.relname::text) AS sdo_index_name,
       upper(tc.relname::text) AS sdo_index_table, 'RTREE'::text AS sdo_index_type,
       upper(tc.relname::text) AS table_name
FROM pg_catalog.pg_index x
JOIN pg_catalog.pg_class ic ON ic.oid = x.indexrelid
JOIN pg_catalog.pg_class tc ON tc.oid = x.indrelid
JOIN pg_catalog.pg_namespace n ON n.oid = ic.relnamespace
JOIN pg_catalog.pg_am am ON am.oid = ic.relam
WHERE am.amname = 'gist' AND x.indexprs IS NOT NULL
  AND pg_catalog.pg_get_expr(x.indexprs, x.indrelid) LIKE 'mdsys.sdo_geom(%';
CREATE VIEW oracompat.user_sdo_index_metadata AS
SELECT sdo_index_name, sdo_index_table, sdo_index_type, table_name
FROM oracompat.all_sdo_index_metadata
WHERE sdo_index_owner = upper(current_user);
GRANT SELECT ON oracompat.all_sdo_index_metadata, oracompat.user_sdo_index_metadata TO PUBLIC;

-- ---- Coordinate systems -------------------------------------------------------------------

-- The database's own coordinate systems besides those of spatial_ref_sys.
CREATE TABLE mdsys.cs_srs_own (
    cs_name varchar(68),
    srid numeric PRIMARY KEY,
    auth_srid numeric,
    auth_name varchar(256),
    wktext varchar(2046));
INSERT INTO mdsys.cs_srs_own VALUES
 ('Longitude / Latitude (WGS 84)', 8307, 8307, 'Oracle',
  'GEOGCS [ "Longitude / Latitude (WGS 84)", DATUM ["WGS 84", SPHEROID ["WGS 84", 6378137, 298.257223563]], PRIMEM [ "Greenwich", 0.000000 ], UNIT ["Decimal Degree", 0.01745329251994330]]'),
 ('Longitude / Latitude (NAD 83)', 8265, 8265, 'Oracle',
  'GEOGCS [ "Longitude / Latitude (NAD 83)", DATUM ["NAD 83", SPHEROID ["GRS 80", 6378137, 298.257222101]], PRIMEM [ "Greenwich", 0.000000 ], UNIT ["Decimal Degree", 0.01745329251994330]]');

CREATE VIEW mdsys.cs_srs AS
SELECT cs_name, srid, auth_srid, auth_name, wktext FROM mdsys.cs_srs_own
UNION ALL
SELECT substring(s.srtext FROM '"([^"]*)"')::varchar(68), s.srid, s.auth_srid, s.auth_name,
       s.srtext::varchar(2046)
FROM public.spatial_ref_sys s
WHERE NOT EXISTS (SELECT 1 FROM mdsys.cs_srs_own w WHERE w.srid = s.srid);
GRANT SELECT ON mdsys.cs_srs TO PUBLIC;

-- TO_CHAR of characters (the names of the metadata and of the layers, of
-- any character type): the characters themselves.
CREATE FUNCTION oracompat.to_char(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT s$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA mdsys, sdo_tune, sdo_cs, sdo_geom, mdsys_sdo_util TO PUBLIC;
