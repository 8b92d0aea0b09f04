-- instances_util: the master instance's list of the database's engine
-- instances (the table INSTANCES of the schema "ZEL"). Installs and upgrades
-- register an instance; dropping one unregisters it. The package lives in the
-- master schema whatever the instance owner, and every owner may call it.
CREATE SCHEMA IF NOT EXISTS instances_util;
GRANT USAGE ON SCHEMA instances_util TO PUBLIC;

CREATE OR REPLACE FUNCTION instances_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT 1002 $$;

-- A new row: the id, the owner's name, now as the creation date, the status.
-- A name registered already fails as a unique-key violation (ORA-1).
CREATE OR REPLACE PROCEDURE instances_util.insert_instances(instance_id numeric,
                                                            instance_name text, status numeric)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO zel.instances (instance_id, instance_name, creation_date, status)
  VALUES (instance_id, instance_name, sysdate(), status);
END
$$;

-- Removes the instance's row; an unknown id removes nothing.
CREATE OR REPLACE PROCEDURE instances_util.delete_instances(instance_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM zel.instances i WHERE i.instance_id = delete_instances.instance_id;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA instances_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA instances_util TO PUBLIC;
