-- The engine package version_util, its session members: the state a session
-- works in through the multiversion views of its tables, the view's lineage
-- test, the writability check of the view's triggers and the flag of a table
-- edited in a state.
--
-- A session's current state belongs to one instance: the owner whose tables
-- the package reaches, the first schema of the search path (the owner's
-- entries put the owner there). It is kept in the session's settings, so it
-- lasts as long as the session (a setting changed in a transaction that
-- rolls back is undone with it). It is set by set_current_state (a state id)
-- or set_current_version (a version's name: the version's state at that
-- moment, which the session keeps while the version stays there); a session
-- that set neither works in the state of the instance's DEFAULT version, as
-- that version stands at each statement.
--
-- Application errors (SQLSTATE Z0nnn, ORA-20nnn, engine code -nnn): -25 the
-- state belongs to another user, -126 version not found, -172 state not
-- found, -174 the version moved on to another state, -395 the state is
-- closed, -396 the base state.
CREATE SCHEMA IF NOT EXISTS version_util;
GRANT USAGE ON SCHEMA version_util TO PUBLIC;

CREATE DOMAIN version_util.state_id_t AS numeric;
GRANT USAGE ON DOMAIN version_util.state_id_t TO PUBLIC;

-- The name of a session setting of the instance (the first schema of the
-- search path): "zel_session.<item>_<schema>", the schema kept to the
-- letters, digits and underscores a setting's name may hold. The helpers live
-- outside the package (no entries are made for them). A session may set its
-- own settings by hand as well: the writability check below relies on none
-- of them but the state it names, which must be the user's own open state.
CREATE FUNCTION oracompat.version_session_key(item text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT 'zel_session.' || item || '_' ||
         pg_catalog.regexp_replace(pg_catalog.lower(coalesce(pg_catalog.current_schema()::text, '')),
                                   '[^a-z0-9_]', '_', 'g')
$$;

CREATE FUNCTION oracompat.version_session_value(item text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT NULLIF(pg_catalog.current_setting(oracompat.version_session_key(item), true), '')
$$;

CREATE FUNCTION oracompat.version_session_set(item text, value text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_catalog.set_config(oracompat.version_session_key(item), coalesce(value, ''), false);
END
$$;

-- The session works in the state state_id from now on.
CREATE PROCEDURE version_util.set_current_state(state_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  IF state_id IS NULL OR NOT EXISTS (SELECT 1 FROM states s
                                      WHERE s.state_id = set_current_state.state_id) THEN
    RAISE EXCEPTION 'state % not found', coalesce(state_id::text, 'NULL') USING ERRCODE = 'Z0172';
  END IF;
  PERFORM oracompat.version_session_set('state', state_id::text);
  PERFORM oracompat.version_session_set('version_owner', NULL);
  PERFORM oracompat.version_session_set('version_name', NULL);
END
$$;

-- The session works in the version "owner.name" (or "name": the user's
-- version of that name, else the instance owner's): in the state the version
-- points at now.
CREATE PROCEDURE version_util.set_current_version(version_name text)
LANGUAGE plpgsql AS $$
DECLARE
  dot integer := pg_catalog.strpos(coalesce(version_name, ''), '.');
  v_owner text;
  v_name text;
  v_state numeric;
BEGIN
  IF dot > 0 THEN
    v_owner := pg_catalog.substr(version_name, 1, dot - 1);
    v_owner := CASE WHEN pg_catalog.left(v_owner, 1) = '"'
                    THEN pg_catalog.btrim(v_owner, '"') ELSE pg_catalog.upper(v_owner) END;
    v_name := pg_catalog.substr(version_name, dot + 1);
  ELSE
    v_owner := zel_util.zel_user();
    v_name := version_name;
  END IF;
  SELECT v.state_id INTO v_state FROM versions v WHERE v.owner = v_owner AND v.name = v_name;
  IF NOT FOUND AND dot = 0 THEN
    v_owner := pg_catalog.upper(pg_catalog.current_schema()::text);
    SELECT v.state_id INTO v_state FROM versions v WHERE v.owner = v_owner AND v.name = v_name;
  END IF;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'version % not found', coalesce(version_name, 'NULL') USING ERRCODE = 'Z0126';
  END IF;
  PERFORM oracompat.version_session_set('state', v_state::text);
  PERFORM oracompat.version_session_set('version_owner', v_owner);
  PERFORM oracompat.version_session_set('version_name', v_name);
END
$$;

-- The session's current state.
CREATE FUNCTION version_util.current_state() RETURNS version_util.state_id_t
LANGUAGE plpgsql STABLE AS $$
DECLARE
  kept text := oracompat.version_session_value('state');
  v_state numeric;
BEGIN
  IF kept IS NOT NULL THEN
    RETURN kept::numeric;
  END IF;
  SELECT v.state_id INTO v_state FROM versions v
   WHERE v.name = 'DEFAULT' AND v.owner = pg_catalog.upper(pg_catalog.current_schema()::text);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no current state: the version DEFAULT is not found' USING ERRCODE = 'Z0126';
  END IF;
  RETURN v_state;
END
$$;

-- 1 when the state state_id is in the lineage of the session's current
-- state (the rows of its lineage name up to its id), else 0.
CREATE FUNCTION version_util.in_current_lineage(state_id numeric) RETURNS integer
LANGUAGE plpgsql STABLE AS $$
DECLARE
  cur numeric := version_util.current_state();
BEGIN
  IF in_current_lineage.state_id IS NULL OR in_current_lineage.state_id > cur THEN
    RETURN 0;
  END IF;
  IF EXISTS (SELECT 1 FROM states c JOIN state_lineages l ON l.lineage_name = c.lineage_name
              WHERE c.state_id = cur AND l.lineage_id = in_current_lineage.state_id) THEN
    RETURN 1;
  END IF;
  RETURN 0;
END
$$;

-- Refuses unless the session may edit its current state: an open state
-- other than the base state, owned by the session's engine user, and, when
-- the session chose a version, the state that version still points at.
CREATE PROCEDURE version_util.current_version_writable()
LANGUAGE plpgsql AS $$
DECLARE
  cur numeric := version_util.current_state();
  v_owner text := oracompat.version_session_value('version_owner');
  v_name text := oracompat.version_session_value('version_name');
  s_owner text;
  s_closed oracle.date;
  v_state numeric;
BEGIN
  SELECT s.owner, s.closing_time INTO s_owner, s_closed FROM states s WHERE s.state_id = cur;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'state % not found', cur USING ERRCODE = 'Z0172';
  END IF;
  IF cur = 0 THEN
    RAISE EXCEPTION 'the base state cannot be edited' USING ERRCODE = 'Z0396';
  END IF;
  IF s_closed IS NOT NULL THEN
    RAISE EXCEPTION 'state % is closed', cur USING ERRCODE = 'Z0395';
  END IF;
  IF s_owner IS DISTINCT FROM zel_util.zel_user() THEN
    RAISE EXCEPTION 'state % belongs to %', cur, s_owner USING ERRCODE = 'Z0025';
  END IF;
  IF v_name IS NOT NULL THEN
    SELECT v.state_id INTO v_state FROM versions v WHERE v.owner = v_owner AND v.name = v_name;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'version %.% not found', v_owner, v_name USING ERRCODE = 'Z0126';
    END IF;
    IF v_state <> cur THEN
      RAISE EXCEPTION 'version %.% has moved from state % to state %', v_owner, v_name, cur,
        v_state USING ERRCODE = 'Z0174';
    END IF;
  END IF;
END
$$;

-- Records that the registered table registration_id was edited in the state
-- state_id (once).
CREATE PROCEDURE version_util.flag_mvtable_modified(registration_id numeric, state_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM mvtables_modified m
                  WHERE m.state_id = flag_mvtable_modified.state_id
                    AND m.registration_id = flag_mvtable_modified.registration_id) THEN
    BEGIN
      INSERT INTO mvtables_modified (state_id, registration_id)
      VALUES (flag_mvtable_modified.state_id, flag_mvtable_modified.registration_id);
    EXCEPTION WHEN unique_violation THEN
      NULL; -- another session flagged it first
    END;
  END IF;
END
$$;

GRANT EXECUTE ON FUNCTION oracompat.version_session_key(text), oracompat.version_session_value(text),
  oracompat.version_session_set(text, text) TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA version_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA version_util TO PUBLIC;
