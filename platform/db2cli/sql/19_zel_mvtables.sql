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
