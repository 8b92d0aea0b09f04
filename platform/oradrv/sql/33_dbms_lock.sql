-- Oracle's dbms_lock over PostgreSQL advisory locks: a lock name is
-- allocated a handle that carries its 64-bit key; a request takes the
-- advisory lock of that key, released at commit or held for the session.
-- Results as Oracle's: 0 granted, 1 timed out, 3 bad argument, 4 held
-- already by this session, 5 not a handle. The modes 1, 2 and 4 (null,
-- sub-shared, shared) share the lock; 3, 5 and 6 (sub-exclusive,
-- shared-sub-exclusive, exclusive) take it alone.
CREATE SCHEMA IF NOT EXISTS dbms_lock;
GRANT USAGE ON SCHEMA dbms_lock TO PUBLIC;

CREATE FUNCTION dbms_lock.nl_mode() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';
CREATE FUNCTION dbms_lock.ss_mode() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 2';
CREATE FUNCTION dbms_lock.sx_mode() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 3';
CREATE FUNCTION dbms_lock.s_mode() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 4';
CREATE FUNCTION dbms_lock.ssx_mode() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 5';
CREATE FUNCTION dbms_lock.x_mode() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 6';
CREATE FUNCTION dbms_lock.maxwait() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 32767';

-- The key of a lock name (the same name gives the same key in every
-- session).
CREATE FUNCTION dbms_lock.name_key(lockname text) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.hashtextextended('dbms_lock:' || lockname, 0) $$;

CREATE PROCEDURE dbms_lock.allocate_unique(lockname text, INOUT lockhandle text,
                                           expiration_secs integer DEFAULT 864000)
LANGUAGE plpgsql AS $$
BEGIN
  IF lockname IS NULL OR pg_catalog.length(lockname) > 128 THEN
    RAISE EXCEPTION 'invalid lock name' USING ERRCODE = '22023';
  END IF;
  lockhandle := 'ZELLOCK' || dbms_lock.name_key(lockname)::text;
END
$$;

CREATE FUNCTION dbms_lock.handle_key(lockhandle text) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF lockhandle IS NULL OR lockhandle !~ '^ZELLOCK-?[0-9]{1,19}$' THEN
    RETURN NULL;
  END IF;
  RETURN pg_catalog.substr(lockhandle, 8)::bigint;
END
$$;

-- Whether this session holds the advisory lock of a key.
CREATE FUNCTION dbms_lock.held(key bigint) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                  WHERE l.locktype = 'advisory' AND l.pid = pg_catalog.pg_backend_pid()
                    AND l.granted AND l.objsubid = 1
                    AND l.classid = ((key >> 32) & 4294967295)::oid
                    AND l.objid = (key & 4294967295)::oid)
$$;

CREATE FUNCTION dbms_lock.request(lockhandle text, lockmode integer DEFAULT 6,
                                  timeout integer DEFAULT 32767,
                                  release_on_commit boolean DEFAULT false)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  key bigint := dbms_lock.handle_key(lockhandle);
  shared boolean := lockmode IN (1, 2, 4);
  got boolean;
  waited integer := 0;
BEGIN
  IF key IS NULL THEN
    RETURN 5;
  END IF;
  IF lockmode IS NULL OR lockmode < 1 OR lockmode > 6 OR timeout IS NULL OR timeout < 0 THEN
    RETURN 3;
  END IF;
  IF dbms_lock.held(key) THEN
    RETURN 4;
  END IF;
  -- Polled, never blocking: a timeout is a number of seconds.
  LOOP
    IF release_on_commit THEN
      got := CASE WHEN shared THEN pg_catalog.pg_try_advisory_xact_lock_shared(key)
                  ELSE pg_catalog.pg_try_advisory_xact_lock(key) END;
      -- The transaction now holds something until its commit (the driver
      -- asks this before it ends a transaction that wrote nothing).
      IF got THEN
        PERFORM pg_catalog.set_config('dbms_lock.until_commit', 'on', true);
      END IF;
    ELSE
      got := CASE WHEN shared THEN pg_catalog.pg_try_advisory_lock_shared(key)
                  ELSE pg_catalog.pg_try_advisory_lock(key) END;
    END IF;
    IF got THEN
      RETURN 0;
    END IF;
    IF waited >= timeout * 10 THEN
      RETURN 1;
    END IF;
    PERFORM pg_catalog.pg_sleep(0.1);
    waited := waited + 1;
  END LOOP;
END
$$;

-- Releases a lock held for the session (0), or 4 when it is not held.
CREATE FUNCTION dbms_lock.release(lockhandle text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  key bigint := dbms_lock.handle_key(lockhandle);
BEGIN
  IF key IS NULL THEN
    RETURN 5;
  END IF;
  IF pg_catalog.pg_advisory_unlock(key) OR pg_catalog.pg_advisory_unlock_shared(key) THEN
    RETURN 0;
  END IF;
  RETURN 4;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbms_lock TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_lock TO PUBLIC;
