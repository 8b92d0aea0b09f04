-- The ST_GEOMETRY library's package st_domain_operators, as the instance set-up loads it into
-- the ST_GEOMETRY owner's schema ("&1." names the owner).

CREATE OR REPLACE PACKAGE &1..st_domain_operators
AS
  C_package_release CONSTANT PLS_INTEGER := 1002;
  FUNCTION st_envintersects_env_f (g ST_GEOMETRY, x1 NUMBER, y1 NUMBER, x2 NUMBER, y2 NUMBER) RETURN NUMBER;
  FUNCTION st_envintersects_shape_f (g ST_GEOMETRY, other ST_GEOMETRY) RETURN NUMBER;
END st_domain_operators;
/
