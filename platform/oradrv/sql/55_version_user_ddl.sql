-- The engine package version_user_ddl: the statements a version's user runs
-- on the multiversion views of its tables.
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS version_user_ddl;
GRANT USAGE ON SCHEMA version_user_ddl TO PUBLIC;

CREATE FUNCTION version_user_ddl.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1011';

-- Taking an id from a table's pipe is a receive and, when the run has more
-- ids, a send of the rest: both go to the other end of the session's pipe
-- connection together, one round trip and one transaction there. This part
-- runs there: the oldest usable run of the pipe is taken, runs below the
-- minimum dropped on the way, as received. The rest of the run takes the
-- run's place in the pipe (one row changed, not one gone and one more: a
-- long insert through a view, whose snapshot keeps every old row version,
-- has fewer to step over), when the pipe has room for it. The answer is
-- {'run', first id, ids left, whether they went back} (no room: the caller
-- sends them as any send waits for room), {'message', items...} for a
-- message that is not a run (taken as any receive takes it), or NULL when
-- the pipe has nothing.
CREATE FUNCTION version_user_ddl.take_run(pipename text, minimum numeric) RETURNS text[]
LANGUAGE plpgsql AS $$
DECLARE
  oldest record;
  items text[];
  rest text[];
  used bigint;
  first_id numeric;
  id_count numeric;
BEGIN
  LOOP
    SELECT o.seq, o.items, o.bytes INTO oldest FROM dbms_pipe.message o
     WHERE o.pipe = pipename ORDER BY o.seq LIMIT 1 FOR UPDATE SKIP LOCKED;
    IF NOT FOUND THEN
      RETURN NULL;
    END IF;
    items := oldest.items;
    IF pg_catalog.cardinality(items) <> 4 OR items[1] <> '6' OR items[3] <> '6'
       OR items[2] !~ '^-?[0-9]+(\.[0-9]*)?$' OR items[4] !~ '^-?[0-9]+(\.[0-9]*)?$' THEN
      DELETE FROM dbms_pipe.message m WHERE m.pipe = pipename AND m.seq = oldest.seq;
      RETURN ARRAY['message'] || items;
    END IF;
    first_id := items[2]::numeric;
    id_count := items[4]::numeric;
    IF first_id + id_count > minimum AND id_count > 0 THEN
      IF first_id < minimum THEN
        id_count := first_id + id_count - minimum;
        first_id := minimum;
      END IF;
      IF id_count > 1 THEN
        rest := ARRAY['6', (first_id + 1)::text, '6', (id_count - 1)::text];
        IF dbms_pipe.message_size(rest) > oldest.bytes THEN
          -- Longer than the run it replaces: counted as a send counts.
          PERFORM pg_advisory_xact_lock(1885954928, hashtext(pipename));
          SELECT sum(m.bytes) INTO used FROM dbms_pipe.message m
           WHERE m.pipe = pipename AND m.seq <> oldest.seq;
        END IF;
        IF used IS NULL OR used + dbms_pipe.message_size(rest) <= 8192 THEN
          UPDATE dbms_pipe.message m SET items = rest, bytes = dbms_pipe.message_size(rest)
           WHERE m.pipe = pipename AND m.seq = oldest.seq;
          RETURN ARRAY['run', first_id::text, (id_count - 1)::text, 'true'];
        END IF;
      END IF;
      DELETE FROM dbms_pipe.message m WHERE m.pipe = pipename AND m.seq = oldest.seq;
      RETURN ARRAY['run', first_id::text, (id_count - 1)::text, (id_count <= 1)::text];
    END IF;
    DELETE FROM dbms_pipe.message m WHERE m.pipe = pipename AND m.seq = oldest.seq;
  END LOOP;
END
$$;

-- The caller's side of it (NULL at once when the caller's statement sees
-- the pipe empty, as a receive does under read committed).
CREATE FUNCTION version_user_ddl.receive_run(pipename text, minimum numeric) RETURNS text[]
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM dbms_pipe.check_name(pipename);
  IF current_setting('transaction_isolation') = 'read committed'
     AND NOT EXISTS (SELECT 1 FROM dbms_pipe.message m WHERE m.pipe = pipename) THEN
    RETURN NULL;
  END IF;
  RETURN dbms_pipe.linked(format('SELECT version_user_ddl.take_run(%L, %L::numeric)', pipename,
                                 minimum))::text[];
END
$$;

-- The next row id of the registered table registration_id, whose owner is
-- "owner" (as the engine writes names), for a row inserted through the
-- table's multiversion view. Ids come as the engine's servers take them: a
-- run that a server gave back on the table's pipe ("VelZEL_IdPipe<id>", the
-- first id and the count), else a block of the table's sequence R<id> (one
-- value stands for as many ids as the sequence's increment); the ids of the
-- run or block not used here go back on the pipe. Runs below the table's
-- minimum row id are left out. -900 (ORA-20900) when the sequence is missing.
CREATE FUNCTION version_user_ddl.next_row_id(owner text, registration_id numeric) RETURNS numeric
LANGUAGE plpgsql AS $$
DECLARE
  pipe text := 'VelZEL_IdPipe' || registration_id::bigint::text;
  schema_name text := CASE WHEN owner = pg_catalog.upper(owner) THEN pg_catalog.lower(owner)
                           ELSE owner END;
  sequence_name text := 'r' || registration_id::bigint::text;
  minimum numeric;
  taken text[];
  first_id numeric;
  id_count numeric;
  step numeric;
BEGIN
  SELECT coalesce(r.minimum_id, 1) INTO minimum FROM table_registry r
   WHERE r.registration_id = next_row_id.registration_id;
  minimum := coalesce(minimum, 1);
  LOOP
    taken := version_user_ddl.receive_run(pipe, minimum);
    EXIT WHEN taken IS NULL;
    IF taken[1] = 'run' THEN
      first_id := taken[2]::numeric;
      IF taken[4] = 'false' THEN
        PERFORM dbms_pipe.pack_message(first_id + 1);
        PERFORM dbms_pipe.pack_message(taken[3]::numeric);
        PERFORM dbms_pipe.send_message(pipe, 4);
      END IF;
      RETURN first_id;
    END IF;
    -- Anything else on the pipe is read as a run would be, with its errors.
    PERFORM dbms_pipe.set_buffer(taken[2:]);
    first_id := dbms_pipe.unpack_message_number();
    id_count := dbms_pipe.unpack_message_number();
    IF first_id + id_count > minimum AND id_count > 0 THEN
      IF first_id < minimum THEN
        id_count := first_id + id_count - minimum;
        first_id := minimum;
      END IF;
      IF id_count > 1 THEN
        PERFORM dbms_pipe.pack_message(first_id + 1);
        PERFORM dbms_pipe.pack_message(id_count - 1);
        PERFORM dbms_pipe.send_message(pipe, 4);
      END IF;
      RETURN first_id;
    END IF;
  END LOOP;
  SELECT s.increment_by INTO step FROM pg_catalog.pg_sequences s
   WHERE s.schemaname = schema_name AND s.sequencename = sequence_name;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'sequence %.% not found', owner, pg_catalog.upper(sequence_name)
      USING ERRCODE = 'Z0900';
  END IF;
  first_id := pg_catalog.nextval(pg_catalog.format('%I.%I', schema_name, sequence_name)::regclass);
  IF step > 1 THEN
    PERFORM dbms_pipe.pack_message(first_id + 1);
    PERFORM dbms_pipe.pack_message(step - 1);
    PERFORM dbms_pipe.send_message(pipe, 4);
  END IF;
  RETURN first_id;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA version_user_ddl TO PUBLIC;
REVOKE ALL ON FUNCTION version_user_ddl.take_run(text, numeric) FROM PUBLIC;
