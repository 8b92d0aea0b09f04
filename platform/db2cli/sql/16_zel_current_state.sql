-- The rows of ZEL.CURRENT_STATE_LINEAGE as the multiversion views and the
-- engine's SQL functions read them (the statement translation points their
-- texts here): the table's rows, and for the calling application, when it
-- has chosen no state of its own, the lineage of the DEFAULT version's
-- current state (lineage_id up to that state, current_state 1 on the state
-- itself). The view then shows and edits the version everyone works in by
-- default, as it stands at each statement. The tables are made by the
-- instance set-up, after this file: they are named at run time.
CREATE FUNCTION zel.current_state_lineage_rows()
RETURNS TABLE (lineage_name bigint, lineage_id bigint, appid char(32), current_state bigint)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
  me varchar := zel.getappid();
BEGIN
  RETURN QUERY SELECT c.lineage_name::bigint, c.lineage_id::bigint, c.appid::char(32),
                      c.current_state::bigint
                 FROM zel.current_state_lineage c;
  -- An instance still without its state tables has no default lineage.
  IF to_regclass('zel.versions') IS NULL OR to_regclass('zel.states') IS NULL OR
     to_regclass('zel.state_lineages') IS NULL THEN
    RETURN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM zel.current_state_lineage c WHERE c.appid = me) THEN
    RETURN QUERY SELECT l.lineage_name::bigint, l.lineage_id::bigint, me::char(32),
                        CASE WHEN l.lineage_id = s.state_id THEN 1::bigint ELSE 0::bigint END
                   FROM zel.versions v
                   JOIN zel.states s ON s.state_id = v.state_id
                   JOIN zel.state_lineages l ON l.lineage_name = s.lineage_name
                                            AND l.lineage_id <= s.state_id
                  WHERE v.name = 'DEFAULT' AND v.owner = 'ZEL';
  END IF;
END
$$;
GRANT EXECUTE ON FUNCTION zel.current_state_lineage_rows() TO PUBLIC;
