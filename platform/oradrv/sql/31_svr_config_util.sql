-- The engine package svr_config_util: one row of the instance's server
-- configuration (SERVER_CONFIG, in the instance owner's schema, first on
-- the search path of the owner's session) inserted or updated. The layer
-- tries the insert first and the update when the insert fails, so the
-- insert refuses a row that exists and the update one that does not
-- (-20022, "Shape or row not found").
CREATE SCHEMA IF NOT EXISTS svr_config_util;
GRANT USAGE ON SCHEMA svr_config_util TO PUBLIC;

CREATE FUNCTION svr_config_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1001';

CREATE PROCEDURE svr_config_util.insert_server_config(
    prop_name text, char_prop_value text, num_prop_value numeric)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO server_config (prop_name, char_prop_value, num_prop_value)
  VALUES (insert_server_config.prop_name, insert_server_config.char_prop_value,
          insert_server_config.num_prop_value);
END
$$;

CREATE PROCEDURE svr_config_util.update_server_config(
    prop_name text, char_prop_value text, num_prop_value numeric)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE server_config s
     SET char_prop_value = update_server_config.char_prop_value,
         num_prop_value = update_server_config.num_prop_value
   WHERE s.prop_name = update_server_config.prop_name;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'server configuration parameter % does not exist',
      update_server_config.prop_name USING ERRCODE = 'Z0022';
  END IF;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA svr_config_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA svr_config_util TO PUBLIC;
