-- The engine package version_user_ddl: the statements a version's user runs
-- on the multiversion views of its tables.
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS version_user_ddl;
GRANT USAGE ON SCHEMA version_user_ddl TO PUBLIC;

CREATE FUNCTION version_user_ddl.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1011';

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
  first_id numeric;
  id_count numeric;
  step numeric;
BEGIN
  SELECT coalesce(r.minimum_id, 1) INTO minimum FROM table_registry r
   WHERE r.registration_id = next_row_id.registration_id;
  minimum := coalesce(minimum, 1);
  LOOP
    EXIT WHEN dbms_pipe.receive_message(pipe, 0) <> 0;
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
