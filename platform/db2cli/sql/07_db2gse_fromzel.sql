-- The shape writers: the engine's shape blob (its point count and entity
-- in the first 8 bytes, the compressed feature from byte 8, then the tail
-- of flags, the reference system id, the envelope and the measures the
-- engine computed) and the annotation text into a shape value. Doubles in
-- the tail are little-endian IEEE values; the integer is little-endian.

-- The engine's variable-length integer at byte off (0-based): its value
-- and the offset behind it.
CREATE FUNCTION db2gse.zel_varlong(b bytea, off integer, OUT val bigint, OUT next integer)
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  c integer;
  neg boolean;
  shift integer := 6;
BEGIN
  c := get_byte(b, off);
  neg := (c & 64) <> 0;
  val := c & 63;
  next := off + 1;
  WHILE (c & 128) <> 0 LOOP
    c := get_byte(b, next);
    val := val | ((c & 127)::bigint << shift);
    shift := shift + 7;
    next := next + 1;
    IF shift > 63 THEN
      RAISE EXCEPTION 'a shape blob integer runs too long' USING ERRCODE = '22023';
    END IF;
  END LOOP;
  IF neg THEN
    val := -val;
  END IF;
END $$;

CREATE FUNCTION db2gse.zel_int4(b bytea, off integer) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT (get_byte(b, off) | (get_byte(b, off + 1) << 8) | (get_byte(b, off + 2) << 16)
          | (get_byte(b, off + 3) << 24))::integer $$;

CREATE FUNCTION db2gse.zel_float8(b bytea, off integer) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  h text := '';
  v bit(64);
  e integer;
  m bigint;
  r double precision;
BEGIN
  FOR i IN REVERSE 7..0 LOOP
    h := h || lpad(to_hex(get_byte(b, off + i)), 2, '0');
  END LOOP;
  v := ('x' || h)::bit(64);
  e := substring(v FROM 2 FOR 11)::integer;
  m := (B'000000000000' || substring(v FROM 13 FOR 52))::bit(64)::bigint;
  IF e = 2047 THEN
    r := CASE WHEN m <> 0 THEN 'NaN'::double precision ELSE 'Infinity'::double precision END;
  ELSIF e = 0 THEN
    r := m * power(2::double precision, -1074);
  ELSE
    r := (1 + m * power(2::double precision, -52)) * power(2::double precision, e - 1023);
  END IF;
  IF substring(v FROM 1 FOR 1) = B'1' THEN
    r := -r;
  END IF;
  RETURN r;
END $$;

CREATE FUNCTION db2gse.geometryfromzel(blob bytea, anno varchar, srs integer DEFAULT NULL)
  RETURNS db2gse.st_geometry LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  g db2gse.st_geometry;
  p record;
  body bigint;
  t integer;
  hasz boolean;
  hasm boolean;
BEGIN
  IF blob IS NULL THEN
    RETURN NULL;
  END IF;
  IF length(blob) < 16 THEN
    RAISE EXCEPTION 'a shape blob of % bytes', length(blob) USING ERRCODE = '22023';
  END IF;
  p := db2gse.zel_varlong(blob, 0);
  g.numpts := p.val;
  p := db2gse.zel_varlong(blob, p.next);
  g.entity := p.val;
  p := db2gse.zel_varlong(blob, 8);
  body := p.val;
  t := 8 + 8 + body;
  IF body < 0 OR length(blob) < t + 3 + 4 + 32 THEN
    RAISE EXCEPTION 'a shape blob shorter than its feature' USING ERRCODE = '22023';
  END IF;
  hasz := get_byte(blob, t) = 49;
  hasm := get_byte(blob, t + 1) = 49;
  g.srid := coalesce(srs, db2gse.zel_int4(blob, t + 3));
  t := t + 7;
  g.minx := db2gse.zel_float8(blob, t);
  g.miny := db2gse.zel_float8(blob, t + 8);
  g.maxx := db2gse.zel_float8(blob, t + 16);
  g.maxy := db2gse.zel_float8(blob, t + 24);
  t := t + 32;
  g.hasz := hasz;
  g.minz := 0;
  g.maxz := 0;
  IF hasz THEN
    g.minz := db2gse.zel_float8(blob, t);
    g.maxz := db2gse.zel_float8(blob, t + 8);
    t := t + 16;
  END IF;
  g.hasm := hasm;
  g.minm := 0;
  g.maxm := 0;
  IF hasm THEN
    g.minm := db2gse.zel_float8(blob, t);
    g.maxm := db2gse.zel_float8(blob, t + 8);
    t := t + 16;
  END IF;
  g.area := 0;
  g.len := 0;
  IF (g.entity & 8) <> 0 THEN
    g.area := db2gse.zel_float8(blob, t);
    t := t + 8;
  END IF;
  IF (g.entity & 14) <> 0 THEN
    g.len := db2gse.zel_float8(blob, t);
  END IF;
  g.shape := substring(blob FROM 1 FOR 16 + body::integer);
  g.anno := convert_to(coalesce(anno, ''), 'UTF8');
  RETURN g;
END $$;

CREATE FUNCTION db2gse.pointfromzel(blob bytea, anno varchar, srs integer DEFAULT NULL)
  RETURNS db2gse.st_geometry LANGUAGE sql IMMUTABLE AS $$
  SELECT db2gse.geometryfromzel(blob, anno, srs) $$;
CREATE FUNCTION db2gse.linefromzel(blob bytea, anno varchar, srs integer DEFAULT NULL)
  RETURNS db2gse.st_geometry LANGUAGE sql IMMUTABLE AS $$
  SELECT db2gse.geometryfromzel(blob, anno, srs) $$;
CREATE FUNCTION db2gse.polyfromzel(blob bytea, anno varchar, srs integer DEFAULT NULL)
  RETURNS db2gse.st_geometry LANGUAGE sql IMMUTABLE AS $$
  SELECT db2gse.geometryfromzel(blob, anno, srs) $$;
CREATE FUNCTION db2gse.mpointfromzel(blob bytea, anno varchar, srs integer DEFAULT NULL)
  RETURNS db2gse.st_geometry LANGUAGE sql IMMUTABLE AS $$
  SELECT db2gse.geometryfromzel(blob, anno, srs) $$;
CREATE FUNCTION db2gse.mlinefromzel(blob bytea, anno varchar, srs integer DEFAULT NULL)
  RETURNS db2gse.st_geometry LANGUAGE sql IMMUTABLE AS $$
  SELECT db2gse.geometryfromzel(blob, anno, srs) $$;
CREATE FUNCTION db2gse.mpolyfromzel(blob bytea, anno varchar, srs integer DEFAULT NULL)
  RETURNS db2gse.st_geometry LANGUAGE sql IMMUTABLE AS $$
  SELECT db2gse.geometryfromzel(blob, anno, srs) $$;
CREATE FUNCTION db2gse.geometrycollectionfromzel(blob bytea, anno varchar,
    srs integer DEFAULT NULL)
  RETURNS db2gse.st_geometry LANGUAGE sql IMMUTABLE AS $$
  SELECT db2gse.geometryfromzel(blob, anno, srs) $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA db2gse TO PUBLIC;
