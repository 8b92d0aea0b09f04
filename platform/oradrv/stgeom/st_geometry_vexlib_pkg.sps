-- The ST_GEOMETRY library's package st_geometry_vexlib_pkg, as the instance set-up loads it into
-- the ST_GEOMETRY owner's schema ("&1." names the owner).

CREATE OR REPLACE PACKAGE &1..st_geometry_vexlib_pkg
AS
  C_package_release CONSTANT PLS_INTEGER := 1003;
END st_geometry_vexlib_pkg;
/
