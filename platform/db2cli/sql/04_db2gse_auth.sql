-- The spatial extender's authorisation table: which users may run which of
-- its procedures.
CREATE SCHEMA IF NOT EXISTS db2gse;
GRANT USAGE ON SCHEMA db2gse TO PUBLIC;

CREATE TABLE db2gse.gse_authorization (
  user_name varchar(128) NOT NULL,
  procedure_name varchar(128) NOT NULL,
  PRIMARY KEY (user_name, procedure_name));

GRANT SELECT, INSERT ON db2gse.gse_authorization TO PUBLIC;
