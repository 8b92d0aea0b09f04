-- The ST_GEOMETRY library's package st_type_export, as the instance set-up loads it into
-- the ST_GEOMETRY owner's schema ("&1." names the owner).

CREATE OR REPLACE PACKAGE &1..st_type_export
AS
  C_package_release CONSTANT PLS_INTEGER := 1001;
END st_type_export;
/
