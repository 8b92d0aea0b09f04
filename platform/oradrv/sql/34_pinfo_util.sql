-- The engine package pinfo_util: the process-information rows of the
-- instance's connections (PROCESS_INFORMATION, in the instance owner's
-- schema, first on the search path of the owner's session) and their
-- engine ids.
--
-- A connection that draws its engine id holds the database lock named
-- C_connection_lock_prefix || zel_id (dbms_lock, an advisory lock held for
-- the session) as long as its session lives. A row whose lock any session
-- can take belongs to a connection that is gone: the purges log it off
-- (its row and every lock row of its engine id go).
CREATE SCHEMA IF NOT EXISTS pinfo_util;
GRANT USAGE ON SCHEMA pinfo_util TO PUBLIC;

CREATE FUNCTION pinfo_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1011';
CREATE FUNCTION pinfo_util.c_is_direct_connection() RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT 'Y'::text $$;
CREATE FUNCTION pinfo_util.c_connection_lock_prefix() RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT 'ZEL_CONNECTION_'::text $$;

CREATE TYPE pinfo_util.pinfo_record_t AS (
  zel_id integer,
  rcount integer,
  wcount integer,
  opcount integer,
  numlocks integer,
  fb_partial integer,
  fb_count integer,
  fb_fcount integer,
  fb_kbytes integer
);

-- The lock handle of an engine id's connection lock.
CREATE FUNCTION pinfo_util.connection_lock(id integer) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  handle text;
BEGIN
  CALL dbms_lock.allocate_unique(pinfo_util.c_connection_lock_prefix() || id::text, handle);
  RETURN handle;
END
$$;

-- The engine id this session drew last (0 before the first).
CREATE FUNCTION pinfo_util.get_current_zel_id() RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT COALESCE(NULLIF(pg_catalog.current_setting('pinfo_util.zel_id', true), ''), '0')::integer
$$;

-- A new engine id from CONNECTION_ID_GENERATOR; the session takes that
-- id's connection lock for its life (giving up the lock of an id it drew
-- before).
CREATE FUNCTION pinfo_util.get_zel_id() RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  previous integer := pinfo_util.get_current_zel_id();
  id integer;
  tries integer := 0;
BEGIN
  IF previous > 0 THEN
    PERFORM dbms_lock.release(pinfo_util.connection_lock(previous));
  END IF;
  LOOP
    id := pg_catalog.nextval('connection_id_generator')::integer;
    -- an id still locked by a live connection (the sequence cycled) is skipped
    EXIT WHEN dbms_lock.request(pinfo_util.connection_lock(id), 6, 0, false) IN (0, 4);
    tries := tries + 1;
    IF tries > 1000 THEN
      RAISE EXCEPTION 'no free connection id' USING ERRCODE = 'Z0059';
    END IF;
  END LOOP;
  PERFORM pg_catalog.set_config('pinfo_util.zel_id', id::text, false);
  RETURN id;
END
$$;

-- Whether the connection of an engine id is gone: nobody holds its lock.
-- The test lock is released at commit.
CREATE FUNCTION pinfo_util.connection_gone(id integer) RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
  IF id = pinfo_util.get_current_zel_id() THEN
    RETURN false;
  END IF;
  RETURN dbms_lock.request(pinfo_util.connection_lock(id), 6, 0, true) IN (0, 4);
END
$$;

CREATE PROCEDURE pinfo_util.insert_pinfo(zel_id numeric, server_id numeric,
                                         direct_connect text, sysname text, nodename text,
                                         xdr_needed text)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO process_information
    (zel_id, server_id, start_time, rcount, wcount, opcount, numlocks, fb_partial, fb_count,
     fb_fcount, fb_kbytes, owner, direct_connect, sysname, nodename, xdr_needed)
  VALUES (insert_pinfo.zel_id, insert_pinfo.server_id, sysdate(), 0, 0, 0, 0, 0, 0, 0, 0,
          zel_util.zel_user(), COALESCE(insert_pinfo.direct_connect, 'F'),
          COALESCE(insert_pinfo.sysname, 'UNKNOWN'), COALESCE(insert_pinfo.nodename, 'UNKNOWN'),
          COALESCE(insert_pinfo.xdr_needed, 'F'));
END
$$;

CREATE PROCEDURE pinfo_util.update_pinfo(pinfo pinfo_util.pinfo_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE process_information p
     SET rcount = pinfo.rcount, wcount = pinfo.wcount, opcount = pinfo.opcount,
         numlocks = pinfo.numlocks, fb_partial = pinfo.fb_partial, fb_count = pinfo.fb_count,
         fb_fcount = pinfo.fb_fcount, fb_kbytes = pinfo.fb_kbytes
   WHERE p.zel_id = pinfo.zel_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no process information for engine id %', pinfo.zel_id
      USING ERRCODE = 'Z0097';
  END IF;
END
$$;

CREATE PROCEDURE pinfo_util.delete_pinfo(zel_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM process_information p WHERE p.zel_id = delete_pinfo.zel_id;
END
$$;

-- A connection that is gone: its row and every lock it held.
CREATE PROCEDURE pinfo_util.logoff(zel_id numeric, direct_connect text DEFAULT NULL)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM layer_locks l WHERE l.zel_id = logoff.zel_id;
  DELETE FROM state_locks l WHERE l.zel_id = logoff.zel_id;
  DELETE FROM table_locks l WHERE l.zel_id = logoff.zel_id;
  DELETE FROM object_locks l WHERE l.zel_id = logoff.zel_id;
  DELETE FROM process_information p WHERE p.zel_id = logoff.zel_id;
END
$$;

-- Logs off every connection that is gone: rows of process_information and
-- the lock rows of engine ids without a row. new_count: the rows left.
CREATE PROCEDURE pinfo_util.purge_unused(INOUT new_count numeric)
LANGUAGE plpgsql AS $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT p.zel_id, p.direct_connect FROM process_information p ORDER BY p.zel_id LOOP
    IF pinfo_util.connection_gone(r.zel_id::integer) THEN
      CALL pinfo_util.logoff(r.zel_id::integer, r.direct_connect);
    END IF;
  END LOOP;
  FOR r IN SELECT l.zel_id FROM layer_locks l UNION SELECT l.zel_id FROM state_locks l
           UNION SELECT l.zel_id FROM table_locks l UNION SELECT l.zel_id FROM object_locks l LOOP
    IF NOT EXISTS (SELECT 1 FROM process_information p WHERE p.zel_id = r.zel_id)
       AND pinfo_util.connection_gone(r.zel_id::integer) THEN
      CALL pinfo_util.logoff(r.zel_id::integer);
    END IF;
  END LOOP;
  SELECT pg_catalog.count(*)::integer INTO new_count FROM process_information;
END
$$;

-- The start-up clean-up: the hanging entries of connections that are gone
-- (whatever the start token; none is needed to know that a connection is
-- gone).
CREATE PROCEDURE pinfo_util.cleanup(start_token text DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
  left_over numeric := 0;
BEGIN
  CALL pinfo_util.purge_unused(left_over);
END
$$;

-- The disconnect clean-up of the session user's rows: the row of this
-- connection goes when it is a direct connection (a server process's row
-- is left to that server), other rows of the user go when their connection
-- is gone.
CREATE PROCEDURE pinfo_util.cleanup_for_disconnect()
LANGUAGE plpgsql AS $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT p.zel_id, p.direct_connect FROM process_information p
            WHERE p.owner = zel_util.zel_user() ORDER BY p.zel_id LOOP
    IF r.zel_id = pinfo_util.get_current_zel_id() THEN
      IF pg_catalog.upper(r.direct_connect) = pinfo_util.c_is_direct_connection() THEN
        CALL pinfo_util.delete_pinfo(r.zel_id::integer);
      END IF;
    ELSIF pinfo_util.connection_gone(r.zel_id::integer) THEN
      CALL pinfo_util.logoff(r.zel_id::integer, r.direct_connect);
    END IF;
  END LOOP;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA pinfo_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA pinfo_util TO PUBLIC;
