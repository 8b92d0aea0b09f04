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

-- Fails with the application error -20420 when another instance of the
-- database (a row of zel.instances other than schema_name) has registered
-- owner_name.table_name in its TABLE_REGISTRY. An instance whose registry
-- table is missing registers nothing, and a database without the list of
-- instances has no other instance. Runs with its owner's rights: every
-- instance's user may ask.
CREATE OR REPLACE PROCEDURE instances_util.check_instance_table_conflicts(table_name text,
                                                                         owner_name text,
                                                                         schema_name text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  other text;
  found bigint;
BEGIN
  IF to_regclass('zel.instances') IS NULL THEN
    RETURN;
  END IF;
  FOR other IN SELECT lower(i.instance_name) FROM zel.instances i
               WHERE upper(i.instance_name) <> upper(schema_name) LOOP
    IF to_regclass(quote_ident(other) || '.table_registry') IS NULL THEN
      CONTINUE;
    END IF;
    EXECUTE format('SELECT count(*) FROM %I.table_registry r WHERE r.table_name = $1 '
                   'AND r.owner = $2', other)
      INTO found USING table_name, owner_name;
    IF found > 0 THEN
      RAISE EXCEPTION 'table %.% is registered in instance %', owner_name, table_name,
        upper(other) USING ERRCODE = 'Z0420';
    END IF;
  END LOOP;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA instances_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA instances_util TO PUBLIC;
