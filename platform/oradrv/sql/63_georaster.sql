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

-- Cubic convolution (a = -0.5) of the cells of one level into the level
-- nw x nh cells: the kernel stretched by the level's ratio (four cells of
-- the level before on each side), rows first, then columns; at the raster's
-- edges the kernel keeps the cells inside and its weights are scaled to sum
-- to one. Values are rounded and clamped to 0-255.
CREATE FUNCTION sdo_geor_int.cubic_weight(x double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE AS $$
SELECT CASE WHEN abs(x) < 1 THEN (1.5 * abs(x) - 2.5) * abs(x) * abs(x) + 1
            WHEN abs(x) < 2 THEN ((-0.5 * abs(x) + 2.5) * abs(x) - 4) * abs(x) + 2
            ELSE 0 END
$$;

CREATE FUNCTION sdo_geor_int.cubic_level(cells integer[], cw integer, ch integer, nw integer,
                                         nh integer)
RETURNS integer[] LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    rx double precision := cw::double precision / nw;
    ry double precision := ch::double precision / nh;
    sc double precision;
    rad double precision;
    c double precision;
    s0 integer;
    s1 integer;
    wt double precision[];
    total double precision;
    v double precision;
    rows double precision[] := array_fill(0::double precision, ARRAY[nw * ch]);
    out integer[] := array_fill(0, ARRAY[nw * nh]);
    x integer;
    y integer;
    j integer;
BEGIN
    sc := 1.0 / rx;
    rad := 2.0 / sc;
    FOR x IN 0 .. nw - 1 LOOP
        c := (x + 0.5) * rx;
        s0 := greatest(floor(c - rad + 0.5)::integer, 0);
        s1 := least(floor(c + rad + 0.5)::integer, cw);
        wt := '{}';
        total := 0;
        FOR j IN s0 .. s1 - 1 LOOP
            wt := wt || sdo_geor_int.cubic_weight(sc * (j - c + 0.5));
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
    rad := 2.0 / sc;
    FOR y IN 0 .. nh - 1 LOOP
        c := (y + 0.5) * ry;
        s0 := greatest(floor(c - rad + 0.5)::integer, 0);
        s1 := least(floor(c + rad + 0.5)::integer, ch);
        wt := '{}';
        total := 0;
        FOR j IN s0 .. s1 - 1 LOOP
            wt := wt || sdo_geor_int.cubic_weight(sc * (j - c + 0.5));
            total := total + wt[j - s0 + 1];
        END LOOP;
        FOR x IN 0 .. nw - 1 LOOP
            v := 0;
            FOR j IN s0 .. s1 - 1 LOOP
                v := v + wt[j - s0 + 1] * rows[j * nw + x + 1];
            END LOOP;
            out[y * nw + x + 1] := least(greatest(floor(v / total + 0.5)::integer, 0), 255);
        END LOOP;
    END LOOP;
    RETURN out;
END $$;

-- Builds the raster's pyramid levels 1 to rLevel from level 0, each level
-- half the size of the one before (rounded up), its cells sampled from the
-- level before: the nearest cell (resampling NN), the mean of the 2 x 2
-- cells (BILINEAR) or the cubic convolution above (CUBIC). Blocks keep the raster's block size. The cells of one
-- byte (1BIT to 8BIT_S) without compression, band by band (BSQ), are what
-- it reads; other rasters are refused. params: 'rLevel=n, resampling=NN'.
CREATE PROCEDURE sdo_geor.generatepyramid(INOUT gr mdsys.sdo_georaster, params text)
LANGUAGE plpgsql AS $$
DECLARE
    sch text;
    rdt text;
    levels integer := coalesce(substring(params FROM '(?i)rlevel\s*=\s*([0-9]+)')::integer, 0);
    method text := upper(coalesce(substring(params FROM '(?i)resampling\s*=\s*([A-Za-z]+)'), 'NN'));
    depth text := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/cellDepth');
    comp text := coalesce(sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/compression/type'),
                          'NONE');
    w integer := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/dimensionSize[@type="COLUMN"]/size')::integer;
    h integer := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/dimensionSize[@type="ROW"]/size')::integer;
    bands integer := coalesce(sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/dimensionSize[@type="BAND"]/size')::integer, 1);
    bw integer := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/blocking/columnBlockSize')::integer;
    bh integer := sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/blocking/rowBlockSize')::integer;
    inter text := coalesce(sdo_geor.meta(gr, '/georasterMetadata/rasterInfo/interleaving'), 'BSQ');
    b integer;
    lvl integer;
    cw integer;
    ch integer;
    nw integer;
    nh integer;
    cells integer[];
    half integer[];
    r record;
    x integer;
    y integer;
    k integer;
    xb integer;
    yb integer;
    block bytea;
BEGIN
    IF gr IS NULL OR gr.rasterid IS NULL THEN
        RAISE EXCEPTION 'the raster is NULL' USING ERRCODE = '22004';
    END IF;
    IF depth NOT IN ('1BIT', '2BIT', '4BIT', '8BIT_U', '8BIT_S') OR comp <> 'NONE' OR
       (bands > 1 AND inter <> 'BSQ') THEN
        RAISE EXCEPTION 'pyramids of % cells compressed % (%) are not built', depth, comp, inter
            USING ERRCODE = '0A000';
    END IF;
    IF method NOT IN ('NN', 'BILINEAR', 'CUBIC') THEN
        RAISE EXCEPTION 'the resampling % is not built', method USING ERRCODE = '0A000';
    END IF;
    sch := sdo_geor_int.rdt_schema(gr.rasterdatatable);
    rdt := format('%I.%I', sch, lower(gr.rasterdatatable));
    EXECUTE format('DELETE FROM %s WHERE rasterid = $1 AND pyramidlevel > 0', rdt)
        USING gr.rasterid;
    FOR b IN 0 .. bands - 1 LOOP
        -- Level 0 assembled from its blocks.
        cw := w;
        ch := h;
        cells := array_fill(0, ARRAY[cw * ch]);
        FOR r IN EXECUTE format('SELECT rowblocknumber::integer AS br, '
                                'columnblocknumber::integer AS bc, rasterblock FROM %s '
                                'WHERE rasterid = $1 AND pyramidlevel = 0 AND '
                                'bandblocknumber = $2', rdt)
            USING gr.rasterid, b LOOP
            FOR y IN 0 .. bh - 1 LOOP
                FOR x IN 0 .. bw - 1 LOOP
                    k := y * bw + x;
                    IF r.bc * bw + x < cw AND r.br * bh + y < ch AND
                       k < length(r.rasterblock) THEN
                        cells[(r.br * bh + y) * cw + r.bc * bw + x + 1] :=
                            get_byte(r.rasterblock, k);
                    END IF;
                END LOOP;
            END LOOP;
        END LOOP;
        FOR lvl IN 1 .. levels LOOP
            nw := (cw + 1) / 2;
            nh := (ch + 1) / 2;
            IF method = 'CUBIC' THEN
                half := sdo_geor_int.cubic_level(cells, cw, ch, nw, nh);
            ELSE
                half := array_fill(0, ARRAY[nw * nh]);
                FOR y IN 0 .. nh - 1 LOOP
                    FOR x IN 0 .. nw - 1 LOOP
                        IF method = 'NN' THEN
                            half[y * nw + x + 1] := cells[(2 * y) * cw + 2 * x + 1];
                        ELSE
                            half[y * nw + x + 1] :=
                                (cells[(2 * y) * cw + 2 * x + 1]
                                 + cells[(2 * y) * cw + least(2 * x + 1, cw - 1) + 1]
                                 + cells[least(2 * y + 1, ch - 1) * cw + 2 * x + 1]
                                 + cells[least(2 * y + 1, ch - 1) * cw + least(2 * x + 1, cw - 1) + 1]
                                 + 2) / 4;
                        END IF;
                    END LOOP;
                END LOOP;
            END IF;
            cells := half;
            cw := nw;
            ch := nh;
            -- The level's blocks.
            FOR yb IN 0 .. (ch - 1) / bh LOOP
                FOR xb IN 0 .. (cw - 1) / bw LOOP
                    block := decode(repeat('00', bw * bh), 'hex');
                    FOR y IN 0 .. bh - 1 LOOP
                        FOR x IN 0 .. bw - 1 LOOP
                            IF xb * bw + x < cw AND yb * bh + y < ch THEN
                                block := set_byte(block, y * bw + x,
                                                  cells[(yb * bh + y) * cw + xb * bw + x + 1]);
                            END IF;
                        END LOOP;
                    END LOOP;
                    EXECUTE format('INSERT INTO %s (rasterid, pyramidlevel, bandblocknumber, '
                                   'rowblocknumber, columnblocknumber, rasterblock) '
                                   'VALUES ($1, $2, $3, $4, $5, $6)', rdt)
                        USING gr.rasterid, lvl, b, yb, xb, block;
                END LOOP;
            END LOOP;
        END LOOP;
    END LOOP;
    gr.metadata := sdo_geor.with_pyramid(gr.metadata,
        '<pyramid><type>DECREASE</type><resampling>' || method || '</resampling><maxLevel>'
        || levels || '</maxLevel></pyramid>');
END $$;
