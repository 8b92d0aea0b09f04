-- The extender's grid index on a spatial column: a GiST index over the
-- shapes' envelopes under the index's name, its grid sizes ("g1,g2,g3")
-- kept in db2gse.gse_index_extensions, where syscat.indexes shows them as
-- IEARGUMENTS. Dropping the index (or its table) forgets them.
-- The grid sizes of a new index of the caller's.
CREATE FUNCTION db2gse.gse_note_spatial_index(idx regclass, col name, args varchar) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  SELECT n.nspname AS sch, ci.relname AS iname, ct.relname AS tname, ci.relowner INTO r
    FROM pg_index i JOIN pg_class ci ON ci.oid = i.indexrelid
    JOIN pg_class ct ON ct.oid = i.indrelid JOIN pg_namespace n ON n.oid = ci.relnamespace
   WHERE i.indexrelid = idx;
  IF NOT FOUND OR NOT pg_has_role(session_user, r.relowner, 'USAGE') THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'not the owner of the index';
  END IF;
  DELETE FROM db2gse.gse_index_extensions
   WHERE indschema = sysibm.db2name(r.sch) AND indname = sysibm.db2name(r.iname);
  INSERT INTO db2gse.gse_index_extensions (indschema, indname, tabschema, tabname, colname,
                                           iearguments)
  VALUES (sysibm.db2name(r.sch), sysibm.db2name(r.iname), sysibm.db2name(r.sch),
          sysibm.db2name(r.tname), sysibm.db2name(col), args);
END $$;
GRANT EXECUTE ON FUNCTION db2gse.gse_note_spatial_index TO PUBLIC;

CREATE PROCEDURE db2gse.gse_create_spatial_index(in_index varchar, in_table varchar,
                                                 in_column varchar, in_args varchar)
LANGUAGE plpgsql AS $$
DECLARE
  rel regclass := to_regclass(in_table);
  col name;
  sch name;
  other varchar;
BEGIN
  IF rel IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42P01',
      MESSAGE = format('relation "%s" does not exist', in_table);
  END IF;
  SELECT a.attname INTO col FROM pg_attribute a
   WHERE a.attrelid = rel AND a.attnum > 0 AND NOT a.attisdropped
     AND a.attname IN (in_column, lower(in_column))
   ORDER BY (a.attname = in_column) DESC LIMIT 1;
  IF col IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42703',
      MESSAGE = format('column "%s" does not exist', in_column);
  END IF;
  SELECT n.nspname INTO sch FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE c.oid = rel;
  -- A column has one grid index of the extender: a second one is not made,
  -- with DB2's warning (SQL0605W) that names the index there is, and the
  -- statement succeeds.
  SELECT x.indname INTO other FROM db2gse.gse_index_extensions x
   WHERE x.tabschema = sysibm.db2name(sch) AND x.tabname = sysibm.db2name(
           (SELECT c.relname FROM pg_class c WHERE c.oid = rel))
     AND x.colname = sysibm.db2name(col) AND x.indname <> sysibm.db2name(in_index::name)
   LIMIT 1;
  IF other IS NOT NULL THEN
    RAISE WARNING USING ERRCODE = '01550',
      MESSAGE = format('The index was not created because the index "%s.%s" already exists '
                       'with the required description.', sysibm.db2name(sch), other);
    RETURN;
  END IF;
  EXECUTE format('CREATE INDEX %I ON %s USING gist (box(point((%I).minx, (%I).miny), '
                 'point((%I).maxx, (%I).maxy)))', in_index, rel, col, col, col, col);
  PERFORM db2gse.gse_note_spatial_index(
    to_regclass(quote_ident(sch) || '.' || quote_ident(in_index)),
                                        col, in_args);
END $$;
GRANT EXECUTE ON PROCEDURE db2gse.gse_create_spatial_index TO PUBLIC;

CREATE FUNCTION db2gse.gse_forget_indexes() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM db2gse.gse_index_extensions x
   USING pg_event_trigger_dropped_objects() d
   WHERE d.object_type = 'index' AND x.indschema = sysibm.db2name(d.schema_name::name)
     AND x.indname = sysibm.db2name(d.object_name::name);
END $$;
CREATE EVENT TRIGGER gse_index_dropped ON sql_drop EXECUTE FUNCTION db2gse.gse_forget_indexes();
