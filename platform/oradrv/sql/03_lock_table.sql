-- Oracle's LOCK TABLE ... NOWAIT: ORA-00054 when another session holds (or
-- waits for) a lock on one of the tables that the wanted mode conflicts
-- with. PostgreSQL's own maintenance takes such locks too: an autovacuum
-- worker's vacuum or analyze of a table holds SHARE UPDATE EXCLUSIVE while
-- it runs, which Oracle has no counterpart of. A lock that only such a
-- worker stands in the way of is waited for instead: the server cancels a
-- worker that keeps another backend waiting for the deadlock timeout (one
-- that keeps a table from wrapping around is never cancelled: then the
-- wait ends with the lock timeout below, as ORA-00054).

-- The PostgreSQL lock modes that a table lock of the mode conflicts with.
CREATE FUNCTION oracompat.lock_mode_conflicts(lock_mode text) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE lock_mode
    WHEN 'ROW SHARE' THEN ARRAY['ExclusiveLock', 'AccessExclusiveLock']
    WHEN 'ROW EXCLUSIVE' THEN ARRAY['ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock',
                                    'AccessExclusiveLock']
    WHEN 'SHARE' THEN ARRAY['RowExclusiveLock', 'ShareUpdateExclusiveLock',
                            'ShareRowExclusiveLock', 'ExclusiveLock', 'AccessExclusiveLock']
    WHEN 'SHARE ROW EXCLUSIVE' THEN ARRAY['RowExclusiveLock', 'ShareUpdateExclusiveLock',
                                          'ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock',
                                          'AccessExclusiveLock']
    WHEN 'EXCLUSIVE' THEN ARRAY['RowShareLock', 'RowExclusiveLock', 'ShareUpdateExclusiveLock',
                                'ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock',
                                'AccessExclusiveLock']
  END
$$;

-- Whether a session other than the caller's holds or waits for a lock on
-- one of the relations that a lock of the mode conflicts with (the server's
-- autovacuum workers are no sessions). It reads only the lock table and the
-- backends' kinds, which a plain user cannot see of other users' backends.
CREATE FUNCTION oracompat.table_lock_held_by_session(relations oid[], lock_mode text)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM pg_catalog.pg_locks l
      LEFT JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid
     WHERE l.locktype = 'relation'
       AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d
                          WHERE d.datname = pg_catalog.current_database())
       AND l.relation = ANY (relations)
       AND l.pid IS DISTINCT FROM pg_catalog.pg_backend_pid()
       AND l.mode = ANY (oracompat.lock_mode_conflicts(lock_mode))
       AND a.backend_type IS DISTINCT FROM 'autovacuum worker')
$$;
REVOKE ALL ON FUNCTION oracompat.table_lock_held_by_session(oid[], text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.table_lock_held_by_session(oid[], text) TO PUBLIC;

-- LOCK TABLE <relations> IN <lock_mode> MODE NOWAIT, with the caller's
-- rights, held to the end of the caller's transaction.
CREATE PROCEDURE oracompat.lock_table_nowait(relations regclass[], lock_mode text)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  stmt text;
  kept_timeout text := pg_catalog.current_setting('lock_timeout');
  wait_ms bigint;
BEGIN
  IF oracompat.lock_mode_conflicts(lock_mode) IS NULL THEN
    RAISE EXCEPTION 'missing or invalid lock mode' USING ERRCODE = '42601';
  END IF;
  IF relations IS NULL OR pg_catalog.cardinality(relations) = 0 THEN
    RAISE EXCEPTION 'missing table name' USING ERRCODE = '42601';
  END IF;
  stmt := pg_catalog.format('LOCK TABLE %s IN %s MODE',
                            (SELECT pg_catalog.string_agg(r::text, ', ') FROM unnest(relations) r),
                            lock_mode);
  BEGIN
    EXECUTE stmt || ' NOWAIT';
    RETURN;
  EXCEPTION WHEN lock_not_available THEN
    IF oracompat.table_lock_held_by_session(relations::oid[], lock_mode) THEN
      RAISE;
    END IF;
  END;
  -- Only the server's maintenance (or nobody any more) stands in the way.
  wait_ms := 3 * (EXTRACT(EPOCH FROM pg_catalog.current_setting('deadlock_timeout')::interval)
                  * 1000)::bigint;
  PERFORM pg_catalog.set_config('lock_timeout', GREATEST(wait_ms, 1000)::text, true);
  BEGIN
    EXECUTE stmt;
  EXCEPTION WHEN lock_not_available THEN
    PERFORM pg_catalog.set_config('lock_timeout', kept_timeout, true);
    RAISE;
  END;
  PERFORM pg_catalog.set_config('lock_timeout', kept_timeout, true);
END
$$;
GRANT EXECUTE ON PROCEDURE oracompat.lock_table_nowait(regclass[], text) TO PUBLIC;
