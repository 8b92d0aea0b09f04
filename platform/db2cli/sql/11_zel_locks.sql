-- The engine's lock procedures in schema ZEL over LAYER_LOCKS,
-- STATE_LOCKS, TABLE_LOCKS and OBJECT_LOCKS. A new lock conflicts with a lock of another connection
-- (zel_id) on the same object when either of the two is exclusive; for
-- layer locks only when their areas meet (a lock without area covers the
-- whole layer). A conflict is refused with -20049. Writers of one object's
-- locks take a transaction lock on it first without waiting, so that a
-- change of another connection not yet committed counts as a conflict and
-- no call waits. A lock to change or delete that does not exist gives
-- -20048 where the caller needs to know. Nothing here commits.
--
-- The procedures run with their owner's authority, as DB2 runs a routine's
-- SQL with that of its package's binder (the instance owner): the server of
-- any user writes its own rows of these tables, which users cannot write
-- themselves. Their names are qualified; the search path is the catalog's.

CREATE PROCEDURE zel.zel_lock_guard(kind integer, object_key integer, INOUT free boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  free := pg_catalog.pg_try_advisory_xact_lock(1514930100 + kind, object_key);
END $$;

CREATE FUNCTION zel.zel_areas_meet(aminx integer, aminy integer, amaxx integer, amaxy integer,
                                   bminx integer, bminy integer, bmaxx integer, bmaxy integer)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
  SELECT aminx IS NULL OR bminx IS NULL
      OR (aminx <= bmaxx AND bminx <= amaxx AND aminy <= bmaxy AND bminy <= amaxy)
$$;

-- The layer lock of (zel_id, layer_id, autolock) after a conflict test.
CREATE PROCEDURE zel.zel_set_layer_lock(in_zel integer, in_layer integer, in_auto varchar,
                                        in_type varchar, in_minx integer, in_miny integer,
                                        in_maxx integer, in_maxy integer, must_exist boolean,
                                        INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  free boolean;
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF in_zel IS NULL OR in_layer IS NULL OR in_type IS NULL OR in_type NOT IN ('S', 'E')
     OR in_auto IS NULL OR in_auto NOT IN ('Y', 'N') THEN
    msgcode := -20066;
    reserved := 'Invalid layer lock';
    RETURN;
  END IF;
  CALL zel.zel_lock_guard(1, in_layer, free);
  IF NOT free OR EXISTS (
      SELECT 1 FROM zel.layer_locks l
       WHERE l.layer_id = in_layer AND l.zel_id <> in_zel
         AND (l.lock_type = 'E' OR in_type = 'E')
         AND zel.zel_areas_meet(in_minx, in_miny, in_maxx, in_maxy,
                                l.minx, l.miny, l.maxx, l.maxy)) THEN
    msgcode := -20049;
    reserved := 'Lock conflict on layer ' || in_layer;
    RETURN;
  END IF;
  DELETE FROM zel.layer_locks
   WHERE zel_id = in_zel AND layer_id = in_layer AND autolock = in_auto;
  IF must_exist AND NOT FOUND THEN
    msgcode := -20048;
    reserved := 'No lock on layer ' || in_layer;
    RETURN;
  END IF;
  INSERT INTO zel.layer_locks (zel_id, layer_id, autolock, lock_type, minx, miny, maxx, maxy)
  VALUES (in_zel, in_layer, in_auto, in_type, in_minx, in_miny, in_maxx, in_maxy);
END $$;

CREATE PROCEDURE zel.zel_add_layerLock(in_zel integer, in_layer integer, in_auto varchar,
                                          in_type varchar, in_minx integer, in_miny integer,
                                          in_maxx integer, in_maxy integer,
                                          INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  CALL zel.zel_set_layer_lock(in_zel, in_layer, in_auto, in_type, in_minx, in_miny, in_maxx,
                              in_maxy, false, msgcode, reserved);
END $$;

CREATE PROCEDURE zel.zel_upd_layerLock(in_zel integer, in_layer integer, in_auto varchar,
                                          in_type varchar, in_minx integer, in_miny integer,
                                          in_maxx integer, in_maxy integer,
                                          INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  CALL zel.zel_set_layer_lock(in_zel, in_layer, in_auto, in_type, in_minx, in_miny, in_maxx,
                              in_maxy, true, msgcode, reserved);
END $$;

CREATE PROCEDURE zel.zel_delete_lyrLk(in_zel integer, in_layer integer, in_auto varchar,
                                         INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.layer_locks
   WHERE zel_id = in_zel AND layer_id = in_layer AND autolock = in_auto;
  IF NOT FOUND THEN
    msgcode := -20048;
    reserved := 'No lock on layer ' || in_layer;
  END IF;
END $$;

CREATE PROCEDURE zel.zel_del_lyrLkbyId(in_zel integer, INOUT msgcode integer,
                                          INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.layer_locks WHERE zel_id = in_zel;
END $$;

CREATE PROCEDURE zel.zel_add_tableLock(in_zel integer, in_registration integer,
                                          in_type varchar, INOUT msgcode integer,
                                          INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  free boolean;
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF in_zel IS NULL OR in_registration IS NULL OR in_type IS NULL
     OR in_type NOT IN ('S', 'E') THEN
    msgcode := -20066;
    reserved := 'Invalid table lock';
    RETURN;
  END IF;
  CALL zel.zel_lock_guard(3, in_registration, free);
  IF NOT free OR EXISTS (
      SELECT 1 FROM zel.table_locks l
       WHERE l.registration_id = in_registration AND l.zel_id <> in_zel
         AND (l.lock_type = 'E' OR in_type = 'E')) THEN
    msgcode := -20049;
    reserved := 'Lock conflict on table ' || in_registration;
    RETURN;
  END IF;
  DELETE FROM zel.table_locks WHERE zel_id = in_zel AND registration_id = in_registration;
  INSERT INTO zel.table_locks (zel_id, registration_id, lock_type)
  VALUES (in_zel, in_registration, in_type);
END $$;

CREATE PROCEDURE zel.zel_del_tableLock(in_zel integer, in_registration integer,
                                          INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.table_locks WHERE zel_id = in_zel AND registration_id = in_registration;
  IF NOT FOUND THEN
    msgcode := -20048;
    reserved := 'No lock on table ' || in_registration;
  END IF;
END $$;

CREATE PROCEDURE zel.zel_del_tabLkbyId(in_zel integer, INOUT msgcode integer,
                                          INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.table_locks WHERE zel_id = in_zel;
END $$;

-- State locks: '-' shared tree, 'X' exclusive tree, 'S' shared, 'E'
-- exclusive, 'M' mark; X, E and M are exclusive. A connection's lock of
-- the same kind (autolock and type) on the state is replaced.
CREATE PROCEDURE zel.zel_add_stateLock(in_zel integer, in_state bigint, in_auto varchar,
                                       in_type varchar, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  free boolean;
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF in_zel IS NULL OR in_state IS NULL OR in_type IS NULL
     OR in_type NOT IN ('-', 'X', 'S', 'E', 'M') OR in_auto IS NULL
     OR in_auto NOT IN ('Y', 'N') THEN
    msgcode := -20066;
    reserved := 'Invalid state lock';
    RETURN;
  END IF;
  CALL zel.zel_lock_guard(2, (in_state % 2147483647)::integer, free);
  IF NOT free OR EXISTS (
      SELECT 1 FROM zel.state_locks l
       WHERE l.state_id = in_state AND l.zel_id <> in_zel
         AND (l.lock_type IN ('X', 'E', 'M') OR in_type IN ('X', 'E', 'M'))) THEN
    msgcode := -20049;
    reserved := 'Lock conflict on state ' || in_state;
    RETURN;
  END IF;
  DELETE FROM zel.state_locks
   WHERE zel_id = in_zel AND state_id = in_state AND autolock = in_auto
     AND (in_auto = 'N' OR lock_type = in_type);
  INSERT INTO zel.state_locks (zel_id, state_id, autolock, lock_type)
  VALUES (in_zel, in_state, in_auto, in_type);
END $$;

CREATE PROCEDURE zel.zel_del_stateLock(in_zel integer, in_state bigint, in_auto varchar,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.state_locks WHERE zel_id = in_zel AND state_id = in_state AND autolock = in_auto;
  IF NOT FOUND THEN
    msgcode := -20048;
    reserved := 'No lock on state ' || in_state;
  END IF;
END $$;

CREATE PROCEDURE zel.zel_del_stLk_byId(in_zel integer, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.state_locks WHERE zel_id = in_zel;
END $$;

-- Object locks: an object is (object_id, object_type, application_id).
CREATE PROCEDURE zel.zel_add_objLock(in_zel integer, in_object integer, in_object_type integer,
                                     in_application integer, in_auto varchar, in_type varchar,
                                     INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  free boolean;
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF in_zel IS NULL OR in_object IS NULL OR in_object_type IS NULL OR in_application IS NULL
     OR in_type IS NULL OR in_type NOT IN ('S', 'E') OR in_auto IS NULL
     OR in_auto NOT IN ('Y', 'N') THEN
    msgcode := -20066;
    reserved := 'Invalid object lock';
    RETURN;
  END IF;
  CALL zel.zel_lock_guard(4, in_object, free);
  IF NOT free OR EXISTS (
      SELECT 1 FROM zel.object_locks l
       WHERE l.object_id = in_object AND l.object_type = in_object_type
         AND l.application_id = in_application AND l.zel_id <> in_zel
         AND (l.lock_type = 'E' OR in_type = 'E')) THEN
    msgcode := -20049;
    reserved := 'Lock conflict on object ' || in_object;
    RETURN;
  END IF;
  DELETE FROM zel.object_locks
   WHERE zel_id = in_zel AND object_id = in_object AND object_type = in_object_type
     AND application_id = in_application AND autolock = in_auto;
  INSERT INTO zel.object_locks (zel_id, object_id, object_type, application_id, autolock,
                                lock_type)
  VALUES (in_zel, in_object, in_object_type, in_application, in_auto, in_type);
END $$;

CREATE PROCEDURE zel.zel_del_objLock(in_zel integer, in_object integer, in_object_type integer,
                                     in_application integer, in_auto varchar,
                                     INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.object_locks
   WHERE zel_id = in_zel AND object_id = in_object AND object_type = in_object_type
     AND application_id = in_application AND autolock = in_auto;
  IF NOT FOUND THEN
    msgcode := -20048;
    reserved := 'No lock on object ' || in_object;
  END IF;
END $$;

CREATE PROCEDURE zel.zel_del_objLkbyId(in_zel integer, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.object_locks WHERE zel_id = in_zel;
END $$;

GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA zel TO PUBLIC;
GRANT EXECUTE ON FUNCTION zel.zel_areas_meet TO PUBLIC;
