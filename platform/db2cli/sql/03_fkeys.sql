-- Foreign keys that DB2 keeps without enforcing them (ALTER FOREIGN KEY ...
-- NOT ENFORCED). PostgreSQL has no such state: the constraint is dropped and
-- its definition kept here until ALTER FOREIGN KEY ... ENFORCED adds it
-- again, which fails with 23503 while rows violate it (the definition then
-- stays here). syscat.tabconst lists the kept ones as not enforced.

CREATE TABLE sysibm.fk_not_enforced (
  tabrel oid NOT NULL,
  constname name NOT NULL,
  definition text NOT NULL,
  PRIMARY KEY (tabrel, constname)
);
REVOKE ALL ON sysibm.fk_not_enforced FROM PUBLIC;
GRANT SELECT ON sysibm.fk_not_enforced TO PUBLIC;

-- Only the owner of the table (or a member of its owning role) may switch
-- its foreign keys; the registry is written by this procedure alone.
CREATE PROCEDURE sysibm.alter_foreign_key(tab text, fk text, enforce boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  rel oid := to_regclass(tab);
  def text;
BEGIN
  IF rel IS NULL THEN
    RAISE EXCEPTION 'table % does not exist', tab USING ERRCODE = '42P01';
  END IF;
  IF NOT pg_has_role(session_user, (SELECT relowner FROM pg_class WHERE oid = rel), 'USAGE') THEN
    RAISE EXCEPTION 'must be owner of table %', tab USING ERRCODE = '42501';
  END IF;
  SELECT pg_get_constraintdef(k.oid) INTO def FROM pg_constraint k
   WHERE k.conrelid = rel AND k.conname = fk AND k.contype = 'f';
  IF NOT enforce THEN
    IF def IS NULL THEN
      IF EXISTS (SELECT 1 FROM sysibm.fk_not_enforced WHERE tabrel = rel AND constname = fk) THEN
        RETURN;
      END IF;
      RAISE EXCEPTION 'constraint % of % does not exist', fk, tab USING ERRCODE = '42704';
    END IF;
    INSERT INTO sysibm.fk_not_enforced VALUES (rel, fk, def)
      ON CONFLICT (tabrel, constname) DO UPDATE SET definition = EXCLUDED.definition;
    EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', rel::regclass, fk);
    RETURN;
  END IF;
  IF def IS NOT NULL THEN
    DELETE FROM sysibm.fk_not_enforced WHERE tabrel = rel AND constname = fk;
    RETURN;
  END IF;
  SELECT definition INTO def FROM sysibm.fk_not_enforced WHERE tabrel = rel AND constname = fk;
  IF def IS NULL THEN
    RAISE EXCEPTION 'constraint % of % does not exist', fk, tab USING ERRCODE = '42704';
  END IF;
  EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I %s', rel::regclass, fk, def);
  DELETE FROM sysibm.fk_not_enforced WHERE tabrel = rel AND constname = fk;
END $$;
REVOKE ALL ON PROCEDURE sysibm.alter_foreign_key(text, text, boolean) FROM PUBLIC;
GRANT EXECUTE ON PROCEDURE sysibm.alter_foreign_key(text, text, boolean) TO PUBLIC;

CREATE OR REPLACE VIEW syscat.tabconst AS
SELECT sysibm.db2name(k.conname) AS constname, sysibm.db2name(n.nspname) AS tabschema,
       sysibm.db2name(c.relname) AS tabname,
       (CASE k.contype WHEN 'p' THEN 'P' WHEN 'u' THEN 'U' WHEN 'f' THEN 'F' ELSE 'K' END)::char(1)
         AS type,
       (CASE WHEN k.convalidated OR k.contype <> 'f' THEN 'Y' ELSE 'N' END)::char(1) AS enforced,
       (CASE WHEN k.convalidated THEN 'Y' ELSE 'N' END)::char(1) AS checkexistingdata
FROM pg_constraint k
JOIN pg_class c ON c.oid = k.conrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE k.contype IN ('p', 'u', 'f', 'c')
  AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast')
UNION ALL
SELECT sysibm.db2name(f.constname), sysibm.db2name(n.nspname), sysibm.db2name(c.relname),
       'F'::char(1), 'N'::char(1), 'N'::char(1)
FROM sysibm.fk_not_enforced f
JOIN pg_class c ON c.oid = f.tabrel
JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE NOT EXISTS (SELECT 1 FROM pg_constraint k
                  WHERE k.conrelid = f.tabrel AND k.conname = f.constname);
GRANT SELECT ON syscat.tabconst TO PUBLIC;
