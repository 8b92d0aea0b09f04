-- The ST_GEOMETRY library's package st_relation_operators, as the instance set-up loads it into
-- the ST_GEOMETRY owner's schema ("&1." names the owner).

CREATE OR REPLACE PACKAGE &1..st_relation_operators
AS
  C_package_release CONSTANT PLS_INTEGER := 1005;
  FUNCTION st_contains_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
  FUNCTION st_crosses_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
  FUNCTION st_disjoint_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
  FUNCTION st_distance_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
  FUNCTION st_equals_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
  FUNCTION st_intersects_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
  FUNCTION st_orderingequals_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
  FUNCTION st_overlaps_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
  FUNCTION st_relate_f (a ST_GEOMETRY, b ST_GEOMETRY, matrix VARCHAR2) RETURN NUMBER;
  FUNCTION st_touches_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
  FUNCTION st_within_f (a ST_GEOMETRY, b ST_GEOMETRY) RETURN NUMBER;
END st_relation_operators;
/
