-- The spatial extender's catalogue and the procedures that maintain it.
-- A database is enabled for spatial data by db2gse.st_enable_db, which
-- makes the catalogue: the coordinate systems, the spatial reference
-- systems (a view joining each to its coordinate system's definition) and
-- the registered spatial columns. The procedures end with the extender's
-- message pair (msg_code, msg_text); 0 is success. Codes given here:
--   -6     the column is registered with that reference system already
--   -7     no spatial reference system or coordinate system of that name
--   -8     the table or column to register does not exist
--   -803   a name or id that exists already (the call ends with a
--          warning of SQLSTATE 23505)
--   -1003  the column is registered with another reference system
--   -1006  the column to unregister is not registered
--   -1009  the table or column to unregister does not exist
--   -1045  the reference system is used by a registered column
-- The catalogue is written only through the procedures, which run with
-- the rights of the catalogue's owner. Nothing here commits: the caller
-- ends the transaction.

CREATE PROCEDURE db2gse.st_enable_db(INOUT msg_code integer, INOUT msg_text varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msg_code := 0;
  msg_text := NULL;
  CREATE TABLE IF NOT EXISTS db2gse.gse_coordinate_systems (
    coordsys_name varchar(128) PRIMARY KEY,
    definition varchar(2048) NOT NULL,
    organization varchar(128),
    organization_coordsys_id integer,
    description varchar(256));
  CREATE TABLE IF NOT EXISTS db2gse.gse_spatial_reference_systems (
    srs_name varchar(128) NOT NULL UNIQUE,
    srs_id integer PRIMARY KEY,
    x_offset float8 NOT NULL, x_scale float8 NOT NULL,
    y_offset float8 NOT NULL, y_scale float8 NOT NULL,
    z_offset float8 NOT NULL, z_scale float8 NOT NULL,
    m_offset float8 NOT NULL, m_scale float8 NOT NULL,
    coordsys_name varchar(128) NOT NULL REFERENCES db2gse.gse_coordinate_systems,
    description varchar(256));
  CREATE TABLE IF NOT EXISTS db2gse.st_geometry_columns (
    table_schema varchar(128) NOT NULL,
    table_name varchar(128) NOT NULL,
    column_name varchar(128) NOT NULL,
    type_schema varchar(128),
    type_name varchar(128),
    srs_name varchar(128),
    srs_id integer,
    PRIMARY KEY (table_schema, table_name, column_name));
  -- The tables of the registered columns, by the database's own key, so
  -- that the registrations follow a table's rename.
  CREATE TABLE IF NOT EXISTS db2gse.gse_geometry_tables (
    relid oid PRIMARY KEY,
    table_schema varchar(128) NOT NULL,
    table_name varchar(128) NOT NULL);
  CREATE OR REPLACE VIEW db2gse.st_coordinate_systems AS
    SELECT coordsys_name, 'UNSPECIFIED'::varchar(128) AS coordsys_type, definition,
           organization, organization_coordsys_id, description
      FROM db2gse.gse_coordinate_systems;
  CREATE OR REPLACE VIEW db2gse.st_spatial_reference_systems AS
    SELECT s.srs_name, s.srs_id, s.x_offset, s.x_scale, s.y_offset, s.y_scale, s.z_offset,
           s.z_scale, s.m_offset, s.m_scale, s.coordsys_name, c.organization,
           c.organization_coordsys_id, c.definition, s.description,
           -- The extent the offsets and scales can hold (53-bit integers).
           s.x_offset AS min_x, s.x_offset + 9007199254740991 / nullif(s.x_scale, 0) AS max_x,
           s.y_offset AS min_y, s.y_offset + 9007199254740991 / nullif(s.y_scale, 0) AS max_y,
           s.z_offset AS min_z, s.z_offset + 9007199254740991 / nullif(s.z_scale, 0) AS max_z,
           s.m_offset AS min_m, s.m_offset + 9007199254740991 / nullif(s.m_scale, 0) AS max_m
      FROM db2gse.gse_spatial_reference_systems s
      JOIN db2gse.gse_coordinate_systems c ON c.coordsys_name = s.coordsys_name;
  GRANT SELECT ON db2gse.st_coordinate_systems, db2gse.st_spatial_reference_systems,
                  db2gse.st_geometry_columns TO PUBLIC;
END $$;

CREATE PROCEDURE db2gse.st_create_coordsys(in_name varchar, in_definition varchar,
                                           in_organization varchar, in_org_id integer,
                                           in_description varchar,
                                           INOUT msg_code integer, INOUT msg_text varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msg_code := 0;
  msg_text := NULL;
  IF EXISTS (SELECT 1 FROM db2gse.gse_coordinate_systems
              WHERE coordsys_name = upper(in_name)) THEN
    msg_code := -803;
    msg_text := 'Coordinate system ' || in_name || ' exists already';
    RAISE WARNING USING ERRCODE = '23505', MESSAGE = msg_text;
    RETURN;
  END IF;
  INSERT INTO db2gse.gse_coordinate_systems
  VALUES (upper(in_name), in_definition, in_organization, in_org_id, in_description);
END $$;

CREATE PROCEDURE db2gse.st_alter_coordsys(in_name varchar, in_definition varchar,
                                          in_organization varchar, in_org_id integer,
                                          in_description varchar,
                                          INOUT msg_code integer, INOUT msg_text varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msg_code := 0;
  msg_text := NULL;
  UPDATE db2gse.gse_coordinate_systems
     SET definition = coalesce(in_definition, definition),
         organization = in_organization, organization_coordsys_id = in_org_id,
         description = in_description
   WHERE coordsys_name = upper(in_name);
  IF NOT FOUND THEN
    msg_code := -7;
    msg_text := 'Coordinate system ' || coalesce(in_name, '') || ' does not exist';
  END IF;
END $$;

-- Creating (alter_srs false) or altering a spatial reference system.
CREATE FUNCTION db2gse.gse_write_srs(alter_srs boolean, in_name varchar, in_id integer,
                                     x_off float8, x_sc float8, y_off float8, y_sc float8,
                                     z_off float8, z_sc float8, m_off float8, m_sc float8,
                                     in_coordsys varchar, in_description varchar,
                                     OUT code integer, OUT text varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  code := 0;
  text := NULL;
  IF NOT EXISTS (SELECT 1 FROM db2gse.gse_coordinate_systems
                  WHERE coordsys_name = upper(in_coordsys)) THEN
    code := -7;
    text := 'Coordinate system ' || coalesce(in_coordsys, '') || ' does not exist';
    RETURN;
  END IF;
  IF alter_srs THEN
    UPDATE db2gse.gse_spatial_reference_systems
       SET x_offset = x_off, x_scale = x_sc, y_offset = y_off, y_scale = y_sc, z_offset = z_off,
           z_scale = z_sc, m_offset = m_off, m_scale = m_sc, coordsys_name = upper(in_coordsys),
           description = in_description
     WHERE srs_name = upper(in_name);
    IF NOT FOUND THEN
      code := -7;
      text := 'Spatial reference system ' || coalesce(in_name, '') || ' does not exist';
    END IF;
    RETURN;
  END IF;
  INSERT INTO db2gse.gse_spatial_reference_systems
  VALUES (upper(in_name), in_id, x_off, x_sc, y_off, y_sc, z_off, z_sc, m_off, m_sc,
          upper(in_coordsys), in_description);
EXCEPTION
  WHEN unique_violation THEN
    code := -803;
    text := 'Spatial reference system ' || coalesce(in_name, '') || ' exists already';
  WHEN not_null_violation THEN
    code := -407;
    text := SQLERRM;
END $$;

CREATE PROCEDURE db2gse.st_create_srs(in_name varchar, in_id integer, x_off float8, x_sc float8,
                                      y_off float8, y_sc float8, z_off float8, z_sc float8,
                                      m_off float8, m_sc float8, in_coordsys varchar,
                                      in_description varchar,
                                      INOUT msg_code integer, INOUT msg_text varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  SELECT code, text INTO msg_code, msg_text
    FROM db2gse.gse_write_srs(false, in_name, in_id, x_off, x_sc, y_off, y_sc, z_off, z_sc,
                              m_off, m_sc, in_coordsys, in_description);
END $$;

-- The id of a system is kept: it names the system to the engine.
CREATE PROCEDURE db2gse.st_alter_srs(in_name varchar, in_id integer, x_off float8, x_sc float8,
                                     y_off float8, y_sc float8, z_off float8, z_sc float8,
                                     m_off float8, m_sc float8, in_coordsys varchar,
                                     in_description varchar,
                                     INOUT msg_code integer, INOUT msg_text varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  SELECT code, text INTO msg_code, msg_text
    FROM db2gse.gse_write_srs(true, in_name, in_id, x_off, x_sc, y_off, y_sc, z_off, z_sc,
                              m_off, m_sc, in_coordsys, in_description);
END $$;

CREATE PROCEDURE db2gse.st_drop_srs(in_name varchar, INOUT msg_code integer,
                                    INOUT msg_text varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msg_code := 0;
  msg_text := NULL;
  IF EXISTS (SELECT 1 FROM db2gse.st_geometry_columns WHERE srs_name = upper(in_name)) THEN
    msg_code := -1045;
    msg_text := 'Spatial reference system ' || in_name || ' is in use';
    RETURN;
  END IF;
  DELETE FROM db2gse.gse_spatial_reference_systems WHERE srs_name = upper(in_name);
  IF NOT FOUND THEN
    msg_code := -7;
    msg_text := 'Spatial reference system ' || coalesce(in_name, '') || ' does not exist';
  END IF;
END $$;

-- The PostgreSQL relation of a DB2 schema and table name: folded names
-- are kept in lower case.
CREATE FUNCTION db2gse.gse_relation(in_schema varchar, in_table varchar) RETURNS oid
LANGUAGE sql STABLE AS $$
  SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname IN (in_schema, lower(in_schema)) AND c.relname IN (in_table, lower(in_table))
   ORDER BY (n.nspname = in_schema) DESC, (c.relname = in_table) DESC LIMIT 1
$$;

CREATE FUNCTION db2gse.gse_column_type(in_schema varchar, in_table varchar, in_column varchar)
RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT format_type(a.atttypid, NULL) FROM pg_attribute a
   WHERE a.attrelid = db2gse.gse_relation(in_schema, in_table)
     AND a.attname IN (in_column, lower(in_column)) AND a.attnum > 0 AND NOT a.attisdropped
   ORDER BY (a.attname = in_column) DESC LIMIT 1
$$;

CREATE PROCEDURE db2gse.st_register_spatial_column(in_schema varchar, in_table varchar,
                                                   in_column varchar, in_srs varchar,
                                                   INOUT msg_code integer, INOUT msg_text varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  typ text := db2gse.gse_column_type(in_schema, in_table, in_column);
  id integer;
  old varchar;
BEGIN
  msg_code := 0;
  msg_text := NULL;
  SELECT srs_id INTO id FROM db2gse.gse_spatial_reference_systems
   WHERE srs_name = upper(in_srs);
  IF NOT FOUND THEN
    msg_code := -7;
    msg_text := 'Spatial reference system ' || coalesce(in_srs, '') || ' does not exist';
    RETURN;
  END IF;
  IF typ IS NULL THEN
    msg_code := -8;
    msg_text := 'Column ' || coalesce(in_schema, '') || '.' || coalesce(in_table, '') || '.'
                || coalesce(in_column, '') || ' does not exist';
    RETURN;
  END IF;
  SELECT srs_name INTO old FROM db2gse.st_geometry_columns
   WHERE table_schema = upper(in_schema) AND table_name = upper(in_table)
     AND column_name = upper(in_column);
  IF FOUND THEN
    IF old = upper(in_srs) THEN
      msg_code := -6;
      msg_text := 'The column is registered already';
    ELSE
      msg_code := -1003;
      msg_text := 'The column is registered with spatial reference system ' || old;
    END IF;
    RETURN;
  END IF;
  INSERT INTO db2gse.st_geometry_columns
  VALUES (upper(in_schema), upper(in_table), upper(in_column),
          upper(CASE WHEN typ LIKE '%.%' THEN split_part(typ, '.', 1) ELSE 'SYSIBM' END),
          upper(regexp_replace(typ, '^.*\.', '')), upper(in_srs), id);
  INSERT INTO db2gse.gse_geometry_tables
  VALUES (db2gse.gse_relation(in_schema, in_table), upper(in_schema), upper(in_table))
  ON CONFLICT (relid) DO UPDATE SET table_schema = excluded.table_schema,
                                    table_name = excluded.table_name;
END $$;

CREATE PROCEDURE db2gse.st_unregister_spatial_column(in_schema varchar, in_table varchar,
                                                     in_column varchar,
                                                     INOUT msg_code integer,
                                                     INOUT msg_text varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msg_code := 0;
  msg_text := NULL;
  DELETE FROM db2gse.st_geometry_columns
   WHERE table_schema = upper(in_schema) AND table_name = upper(in_table)
     AND column_name = upper(in_column);
  IF FOUND THEN
    DELETE FROM db2gse.gse_geometry_tables t
     WHERE t.table_schema = upper(in_schema) AND t.table_name = upper(in_table)
       AND NOT EXISTS (SELECT 1 FROM db2gse.st_geometry_columns g
                        WHERE g.table_schema = t.table_schema AND g.table_name = t.table_name);
    RETURN;
  END IF;
  IF db2gse.gse_column_type(in_schema, in_table, in_column) IS NULL THEN
    msg_code := -1009;
    msg_text := 'Column ' || coalesce(in_column, '') || ' does not exist';
  ELSE
    msg_code := -1006;
    msg_text := 'Column ' || coalesce(in_column, '') || ' is not registered';
  END IF;
END $$;

-- A renamed table keeps its registered columns under its new name; a
-- dropped table's entry goes (its oid may come back for another table).
CREATE FUNCTION db2gse.gse_follow_renames() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t record;
BEGIN
  IF to_regclass('db2gse.gse_geometry_tables') IS NULL THEN
    RETURN;
  END IF;
  FOR t IN SELECT g.relid, g.table_schema AS old_schema, g.table_name AS old_table,
                  sysibm.db2name(n.nspname) AS new_schema, sysibm.db2name(c.relname) AS new_table
             FROM pg_event_trigger_ddl_commands() d
             JOIN db2gse.gse_geometry_tables g ON g.relid = d.objid
             JOIN pg_class c ON c.oid = g.relid
             JOIN pg_namespace n ON n.oid = c.relnamespace
            WHERE d.classid = 'pg_class'::regclass
              AND (g.table_schema, g.table_name)
                  IS DISTINCT FROM (sysibm.db2name(n.nspname), sysibm.db2name(c.relname)) LOOP
    UPDATE db2gse.st_geometry_columns SET table_schema = t.new_schema, table_name = t.new_table
     WHERE table_schema = t.old_schema AND table_name = t.old_table;
    UPDATE db2gse.gse_geometry_tables SET table_schema = t.new_schema, table_name = t.new_table
     WHERE relid = t.relid;
  END LOOP;
END $$;
CREATE EVENT TRIGGER gse_tables_renamed ON ddl_command_end WHEN TAG IN ('ALTER TABLE')
  EXECUTE FUNCTION db2gse.gse_follow_renames();

CREATE FUNCTION db2gse.gse_forget_tables() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF to_regclass('db2gse.gse_geometry_tables') IS NULL THEN
    RETURN;
  END IF;
  DELETE FROM db2gse.gse_geometry_tables g USING pg_event_trigger_dropped_objects() d
   WHERE d.object_type = 'table' AND g.relid = d.objid;
END $$;
CREATE EVENT TRIGGER gse_tables_dropped ON sql_drop EXECUTE FUNCTION db2gse.gse_forget_tables();

GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA db2gse TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA db2gse TO PUBLIC;

-- Spatial indexes: the index type's parameters (the grid sizes of a grid
-- index, "g1,g2,g3") of each index of the type, shown by syscat.indexes.
CREATE TABLE db2gse.gse_index_extensions (
  indschema varchar(128) NOT NULL,
  indname varchar(128) NOT NULL,
  tabschema varchar(128) NOT NULL,
  tabname varchar(128) NOT NULL,
  colname varchar(128) NOT NULL,
  ieschema varchar(128) NOT NULL DEFAULT 'DB2GSE',
  iename varchar(128) NOT NULL DEFAULT 'SPATIAL_INDEX',
  iearguments varchar(256),
  PRIMARY KEY (indschema, indname));
GRANT SELECT ON db2gse.gse_index_extensions TO PUBLIC;

CREATE OR REPLACE VIEW syscat.indexes AS
SELECT sysibm.db2name(ni.nspname) AS indschema, sysibm.db2name(ci.relname) AS indname,
       sysibm.db2name(pg_get_userbyid(ci.relowner)::name) AS owner,
       sysibm.db2name(nt.nspname) AS tabschema, sysibm.db2name(ct.relname) AS tabname,
       (SELECT string_agg(CASE WHEN (x.o & 1) = 1 THEN '-' ELSE '+' END ||
                          sysibm.db2name(a.attname), '' ORDER BY x.k)
          FROM unnest(i.indkey::int2[], i.indoption::int2[]) WITH ORDINALITY AS x(col, o, k)
          JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = x.col)::varchar
         AS colnames,
       (CASE WHEN i.indisprimary THEN 'P' WHEN i.indisunique THEN 'U' ELSE 'D' END)::char(1)
         AS uniquerule,
       i.indnatts::smallint AS colcount, 'REG'::varchar AS indextype,
       x.ieschema, x.iename, x.iearguments
FROM pg_index i
JOIN pg_class ci ON ci.oid = i.indexrelid
JOIN pg_namespace ni ON ni.oid = ci.relnamespace
JOIN pg_class ct ON ct.oid = i.indrelid
JOIN pg_namespace nt ON nt.oid = ct.relnamespace
LEFT JOIN db2gse.gse_index_extensions x
  ON x.indschema = sysibm.db2name(ni.nspname) AND x.indname = sysibm.db2name(ci.relname)
WHERE nt.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast')
UNION ALL
-- An index of the type that PostgreSQL keeps in another form.
SELECT x.indschema, x.indname, x.tabschema, x.tabschema, x.tabname, ('+' || x.colname)::varchar,
       'D'::char(1), 1::smallint, 'REG'::varchar, x.ieschema, x.iename, x.iearguments
FROM db2gse.gse_index_extensions x
WHERE NOT EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                   WHERE sysibm.db2name(n.nspname) = x.indschema
                     AND sysibm.db2name(c.relname) = x.indname);
GRANT SELECT ON syscat.indexes TO PUBLIC;
