-- The engine package lock_util: the lock rows of the instance's connections
-- (LAYER_LOCKS, STATE_LOCKS, TABLE_LOCKS, OBJECT_LOCKS in the instance
-- owner's schema, first on the search path of the owner's session).
--
-- A new lock conflicts with a lock of another engine id on the same object
-- when either of the two is exclusive (layer and area locks: when their
-- areas meet, a whole-layer lock meeting every area). A conflict is refused
-- with -20049 (the engine's lock conflict). Writers of one object's locks
-- take a transaction lock on it first, without waiting: a connection whose
-- change of the same object's locks is not committed yet counts as a
-- conflicting holder, so two connections never both win and none waits.
CREATE SCHEMA IF NOT EXISTS lock_util;
GRANT USAGE ON SCHEMA lock_util TO PUBLIC;

CREATE FUNCTION lock_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1006';

CREATE TYPE lock_util.layer_lock_t AS (
  zel_id integer, layer_id integer, autolock text, lock_type text,
  minx numeric, miny numeric, maxx numeric, maxy numeric);
CREATE TYPE lock_util.state_lock_t AS (
  zel_id integer, state_id numeric, autolock text, lock_type text);
CREATE TYPE lock_util.table_lock_t AS (
  zel_id integer, registration_id integer, lock_type text);
CREATE TYPE lock_util.object_lock_t AS (
  zel_id integer, object_id integer, object_type integer, application_id integer,
  autolock text, lock_type text);

-- The transaction lock of one object's locks (kind 1 layers, 2 states,
-- 3 tables, 4 objects); a conflict when another transaction holds it.
CREATE PROCEDURE lock_util.guard(kind numeric, object_key bigint)
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT pg_catalog.pg_try_advisory_xact_lock((1514930000 + kind)::integer,
                                               (object_key % 2147483647)::integer) THEN
    RAISE EXCEPTION 'lock conflict: locks of the object are being changed by another connection'
      USING ERRCODE = 'Z0049';
  END IF;
END
$$;

CREATE PROCEDURE lock_util.conflict(what text)
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'lock conflict: %', what USING ERRCODE = 'Z0049';
END
$$;

CREATE FUNCTION lock_util.areas_meet(a lock_util.layer_lock_t, bminx numeric, bminy numeric,
                                     bmaxx numeric, bmaxy numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT a.minx IS NULL OR bminx IS NULL
      OR (a.minx <= bmaxx AND bminx <= a.maxx AND a.miny <= bmaxy AND bminy <= a.maxy)
$$;

-- ---- Layer locks -------------------------------------------------------------

CREATE PROCEDURE lock_util.check_layer_lock(layer_lock lock_util.layer_lock_t)
LANGUAGE plpgsql AS $$
BEGIN
  IF layer_lock.zel_id IS NULL OR layer_lock.layer_id IS NULL
     OR layer_lock.lock_type NOT IN ('S', 'E') OR layer_lock.autolock NOT IN ('Y', 'N') THEN
    RAISE EXCEPTION 'invalid layer lock' USING ERRCODE = 'Z0066';
  END IF;
  CALL lock_util.guard(1, layer_lock.layer_id);
  IF EXISTS (SELECT 1 FROM layer_locks l
              WHERE l.layer_id = layer_lock.layer_id AND l.zel_id <> layer_lock.zel_id
                AND (l.lock_type = 'E' OR layer_lock.lock_type = 'E')
                AND lock_util.areas_meet(layer_lock, l.minx, l.miny, l.maxx, l.maxy)) THEN
    CALL lock_util.conflict('layer ' || layer_lock.layer_id);
  END IF;
END
$$;

CREATE PROCEDURE lock_util.add_layer_lock(layer_lock lock_util.layer_lock_t)
LANGUAGE plpgsql AS $$
BEGIN
  CALL lock_util.check_layer_lock(layer_lock);
  INSERT INTO layer_locks (zel_id, layer_id, autolock, lock_type, minx, miny, maxx, maxy)
  VALUES (layer_lock.zel_id, layer_lock.layer_id, layer_lock.autolock, layer_lock.lock_type,
          layer_lock.minx, layer_lock.miny, layer_lock.maxx, layer_lock.maxy);
END
$$;

-- Changes the connection's lock of the kind (automatic or explicit) on the
-- layer; -20048 when it holds none.
CREATE PROCEDURE lock_util.modify_layer_lock(layer_lock lock_util.layer_lock_t)
LANGUAGE plpgsql AS $$
BEGIN
  CALL lock_util.check_layer_lock(layer_lock);
  UPDATE layer_locks l
     SET lock_type = layer_lock.lock_type, minx = layer_lock.minx, miny = layer_lock.miny,
         maxx = layer_lock.maxx, maxy = layer_lock.maxy
   WHERE l.ctid = (SELECT k.ctid FROM layer_locks k
                    WHERE k.zel_id = layer_lock.zel_id AND k.layer_id = layer_lock.layer_id
                      AND k.autolock = layer_lock.autolock LIMIT 1);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no lock on layer %', layer_lock.layer_id USING ERRCODE = 'Z0048';
  END IF;
END
$$;

-- Removes one lock of the kind of the connection on the layer.
CREATE PROCEDURE lock_util.delete_layer_lock(zel_id numeric, layer_id numeric, autolock text)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM layer_locks l
   WHERE l.ctid = (SELECT k.ctid FROM layer_locks k
                    WHERE k.zel_id = delete_layer_lock.zel_id
                      AND k.layer_id = delete_layer_lock.layer_id
                      AND k.autolock = delete_layer_lock.autolock LIMIT 1);
END
$$;

CREATE PROCEDURE lock_util.delete_layer_locks_by_zel_id(zel_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM layer_locks l WHERE l.zel_id = delete_layer_locks_by_zel_id.zel_id;
END
$$;

-- ---- State locks ("-" shared tree, "X" exclusive tree, "S" shared state,
--      "E" exclusive state, "M" state mark; X, E and M are exclusive) ----------

CREATE PROCEDURE lock_util.add_state_lock(state_lock lock_util.state_lock_t)
LANGUAGE plpgsql AS $$
BEGIN
  IF state_lock.zel_id IS NULL OR state_lock.state_id IS NULL
     OR state_lock.lock_type NOT IN ('-', 'X', 'S', 'E', 'M')
     OR state_lock.autolock NOT IN ('Y', 'N') THEN
    RAISE EXCEPTION 'invalid state lock' USING ERRCODE = 'Z0066';
  END IF;
  CALL lock_util.guard(2, state_lock.state_id::bigint);
  IF EXISTS (SELECT 1 FROM state_locks l
              WHERE l.state_id = state_lock.state_id AND l.zel_id <> state_lock.zel_id
                AND (l.lock_type IN ('X', 'E', 'M') OR state_lock.lock_type IN ('X', 'E', 'M'))) THEN
    CALL lock_util.conflict('state ' || state_lock.state_id);
  END IF;
  -- an explicit lock replaces the connection's explicit lock on the state
  IF state_lock.autolock = 'N' THEN
    DELETE FROM state_locks l
     WHERE l.zel_id = state_lock.zel_id AND l.state_id = state_lock.state_id
       AND l.autolock = 'N';
  END IF;
  INSERT INTO state_locks (zel_id, state_id, autolock, lock_type)
  VALUES (state_lock.zel_id, state_lock.state_id, state_lock.autolock, state_lock.lock_type);
END
$$;

CREATE PROCEDURE lock_util.delete_state_lock(zel_id numeric, state_id numeric, autolock text)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM state_locks l
   WHERE l.ctid = (SELECT k.ctid FROM state_locks k
                    WHERE k.zel_id = delete_state_lock.zel_id
                      AND k.state_id = delete_state_lock.state_id
                      AND k.autolock = delete_state_lock.autolock LIMIT 1);
END
$$;

CREATE PROCEDURE lock_util.delete_state_locks_by_zel_id(zel_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM state_locks l WHERE l.zel_id = delete_state_locks_by_zel_id.zel_id;
END
$$;

-- ---- Table locks ---------------------------------------------------------------

CREATE PROCEDURE lock_util.add_table_lock(table_lock lock_util.table_lock_t)
LANGUAGE plpgsql AS $$
BEGIN
  IF table_lock.zel_id IS NULL OR table_lock.registration_id IS NULL
     OR table_lock.lock_type NOT IN ('S', 'E') THEN
    RAISE EXCEPTION 'invalid table lock' USING ERRCODE = 'Z0066';
  END IF;
  CALL lock_util.guard(3, table_lock.registration_id);
  IF EXISTS (SELECT 1 FROM table_locks l
              WHERE l.registration_id = table_lock.registration_id
                AND l.zel_id <> table_lock.zel_id
                AND (l.lock_type = 'E' OR table_lock.lock_type = 'E')) THEN
    CALL lock_util.conflict('table ' || table_lock.registration_id);
  END IF;
  DELETE FROM table_locks l
   WHERE l.zel_id = table_lock.zel_id AND l.registration_id = table_lock.registration_id;
  INSERT INTO table_locks (zel_id, registration_id, lock_type)
  VALUES (table_lock.zel_id, table_lock.registration_id, table_lock.lock_type);
END
$$;

CREATE PROCEDURE lock_util.delete_table_lock(zel_id numeric, registration_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM table_locks l
   WHERE l.zel_id = delete_table_lock.zel_id
     AND l.registration_id = delete_table_lock.registration_id;
END
$$;

CREATE PROCEDURE lock_util.delete_table_locks_by_zel_id(zel_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM table_locks l WHERE l.zel_id = delete_table_locks_by_zel_id.zel_id;
END
$$;

-- ---- Object locks ------------------------------------------------------------

CREATE PROCEDURE lock_util.add_object_lock(object_lock lock_util.object_lock_t)
LANGUAGE plpgsql AS $$
BEGIN
  IF object_lock.zel_id IS NULL OR object_lock.object_id IS NULL
     OR object_lock.object_type IS NULL OR object_lock.application_id IS NULL
     OR object_lock.lock_type NOT IN ('S', 'E') OR object_lock.autolock NOT IN ('Y', 'N') THEN
    RAISE EXCEPTION 'invalid object lock' USING ERRCODE = 'Z0066';
  END IF;
  CALL lock_util.guard(4, pg_catalog.hashtext(object_lock.object_id || ',' ||
                                              object_lock.object_type || ',' ||
                                              object_lock.application_id));
  IF EXISTS (SELECT 1 FROM object_locks l
              WHERE l.object_id = object_lock.object_id
                AND l.object_type = object_lock.object_type
                AND l.application_id = object_lock.application_id
                AND l.zel_id <> object_lock.zel_id
                AND (l.lock_type = 'E' OR object_lock.lock_type = 'E')) THEN
    CALL lock_util.conflict('object ' || object_lock.object_id);
  END IF;
  INSERT INTO object_locks (zel_id, object_id, object_type, application_id, autolock, lock_type)
  VALUES (object_lock.zel_id, object_lock.object_id, object_lock.object_type,
          object_lock.application_id, object_lock.autolock, object_lock.lock_type);
END
$$;

CREATE PROCEDURE lock_util.delete_object_lock(object_lock lock_util.object_lock_t)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM object_locks l
   WHERE l.ctid = (SELECT k.ctid FROM object_locks k
                    WHERE k.zel_id = object_lock.zel_id AND k.object_id = object_lock.object_id
                      AND k.object_type = object_lock.object_type
                      AND k.application_id = object_lock.application_id
                      AND k.autolock = object_lock.autolock LIMIT 1);
END
$$;

CREATE PROCEDURE lock_util.delete_object_locks_by_zel_id(zel_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM object_locks l WHERE l.zel_id = delete_object_locks_by_zel_id.zel_id;
END
$$;

CREATE PROCEDURE lock_util.delete_all_locks_by_zel_id(zel_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  CALL lock_util.delete_layer_locks_by_zel_id(zel_id);
  CALL lock_util.delete_state_locks_by_zel_id(zel_id);
  CALL lock_util.delete_table_locks_by_zel_id(zel_id);
  CALL lock_util.delete_object_locks_by_zel_id(zel_id);
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA lock_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA lock_util TO PUBLIC;
