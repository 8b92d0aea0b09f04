-- The library's entries of the engine's procedures of the state tree and
-- the versions: STATES, STATE_LINEAGES, VERSIONS and MVTABLES_MODIFIED of
-- schema ZEL change only here. An instance's installation registers them
-- in its schema (sysibm.register_routine); they run there with the
-- authority of the instance's owner, as the engine's library does, and the
-- caller is the session's user. The entries themselves are not for calling.
--
-- Each ends with the status pair (msgCode, reserved): 0 is success; a
-- refusal gives the engine code minus 20000 and a message (-20172 no such
-- state, -20175 a state with children, -20176 an open parent, -20179 a
-- state a version uses, -20181 the base state, -20190 not on the lineage,
-- -20126 no such version, -20171 a bad version name, -20174 a version not
-- at the state expected, -20177 a taken version name, -20285 a version
-- other versions name as parent, -20025 a version of another user).
-- Nothing here commits: the caller ends the transaction. Times come back as
-- DB2 timestamp texts (2007-06-28-13.45.10.000000) of the local clock.

-- A new child of the parent: open_or_closed 2 makes it closed. A parent
-- that is open is refused, except for a new edit state (edit 1), which
-- closes it. The first child of a state continues the parent's lineage;
-- any later child (and every child of the base state) starts a lineage of
-- its own, named by its id, holding the parent's ancestors.
CREATE PROCEDURE zelsrvsp.zel_add_state_row(parent bigint, closed boolean, edit boolean,
                                       INOUT new_state_id bigint, INOUT new_lineage_name bigint,
                                       INOUT new_state_time varchar, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  p record;
  t_now timestamp := clock_timestamp()::timestamp;
BEGIN
  SELECT s.state_id, s.closing_time, s.lineage_name INTO p FROM zel.states s
   WHERE s.state_id = parent FOR UPDATE;
  IF NOT FOUND THEN
    msgcode := -20172;
    reserved := 'Parent state ' || coalesce(parent::text, 'NULL') || ' does not exist';
    RETURN;
  END IF;
  IF p.closing_time IS NULL THEN
    IF NOT edit THEN
      msgcode := -20176;
      reserved := 'Parent state ' || parent || ' is open';
      RETURN;
    END IF;
    UPDATE zel.states s SET closing_time = t_now WHERE s.state_id = parent;
  END IF;
  IF to_regclass('zel.state_id_generator') IS NOT NULL THEN
    new_state_id := nextval('zel.state_id_generator');
  ELSE
    SELECT coalesce(max(s.state_id), 0) + 1 INTO new_state_id FROM zel.states s;
  END IF;
  IF parent <> 0 AND NOT EXISTS (SELECT 1 FROM zel.states s
                                  WHERE s.parent_state_id = parent
                                    AND s.lineage_name = p.lineage_name) THEN
    new_lineage_name := p.lineage_name;
  ELSE
    new_lineage_name := new_state_id;
    INSERT INTO zel.state_lineages (lineage_name, lineage_id)
    SELECT new_state_id, l.lineage_id FROM zel.state_lineages l
     WHERE l.lineage_name = p.lineage_name AND l.lineage_id <= parent;
  END IF;
  INSERT INTO zel.state_lineages (lineage_name, lineage_id) VALUES (new_lineage_name, new_state_id);
  INSERT INTO zel.states (state_id, owner, creation_time, closing_time, parent_state_id,
                          lineage_name)
  VALUES (new_state_id, upper(session_user::text), t_now, CASE WHEN closed THEN t_now END, parent,
          new_lineage_name);
  new_state_time := to_char(t_now, 'YYYY-MM-DD-HH24.MI.SS.US');
END $$;

CREATE PROCEDURE zelsrvsp.zel_insert_state(parent_state_id bigint, parent_lineage_nm bigint,
                                      open_or_closed integer, zel_id integer,
                                      INOUT new_state_id bigint, INOUT new_lineage_name bigint,
                                      INOUT new_state_time varchar, INOUT msgcode integer,
                                      INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  CALL zelsrvsp.zel_add_state_row(parent_state_id, open_or_closed = 2, false, new_state_id,
                             new_lineage_name, new_state_time, msgcode, reserved);
END $$;

-- An open state to edit in; the connection (zel_id) holds its exclusive
-- lock.
CREATE PROCEDURE zelsrvsp.zel_new_edit_state(parent_state_id bigint, zel_id bigint,
                                        INOUT new_state_id bigint, INOUT new_lineage_name bigint,
                                        INOUT new_state_time varchar, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  CALL zelsrvsp.zel_add_state_row(parent_state_id, false, true, new_state_id, new_lineage_name,
                             new_state_time, msgcode, reserved);
  IF msgcode = 0 AND zel_id > 0 AND to_regclass('zel.state_locks') IS NOT NULL THEN
    INSERT INTO zel.state_locks (zel_id, state_id, autolock, lock_type)
    VALUES (zel_id, new_state_id, 'N', 'E');
  END IF;
END $$;

-- Opens a state without children again.
CREATE PROCEDURE zelsrvsp.zel_open_state(state_id bigint, INOUT "current_time" varchar,
                                    INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  id bigint := state_id;
BEGIN
  msgcode := 0;
  reserved := NULL;
  PERFORM 1 FROM zel.states s WHERE s.state_id = id FOR UPDATE;
  IF NOT FOUND THEN
    msgcode := -20172;
    reserved := 'State ' || coalesce(id::text, 'NULL') || ' does not exist';
    RETURN;
  END IF;
  IF EXISTS (SELECT 1 FROM zel.states s WHERE s.parent_state_id = id AND s.state_id <> id) THEN
    msgcode := -20175;
    reserved := 'State ' || id || ' has children';
    RETURN;
  END IF;
  UPDATE zel.states s SET closing_time = NULL WHERE s.state_id = id;
  "current_time" := to_char(clock_timestamp()::timestamp, 'YYYY-MM-DD-HH24.MI.SS.US');
END $$;

-- Closes a state; a closed state keeps its closing time.
CREATE PROCEDURE zelsrvsp.zel_close_state(state_id bigint, INOUT closing_time varchar,
                                     INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  id bigint := state_id;
  kept timestamp;
BEGIN
  msgcode := 0;
  reserved := NULL;
  PERFORM 1 FROM zel.states s WHERE s.state_id = id FOR UPDATE;
  IF NOT FOUND THEN
    msgcode := -20172;
    reserved := 'State ' || coalesce(id::text, 'NULL') || ' does not exist';
    RETURN;
  END IF;
  SELECT s.closing_time INTO kept FROM zel.states s WHERE s.state_id = id;
  IF kept IS NULL THEN
    kept := clock_timestamp()::timestamp;
    UPDATE zel.states s SET closing_time = kept WHERE s.state_id = id;
  END IF;
  closing_time := to_char(kept, 'YYYY-MM-DD-HH24.MI.SS.US');
END $$;

-- Deletes the listed states (decimal ids separated by commas) with their
-- lineage rows and modified-table marks. Refused for the base state, a
-- missing state, a state with a child outside the list and a state a
-- version uses. commit_action 2 is the delete inside a trim (whose high
-- state keeps the lineage being trimmed).
CREATE PROCEDURE zelsrvsp.zel_delete_state(state_list varchar, commit_action integer,
                                      INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  ids bigint[];
  names bigint[];
  bad bigint;
  kept_lineage bigint;
BEGIN
  msgcode := 0;
  reserved := NULL;
  BEGIN
    SELECT array_agg(trim(x)::bigint) INTO ids
      FROM unnest(string_to_array(state_list, ',')) x WHERE trim(x) <> '';
  EXCEPTION WHEN invalid_text_representation OR numeric_value_out_of_range THEN
    msgcode := -20172;
    reserved := 'Invalid state list';
    RETURN;
  END;
  IF ids IS NULL THEN
    RETURN;
  END IF;
  PERFORM 1 FROM zel.states s WHERE s.state_id = ANY (ids) ORDER BY s.state_id FOR UPDATE;
  IF 0 = ANY (ids) THEN
    msgcode := -20181;
    reserved := 'The base state cannot be deleted';
    RETURN;
  END IF;
  SELECT i INTO bad FROM unnest(ids) i
   WHERE NOT EXISTS (SELECT 1 FROM zel.states s WHERE s.state_id = i) LIMIT 1;
  IF FOUND THEN
    msgcode := -20172;
    reserved := 'State ' || bad || ' does not exist';
    RETURN;
  END IF;
  SELECT s.parent_state_id INTO bad FROM zel.states s
   WHERE s.parent_state_id = ANY (ids) AND s.state_id <> s.parent_state_id
     AND NOT s.state_id = ANY (ids) LIMIT 1;
  IF FOUND THEN
    msgcode := -20175;
    reserved := 'State ' || bad || ' has children';
    RETURN;
  END IF;
  SELECT v.state_id INTO bad FROM zel.versions v WHERE v.state_id = ANY (ids) LIMIT 1;
  IF FOUND THEN
    msgcode := -20179;
    reserved := 'State ' || bad || ' is the state of a version';
    RETURN;
  END IF;
  IF commit_action = 2 THEN
    kept_lineage := nullif(current_setting('zel.trim_lineage', true), '')::bigint;
  END IF;
  SELECT array_agg(DISTINCT s.lineage_name) INTO names FROM zel.states s
   WHERE s.state_id = ANY (ids);
  DELETE FROM zel.mvtables_modified m WHERE m.state_id = ANY (ids);
  DELETE FROM zel.state_lineages l WHERE l.lineage_id = ANY (ids);
  DELETE FROM zel.states s WHERE s.state_id = ANY (ids);
  DELETE FROM zel.state_lineages l
   WHERE l.lineage_name = ANY (names) AND l.lineage_name IS DISTINCT FROM kept_lineage
     AND NOT EXISTS (SELECT 1 FROM zel.states s WHERE s.lineage_name = l.lineage_name);
END $$;

-- Trims the high state's lineage in two calls around the delete of the
-- states between (commit_action 2). The first call (high_id > 0) checks
-- that the low state is an ancestor of the high one and hangs the high
-- state from the low state's parent under a lineage name of its own for
-- the time of the delete; the second (both ids negated) gives it back its
-- lineage name.
CREATE PROCEDURE zelsrvsp.zel_trim_state(low_id bigint, high_id bigint, INOUT msgcode integer,
                                    INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  high record;
  new_parent bigint;
  pending text;
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF high_id < 0 THEN
    pending := current_setting('zel.trim_state', true);
    IF pending IS NULL OR pending = '' OR pending::bigint <> -high_id THEN
      msgcode := -20190;
      reserved := 'No trim of state ' || -high_id || ' is under way';
      RETURN;
    END IF;
    UPDATE zel.states s SET lineage_name = current_setting('zel.trim_lineage')::bigint
     WHERE s.state_id = -high_id;
    PERFORM set_config('zel.trim_state', '', true);
    PERFORM set_config('zel.trim_lineage', '', true);
    RETURN;
  END IF;
  SELECT s.state_id, s.lineage_name INTO high FROM zel.states s WHERE s.state_id = high_id
     FOR UPDATE;
  IF NOT FOUND THEN
    msgcode := -20172;
    reserved := 'State ' || coalesce(high_id::text, 'NULL') || ' does not exist';
    RETURN;
  END IF;
  SELECT s.parent_state_id INTO new_parent FROM zel.states s WHERE s.state_id = low_id;
  IF NOT FOUND THEN
    msgcode := -20172;
    reserved := 'State ' || coalesce(low_id::text, 'NULL') || ' does not exist';
    RETURN;
  END IF;
  IF low_id = 0 THEN
    new_parent := 0;
  END IF;
  IF low_id >= high_id OR NOT EXISTS (SELECT 1 FROM zel.state_lineages l
                                       WHERE l.lineage_name = high.lineage_name
                                         AND l.lineage_id = low_id) THEN
    msgcode := -20190;
    reserved := 'State ' || low_id || ' is not an ancestor of state ' || high_id;
    RETURN;
  END IF;
  UPDATE zel.states s SET parent_state_id = new_parent, lineage_name = -high_id
   WHERE s.state_id = high_id;
  PERFORM set_config('zel.trim_state', high_id::text, true);
  PERFORM set_config('zel.trim_lineage', high.lineage_name::text, true);
END $$;

-- Whether the states of the end state's lineage from the start state to
-- the end state may be deleted: msgCode 0 when they may.
CREATE PROCEDURE zelsrvsp.zel_range_del_ok(start_state_id bigint, end_state_id bigint,
                                      INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  lineage bigint;
  bad bigint;
BEGIN
  msgcode := 0;
  reserved := NULL;
  SELECT s.lineage_name INTO lineage FROM zel.states s WHERE s.state_id = end_state_id;
  IF NOT FOUND OR NOT EXISTS (SELECT 1 FROM zel.states s WHERE s.state_id = start_state_id) THEN
    msgcode := -20172;
    reserved := 'State ' || coalesce(start_state_id::text, 'NULL') || ' or '
                || coalesce(end_state_id::text, 'NULL') || ' does not exist';
    RETURN;
  END IF;
  IF start_state_id > end_state_id OR NOT EXISTS (SELECT 1 FROM zel.state_lineages l
                                                   WHERE l.lineage_name = lineage
                                                     AND l.lineage_id = start_state_id) THEN
    msgcode := -20190;
    reserved := 'State ' || start_state_id || ' is not an ancestor of state ' || end_state_id;
    RETURN;
  END IF;
  IF start_state_id = 0 THEN
    msgcode := -20181;
    reserved := 'The base state cannot be deleted';
    RETURN;
  END IF;
  SELECT v.state_id INTO bad FROM zel.versions v JOIN zel.state_lineages l
      ON l.lineage_id = v.state_id
   WHERE l.lineage_name = lineage AND l.lineage_id BETWEEN start_state_id AND end_state_id
   LIMIT 1;
  IF FOUND THEN
    msgcode := -20179;
    reserved := 'State ' || bad || ' is the state of a version';
    RETURN;
  END IF;
  SELECT s.parent_state_id INTO bad FROM zel.states s JOIN zel.state_lineages l
      ON l.lineage_id = s.parent_state_id
   WHERE l.lineage_name = lineage AND l.lineage_id BETWEEN start_state_id AND end_state_id
     AND s.state_id <> s.parent_state_id
     AND NOT EXISTS (SELECT 1 FROM zel.state_lineages k
                      WHERE k.lineage_name = lineage AND k.lineage_id = s.state_id
                        AND k.lineage_id <= end_state_id)
   LIMIT 1;
  IF FOUND THEN
    msgcode := -20175;
    reserved := 'State ' || bad || ' has children off the range';
  END IF;
END $$;

-- After a save to base: the listed registrations (decimal ids separated by
-- commas) are no longer modified in the states of the lineage up to high_id.
CREATE PROCEDURE zelsrvsp.zel_del_mvmod_base(regid_list varchar, high_id bigint, lineage_name bigint,
                                        INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  ids integer[];
  lin bigint := lineage_name;
BEGIN
  msgcode := 0;
  reserved := NULL;
  BEGIN
    SELECT array_agg(trim(x)::integer) INTO ids
      FROM unnest(string_to_array(regid_list, ',')) x WHERE trim(x) <> '';
  EXCEPTION WHEN invalid_text_representation OR numeric_value_out_of_range THEN
    msgcode := -20220;
    reserved := 'Invalid registration list';
    RETURN;
  END;
  DELETE FROM zel.mvtables_modified m
   WHERE m.registration_id = ANY (ids)
     AND m.state_id IN (SELECT l.lineage_id FROM zel.state_lineages l
                         WHERE l.lineage_name = lin AND l.lineage_id <= high_id);
END $$;

-- ---- Versions ----------------------------------------------------------------------

-- A version of the session's user at an existing state. name_rule 1 makes
-- a taken name unique with a two-character suffix (01 to 99, 0a to 9f, a0
-- to ff, 00); 2 refuses it. A version id above 0 is kept, else the next is
-- drawn. The name the version got.
CREATE PROCEDURE zelsrvsp.zel_insert_version(version_name varchar, version_status integer,
                                        version_id integer, version_state_id bigint,
                                        v_description varchar, v_parent_name varchar,
                                        v_parent_owner varchar, parent_v_id integer,
                                        name_rule integer, INOUT new_version_name varchar,
                                        INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  who text := upper(session_user::text);
  candidate text := version_name;
  id integer := version_id;
  n integer := 0;
  v integer;
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF version_name IS NULL OR version_name = '' OR length(version_name) > 64 THEN
    msgcode := -20171;
    reserved := 'Invalid version name ' || coalesce(version_name, 'NULL');
    RETURN;
  END IF;
  PERFORM 1 FROM zel.states s WHERE s.state_id = version_state_id FOR KEY SHARE;
  IF NOT FOUND THEN
    msgcode := -20172;
    reserved := 'State ' || coalesce(version_state_id::text, 'NULL') || ' does not exist';
    RETURN;
  END IF;
  WHILE EXISTS (SELECT 1 FROM zel.versions x WHERE x.name = candidate AND x.owner = who) LOOP
    n := n + 1;
    IF name_rule <> 1 OR n > 256 THEN
      msgcode := -20177;
      reserved := 'Version ' || who || '.' || version_name || ' already exists';
      RETURN;
    END IF;
    v := CASE WHEN n < 100 THEN NULL
              WHEN n < 160 THEN (n - 100) % 6 + 10 + 16 * ((n - 100) / 6)
              WHEN n < 256 THEN n
              ELSE 0 END;
    candidate := substr(version_name, 1, 62)
                 || CASE WHEN v IS NULL THEN lpad(n::text, 2, '0') ELSE lpad(to_hex(v), 2, '0') END;
  END LOOP;
  IF id IS NULL OR id <= 0 THEN
    IF to_regclass('zel.version_id_generator') IS NOT NULL THEN
      id := nextval('zel.version_id_generator');
    ELSE
      SELECT coalesce(max(x.version_id), 1) + 1 INTO id FROM zel.versions x;
    END IF;
  END IF;
  INSERT INTO zel.versions (name, owner, version_id, status, state_id, description, parent_name,
                            parent_owner, parent_version_id, creation_time)
  VALUES (candidate, who, id, coalesce(version_status, 0), version_state_id,
          nullif(v_description, ''), nullif(v_parent_name, ''), nullif(v_parent_owner, ''),
          nullif(parent_v_id, 0), clock_timestamp()::timestamp);
  new_version_name := candidate;
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -20177;
    reserved := 'Version id ' || coalesce(id::text, 'NULL') || ' or name ' || candidate
                || ' is taken';
END $$;

-- Rewrites a version's row (its owner's, or the administrator's call).
CREATE PROCEDURE zelsrvsp.zel_update_version(version_name varchar, version_owner varchar,
                                        version_status integer, state_id bigint,
                                        description varchar, parent_name varchar,
                                        parent_owner varchar, cdate varchar, version_id integer,
                                        parent_v_id integer, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  who text := upper(session_user::text);
  created timestamp;
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF NOT EXISTS (SELECT 1 FROM zel.versions x WHERE x.name = version_name
                    AND x.owner = version_owner) THEN
    msgcode := -20126;
    reserved := 'Version ' || coalesce(version_owner, '') || '.' || coalesce(version_name, '')
                || ' not found';
    RETURN;
  END IF;
  IF who <> version_owner AND who <> 'ZEL' THEN
    msgcode := -20025;
    reserved := 'Version ' || version_owner || '.' || version_name || ' belongs to another user';
    RETURN;
  END IF;
  BEGIN
    created := to_timestamp(cdate, 'YYYY-MM-DD-HH24.MI.SS.US')::timestamp;
  EXCEPTION WHEN others THEN
    created := NULL;
  END;
  UPDATE zel.versions x SET status = coalesce(version_status, x.status),
         state_id = coalesce(zel_update_version.state_id, x.state_id),
         description = nullif(zel_update_version.description, ''),
         parent_name = nullif(zel_update_version.parent_name, ''),
         parent_owner = nullif(zel_update_version.parent_owner, ''),
         parent_version_id = nullif(parent_v_id, 0),
         creation_time = coalesce(created, x.creation_time)
   WHERE x.name = version_name AND x.owner = version_owner;
EXCEPTION
  WHEN foreign_key_violation THEN
    msgcode := -20172;
    reserved := 'State ' || coalesce(zel_update_version.state_id::text, 'NULL')
                || ' does not exist';
END $$;

-- Deletes the version owner.name; refused while other versions name it as
-- their parent.
CREATE PROCEDURE zelsrvsp.zel_delete_version(version_name char, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  full_name text := rtrim(version_name);
  v_owner text := CASE WHEN strpos(full_name, '.') > 0
                       THEN substr(full_name, 1, strpos(full_name, '.') - 1) END;
  v_name text := substr(full_name, strpos(full_name, '.') + 1);
  who text := upper(session_user::text);
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF NOT EXISTS (SELECT 1 FROM zel.versions x WHERE x.name = v_name AND x.owner = v_owner) THEN
    msgcode := -20126;
    reserved := 'Version ' || coalesce(full_name, 'NULL') || ' not found';
    RETURN;
  END IF;
  IF who <> v_owner AND who <> 'ZEL' THEN
    msgcode := -20025;
    reserved := 'Version ' || full_name || ' belongs to another user';
    RETURN;
  END IF;
  IF EXISTS (SELECT 1 FROM zel.versions x WHERE x.parent_name = v_name
                AND x.parent_owner = v_owner) THEN
    msgcode := -20285;
    reserved := 'Version ' || full_name || ' is the parent of other versions';
    RETURN;
  END IF;
  DELETE FROM zel.versions x WHERE x.name = v_name AND x.owner = v_owner;
END $$;

-- A new name of a version; the versions made from it follow.
CREATE PROCEDURE zelsrvsp.zel_rename_version(version_owner varchar, version_name varchar,
                                        new_version_name varchar, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  who text := upper(session_user::text);
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF new_version_name IS NULL OR new_version_name = '' OR length(new_version_name) > 64 THEN
    msgcode := -20171;
    reserved := 'Invalid version name ' || coalesce(new_version_name, 'NULL');
    RETURN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM zel.versions x WHERE x.name = version_name
                    AND x.owner = version_owner) THEN
    msgcode := -20126;
    reserved := 'Version ' || coalesce(version_owner, '') || '.' || coalesce(version_name, '')
                || ' not found';
    RETURN;
  END IF;
  IF who <> version_owner AND who <> 'ZEL' THEN
    msgcode := -20025;
    reserved := 'Version ' || version_owner || '.' || version_name || ' belongs to another user';
    RETURN;
  END IF;
  IF new_version_name <> version_name AND EXISTS (SELECT 1 FROM zel.versions x
                                                   WHERE x.name = new_version_name
                                                     AND x.owner = version_owner) THEN
    msgcode := -20177;
    reserved := 'Version ' || version_owner || '.' || new_version_name || ' already exists';
    RETURN;
  END IF;
  UPDATE zel.versions x SET name = new_version_name
   WHERE x.name = version_name AND x.owner = version_owner;
  UPDATE zel.versions x SET parent_name = new_version_name
   WHERE x.parent_name = version_name AND x.parent_owner = version_owner;
END $$;

-- Moves the version owner.name from the state the caller expects it at to
-- another existing state. Another user may move a public version only.
CREATE PROCEDURE zelsrvsp.zel_change_v_state(version_name varchar, old_state_id bigint,
                                        new_state_id bigint, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_owner text := CASE WHEN strpos(version_name, '.') > 0
                       THEN substr(version_name, 1, strpos(version_name, '.') - 1) END;
  v_name text := substr(version_name, strpos(version_name, '.') + 1);
  who text := upper(session_user::text);
  v record;
BEGIN
  msgcode := 0;
  reserved := NULL;
  SELECT x.state_id, x.status INTO v FROM zel.versions x
   WHERE x.name = v_name AND x.owner = v_owner FOR UPDATE;
  IF NOT FOUND THEN
    msgcode := -20126;
    reserved := 'Version ' || coalesce(version_name, 'NULL') || ' not found';
    RETURN;
  END IF;
  IF who <> v_owner AND who <> 'ZEL' AND (v.status & 1) = 0 THEN
    msgcode := -20025;
    reserved := 'Version ' || version_name || ' is not public';
    RETURN;
  END IF;
  PERFORM 1 FROM zel.states s WHERE s.state_id = new_state_id FOR KEY SHARE;
  IF NOT FOUND THEN
    msgcode := -20172;
    reserved := 'State ' || coalesce(new_state_id::text, 'NULL') || ' does not exist';
    RETURN;
  END IF;
  IF v.state_id IS DISTINCT FROM old_state_id THEN
    msgcode := -20174;
    reserved := 'Version ' || version_name || ' is at state ' || v.state_id || ', not '
                || coalesce(old_state_id::text, 'NULL');
    RETURN;
  END IF;
  UPDATE zel.versions x SET state_id = new_state_id WHERE x.name = v_name AND x.owner = v_owner;
END $$;

REVOKE EXECUTE ON PROCEDURE zelsrvsp.zel_insert_state, zelsrvsp.zel_new_edit_state,
  zelsrvsp.zel_open_state, zelsrvsp.zel_close_state, zelsrvsp.zel_delete_state,
  zelsrvsp.zel_trim_state, zelsrvsp.zel_range_del_ok, zelsrvsp.zel_del_mvmod_base,
  zelsrvsp.zel_insert_version, zelsrvsp.zel_update_version, zelsrvsp.zel_delete_version,
  zelsrvsp.zel_rename_version, zelsrvsp.zel_change_v_state FROM PUBLIC;

-- The modified mark of a registered table in a state: one row of
-- MVTABLES_MODIFIED per table and state (a second call keeps the one).
CREATE PROCEDURE zelsrvsp.zel_flag_modified(in_id integer, in_state bigint, INOUT msgcode integer,
                                            INOUT reserved varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.mvtables_modified (state_id, registration_id)
  SELECT in_state, in_id
   WHERE NOT EXISTS (SELECT 1 FROM zel.mvtables_modified m
                      WHERE m.state_id = in_state AND m.registration_id = in_id);
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;
REVOKE EXECUTE ON PROCEDURE zelsrvsp.zel_flag_modified FROM PUBLIC;
