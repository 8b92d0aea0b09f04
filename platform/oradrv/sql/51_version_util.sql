-- The engine package version_util: the instance's versions and states
-- (VERSIONS, STATES and the state lineages).
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS version_util;
GRANT USAGE ON SCHEMA version_util TO PUBLIC;

CREATE FUNCTION version_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1062';

-- Stamps a lineage (LINEAGES_MODIFIED, in the instance owner's schema,
-- first on the search path of the owner's session) with the time of its
-- last change; the default lineage is -1.
CREATE PROCEDURE version_util.touch_lineage(lineage_name numeric, time_last_modified timestamp)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE lineages_modified l SET time_last_modified = touch_lineage.time_last_modified
   WHERE l.lineage_name = touch_lineage.lineage_name;
  IF NOT FOUND THEN
    INSERT INTO lineages_modified (lineage_name, time_last_modified)
    VALUES (touch_lineage.lineage_name, touch_lineage.time_last_modified);
  END IF;
END
$$;

-- ---- State and version definitions ----------------------------------------------
--
-- The rows of STATES, STATE_LINEAGES, VERSIONS and MVTABLES_MODIFIED that the
-- layer's definition writes change. A lineage is the path from a state up to
-- the base state 0, one row (lineage name, state id) per state on it; a
-- state's lineage name is the lineage it lies on. A new state continues its
-- parent's lineage when the parent is the lineage's last state (the base
-- state excepted, whose lineage stays its own), else it starts a lineage
-- named after itself with the parent's ancestors.
--
-- Every procedure checks before it writes, so that a refusal leaves the
-- tables as they were. Refusals are application errors: -20126 the version
-- does not exist, -20171 an invalid version name, -20172 a state does not
-- exist, -20174 the version is no longer at the state the caller expects,
-- -20175 a state has children outside the operation, -20176 the parent of a
-- new state is open, -20177 the version name is taken, -20179 a version
-- uses the state, -20181 the base state cannot take part, -20190 the states
-- are not on one lineage, -20191 another transaction is changing the
-- parent of a new state, -20285 the version is the parent of others,
-- -20049 another connection holds a lock on the state.

CREATE TYPE version_util.version_record_t AS (
  name text,
  owner text,
  version_id integer,
  status integer,
  state_id numeric,
  description text,
  parent_name text,
  parent_owner text,
  parent_version_id integer,
  creation_time timestamp
);

CREATE PROCEDURE version_util.refuse(code text, what text)
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION '%', what USING ERRCODE = code;
END
$$;

-- The session's engine id (0 before it drew one).
CREATE FUNCTION version_util.session_zel_id() RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT COALESCE(NULLIF(pg_catalog.current_setting('pinfo_util.zel_id', true), ''), '0')::integer
$$;

-- Refuses states that another connection holds a lock on (an instance
-- without its lock table has no locks).
CREATE PROCEDURE version_util.check_unlocked(ids numeric[])
LANGUAGE plpgsql AS $$
DECLARE
  locked numeric;
BEGIN
  IF pg_catalog.to_regclass('state_locks') IS NULL THEN
    RETURN;
  END IF;
  EXECUTE 'SELECT l.state_id FROM state_locks l WHERE l.state_id = ANY ($1) AND l.zel_id <> $2 '
          'LIMIT 1'
    INTO locked USING ids, version_util.session_zel_id();
  IF locked IS NOT NULL THEN
    CALL version_util.refuse('Z0049', 'state ' || locked || ' is locked by another connection');
  END IF;
END
$$;

-- A new child of a closed (or, for a new edit state, any) parent: its id,
-- lineage and time.
CREATE PROCEDURE version_util.add_state(parent numeric, closed boolean, parent_may_be_open boolean,
                                        INOUT new_state_id numeric, INOUT new_lineage_name numeric,
                                        INOUT new_state_time timestamp)
LANGUAGE plpgsql AS $$
DECLARE
  p record;
  t_now timestamp := sysdate();
BEGIN
  -- The parent's row stays locked to the end of the transaction: children
  -- made under one parent choose their lineages one after the other, and a
  -- parent whose new child another transaction has not committed yet is in
  -- use (-20191) rather than waited for.
  BEGIN
    SELECT s.state_id, s.closing_time, s.lineage_name INTO p FROM states s
     WHERE s.state_id = parent FOR UPDATE NOWAIT;
  EXCEPTION WHEN lock_not_available THEN
    CALL version_util.refuse('Z0191', 'state ' || parent || ' is being changed by another '
                                      || 'connection');
  END;
  IF p.state_id IS NULL THEN
    CALL version_util.refuse('Z0172', 'parent state ' || COALESCE(parent::text, 'NULL')
                                      || ' does not exist');
  END IF;
  IF p.closing_time IS NULL THEN
    IF NOT parent_may_be_open THEN
      CALL version_util.refuse('Z0176', 'parent state ' || parent || ' is open');
    END IF;
    UPDATE states s SET closing_time = t_now WHERE s.state_id = parent;
  END IF;
  new_state_id := pg_catalog.nextval('state_id_generator_nc');
  IF parent <> 0 AND NOT EXISTS (SELECT 1 FROM state_lineages l
                                  WHERE l.lineage_name = p.lineage_name
                                    AND l.lineage_id > parent) THEN
    new_lineage_name := p.lineage_name;
  ELSE
    new_lineage_name := new_state_id;
    INSERT INTO state_lineages (lineage_name, lineage_id)
    SELECT new_state_id, l.lineage_id FROM state_lineages l
     WHERE l.lineage_name = p.lineage_name AND l.lineage_id <= parent;
  END IF;
  INSERT INTO state_lineages (lineage_name, lineage_id) VALUES (new_lineage_name, new_state_id);
  INSERT INTO states (state_id, owner, creation_time, closing_time, parent_state_id, lineage_name)
  VALUES (new_state_id, zel_util.zel_user(), t_now, CASE WHEN closed THEN t_now END, parent,
          new_lineage_name);
  new_state_time := t_now;
END
$$;

-- A state under the parent, open (open_or_closed 1) or closed (2).
CREATE PROCEDURE version_util.insert_state(parent_state_id numeric, parent_lineage_name numeric,
                                           open_or_closed numeric, INOUT new_state_id numeric,
                                           INOUT new_lineage_name numeric,
                                           INOUT new_state_time timestamp)
LANGUAGE plpgsql AS $$
BEGIN
  CALL version_util.add_state(insert_state.parent_state_id, open_or_closed = 2, false,
                              new_state_id, new_lineage_name, new_state_time);
END
$$;

-- An open state to edit in under the parent, which is closed when it is
-- open; the session's connection holds the new state's exclusive lock.
CREATE PROCEDURE version_util.new_edit_state(parent_state_id numeric,
                                             INOUT new_state_id numeric,
                                             INOUT new_lineage_name numeric,
                                             INOUT new_state_time timestamp)
LANGUAGE plpgsql AS $$
DECLARE
  id integer := version_util.session_zel_id();
BEGIN
  CALL version_util.add_state(new_edit_state.parent_state_id, false, true, new_state_id,
                              new_lineage_name, new_state_time);
  IF id > 0 AND pg_catalog.to_regclass('state_locks') IS NOT NULL THEN
    EXECUTE 'INSERT INTO state_locks (zel_id, state_id, autolock, lock_type) '
            'VALUES ($1, $2, ''N'', ''E'')' USING id, new_state_id;
  END IF;
END
$$;

-- Opens a closed state without children; the time of the change.
CREATE PROCEDURE version_util.open_state(state_id numeric, INOUT closing_time timestamp)
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM states s WHERE s.state_id = open_state.state_id) THEN
    CALL version_util.refuse('Z0172', 'state ' || COALESCE(open_state.state_id::text, 'NULL')
                                      || ' does not exist');
  END IF;
  IF EXISTS (SELECT 1 FROM states s WHERE s.parent_state_id = open_state.state_id
                AND s.state_id <> open_state.state_id) THEN
    CALL version_util.refuse('Z0175', 'state ' || open_state.state_id || ' has children');
  END IF;
  UPDATE states s SET closing_time = NULL WHERE s.state_id = open_state.state_id;
  closing_time := sysdate();
END
$$;

-- Closes an open state; the closing time it keeps.
CREATE PROCEDURE version_util.close_state(state_id numeric, INOUT closing_time timestamp)
LANGUAGE plpgsql AS $$
DECLARE
  kept timestamp;
  found_it boolean;
BEGIN
  SELECT true, s.closing_time INTO found_it, kept FROM states s
   WHERE s.state_id = close_state.state_id;
  IF found_it IS NULL THEN
    CALL version_util.refuse('Z0172', 'state ' || COALESCE(close_state.state_id::text, 'NULL')
                                      || ' does not exist');
  END IF;
  IF kept IS NULL THEN
    kept := sysdate();
    UPDATE states s SET closing_time = kept WHERE s.state_id = close_state.state_id;
  END IF;
  closing_time := kept;
END
$$;

-- The checks of states about to go: they exist, are not the base state,
-- no version uses them, no other connection locks them, and their children
-- are among them (or are the one kept state).
CREATE PROCEDURE version_util.check_removable(ids numeric[], kept numeric)
LANGUAGE plpgsql AS $$
DECLARE
  bad numeric;
BEGIN
  IF 0 = ANY (ids) THEN
    CALL version_util.refuse('Z0181', 'the base state cannot be removed');
  END IF;
  SELECT i INTO bad FROM pg_catalog.unnest(ids) i
   WHERE i IS NULL OR NOT EXISTS (SELECT 1 FROM states s WHERE s.state_id = i) LIMIT 1;
  IF FOUND THEN
    CALL version_util.refuse('Z0172', 'state ' || COALESCE(bad::text, 'NULL')
                                      || ' does not exist');
  END IF;
  SELECT s.parent_state_id INTO bad FROM states s
   WHERE s.parent_state_id = ANY (ids) AND s.state_id <> s.parent_state_id
     AND NOT s.state_id = ANY (ids) AND s.state_id IS DISTINCT FROM kept LIMIT 1;
  IF FOUND THEN
    CALL version_util.refuse('Z0175', 'state ' || bad || ' has children');
  END IF;
  SELECT v.state_id INTO bad FROM versions v WHERE v.state_id = ANY (ids) LIMIT 1;
  IF FOUND THEN
    CALL version_util.refuse('Z0179', 'state ' || bad || ' is used by a version');
  END IF;
  CALL version_util.check_unlocked(ids);
END
$$;

-- Removes the states with their lineage rows, the lineages no state uses
-- any more and their modified-table rows.
CREATE PROCEDURE version_util.remove_states(ids numeric[])
LANGUAGE plpgsql AS $$
DECLARE
  names numeric[];
BEGIN
  SELECT pg_catalog.array_agg(DISTINCT s.lineage_name) INTO names FROM states s
   WHERE s.state_id = ANY (ids);
  DELETE FROM states s WHERE s.state_id = ANY (ids);
  DELETE FROM state_lineages l WHERE l.lineage_id = ANY (ids);
  DELETE FROM state_lineages l
   WHERE l.lineage_name = ANY (names)
     AND NOT EXISTS (SELECT 1 FROM states s WHERE s.lineage_name = l.lineage_name);
  DELETE FROM mvtables_modified m WHERE m.state_id = ANY (ids);
END
$$;

CREATE PROCEDURE version_util.delete_states(state_list numeric[])
LANGUAGE plpgsql AS $$
BEGIN
  IF state_list IS NULL OR pg_catalog.cardinality(state_list) = 0 THEN
    RETURN;
  END IF;
  CALL version_util.check_removable(state_list, NULL);
  CALL version_util.remove_states(state_list);
END
$$;

-- Whether the states of the high state's lineage from the low state to the
-- high one may be deleted: returns when they may, else refuses.
CREATE PROCEDURE version_util.range_delete_ok(start_id numeric, end_id numeric)
LANGUAGE plpgsql AS $$
DECLARE
  lineage numeric;
  ids numeric[];
BEGIN
  SELECT s.lineage_name INTO lineage FROM states s WHERE s.state_id = end_id;
  IF NOT FOUND OR NOT EXISTS (SELECT 1 FROM states s WHERE s.state_id = start_id) THEN
    CALL version_util.refuse('Z0172', 'state ' || COALESCE(start_id::text, 'NULL') || ' or '
                                      || COALESCE(end_id::text, 'NULL') || ' does not exist');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM state_lineages l
                  WHERE l.lineage_name = lineage AND l.lineage_id = start_id
                    AND start_id <= end_id) THEN
    CALL version_util.refuse('Z0190', 'state ' || start_id || ' is not an ancestor of state '
                                      || end_id);
  END IF;
  SELECT pg_catalog.array_agg(l.lineage_id) INTO ids FROM state_lineages l
   WHERE l.lineage_name = lineage AND l.lineage_id >= start_id AND l.lineage_id <= end_id;
  CALL version_util.check_removable(ids, NULL);
END
$$;

-- Trims the high state's lineage: the listed states (the low state and
-- those between it and the high state) go, and the high state hangs from
-- the low state's parent (from the base state when the low state is it).
CREATE PROCEDURE version_util.trim_state(high_state_id numeric, low_state_id numeric,
                                         delete_list numeric[])
LANGUAGE plpgsql AS $$
DECLARE
  high record;
  new_parent numeric;
  ids numeric[];
  bad numeric;
BEGIN
  SELECT s.state_id, s.lineage_name INTO high FROM states s WHERE s.state_id = high_state_id;
  IF NOT FOUND THEN
    CALL version_util.refuse('Z0172', 'state ' || COALESCE(high_state_id::text, 'NULL')
                                      || ' does not exist');
  END IF;
  SELECT s.parent_state_id INTO new_parent FROM states s WHERE s.state_id = low_state_id;
  IF NOT FOUND THEN
    CALL version_util.refuse('Z0172', 'state ' || COALESCE(low_state_id::text, 'NULL')
                                      || ' does not exist');
  END IF;
  IF low_state_id = 0 THEN
    new_parent := 0;
  END IF;
  SELECT pg_catalog.array_agg(i) INTO ids FROM pg_catalog.unnest(delete_list) i
   WHERE i IS DISTINCT FROM 0;
  ids := COALESCE(ids, '{}');
  IF high_state_id = ANY (ids) OR low_state_id >= high_state_id
     OR NOT EXISTS (SELECT 1 FROM state_lineages l WHERE l.lineage_name = high.lineage_name
                       AND l.lineage_id = low_state_id) THEN
    CALL version_util.refuse('Z0190', 'state ' || low_state_id
                                      || ' is not an ancestor of state ' || high_state_id);
  END IF;
  -- Only states between the low state and the high one on its lineage.
  SELECT i INTO bad FROM pg_catalog.unnest(ids) i
   WHERE i < low_state_id OR NOT EXISTS (SELECT 1 FROM state_lineages l
                                          WHERE l.lineage_name = high.lineage_name
                                            AND l.lineage_id = i) LIMIT 1;
  IF FOUND THEN
    CALL version_util.refuse('Z0190', 'state ' || COALESCE(bad::text, 'NULL')
                                      || ' is not on the trimmed lineage');
  END IF;
  CALL version_util.check_removable(ids, high_state_id);
  -- The high state takes the place of the states removed (one child per
  -- parent and lineage).
  CALL version_util.remove_states(ids);
  UPDATE states s SET parent_state_id = new_parent WHERE s.state_id = high_state_id;
END
$$;

-- ---- Versions -----------------------------------------------------------------------

CREATE PROCEDURE version_util.check_version_name(name text)
LANGUAGE plpgsql AS $$
BEGIN
  IF name IS NULL OR name = '' OR pg_catalog.length(name) > 64 THEN
    CALL version_util.refuse('Z0171', 'invalid version name ' || COALESCE(name, 'NULL'));
  END IF;
END
$$;

-- owner.name split at its first full stop.
CREATE FUNCTION version_util.split_name(full_name text, OUT owner text, OUT name text)
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN pg_catalog.strpos(full_name, '.') > 0
              THEN pg_catalog.substr(full_name, 1, pg_catalog.strpos(full_name, '.') - 1) END,
         CASE WHEN pg_catalog.strpos(full_name, '.') > 0
              THEN pg_catalog.substr(full_name, pg_catalog.strpos(full_name, '.') + 1)
              ELSE full_name END
$$;

-- A version of the session's user on an existing state. With name rule 1 a
-- taken name gets a two-character suffix that makes it unique (01 to 99,
-- then digits and letters); with 2 it is refused. The name the version got.
CREATE PROCEDURE version_util.insert_version(version version_util.version_record_t,
                                             name_rule numeric, INOUT new_version_name text)
LANGUAGE plpgsql AS $$
DECLARE
  who text := zel_util.zel_user();
  candidate text := version.name;
  digits constant text := '0123456789abcdefghijklmnopqrstuvwxyz';
  n integer := 0;
BEGIN
  CALL version_util.check_version_name(version.name);
  IF NOT EXISTS (SELECT 1 FROM states s WHERE s.state_id = version.state_id) THEN
    CALL version_util.refuse('Z0172', 'state ' || COALESCE(version.state_id::text, 'NULL')
                                      || ' does not exist');
  END IF;
  WHILE EXISTS (SELECT 1 FROM versions v WHERE v.name = candidate AND v.owner = who) LOOP
    IF name_rule <> 1 THEN
      CALL version_util.refuse('Z0177', 'version ' || who || '.' || candidate
                                        || ' already exists');
    END IF;
    n := n + 1;
    IF n >= 36 * 36 THEN
      CALL version_util.refuse('Z0177', 'no free name for version ' || who || '.'
                                        || version.name);
    END IF;
    candidate := pg_catalog.substr(version.name, 1, 62)
                 || CASE WHEN n < 100 THEN pg_catalog.lpad(n::text, 2, '0')
                         ELSE pg_catalog.substr(digits, n / 36 + 1, 1)
                              || pg_catalog.substr(digits, n % 36 + 1, 1) END;
  END LOOP;
  INSERT INTO versions (name, owner, version_id, status, state_id, description, parent_name,
                        parent_owner, parent_version_id, creation_time)
  VALUES (candidate, who,
          COALESCE(version.version_id, (SELECT COALESCE(max(v.version_id), 0) + 1 FROM versions v)),
          COALESCE(version.status, 0), version.state_id, version.description,
          version.parent_name, version.parent_owner, version.parent_version_id, sysdate());
  new_version_name := candidate;
END
$$;

CREATE PROCEDURE version_util.insert_version_in_trans(version version_util.version_record_t,
                                                      name_rule numeric,
                                                      INOUT new_version_name text)
LANGUAGE plpgsql AS $$
BEGIN
  CALL version_util.insert_version(version, name_rule, new_version_name);
END
$$;

-- The access status and description of a version.
CREATE PROCEDURE version_util.update_version(version version_util.version_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE versions v SET status = COALESCE(version.status, v.status),
                        description = version.description
   WHERE v.name = version.name AND v.owner = version.owner;
  IF NOT FOUND THEN
    CALL version_util.refuse('Z0126', 'version ' || COALESCE(version.owner, '') || '.'
                                      || COALESCE(version.name, '') || ' not found');
  END IF;
END
$$;

CREATE PROCEDURE version_util.delete_version(name text)
LANGUAGE plpgsql AS $$
DECLARE
  n record := version_util.split_name(delete_version.name);
BEGIN
  IF NOT EXISTS (SELECT 1 FROM versions v WHERE v.name = n.name AND v.owner = n.owner) THEN
    CALL version_util.refuse('Z0126', 'version ' || COALESCE(delete_version.name, 'NULL')
                                      || ' not found');
  END IF;
  IF EXISTS (SELECT 1 FROM versions v WHERE v.parent_name = n.name AND v.parent_owner = n.owner) THEN
    CALL version_util.refuse('Z0285', 'version ' || delete_version.name
                                      || ' is the parent of other versions');
  END IF;
  DELETE FROM versions v WHERE v.name = n.name AND v.owner = n.owner;
END
$$;

-- A new name of a version; its child versions follow.
CREATE PROCEDURE version_util.rename_version(owner text, old_name text, new_name text)
LANGUAGE plpgsql AS $$
BEGIN
  CALL version_util.check_version_name(new_name);
  IF NOT EXISTS (SELECT 1 FROM versions v
                  WHERE v.name = old_name AND v.owner = rename_version.owner) THEN
    CALL version_util.refuse('Z0126', 'version ' || COALESCE(rename_version.owner, '') || '.'
                                      || COALESCE(old_name, '') || ' not found');
  END IF;
  IF new_name <> old_name AND EXISTS (SELECT 1 FROM versions v
                                       WHERE v.name = new_name
                                         AND v.owner = rename_version.owner) THEN
    CALL version_util.refuse('Z0177', 'version ' || rename_version.owner || '.' || new_name
                                      || ' already exists');
  END IF;
  UPDATE versions v SET name = new_name
   WHERE v.name = old_name AND v.owner = rename_version.owner;
  UPDATE versions v SET parent_name = new_name
   WHERE v.parent_name = old_name AND v.parent_owner = rename_version.owner;
END
$$;

-- Moves a version from the state the caller expects it at to another
-- existing state.
CREATE PROCEDURE version_util.change_version_state(name text, old_state_id numeric,
                                                   new_state_id numeric)
LANGUAGE plpgsql AS $$
DECLARE
  n record := version_util.split_name(change_version_state.name);
  current_state numeric;
BEGIN
  SELECT v.state_id INTO current_state FROM versions v
   WHERE v.name = n.name AND v.owner = n.owner;
  IF NOT FOUND THEN
    CALL version_util.refuse('Z0126', 'version ' || COALESCE(change_version_state.name, 'NULL')
                                      || ' not found');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM states s WHERE s.state_id = new_state_id) THEN
    CALL version_util.refuse('Z0172', 'state ' || COALESCE(new_state_id::text, 'NULL')
                                      || ' does not exist');
  END IF;
  IF current_state IS DISTINCT FROM old_state_id THEN
    CALL version_util.refuse('Z0174', 'version ' || change_version_state.name
                                      || ' is at state ' || current_state || ', not '
                                      || COALESCE(old_state_id::text, 'NULL'));
  END IF;
  UPDATE versions v SET state_id = new_state_id WHERE v.name = n.name AND v.owner = n.owner;
END
$$;

CREATE PROCEDURE version_util.change_version_state_in_trans(name text, old_state_id numeric,
                                                            new_state_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  CALL version_util.change_version_state(change_version_state_in_trans.name, old_state_id,
                                         new_state_id);
END
$$;

-- After a save to base: the listed tables are no longer modified in the
-- states of the lineage up to the saved state.
CREATE PROCEDURE version_util.del_mvmod_base_save(reg_id_list numeric[], high_id numeric,
                                                  lineage_name numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM mvtables_modified m
   WHERE m.registration_id = ANY (reg_id_list)
     AND m.state_id IN (SELECT l.lineage_id FROM state_lineages l
                         WHERE l.lineage_name = del_mvmod_base_save.lineage_name
                           AND l.lineage_id <= high_id);
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA version_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA version_util TO PUBLIC;
