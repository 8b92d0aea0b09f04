-- The engine package dbtune_util: rows of the instance's storage keywords
-- (DBTUNE, in the instance owner's schema, first on the search path of the
-- owner's session). The layer upper-cases keywords and parameter names
-- before it calls. The insert refuses a row that exists (the layer then
-- updates it); the update refuses a row that does not exist (-20022,
-- "Shape or row not found"). A delete without a parameter name removes the
-- keyword's every row; deleting what is not there is no error.
CREATE SCHEMA IF NOT EXISTS dbtune_util;
GRANT USAGE ON SCHEMA dbtune_util TO PUBLIC;

CREATE FUNCTION dbtune_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1005';

CREATE PROCEDURE dbtune_util.insert_dbtune(keyword text, parameter_name text, config_string text)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO dbtune (keyword, parameter_name, config_string)
  VALUES (insert_dbtune.keyword, insert_dbtune.parameter_name, insert_dbtune.config_string);
END
$$;

CREATE PROCEDURE dbtune_util.update_dbtune(keyword text, parameter_name text, config_string text)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE dbtune d SET config_string = update_dbtune.config_string
   WHERE d.keyword = update_dbtune.keyword AND d.parameter_name = update_dbtune.parameter_name;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'dbtune row %/% does not exist', update_dbtune.keyword,
      update_dbtune.parameter_name USING ERRCODE = 'Z0022';
  END IF;
END
$$;

CREATE PROCEDURE dbtune_util.delete_dbtune(keyword text, parameter_name text)
LANGUAGE plpgsql AS $$
BEGIN
  IF delete_dbtune.parameter_name IS NULL OR delete_dbtune.parameter_name = '' THEN
    DELETE FROM dbtune d WHERE d.keyword = delete_dbtune.keyword;
  ELSE
    DELETE FROM dbtune d
     WHERE d.keyword = delete_dbtune.keyword AND d.parameter_name = delete_dbtune.parameter_name;
  END IF;
END
$$;

CREATE PROCEDURE dbtune_util.truncate_dbtune()
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM dbtune;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbtune_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbtune_util TO PUBLIC;
