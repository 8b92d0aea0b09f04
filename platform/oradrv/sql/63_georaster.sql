-- The database's own raster type as the engine's raster columns of that
-- storage kind use it: the object types SDO_RASTER (one block of a raster,
-- the row type of a raster data table) and SDO_GEORASTER (a raster: its
-- type, spatial extent, raster data table, raster id and metadata
-- document), the metadata reads EXISTSNODE and EXTRACTVALUE over
-- PostgreSQL's XPath, the system data of the rasters in use
-- (USER_SDO_GEOR_SYSDATA) with the hooks the column's trigger calls, and the
-- pyramid calls of the package sdo_geor.
--
-- A raster data table is a typed table of mdsys.sdo_raster; a raster column
-- is of the domain oracompat.sdo_georaster over mdsys.sdo_georaster, so that
-- a column described comes back as MDSYS.SDO_GEORASTER.

CREATE TYPE mdsys.sdo_raster AS (
    rasterid numeric,
    pyramidlevel numeric,
    bandblocknumber numeric,
    rowblocknumber numeric,
    columnblocknumber numeric,
    blockmbr mdsys.sdo_geometry,
    rasterblock oracompat.blob);

CREATE TYPE mdsys.sdo_georaster AS (
    rastertype numeric,
    spatialextent mdsys.sdo_geometry,
    rasterdatatable varchar(32),
    rasterid numeric,
    metadata xml);
CREATE DOMAIN oracompat.sdo_georaster AS mdsys.sdo_georaster;

-- A raster object is ordered by its raster id (its metadata document has no
-- order), so that an index on a raster column (the adds table's of a
-- multiversioned table) takes its rows.
CREATE FUNCTION mdsys.sdo_georaster_cmp(a mdsys.sdo_georaster, b mdsys.sdo_georaster)
RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN (a).rasterid IS NULL AND (b).rasterid IS NULL THEN 0
              WHEN (a).rasterid IS NULL THEN 1 WHEN (b).rasterid IS NULL THEN -1
              WHEN (a).rasterid < (b).rasterid THEN -1 WHEN (a).rasterid > (b).rasterid THEN 1
              ELSE 0 END$$;
CREATE FUNCTION mdsys.sdo_georaster_lt(a mdsys.sdo_georaster, b mdsys.sdo_georaster)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT mdsys.sdo_georaster_cmp(a, b) < 0$$;
CREATE FUNCTION mdsys.sdo_georaster_le(a mdsys.sdo_georaster, b mdsys.sdo_georaster)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT mdsys.sdo_georaster_cmp(a, b) <= 0$$;
CREATE FUNCTION mdsys.sdo_georaster_eq(a mdsys.sdo_georaster, b mdsys.sdo_georaster)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT mdsys.sdo_georaster_cmp(a, b) = 0$$;
CREATE FUNCTION mdsys.sdo_georaster_ge(a mdsys.sdo_georaster, b mdsys.sdo_georaster)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT mdsys.sdo_georaster_cmp(a, b) >= 0$$;
CREATE FUNCTION mdsys.sdo_georaster_gt(a mdsys.sdo_georaster, b mdsys.sdo_georaster)
RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT mdsys.sdo_georaster_cmp(a, b) > 0$$;
CREATE OPERATOR mdsys.< (LEFTARG = mdsys.sdo_georaster, RIGHTARG = mdsys.sdo_georaster,
                         FUNCTION = mdsys.sdo_georaster_lt);
CREATE OPERATOR mdsys.<= (LEFTARG = mdsys.sdo_georaster, RIGHTARG = mdsys.sdo_georaster,
                          FUNCTION = mdsys.sdo_georaster_le);
CREATE OPERATOR mdsys.= (LEFTARG = mdsys.sdo_georaster, RIGHTARG = mdsys.sdo_georaster,
                         FUNCTION = mdsys.sdo_georaster_eq);
CREATE OPERATOR mdsys.>= (LEFTARG = mdsys.sdo_georaster, RIGHTARG = mdsys.sdo_georaster,
                          FUNCTION = mdsys.sdo_georaster_ge);
CREATE OPERATOR mdsys.> (LEFTARG = mdsys.sdo_georaster, RIGHTARG = mdsys.sdo_georaster,
                         FUNCTION = mdsys.sdo_georaster_gt);
CREATE OPERATOR CLASS mdsys.sdo_georaster_ops DEFAULT FOR TYPE mdsys.sdo_georaster USING btree AS
    OPERATOR 1 mdsys.<, OPERATOR 2 mdsys.<=, OPERATOR 3 mdsys.=, OPERATOR 4 mdsys.>=,
    OPERATOR 5 mdsys.>, FUNCTION 1 mdsys.sdo_georaster_cmp(mdsys.sdo_georaster, mdsys.sdo_georaster);

CREATE FUNCTION mdsys.sdo_georaster(rastertype numeric, spatialextent mdsys.sdo_geometry,
                                    rasterdatatable text, rasterid numeric, metadata xml)
RETURNS mdsys.sdo_georaster LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT ROW(rastertype, spatialextent, rasterdatatable, rasterid, metadata)::mdsys.sdo_georaster$$;

-- ---- Metadata reads ------------------------------------------------------------------

-- The namespaces of a namespace argument ('xmlns="uri"', 'xmlns:p="uri"', several
-- separated by blanks) as PostgreSQL's XPath takes them; the default namespace
-- gets the prefix oradrv_d.
CREATE FUNCTION oracompat.xml_namespaces(ns text)
RETURNS text[] LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    m text[];
    out text[] := ARRAY[]::text[];
BEGIN
    IF ns IS NULL THEN
        RETURN ARRAY[]::text[];
    END IF;
    FOR m IN SELECT regexp_matches(ns, 'xmlns(:([A-Za-z_][A-Za-z0-9_.-]*))?\s*=\s*"([^"]*)"', 'g')
    LOOP
        out := out || ARRAY[ARRAY[coalesce(m[2], 'oradrv_d'), m[3]]];
    END LOOP;
    RETURN out;
END $$;

-- The path with the default namespace's prefix before every element step that
-- has none (attribute steps, functions and literals keep theirs).
CREATE FUNCTION oracompat.xml_path(path text, ns text)
RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE WHEN ns IS NULL OR ns !~ 'xmlns\s*=' THEN path
            ELSE regexp_replace(path, '(^|/|\[)([A-Za-z_][A-Za-z0-9_.-]*)(?=$|[/\[\]=<> ])',
                                '\1oradrv_d:\2', 'g') END
$$;

CREATE FUNCTION oracompat.existsnode(doc xml, path text, ns text)
RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE WHEN doc IS NULL THEN NULL
            WHEN xpath_exists(oracompat.xml_path(path, ns), doc, oracompat.xml_namespaces(ns))
            THEN 1 ELSE 0 END
$$;
CREATE FUNCTION oracompat.existsnode(doc xml, path text)
RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT oracompat.existsnode(doc, path, NULL)$$;

-- The text of the one node the path selects (an element's text, an
-- attribute's value); NULL when it selects none.
CREATE FUNCTION oracompat.extractvalue(doc xml, path text, ns text)
RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    p text := oracompat.xml_path(path, ns);
    n text[] := oracompat.xml_namespaces(ns);
    v text;
BEGIN
    IF doc IS NULL OR NOT xpath_exists(p, doc, n) THEN
        RETURN NULL;
    END IF;
    v := (xpath('string(' || p || ')', doc, n))[1]::text;
    RETURN NULLIF(v, '');
END $$;
CREATE FUNCTION oracompat.extractvalue(doc xml, path text)
RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT oracompat.extractvalue(doc, path, NULL)$$;

-- ---- System data of the rasters in use -------------------------------------------------

-- One row per raster that a GeoRaster column holds: the owner, the table and
-- column, the raster data table and the raster id (each raster data table's
-- raster ids are unique).
CREATE TABLE mdsys.sdo_geor_sysdata_table (
    sdo_owner text NOT NULL DEFAULT upper(current_user),
    table_name text NOT NULL,
    column_name text NOT NULL,
    metadata_column_name text,
    rdt_table_name text NOT NULL,
    raster_id numeric NOT NULL,
    PRIMARY KEY (sdo_owner, rdt_table_name, raster_id));

-- The current user's rows, read and written through the view.
CREATE VIEW oracompat.user_sdo_geor_sysdata WITH (security_barrier) AS
    SELECT table_name, column_name, metadata_column_name, rdt_table_name, raster_id
    FROM mdsys.sdo_geor_sysdata_table
    WHERE sdo_owner = upper(current_user)
    WITH CASCADED CHECK OPTION;
GRANT SELECT, INSERT, UPDATE, DELETE ON oracompat.user_sdo_geor_sysdata TO PUBLIC;

CREATE SCHEMA sdo_geor_int;
GRANT USAGE ON SCHEMA sdo_geor_int TO PUBLIC;

-- The schema of a raster data table: the engine names each after its raster
-- column's id, one of a name in an instance; the current schema's first.
CREATE FUNCTION sdo_geor_int.rdt_schema(rdt text)
RETURNS text LANGUAGE sql STABLE AS $$
SELECT n.nspname::text FROM pg_catalog.pg_class c
    JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
WHERE c.relname = lower(rdt) AND c.relkind IN ('r', 'p', 'v')
ORDER BY (n.nspname = current_schema()) DESC, n.nspname LIMIT 1
$$;

-- The system data's rows, written for whoever may write the raster data
-- table (the owner of the row is the table's schema).
CREATE FUNCTION sdo_geor_int.sysdata_add(sch text, table_name text, column_name text,
                                         metadata_column text, rdt text, raster_id numeric)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NOT has_table_privilege(format('%I.%I', sch, lower(rdt)), 'INSERT') THEN
        RAISE EXCEPTION 'insufficient privileges' USING ERRCODE = '42501';
    END IF;
    INSERT INTO mdsys.sdo_geor_sysdata_table
        (sdo_owner, table_name, column_name, metadata_column_name, rdt_table_name, raster_id)
    VALUES (upper(sch), upper(table_name), upper(column_name), NULLIF(metadata_column, ''),
            upper(rdt), raster_id);
END $$;
CREATE FUNCTION sdo_geor_int.sysdata_remove(sch text, rdt text, raster_id numeric)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NOT has_table_privilege(format('%I.%I', sch, lower(rdt)), 'DELETE') THEN
        RAISE EXCEPTION 'insufficient privileges' USING ERRCODE = '42501';
    END IF;
    DELETE FROM mdsys.sdo_geor_sysdata_table s
        WHERE s.sdo_owner = upper(sch) AND s.rdt_table_name = upper(rdt)
          AND s.raster_id = sysdata_remove.raster_id;
END $$;
REVOKE ALL ON FUNCTION sdo_geor_int.sysdata_add(text, text, text, text, text, numeric),
    sdo_geor_int.sysdata_remove(text, text, numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION sdo_geor_int.sysdata_add(text, text, text, text, text, numeric),
    sdo_geor_int.sysdata_remove(text, text, numeric) TO PUBLIC;

-- A raster has come into a row: its system entry. A raster id already in use
-- in the raster data table is refused (the entry's key).
CREATE PROCEDURE sdo_geor_int.afterinsert(table_name text, column_name text, metadata_column text,
                                          gr mdsys.sdo_georaster)
LANGUAGE plpgsql AS $$
DECLARE
    sch text;
BEGIN
    IF gr IS NULL OR gr.rasterid IS NULL OR gr.rasterdatatable IS NULL THEN
        RETURN;
    END IF;
    sch := sdo_geor_int.rdt_schema(gr.rasterdatatable);
    IF sch IS NULL THEN
        RAISE EXCEPTION 'the raster data table % does not exist', gr.rasterdatatable
            USING ERRCODE = '42P01';
    END IF;
    PERFORM sdo_geor_int.sysdata_add(sch, table_name, column_name, metadata_column,
                                     gr.rasterdatatable, gr.rasterid);
END $$;

-- A raster has left its row: its blocks and its system entry.
CREATE PROCEDURE sdo_geor_int.afterdelete(gr mdsys.sdo_georaster)
LANGUAGE plpgsql AS $$
DECLARE
    sch text;
BEGIN
    IF gr IS NULL OR gr.rasterid IS NULL OR gr.rasterdatatable IS NULL THEN
        RETURN;
    END IF;
    sch := sdo_geor_int.rdt_schema(gr.rasterdatatable);
    IF sch IS NULL THEN
        RETURN;
    END IF;
    EXECUTE format('DELETE FROM %I.%I WHERE rasterid = $1', sch, lower(gr.rasterdatatable))
        USING gr.rasterid;
    PERFORM sdo_geor_int.sysdata_remove(sch, gr.rasterdatatable, gr.rasterid);
END $$;

-- ---- Pyramids -------------------------------------------------------------------------

CREATE SCHEMA sdo_geor;
GRANT USAGE ON SCHEMA sdo_geor TO PUBLIC;

-- The raster's metadata with its pyramid element replaced.
CREATE FUNCTION sdo_geor.with_pyramid(metadata xml, pyramid text)
RETURNS xml LANGUAGE sql IMMUTABLE AS $$
SELECT regexp_replace(metadata::text, '<pyramid>.*</pyramid>', pyramid)::xml
$$;

CREATE FUNCTION sdo_geor.meta(gr mdsys.sdo_georaster, path text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
SELECT oracompat.extractvalue(gr.metadata, path,
                              'xmlns="urn:zel:georaster"')
$$;

-- Removes the raster's pyramid levels: their blocks, and the pyramid of the
-- metadata.
CREATE PROCEDURE sdo_geor.deletepyramid(INOUT gr mdsys.sdo_georaster)
LANGUAGE plpgsql AS $$
DECLARE
    sch text;
BEGIN
    IF gr IS NULL OR gr.rasterid IS NULL THEN
        RAISE EXCEPTION 'the raster is NULL' USING ERRCODE = '22004';
    END IF;
    sch := sdo_geor_int.rdt_schema(gr.rasterdatatable);
    EXECUTE format('DELETE FROM %I.%I WHERE rasterid = $1 AND pyramidlevel > 0', sch,
                   lower(gr.rasterdatatable))
        USING gr.rasterid;
    gr.metadata := sdo_geor.with_pyramid(gr.metadata, '<pyramid><type>NONE</type></pyramid>');
END $$;

-- ---- Cells of a block ------------------------------------------------------------------
--
-- A block holds the cells of bandBlockSize bands (nb), bh rows of bw cells,
-- as the raster's interleaving lays them out: BSQ band after band, BIL the
-- bands of a row one after the other, BIP the bands of a cell together.
-- Uncompressed and DEFLATE blocks hold the cells big-endian (DEFLATE: one
-- zlib stream); JPEG-F blocks are one JPEG file of the block's nb bands
-- (one or three, eight bits), JPEG-B blocks the same baseline stream
-- without the file's JFIF header. Cells of one to four bits are packed, the
-- first cell in the highest bits, lines not padded to whole bytes.
-- The blocks are decoded and coded by GDAL's own codecs (PostGIS raster):
-- uncompressed and DEFLATE blocks as the one strip of a TIFF of one band
-- that lays the block out as an image (BSQ and BIL nb * bh rows of bw
-- cells, BIP bh rows of nb * bw cells; packed cells one row of them all),
-- JPEG-F blocks as JPEG files (JPEG-B: the stream without its JFIF
-- segment).

CREATE EXTENSION postgis_raster SCHEMA public;
-- Its catalogue views are named as the engine's own tables (RASTER_COLUMNS)
-- and would answer for them where an instance has none; the pyramid needs
-- only the codec functions.
ALTER EXTENSION postgis_raster DROP VIEW public.raster_columns;
ALTER EXTENSION postgis_raster DROP VIEW public.raster_overviews;
DROP VIEW public.raster_columns;
DROP VIEW public.raster_overviews;

-- The TIFF cell format of a cell depth: bits, sample format (1 unsigned,
-- 2 signed, 3 floating point), PostGIS pixel type, and the range of
-- integer cells.
CREATE FUNCTION sdo_geor_int.cell_format(depth text, OUT bits integer, OUT fmt integer,
                                         OUT pixeltype text, OUT lo double precision,
                                         OUT hi double precision)
LANGUAGE sql IMMUTABLE AS $$
SELECT f.bits, f.fmt, f.pt, f.lo, f.hi FROM (VALUES
    ('1BIT', 1, 1, '1BB', 0::double precision, 1::double precision),
    ('2BIT', 2, 1, '2BUI', 0, 3),
    ('4BIT', 4, 1, '4BUI', 0, 15),
    ('8BIT_U', 8, 1, '8BUI', 0, 255),
    ('8BIT_S', 8, 2, '8BSI', -128, 127),
    ('16BIT_U', 16, 1, '16BUI', 0, 65535),
    ('16BIT_S', 16, 2, '16BSI', -32768, 32767),
    ('32BIT_U', 32, 1, '32BUI', 0, 4294967295),
    ('32BIT_S', 32, 2, '32BSI', -2147483648, 2147483647),
    ('32BIT_REAL', 32, 3, '32BF', NULL, NULL),
    ('64BIT_REAL', 64, 3, '64BF', NULL, NULL)) AS f(depth, bits, fmt, pt, lo, hi)
WHERE f.depth = cell_format.depth
$$;

-- A resampled value as a cell of the depth holds it: integers rounded half
-- away from zero and clamped to the depth's range lo .. hi, 32-bit reals
-- rounded to single precision.
CREATE FUNCTION sdo_geor_int.cell_value(v double precision, depth text, lo double precision,
                                        hi double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE AS $$
SELECT CASE WHEN depth = '64BIT_REAL' THEN v
            WHEN depth = '32BIT_REAL' THEN v::real::double precision
            ELSE least(greatest(sign(v) * floor(abs(v) + 0.5), lo), hi) END
$$;

-- The position (1-based) of cell (k, y, x) of a block in the block's layout
-- as an image: band k, row y, column x.
CREATE FUNCTION sdo_geor_int.block_at(inter text, nb integer, bw integer, bh integer, k integer,
                                      y integer, x integer)
RETURNS integer LANGUAGE sql IMMUTABLE AS $$
SELECT CASE WHEN nb <= 1 OR inter = 'BSQ' THEN (k * bh + y) * bw + x
            WHEN inter = 'BIL' THEN (y * nb + k) * bw + x
            ELSE (y * bw + x) * nb + k END + 1
$$;

-- Big-endian bytes of an integer.
CREATE FUNCTION sdo_geor_int.be16(v integer)
RETURNS bytea LANGUAGE sql IMMUTABLE AS $$SELECT int2send(v::smallint)$$;
CREATE FUNCTION sdo_geor_int.be32(v bigint)
RETURNS bytea LANGUAGE sql IMMUTABLE AS $$SELECT int4send((v - CASE WHEN v >= 2147483648
                                                              THEN 4294967296 ELSE 0 END)::integer)$$;
CREATE FUNCTION sdo_geor_int.get_be(b bytea, at integer, n integer)
RETURNS bigint LANGUAGE sql IMMUTABLE AS $$
SELECT sum(get_byte(b, at + i)::bigint << (8 * (n - 1 - i)))::bigint FROM generate_series(0, n - 1) i
$$;

-- A big-endian TIFF of one band, w x h cells of bits bits in format fmt,
-- whose one strip is the data as it stands (compression 1 none, 8 zlib).
CREATE FUNCTION sdo_geor_int.strip_tiff(data bytea, w integer, h integer, bits integer,
                                        fmt integer, comp integer)
RETURNS bytea LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    n constant integer := 11;
    ifd bytea := sdo_geor_int.be16(n);
    at constant integer := 8 + 2 + 12 * n + 4;
BEGIN
    ifd := ifd
        || sdo_geor_int.be16(256) || sdo_geor_int.be16(4) || sdo_geor_int.be32(1) || sdo_geor_int.be32(w)
        || sdo_geor_int.be16(257) || sdo_geor_int.be16(4) || sdo_geor_int.be32(1) || sdo_geor_int.be32(h)
        || sdo_geor_int.be16(258) || sdo_geor_int.be16(3) || sdo_geor_int.be32(1) || sdo_geor_int.be16(bits) || '\x0000'::bytea
        || sdo_geor_int.be16(259) || sdo_geor_int.be16(3) || sdo_geor_int.be32(1) || sdo_geor_int.be16(comp) || '\x0000'::bytea
        || sdo_geor_int.be16(262) || sdo_geor_int.be16(3) || sdo_geor_int.be32(1) || sdo_geor_int.be16(1) || '\x0000'::bytea
        || sdo_geor_int.be16(273) || sdo_geor_int.be16(4) || sdo_geor_int.be32(1) || sdo_geor_int.be32(at)
        || sdo_geor_int.be16(277) || sdo_geor_int.be16(3) || sdo_geor_int.be32(1) || sdo_geor_int.be16(1) || '\x0000'::bytea
        || sdo_geor_int.be16(278) || sdo_geor_int.be16(4) || sdo_geor_int.be32(1) || sdo_geor_int.be32(h)
        || sdo_geor_int.be16(279) || sdo_geor_int.be16(4) || sdo_geor_int.be32(1) || sdo_geor_int.be32(length(data))
        || sdo_geor_int.be16(284) || sdo_geor_int.be16(3) || sdo_geor_int.be32(1) || sdo_geor_int.be16(1) || '\x0000'::bytea
        || sdo_geor_int.be16(339) || sdo_geor_int.be16(3) || sdo_geor_int.be32(1) || sdo_geor_int.be16(fmt) || '\x0000'::bytea
        || sdo_geor_int.be32(0);
    RETURN '\x4d4d002a'::bytea || sdo_geor_int.be32(8) || ifd || data;
END $$;

-- The one strip of a TIFF (as GDAL writes it).
CREATE FUNCTION sdo_geor_int.tiff_strip(tiff bytea)
RETURNS bytea LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    big boolean := substring(tiff FROM 1 FOR 2) = '\x4d4d'::bytea;
    ifd integer;
    n integer;
    e integer;
    tag integer;
    typ integer;
    cnt bigint;
    val bigint;
    off bigint;
    len bigint;
    i integer;
    j integer;
BEGIN
    IF NOT big THEN
        RAISE EXCEPTION 'the coded block is not a big-endian TIFF' USING ERRCODE = 'XX000';
    END IF;
    ifd := sdo_geor_int.get_be(tiff, 4, 4);
    n := sdo_geor_int.get_be(tiff, ifd, 2);
    FOR i IN 0 .. n - 1 LOOP
        e := ifd + 2 + 12 * i;
        tag := sdo_geor_int.get_be(tiff, e, 2);
        typ := sdo_geor_int.get_be(tiff, e + 2, 2);
        cnt := sdo_geor_int.get_be(tiff, e + 4, 4);
        val := CASE WHEN typ = 3 THEN sdo_geor_int.get_be(tiff, e + 8, 2)
                    ELSE sdo_geor_int.get_be(tiff, e + 8, 4) END;
        IF tag IN (273, 279) AND cnt <> 1 THEN
            RAISE EXCEPTION 'the coded block has % strips', cnt USING ERRCODE = 'XX000';
        END IF;
        IF tag = 273 THEN
            off := val;
        ELSIF tag = 279 THEN
            len := val;
        END IF;
    END LOOP;
    RETURN substring(tiff FROM off::integer + 1 FOR len::integer);
END $$;

-- The cells of a block, band after band (nb * bh * bw values).
CREATE FUNCTION sdo_geor_int.block_cells(block bytea, depth text, comp text, inter text,
                                         bw integer, bh integer, nb integer)
RETURNS double precision[] LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp
SET postgis.gdal_enabled_drivers = 'GTiff JPEG' AS $$
DECLARE
    f record;
    r public.raster;
    img double precision[];
    out double precision[] := array_fill(0::double precision, ARRAY[nb * bh * bw]);
    iw integer := CASE WHEN nb > 1 AND inter = 'BIP' THEN nb * bw ELSE bw END;
    ih integer := CASE WHEN nb > 1 AND inter = 'BIP' THEN bh ELSE nb * bh END;
    k integer;
    y integer;
    x integer;
BEGIN
    SELECT * INTO f FROM sdo_geor_int.cell_format(depth);
    IF f.bits < 8 THEN
        iw := iw * ih;
        ih := 1;
    END IF;
    IF comp IN ('JPEG-F', 'JPEG-B') THEN
        IF f.bits <> 8 OR substring(block FROM 1 FOR 2) <> '\xffd8'::bytea THEN
            RAISE EXCEPTION 'a % block of % cells that is no JPEG stream', comp, depth
                USING ERRCODE = 'XX000';
        END IF;
        r := public.st_fromgdalraster(block);
        IF public.st_width(r) <> bw OR public.st_height(r) <> bh OR public.st_numbands(r) < nb THEN
            RAISE EXCEPTION 'a % block of another size', comp USING ERRCODE = 'XX000';
        END IF;
        FOR k IN 0 .. nb - 1 LOOP
            img := ARRAY(SELECT v FROM unnest(public.st_dumpvalues(r, k + 1, false))
                             WITH ORDINALITY AS u(v, i) ORDER BY i);
            out[k * bh * bw + 1 : (k + 1) * bh * bw] := img;
        END LOOP;
        RETURN out;
    END IF;
    IF length(block) < (iw * ih * f.bits + 7) / 8 AND comp = 'NONE' THEN
        RAISE EXCEPTION 'a block of % bytes holds no % x % cells', length(block), bw, bh
            USING ERRCODE = 'XX000';
    END IF;
    r := public.st_fromgdalraster(sdo_geor_int.strip_tiff(block, iw, ih, f.bits, f.fmt,
                                                          CASE WHEN comp = 'DEFLATE' THEN 8 ELSE 1 END));
    img := ARRAY(SELECT v FROM unnest(public.st_dumpvalues(r, 1, false))
                     WITH ORDINALITY AS u(v, i) ORDER BY i);
    IF nb <= 1 OR inter = 'BSQ' THEN
        RETURN img;
    END IF;
    FOR k IN 0 .. nb - 1 LOOP
        FOR y IN 0 .. bh - 1 LOOP
            FOR x IN 0 .. bw - 1 LOOP
                out[(k * bh + y) * bw + x + 1] := img[sdo_geor_int.block_at(inter, nb, bw, bh, k, y, x)];
            END LOOP;
        END LOOP;
    END LOOP;
    RETURN out;
END $$;

-- The block of cells (band after band, nb * bh * bw values) as the raster
-- stores it.
CREATE FUNCTION sdo_geor_int.block_bytes(cells double precision[], depth text, comp text,
                                         inter text, bw integer, bh integer, nb integer,
                                         quality integer)
RETURNS bytea LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp
SET postgis.gdal_enabled_drivers = 'GTiff JPEG' AS $$
DECLARE
    f record;
    r public.raster;
    img double precision[];
    img_bytes bytea;
    iw integer := CASE WHEN nb > 1 AND inter = 'BIP' THEN nb * bw ELSE bw END;
    ih integer := CASE WHEN nb > 1 AND inter = 'BIP' THEN bh ELSE nb * bh END;
    k integer;
    y integer;
    x integer;
BEGIN
    SELECT * INTO f FROM sdo_geor_int.cell_format(depth);
    IF f.bits < 8 THEN
        iw := iw * ih;
        ih := 1;
    END IF;
    IF comp IN ('JPEG-F', 'JPEG-B') THEN
        r := public.st_makeemptyraster(bw, bh, 0, 0, 1, -1, 0, 0, 0);
        FOR k IN 0 .. nb - 1 LOOP
            r := public.st_addband(r, f.pixeltype, 0::double precision, NULL::double precision);
            r := public.st_setvalues(r, k + 1, 1, 1,
                     ARRAY(SELECT ARRAY(SELECT cells[k * bh * bw + gy * bw + gx + 1]
                                        FROM generate_series(0, bw - 1) gx ORDER BY gx)
                           FROM generate_series(0, bh - 1) gy ORDER BY gy));
        END LOOP;
        img_bytes := public.st_asgdalraster(r, 'JPEG', ARRAY['QUALITY=' || quality,
                                                             'INTERNAL_MASK=NO',
                                                             'WRITE_EXIF_METADATA=NO']);
        -- JPEG-B: the stream without its JFIF segment (APP0 right after
        -- the start of image).
        IF comp = 'JPEG-B' AND substring(img_bytes FROM 3 FOR 2) = '\xffe0'::bytea THEN
            img_bytes := '\xffd8'::bytea
                || substring(img_bytes FROM 5 + sdo_geor_int.get_be(img_bytes, 4, 2)::integer);
        END IF;
        RETURN img_bytes;
    END IF;
    img := cells;
    IF nb > 1 AND inter <> 'BSQ' THEN
        FOR k IN 0 .. nb - 1 LOOP
            FOR y IN 0 .. bh - 1 LOOP
                FOR x IN 0 .. bw - 1 LOOP
                    img[sdo_geor_int.block_at(inter, nb, bw, bh, k, y, x)] := cells[(k * bh + y) * bw + x + 1];
                END LOOP;
            END LOOP;
        END LOOP;
    END IF;
    r := public.st_addband(public.st_makeemptyraster(iw, ih, 0, 0, 1, -1, 0, 0, 0), f.pixeltype,
                           0::double precision, NULL::double precision);
    r := public.st_setvalues(r, 1, 1, 1,
             ARRAY(SELECT ARRAY(SELECT img[gy * iw + gx + 1] FROM generate_series(0, iw - 1) gx
                                ORDER BY gx)
                   FROM generate_series(0, ih - 1) gy ORDER BY gy));
    RETURN sdo_geor_int.tiff_strip(public.st_asgdalraster(r, 'GTiff',
        ARRAY['ENDIANNESS=BIG', 'BLOCKYSIZE=' || ih, 'INTERLEAVE=PIXEL',
              'COMPRESS=' || CASE WHEN comp = 'DEFLATE' THEN 'DEFLATE' ELSE 'NONE' END]
        || CASE WHEN f.bits < 8 THEN ARRAY['NBITS=' || f.bits] ELSE ARRAY[]::text[] END));
END $$;
REVOKE ALL ON FUNCTION sdo_geor_int.block_cells(bytea, text, text, text, integer, integer, integer),
    sdo_geor_int.block_bytes(double precision[], text, text, text, integer, integer, integer, integer)
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION sdo_geor_int.block_cells(bytea, text, text, text, integer, integer, integer),
    sdo_geor_int.block_bytes(double precision[], text, text, text, integer, integer, integer, integer)
    TO PUBLIC;

-- ---- Resampling of one level ------------------------------------------------------------
--
-- Each takes the cw x ch cells of one band of the level before and gives
-- the nw x nh cells of the next, as GDAL's overviews resample: each level
-- from the one before, its cells as the depth holds them.

-- The nearest cell: column int(0.5 + x * cw / nw), row likewise.
CREATE FUNCTION sdo_geor_int.nearest_level(cells double precision[], cw integer, ch integer,
                                           nw integer, nh integer)
RETURNS double precision[] LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    rx double precision := cw::double precision / nw;
    ry double precision := ch::double precision / nh;
    out double precision[] := array_fill(0::double precision, ARRAY[nw * nh]);
    sx integer[] := '{}';
    sy integer;
    x integer;
    y integer;
BEGIN
    FOR x IN 0 .. nw - 1 LOOP
        sx := sx || least(trunc(0.5 + x * rx)::integer, cw - 1);
    END LOOP;
    FOR y IN 0 .. nh - 1 LOOP
        sy := least(trunc(0.5 + y * ry)::integer, ch - 1);
        FOR x IN 0 .. nw - 1 LOOP
            out[y * nw + x + 1] := cells[sy * cw + sx[x + 1] + 1];
        END LOOP;
    END LOOP;
    RETURN out;
END $$;

-- The mean of the cells a cell covers, each weighed by the part of it
-- covered (the mean of 2 x 2 cells where the level before is twice as
-- large). As GDAL's AVERAGE overviews, the first and the last line of the
-- level weigh the lines they cover in part as whole ones.
CREATE FUNCTION sdo_geor_int.average_level(cells double precision[], cw integer, ch integer,
                                           nw integer, nh integer)
RETURNS double precision[] LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    rx double precision := cw::double precision / nw;
    ry double precision := ch::double precision / nh;
    out double precision[] := array_fill(0::double precision, ARRAY[nw * nh]);
    x0 integer[] := '{}';
    x1 integer[] := '{}';
    wx double precision[] := '{}';
    a double precision;
    b double precision;
    y0 integer;
    y1 integer;
    wy double precision;
    total double precision;
    weight double precision;
    w double precision;
    x integer;
    y integer;
    i integer;
    j integer;
    p integer;
BEGIN
    -- Per column of the level: its first and last cell and their weights.
    FOR x IN 0 .. nw - 1 LOOP
        a := x * rx;
        b := (x + 1) * rx;
        x0 := x0 || floor(a + 1e-8)::integer;
        x1 := x1 || least(ceil(b - 1e-8)::integer, cw) - 1;
    END LOOP;
    FOR y IN 0 .. nh - 1 LOOP
        a := y * ry;
        b := (y + 1) * ry;
        y0 := floor(a + 1e-8)::integer;
        y1 := least(ceil(b - 1e-8)::integer, ch) - 1;
        FOR x IN 0 .. nw - 1 LOOP
            total := 0;
            weight := 0;
            FOR j IN y0 .. y1 LOOP
                wy := CASE WHEN y = 0 OR y = nh - 1 THEN 1
                           ELSE least(j + 1, b) - greatest(j, a) END;
                FOR i IN x0[x + 1] .. x1[x + 1] LOOP
                    w := wy * (least(i + 1, (x + 1) * rx) - greatest(i, x * rx));
                    total := total + w * cells[j * cw + i + 1];
                    weight := weight + w;
                END LOOP;
            END LOOP;
            out[y * nw + x + 1] := total / weight;
        END LOOP;
    END LOOP;
    RETURN out;
END $$;

-- Convolution of the cells of one level into the level nw x nh cells, as
-- GDAL's convolution overviews: the kernel stretched by the level's ratio,
-- rows first, then columns; at the raster's edges the kernel keeps the
-- cells inside and its weights are scaled to sum to one. Kernels: CUBIC,
-- the cubic convolution (a = -0.5, two cells of the level before on each
-- side at a ratio of one, four at the pyramid's two); TRIANGLE, the linear
-- one (one cell on each side at a ratio of one: the 4 x 4 cells around a
-- cell at two, weighed by their distance).
CREATE FUNCTION sdo_geor_int.kernel_weight(kernel text, x double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE AS $$
SELECT CASE WHEN kernel = 'TRIANGLE' THEN greatest(1 - abs(x), 0)
            WHEN abs(x) < 1 THEN (1.5 * abs(x) - 2.5) * abs(x) * abs(x) + 1
            WHEN abs(x) < 2 THEN ((-0.5 * abs(x) + 2.5) * abs(x) - 4) * abs(x) + 2
            ELSE 0 END
$$;

CREATE FUNCTION sdo_geor_int.convolve_level(cells double precision[], cw integer, ch integer,
                                            nw integer, nh integer, kernel text)
RETURNS double precision[] LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    rx double precision := cw::double precision / nw;
    ry double precision := ch::double precision / nh;
    radius double precision := CASE WHEN kernel = 'TRIANGLE' THEN 1 ELSE 2 END;
    sc double precision;
    rad double precision;
    c double precision;
    s0 integer;
    s1 integer;
    wt double precision[];
    total double precision;
    v double precision;
    rows double precision[] := array_fill(0::double precision, ARRAY[nw * ch]);
    out double precision[] := array_fill(0::double precision, ARRAY[nw * nh]);
    x integer;
    y integer;
    j integer;
BEGIN
    sc := 1.0 / rx;
    rad := radius / sc;
    FOR x IN 0 .. nw - 1 LOOP
        c := (x + 0.5) * rx;
        s0 := greatest(floor(c - rad + 0.5)::integer, 0);
        s1 := least(floor(c + rad + 0.5)::integer, cw);
        wt := '{}';
        total := 0;
        FOR j IN s0 .. s1 - 1 LOOP
            wt := wt || sdo_geor_int.kernel_weight(kernel, sc * (j - c + 0.5));
            total := total + wt[j - s0 + 1];
        END LOOP;
        FOR y IN 0 .. ch - 1 LOOP
            v := 0;
            FOR j IN s0 .. s1 - 1 LOOP
                v := v + wt[j - s0 + 1] * cells[y * cw + j + 1];
            END LOOP;
            rows[y * nw + x + 1] := v / total;
        END LOOP;
    END LOOP;
    sc := 1.0 / ry;
    rad := radius / sc;
    FOR y IN 0 .. nh - 1 LOOP
        c := (y + 0.5) * ry;
        s0 := greatest(floor(c - rad + 0.5)::integer, 0);
        s1 := least(floor(c + rad + 0.5)::integer, ch);
        wt := '{}';
        total := 0;
        FOR j IN s0 .. s1 - 1 LOOP
            wt := wt || sdo_geor_int.kernel_weight(kernel, sc * (j - c + 0.5));
            total := total + wt[j - s0 + 1];
        END LOOP;
        FOR x IN 0 .. nw - 1 LOOP
            v := 0;
            FOR j IN s0 .. s1 - 1 LOOP
                v := v + wt[j - s0 + 1] * rows[j * nw + x + 1];
            END LOOP;
            out[y * nw + x + 1] := v / total;
        END LOOP;
    END LOOP;
    RETURN out;
END $$;

-- The 3 x 3 cells around a cell weighed 1-2-1 in each direction, as GDAL's
-- GAUSS overviews at the pyramid's ratio of two: the window of a cell of
-- the level starts one cell before the middle of the cells it covers
-- (their first int(0.5 + x * ratio), their end int(0.5 + (x + 1) * ratio)
-- + 1); at the raster's edges the window keeps the cells inside with the
-- first of its weights, scaled to sum to one.
CREATE FUNCTION sdo_geor_int.gauss_level(cells double precision[], cw integer, ch integer,
                                         nw integer, nh integer)
RETURNS double precision[] LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    rx double precision := cw::double precision / nw;
    ry double precision := ch::double precision / nh;
    k constant double precision[] := '{1, 2, 1}';
    out double precision[] := array_fill(0::double precision, ARRAY[nw * nh]);
    xs integer[] := '{}';
    xn integer[] := '{}';
    a integer;
    b integer;
    y0 integer;
    yn integer;
    total double precision;
    weight double precision;
    w double precision;
    x integer;
    y integer;
    i integer;
    j integer;
BEGIN
    FOR x IN 0 .. nw - 1 LOOP
        a := trunc(0.5 + x * rx)::integer;
        b := trunc(0.5 + (x + 1) * rx)::integer + 1;
        a := a + (b - a) / 2 - 1;
        xs := xs || a;
        xn := xn || least(a + 3, cw) - a;
    END LOOP;
    FOR y IN 0 .. nh - 1 LOOP
        a := trunc(0.5 + y * ry)::integer;
        b := trunc(0.5 + (y + 1) * ry)::integer + 1;
        y0 := a + (b - a) / 2 - 1;
        yn := least(y0 + 3, ch) - y0;
        FOR x IN 0 .. nw - 1 LOOP
            total := 0;
            weight := 0;
            FOR j IN 0 .. yn - 1 LOOP
                CONTINUE WHEN y0 + j < 0;
                FOR i IN 0 .. xn[x + 1] - 1 LOOP
                    CONTINUE WHEN xs[x + 1] + i < 0;
                    w := k[j + 1] * k[i + 1];
                    total := total + w * cells[(y0 + j) * cw + xs[x + 1] + i + 1];
                    weight := weight + w;
                END LOOP;
            END LOOP;
            out[y * nw + x + 1] := total / weight;
        END LOOP;
    END LOOP;
    RETURN out;
END $$;

-- Builds the raster's pyramid levels 1 to rLevel from level 0, each level
-- half the size of the one before (rounded up) and made from it, each band
-- on its own, the values held as the cell depth holds them. Resamplings:
-- NN the nearest cell; BILINEAR and AVERAGE4 the mean of the cells each
-- cell covers (2 x 2 cells where the level before is twice as large);
-- BIQUADRATIC the 3 x 3 cells around it weighed 1-2-1; CUBIC the cubic
-- convolution; AVERAGE16 the 4 x 4 cells around it weighed by their
-- distance. The blocks keep the raster's block size, interleaving, band
-- blocking and compression (a JPEG level's blocks coded at the metadata's
-- quality). params: 'rLevel=n, resampling=NN'; a resampling or a
-- compression of another name is refused as the database's raster
-- package refuses a bad parameter (its generic error, ORA-13199, with the
-- text; SQLSTATE ZG199).
CREATE PROCEDURE sdo_geor.generatepyramid(INOUT gr mdsys.sdo_georaster, params text)
LANGUAGE plpgsql AS $$
DECLARE
    sch text;
    rdt text;
    levels integer := coalesce(substring(params FROM '(?i)rlevel\s*=\s*([0-9]+)')::integer, 0);
    method text := upper(coalesce(substring(params FROM '(?i)resampling\s*=\s*([A-Za-z0-9]+)'), 'NN'));
    depth text := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/cellDepth');
    comp text := coalesce(sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/compression/type'),
                          'NONE');
    quality integer := coalesce(sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/compression/quality')::integer, 75);
    w integer := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/dimensionSize[@type="COLUMN"]/size')::integer;
    h integer := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/dimensionSize[@type="ROW"]/size')::integer;
    bands integer := coalesce(sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/dimensionSize[@type="BAND"]/size')::integer, 1);
    bw integer := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/blocking/columnBlockSize')::integer;
    bh integer := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/blocking/rowBlockSize')::integer;
    nb integer := coalesce(sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/blocking/bandBlockSize')::integer, 1);
    inter text := coalesce(sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/interleaving'), 'BSQ');
    b integer;
    k integer;
    lvl integer;
    cw integer;
    ch integer;
    nw integer;
    nh integer;
    f record;
    cells double precision[];
    next double precision[];
    part double precision[];
    blk double precision[];
    r record;
    x integer;
    y integer;
    xb integer;
    yb integer;
    bb integer;
BEGIN
    IF gr IS NULL OR gr.rasterid IS NULL THEN
        RAISE EXCEPTION 'the raster is NULL' USING ERRCODE = '22004';
    END IF;
    SELECT * INTO f FROM sdo_geor_int.cell_format(depth);
    IF f.bits IS NULL THEN
        RAISE EXCEPTION 'the cell depth % is not valid', depth USING ERRCODE = '22023';
    END IF;
    IF comp NOT IN ('NONE', 'DEFLATE', 'JPEG-F', 'JPEG-B') THEN
        RAISE EXCEPTION 'invalid compression type %', comp USING ERRCODE = 'ZG199';
    END IF;
    IF comp IN ('JPEG-F', 'JPEG-B') AND f.bits <> 8 THEN
        RAISE EXCEPTION 'JPEG-F blocks of % cells are not valid', depth USING ERRCODE = '22023';
    END IF;
    IF inter NOT IN ('BSQ', 'BIL', 'BIP') THEN
        RAISE EXCEPTION 'the interleaving % is not valid', inter USING ERRCODE = '22023';
    END IF;
    IF method NOT IN ('NN', 'BILINEAR', 'BIQUADRATIC', 'CUBIC', 'AVERAGE4', 'AVERAGE16') THEN
        RAISE EXCEPTION 'invalid resampling type %', method USING ERRCODE = 'ZG199';
    END IF;
    IF bands < 1 OR nb < 1 OR nb > bands OR w < 1 OR h < 1 OR bw < 1 OR bh < 1 THEN
        RAISE EXCEPTION 'the raster''s dimensions or blocking are not valid'
            USING ERRCODE = '22023';
    END IF;
    sch := sdo_geor_int.rdt_schema(gr.rasterdatatable);
    rdt := format('%I.%I', sch, lower(gr.rasterdatatable));
    EXECUTE format('DELETE FROM %s WHERE rasterid = $1 AND pyramidlevel > 0', rdt)
        USING gr.rasterid;
    IF levels > 0 THEN
        -- Level 0 of every band, band after band, assembled from its blocks.
        cw := w;
        ch := h;
        cells := array_fill(0::double precision, ARRAY[bands * cw * ch]);
        FOR r IN EXECUTE format('SELECT bandblocknumber::integer AS bb, '
                                'rowblocknumber::integer AS br, '
                                'columnblocknumber::integer AS bc, rasterblock FROM %s '
                                'WHERE rasterid = $1 AND pyramidlevel = 0', rdt)
            USING gr.rasterid LOOP
            blk := sdo_geor_int.block_cells(r.rasterblock, depth, comp, inter, bw, bh, nb);
            FOR k IN 0 .. nb - 1 LOOP
                b := r.bb * nb + k;
                CONTINUE WHEN b < 0 OR b >= bands;
                FOR y IN 0 .. least(bh, ch - r.br * bh) - 1 LOOP
                    FOR x IN 0 .. least(bw, cw - r.bc * bw) - 1 LOOP
                        cells[(b * ch + r.br * bh + y) * cw + r.bc * bw + x + 1] :=
                            blk[(k * bh + y) * bw + x + 1];
                    END LOOP;
                END LOOP;
            END LOOP;
        END LOOP;
    END IF;
    FOR lvl IN 1 .. levels LOOP
        nw := (cw + 1) / 2;
        nh := (ch + 1) / 2;
        next := '{}';
        FOR b IN 0 .. bands - 1 LOOP
            part := cells[b * cw * ch + 1 : (b + 1) * cw * ch];
            part := CASE method
                        WHEN 'NN' THEN sdo_geor_int.nearest_level(part, cw, ch, nw, nh)
                        WHEN 'CUBIC' THEN
                            sdo_geor_int.convolve_level(part, cw, ch, nw, nh, 'CUBIC')
                        WHEN 'AVERAGE16' THEN
                            sdo_geor_int.convolve_level(part, cw, ch, nw, nh, 'TRIANGLE')
                        WHEN 'BIQUADRATIC' THEN sdo_geor_int.gauss_level(part, cw, ch, nw, nh)
                        ELSE sdo_geor_int.average_level(part, cw, ch, nw, nh) END;
            IF method <> 'NN' THEN
                part := ARRAY(SELECT sdo_geor_int.cell_value(v, depth, f.lo, f.hi)
                              FROM unnest(part) WITH ORDINALITY AS u(v, i) ORDER BY i);
            END IF;
            next := next || part;
        END LOOP;
        cells := next;
        cw := nw;
        ch := nh;
        -- The level's blocks.
        FOR bb IN 0 .. (bands - 1) / nb LOOP
            FOR yb IN 0 .. (ch - 1) / bh LOOP
                FOR xb IN 0 .. (cw - 1) / bw LOOP
                    blk := array_fill(0::double precision, ARRAY[nb * bh * bw]);
                    FOR k IN 0 .. nb - 1 LOOP
                        b := bb * nb + k;
                        CONTINUE WHEN b >= bands;
                        FOR y IN 0 .. least(bh, ch - yb * bh) - 1 LOOP
                            FOR x IN 0 .. least(bw, cw - xb * bw) - 1 LOOP
                                blk[(k * bh + y) * bw + x + 1] :=
                                    cells[(b * ch + yb * bh + y) * cw + xb * bw + x + 1];
                            END LOOP;
                        END LOOP;
                    END LOOP;
                    EXECUTE format('INSERT INTO %s (rasterid, pyramidlevel, bandblocknumber, '
                                   'rowblocknumber, columnblocknumber, rasterblock) '
                                   'VALUES ($1, $2, $3, $4, $5, $6)', rdt)
                        USING gr.rasterid, lvl, bb, yb, xb,
                              sdo_geor_int.block_bytes(blk, depth, comp, inter, bw, bh, nb, quality);
                END LOOP;
            END LOOP;
        END LOOP;
    END LOOP;
    gr.metadata := sdo_geor.with_pyramid(gr.metadata,
        '<pyramid><type>DECREASE</type><resampling>' || method || '</resampling><maxLevel>'
        || levels || '</maxLevel></pyramid>');
END $$;
