-- The engine's procedures of SPATIAL_REFERENCE_AUX, the row that carries
-- what the extender's spatial reference system has no column for: the
-- object flags and the cluster tolerances. Each ends with the status pair
-- (msgCode, reserved): 0 is success, -803 a row of that id exists, +100 no
-- row of that id, -204 no table. Nothing here commits.

CREATE PROCEDURE zel.zel_insert_sref_ax(in_srid integer, in_flags integer, in_xytol float8,
                                        in_ztol float8, in_mtol float8,
                                        INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF EXISTS (SELECT 1 FROM zel.spatial_reference_aux WHERE srs_id = in_srid) THEN
    msgcode := -803;
    reserved := 'Spatial reference ' || coalesce(in_srid::text, '') || ' exists already';
    RETURN;
  END IF;
  INSERT INTO zel.spatial_reference_aux (srs_id, object_flags, xycluster_tol, zcluster_tol,
                                         mcluster_tol)
  VALUES (in_srid, coalesce(in_flags, 0), in_xytol, in_ztol, in_mtol);
EXCEPTION
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- A spatial reference without its row gets one.
CREATE PROCEDURE zel.zel_update_sref_ax(in_srid integer, in_flags integer, in_xytol float8,
                                        in_ztol float8, in_mtol float8,
                                        INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.spatial_reference_aux
     SET object_flags = coalesce(in_flags, 0), xycluster_tol = in_xytol, zcluster_tol = in_ztol,
         mcluster_tol = in_mtol
   WHERE srs_id = in_srid;
  IF NOT FOUND THEN
    INSERT INTO zel.spatial_reference_aux (srs_id, object_flags, xycluster_tol, zcluster_tol,
                                           mcluster_tol)
    VALUES (in_srid, coalesce(in_flags, 0), in_xytol, in_ztol, in_mtol);
  END IF;
EXCEPTION
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- A spatial reference without its row is no failure: there is nothing
-- left to delete.
CREATE PROCEDURE zel.zel_delete_sref_ax(in_srid integer, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.spatial_reference_aux WHERE srs_id = in_srid;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;
