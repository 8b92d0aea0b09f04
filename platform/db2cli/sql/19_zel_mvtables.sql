-- The engine's procedure of the multiversioned tables in schema ZEL: the
-- modified marks of a registered table (MVTABLES_MODIFIED) removed when
-- its versioning is turned off. It ends with the status pair (msgCode,
-- reserved): 0 is success, -20020 says that the table had no marks left.
-- Nothing here commits: the caller ends the transaction.

CREATE PROCEDURE zel.zel_clear_modified(in_id integer, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.mvtables_modified WHERE registration_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20020;
    reserved := 'No modified marks of registration ' || coalesce(in_id::text, '');
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_clear_modified TO PUBLIC;

-- The modified mark of a registered table in a state: one row of
-- MVTABLES_MODIFIED per table and state (a second call keeps the one).
CREATE PROCEDURE zel.zel_flag_modified(in_id integer, in_state bigint, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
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

GRANT EXECUTE ON PROCEDURE zel.zel_flag_modified TO PUBLIC;
