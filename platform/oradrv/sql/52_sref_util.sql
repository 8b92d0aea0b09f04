-- The engine package sref_util: the instance's spatial references
-- (SPATIAL_REFERENCES).
--
-- The package answers its release, which an installation checks, and
-- writes the rows; errors reach the caller as application errors (-20255:
-- no such srid) or as the database's own.
CREATE SCHEMA IF NOT EXISTS sref_util;
GRANT USAGE ON SCHEMA sref_util TO PUBLIC;

CREATE FUNCTION sref_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1003';

-- The spatial references of the instance owner's schema (first on the
-- search path of the calling block).
CREATE TYPE sref_util.sref_record_t AS (
  srid integer, description text, auth_name text, auth_srid integer,
  falsex double precision, falsey double precision, xyunits double precision,
  falsez double precision, zunits double precision, falsem double precision,
  munits double precision, xycluster_tol double precision, zcluster_tol double precision,
  mcluster_tol double precision, object_flags integer, srtext text
);

-- Holds the table against every other writer until the caller's commit.
CREATE PROCEDURE sref_util.lock_spatial_references()
LANGUAGE plpgsql AS $$
BEGIN
  LOCK TABLE spatial_references IN EXCLUSIVE MODE NOWAIT;
END
$$;

CREATE PROCEDURE sref_util.insert_spatial_references(spatial sref_util.sref_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO spatial_references (srid, description, auth_name, auth_srid, falsex, falsey,
                                  xyunits, falsez, zunits, falsem, munits, xycluster_tol,
                                  zcluster_tol, mcluster_tol, object_flags, srtext)
  VALUES (spatial.srid, spatial.description, spatial.auth_name, spatial.auth_srid,
          spatial.falsex, spatial.falsey, spatial.xyunits, spatial.falsez, spatial.zunits,
          spatial.falsem, spatial.munits, spatial.xycluster_tol, spatial.zcluster_tol,
          spatial.mcluster_tol, spatial.object_flags, spatial.srtext);
END
$$;

-- Rewrites every value of the row of the record's srid (-20255 without one).
CREATE PROCEDURE sref_util.alter_spatial_references(spatial sref_util.sref_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE spatial_references r
     SET description = spatial.description, auth_name = spatial.auth_name,
         auth_srid = spatial.auth_srid, falsex = spatial.falsex, falsey = spatial.falsey,
         xyunits = spatial.xyunits, falsez = spatial.falsez, zunits = spatial.zunits,
         falsem = spatial.falsem, munits = spatial.munits,
         xycluster_tol = spatial.xycluster_tol, zcluster_tol = spatial.zcluster_tol,
         mcluster_tol = spatial.mcluster_tol, object_flags = spatial.object_flags,
         srtext = spatial.srtext
   WHERE r.srid = spatial.srid;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no spatial reference %', spatial.srid USING ERRCODE = 'Z0255';
  END IF;
END
$$;

CREATE PROCEDURE sref_util.delete_spatial_references(sref_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM spatial_references r WHERE r.srid = sref_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no spatial reference %', sref_id USING ERRCODE = 'Z0255';
  END IF;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sref_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA sref_util TO PUBLIC;
