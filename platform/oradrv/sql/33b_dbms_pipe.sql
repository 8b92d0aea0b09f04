-- Oracle's dbms_pipe, as the engine's blocks use it. A pipe belongs to its
-- database, and the database holds as many as are sent to. A pipe's messages
-- are rows of the database's table dbms_pipe.message, written and taken
-- through a connection of the session's own to its database (dblink), each
-- in a transaction of its own: a message sent is there for every receiver at
-- once and stays when the sender's transaction rolls back; a message received
-- is gone for good, whatever the receiver's transaction does then. The table
-- is unlogged, as pipes do not outlive the instance.
--
-- The session's buffer (the items packed for the next send, or those of the
-- last message received that are not unpacked yet) is a setting of the
-- session; like any setting it returns to its earlier value when the
-- (sub)transaction that changed it fails.
--
-- Results as Oracle's: send_message 0 sent, 1 timed out (the pipe is full);
-- receive_message 0 received, 1 timed out (nothing came). Timeouts are in
-- seconds, 0 tries once. A send finds room when the pipe's messages and its
-- own take at most maxpipesize bytes (8192 by default), and always in an
-- empty pipe. A message is at most 4096 bytes, an item counting 3 bytes and
-- its value's text.

-- orafce's pipes live in the cluster's shared memory, a fixed number for
-- every database together: they are put aside, out of every user's reach.
ALTER SCHEMA dbms_pipe RENAME TO orafce_pipe;
REVOKE ALL ON SCHEMA orafce_pipe FROM PUBLIC;

-- dblink, in a schema of its own that only the superuser reaches: the
-- session's connection is the superuser's, and nobody else may send on it.
CREATE SCHEMA pipe_link;
REVOKE ALL ON SCHEMA pipe_link FROM PUBLIC;
CREATE EXTENSION dblink SCHEMA pipe_link;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA pipe_link FROM PUBLIC;

CREATE SCHEMA dbms_pipe;
GRANT USAGE ON SCHEMA dbms_pipe TO PUBLIC;

CREATE UNLOGGED TABLE dbms_pipe.message (
  seq bigint GENERATED ALWAYS AS IDENTITY,
  pipe text NOT NULL,
  bytes integer NOT NULL,
  items text[] NOT NULL, -- type code and value of each item, in turn
  PRIMARY KEY (pipe, seq)
);
REVOKE ALL ON dbms_pipe.message FROM PUBLIC;

CREATE VIEW dbms_pipe.db_pipes AS
  SELECT m.pipe AS name, count(*)::integer AS items, sum(m.bytes)::integer AS size
    FROM dbms_pipe.message m GROUP BY m.pipe;
REVOKE ALL ON dbms_pipe.db_pipes FROM PUBLIC;

-- The bytes a message of these items takes.
CREATE FUNCTION dbms_pipe.message_size(items text[]) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(sum(3 + coalesce(pg_catalog.octet_length(items[i + 1]), 0)), 0)::integer
    FROM pg_catalog.generate_series(1, pg_catalog.cardinality(items), 2) AS i
$$;

CREATE FUNCTION dbms_pipe.check_name(pipename text) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF pipename IS NULL OR pipename = '' THEN
    RAISE EXCEPTION 'ORA-23321: Pipename may not be null' USING ERRCODE = '22023';
  END IF;
  IF pg_catalog.octet_length(pipename) > 128 THEN
    RAISE EXCEPTION 'ORA-23321: pipe name longer than 128 bytes' USING ERRCODE = '22023';
  END IF;
END
$$;

-- The session's buffer.
CREATE FUNCTION dbms_pipe.buffer() RETURNS text[]
LANGUAGE sql AS $$
  SELECT coalesce(nullif(pg_catalog.current_setting('dbms_pipe.buffer', true), ''), '{}')::text[]
$$;
CREATE FUNCTION dbms_pipe.set_buffer(items text[]) RETURNS void
LANGUAGE sql AS $$ SELECT null::void FROM pg_catalog.set_config('dbms_pipe.buffer', items::text, false) $$;

CREATE FUNCTION dbms_pipe.reset_buffer() RETURNS void
LANGUAGE sql AS $$ SELECT dbms_pipe.set_buffer('{}') $$;

CREATE FUNCTION dbms_pipe.pack_item(code text, item text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  items text[] := dbms_pipe.buffer() || ARRAY[code, item];
BEGIN
  IF dbms_pipe.message_size(items) > 4096 THEN
    RAISE EXCEPTION 'ORA-06558: buffer in dbms_pipe package is full. No more items allowed'
      USING ERRCODE = '54000';
  END IF;
  PERFORM dbms_pipe.set_buffer(items);
END
$$;
CREATE FUNCTION dbms_pipe.pack_message(item numeric) RETURNS void
LANGUAGE sql AS $$ SELECT dbms_pipe.pack_item('6', item::text) $$;
CREATE FUNCTION dbms_pipe.pack_message(item text) RETURNS void
LANGUAGE sql AS $$ SELECT dbms_pipe.pack_item('9', item) $$;

-- The next item of the buffer, which must be of the type code.
CREATE FUNCTION dbms_pipe.unpack_item(code text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  items text[] := dbms_pipe.buffer();
BEGIN
  IF pg_catalog.cardinality(items) < 2 THEN
    RAISE EXCEPTION 'ORA-06556: the pipe is empty, cannot fulfill the unpack_message request'
      USING ERRCODE = '22023';
  END IF;
  IF items[1] <> code THEN
    RAISE EXCEPTION 'ORA-06559: wrong datatype requested, %, actual datatype is %',
      CASE code WHEN '6' THEN 'NUMBER' ELSE 'VARCHAR2' END,
      CASE items[1] WHEN '6' THEN 'NUMBER' ELSE 'VARCHAR2' END USING ERRCODE = '42804';
  END IF;
  PERFORM dbms_pipe.set_buffer(items[3:]);
  RETURN items[2];
END
$$;
CREATE FUNCTION dbms_pipe.unpack_message_number() RETURNS numeric
LANGUAGE sql AS $$ SELECT dbms_pipe.unpack_item('6')::numeric $$;
CREATE FUNCTION dbms_pipe.unpack_message_text() RETURNS text
LANGUAGE sql AS $$ SELECT dbms_pipe.unpack_item('9') $$;
-- DBMS_PIPE.UNPACK_MESSAGE (variable) of a call block.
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
CREATE PROCEDURE dbms_pipe.unpack_message(INOUT item numeric)
LANGUAGE plpgsql AS $$
BEGIN
  item := dbms_pipe.unpack_message_number();
END
$$;

-- The other end of the session's connection: these run there, each call a
-- transaction of its own. A send holds the pipe's lock while it counts what
-- the pipe holds; a receive takes the oldest message no other receive is
-- taking. (The connection's search path is pg_catalog alone.)
CREATE FUNCTION dbms_pipe.store(pipename text, maxpipesize integer, items text[]) RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
  used bigint;
  bytes integer := dbms_pipe.message_size(items);
BEGIN
  PERFORM pg_advisory_xact_lock(1885954928, hashtext(pipename));
  SELECT sum(m.bytes) INTO used FROM dbms_pipe.message m WHERE m.pipe = pipename;
  IF used IS NOT NULL AND used + bytes > maxpipesize THEN
    RETURN false;
  END IF;
  INSERT INTO dbms_pipe.message (pipe, bytes, items) VALUES (pipename, bytes, items);
  RETURN true;
END
$$;
CREATE FUNCTION dbms_pipe.take(pipename text) RETURNS text[]
LANGUAGE sql AS $$
  DELETE FROM dbms_pipe.message m
   WHERE m.pipe = pipename
     AND m.seq = (SELECT o.seq FROM dbms_pipe.message o WHERE o.pipe = pipename
                   ORDER BY o.seq LIMIT 1 FOR UPDATE SKIP LOCKED)
  RETURNING m.items
$$;
CREATE FUNCTION dbms_pipe.drop_messages(pipename text) RETURNS integer
LANGUAGE sql AS $$
  WITH gone AS (DELETE FROM dbms_pipe.message m WHERE m.pipe = pipename RETURNING 1)
  SELECT count(*)::integer FROM gone
$$;

-- A libpq connection string's value, quoted.
CREATE FUNCTION dbms_pipe.conninfo_value(v text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT '''' || replace(replace(v, '\', '\\'), '''', '\''') || ''''
$$;

-- Runs a statement of one value on the session's connection to its
-- database, connecting first (as the owner of this package, on the server's
-- socket) when the session has none or it was lost.
CREATE FUNCTION dbms_pipe.linked(statement text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  answer text;
  socket text := nullif(trim(split_part(current_setting('unix_socket_directories'), ',', 1)), '');
BEGIN
  FOR attempt IN 1..2 LOOP
    IF NOT coalesce('dbms_pipe' = ANY (pipe_link.dblink_get_connections()), false) THEN
      PERFORM pipe_link.dblink_connect('dbms_pipe',
        format('dbname=%s user=%s host=%s port=%s application_name=dbms_pipe options=%s',
               dbms_pipe.conninfo_value(current_database()),
               dbms_pipe.conninfo_value(current_user),
               dbms_pipe.conninfo_value(coalesce(socket, 'localhost')),
               dbms_pipe.conninfo_value(current_setting('port')),
               dbms_pipe.conninfo_value('-c search_path=pg_catalog -c synchronous_commit=off')));
    END IF;
    BEGIN
      SELECT t.v INTO answer FROM pipe_link.dblink('dbms_pipe', statement) AS t(v text);
      RETURN answer;
    EXCEPTION WHEN connection_exception OR admin_shutdown OR crash_shutdown THEN
      -- The other end went away (a statement that reached it and failed
      -- there raises its own error): once more over a new connection.
      IF attempt = 2 THEN
        RAISE;
      END IF;
      PERFORM pipe_link.dblink_disconnect('dbms_pipe');
    END;
  END LOOP;
END
$$;

-- One try to send the items, or to take the oldest message (NULL when there
-- is none: a pipe this session's snapshot sees empty is not asked again).
CREATE FUNCTION dbms_pipe.try_send(pipename text, maxpipesize integer, items text[]) RETURNS boolean
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT dbms_pipe.linked(format('SELECT dbms_pipe.store(%L, %s, %L)', pipename, maxpipesize,
                                 items))::boolean
$$;
CREATE FUNCTION dbms_pipe.try_receive(pipename text) RETURNS text[]
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  -- Under read committed each statement sees every message sent so far.
  IF current_setting('transaction_isolation') = 'read committed'
     AND NOT EXISTS (SELECT 1 FROM dbms_pipe.message m WHERE m.pipe = pipename) THEN
    RETURN NULL;
  END IF;
  RETURN dbms_pipe.linked(format('SELECT dbms_pipe.take(%L)', pipename))::text[];
END
$$;

-- The pause before the next try of a wait that began at start and ends at
-- deadline: short at first, at most a tenth of a second.
CREATE FUNCTION dbms_pipe.pause(start timestamptz, deadline timestamptz) RETURNS void
LANGUAGE sql AS $$
  SELECT pg_catalog.pg_sleep(greatest(0, least(0.1, 0.01 + extract(epoch FROM clock_timestamp() - start) / 10,
                                                 extract(epoch FROM deadline - clock_timestamp()))))
$$;

CREATE FUNCTION dbms_pipe.send_message(pipename text, timeout integer DEFAULT 86400000,
                                       maxpipesize integer DEFAULT 8192) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  items text[] := dbms_pipe.buffer();
  start timestamptz := clock_timestamp();
  deadline timestamptz;
BEGIN
  PERFORM dbms_pipe.check_name(pipename);
  IF timeout IS NULL OR timeout < 0 OR maxpipesize IS NULL OR maxpipesize < 0 THEN
    RAISE EXCEPTION 'ORA-06553: invalid timeout or pipe size' USING ERRCODE = '22023';
  END IF;
  deadline := start + make_interval(secs => least(timeout, 86400000));
  LOOP
    IF dbms_pipe.try_send(pipename, maxpipesize, items) THEN
      PERFORM dbms_pipe.reset_buffer();
      RETURN 0;
    END IF;
    IF clock_timestamp() >= deadline THEN
      RETURN 1;
    END IF;
    PERFORM dbms_pipe.pause(start, deadline);
  END LOOP;
END
$$;

CREATE FUNCTION dbms_pipe.receive_message(pipename text, timeout integer DEFAULT 86400000)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  items text[];
  start timestamptz := clock_timestamp();
  deadline timestamptz;
BEGIN
  PERFORM dbms_pipe.check_name(pipename);
  IF timeout IS NULL OR timeout < 0 THEN
    RAISE EXCEPTION 'ORA-06553: invalid timeout' USING ERRCODE = '22023';
  END IF;
  deadline := start + make_interval(secs => least(timeout, 86400000));
  LOOP
    items := dbms_pipe.try_receive(pipename);
    IF items IS NOT NULL THEN
      PERFORM dbms_pipe.set_buffer(items);
      RETURN 0;
    END IF;
    IF clock_timestamp() >= deadline THEN
      RETURN 1;
    END IF;
    PERFORM dbms_pipe.pause(start, deadline);
  END LOOP;
END
$$;

-- Empties a pipe (an implicit pipe, which is all this package makes, is
-- gone with its last message).
CREATE FUNCTION dbms_pipe.purge(pipename text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM dbms_pipe.check_name(pipename);
  IF EXISTS (SELECT 1 FROM dbms_pipe.message m WHERE m.pipe = pipename) THEN
    PERFORM dbms_pipe.linked(format('SELECT dbms_pipe.drop_messages(%L)', pipename));
  END IF;
END
$$;
CREATE FUNCTION dbms_pipe.remove_pipe(pipename text) RETURNS integer
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM dbms_pipe.purge(pipename);
  RETURN 0;
END
$$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA dbms_pipe FROM PUBLIC;
GRANT EXECUTE ON FUNCTION dbms_pipe.reset_buffer(), dbms_pipe.pack_message(numeric),
  dbms_pipe.pack_message(text), dbms_pipe.unpack_message_number(),
  dbms_pipe.unpack_message_text(), dbms_pipe.send_message(text, integer, integer),
  dbms_pipe.receive_message(text, integer), dbms_pipe.purge(text),
  dbms_pipe.remove_pipe(text), dbms_pipe.buffer(), dbms_pipe.set_buffer(text[]),
  dbms_pipe.pack_item(text, text), dbms_pipe.unpack_item(text), dbms_pipe.message_size(text[]),
  dbms_pipe.check_name(text), dbms_pipe.pause(timestamptz, timestamptz),
  dbms_pipe.try_send(text, integer, text[]), dbms_pipe.try_receive(text) TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_pipe TO PUBLIC;
