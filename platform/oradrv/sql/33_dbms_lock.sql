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

-- DBMS_PIPE.UNPACK_MESSAGE (variable) of a call block: the next item of
-- the received message into a text or integer variable.
CREATE PROCEDURE dbms_pipe.unpack_message(INOUT item text)
LANGUAGE plpgsql AS $$
BEGIN
  item := dbms_pipe.unpack_message_text();
END
$$;
CREATE PROCEDURE dbms_pipe.unpack_message(INOUT item integer)
LANGUAGE plpgsql AS $$
BEGIN
  item := dbms_pipe.unpack_message_number()::integer;
END
$$;
GRANT EXECUTE ON PROCEDURE dbms_pipe.unpack_message(text) TO PUBLIC;
GRANT EXECUTE ON PROCEDURE dbms_pipe.unpack_message(integer) TO PUBLIC;
CREATE PROCEDURE dbms_pipe.unpack_message(INOUT item numeric)
LANGUAGE plpgsql AS $$
BEGIN
  item := dbms_pipe.unpack_message_number();
END
$$;
GRANT EXECUTE ON PROCEDURE dbms_pipe.unpack_message(numeric) TO PUBLIC;

-- Pipes: Oracle's belong to one database, orafce's to the whole cluster. The
-- blocks' pipe routines that take a pipe name come here (the block compiler
-- sends them), and the name is qualified with the database's, so that two
-- databases of one cluster never read each other's messages.
CREATE FUNCTION oracompat.pipe_name(pipename text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_database() || '$' || pipename $$;
-- orafce holds few pipes for the whole cluster (30, of 8 KB each): a send
-- that finds no room first removes pipes that hold nothing (of any
-- database: an empty pipe is made again by its next send) and those of
-- databases that no longer exist (the cluster keeps them), then empties this
-- database's other row-id pipes, then those of other databases, trying again
-- after each step. A row-id pipe only keeps blocks
-- of ids a server did not use, so what is emptied costs gaps in the ids,
-- never an id given twice; the message waits in the session's buffer.
CREATE FUNCTION oracompat.pipe_send_message(pipename text, timeout integer, maxsize integer)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
  target text := oracompat.pipe_name(pipename);
  status integer;
BEGIN
  status := dbms_pipe.send_message(target, 0, maxsize);
  IF status <> 1 THEN
    RETURN status;
  END IF;
  PERFORM dbms_pipe.purge(p.name), dbms_pipe.remove_pipe(p.name)
     FROM dbms_pipe.db_pipes p
    WHERE strpos(p.name, '$VelZEL_IdPipe') > 0 AND p.name <> target
      AND (p.items = 0 OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_database d
                                       WHERE starts_with(p.name, d.datname || '$')));
  status := dbms_pipe.send_message(target, 0, maxsize);
  IF status <> 1 THEN
    RETURN status;
  END IF;
  PERFORM dbms_pipe.purge(p.name), dbms_pipe.remove_pipe(p.name)
     FROM dbms_pipe.db_pipes p
    WHERE starts_with(p.name, current_database() || '$VelZEL_IdPipe') AND p.name <> target;
  status := dbms_pipe.send_message(target, 0, maxsize);
  IF status <> 1 THEN
    RETURN status;
  END IF;
  PERFORM dbms_pipe.purge(p.name), dbms_pipe.remove_pipe(p.name)
     FROM dbms_pipe.db_pipes p
    WHERE strpos(p.name, '$VelZEL_IdPipe') > 0 AND p.name <> target;
  RETURN dbms_pipe.send_message(target, timeout, maxsize);
END
$$;
CREATE FUNCTION oracompat.pipe_send_message(pipename text, timeout integer) RETURNS integer
LANGUAGE sql AS $$ SELECT oracompat.pipe_send_message(pipename, timeout, 8192) $$;
CREATE FUNCTION oracompat.pipe_send_message(pipename text) RETURNS integer
LANGUAGE sql AS $$ SELECT oracompat.pipe_send_message(pipename, 86400000, 8192) $$;
CREATE FUNCTION oracompat.pipe_receive_message(pipename text) RETURNS integer
LANGUAGE sql AS $$ SELECT dbms_pipe.receive_message(oracompat.pipe_name(pipename)) $$;
CREATE FUNCTION oracompat.pipe_receive_message(pipename text, timeout integer) RETURNS integer
LANGUAGE sql AS $$ SELECT dbms_pipe.receive_message(oracompat.pipe_name(pipename), timeout) $$;
CREATE FUNCTION oracompat.pipe_purge(pipename text) RETURNS void
LANGUAGE sql AS $$ SELECT dbms_pipe.purge(oracompat.pipe_name(pipename)) $$;
