-- The engine's procedures of LOCATORS: a locator's row is written and
-- removed through them (its properties are METADATA rows the layer writes
-- itself). Each ends with the status pair: msgcode 0, or -20276 for a name
-- its owner already uses, -20275 for a locator that does not exist. Nothing
-- here commits.

CREATE PROCEDURE zel.zel_insert_locator(in_id integer, in_name varchar, in_category varchar,
                                        in_type integer, in_description varchar,
                                        in_owner varchar, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  INSERT INTO zel.locators (locator_id, name, owner, category, type, description)
  VALUES (in_id, in_name, in_owner, in_category, in_type, coalesce(in_description, ''));
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -20276;
    reserved := 'Locator ' || coalesce(in_owner, '') || '.' || coalesce(in_name, '')
                || ' exists already';
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_update_locator(in_id integer, in_name varchar, in_category varchar,
                                        in_type integer, in_description varchar,
                                        INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.locators SET name = in_name, category = in_category, type = in_type,
         description = coalesce(in_description, '')
   WHERE locator_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20275;
    reserved := 'Locator ' || coalesce(in_id::text, '') || ' does not exist';
  END IF;
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -20276;
    reserved := 'Locator ' || coalesce(in_name, '') || ' exists already';
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
END $$;

CREATE PROCEDURE zel.zel_delete_locator(in_id integer, INOUT msgcode integer,
                                        INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.locators WHERE locator_id = in_id;
  IF NOT FOUND THEN
    msgcode := -20275;
    reserved := 'Locator ' || coalesce(in_id::text, '') || ' does not exist';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_insert_locator, zel.zel_update_locator, zel.zel_delete_locator
  TO PUBLIC;
