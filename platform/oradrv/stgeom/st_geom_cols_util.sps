-- The ST_GEOMETRY library's package st_geom_cols_util, as the instance set-up loads it into
-- the ST_GEOMETRY owner's schema ("&1." names the owner).

CREATE OR REPLACE PACKAGE &1..st_geom_cols_util
AS
  C_package_release CONSTANT PLS_INTEGER := 1002;
  PROCEDURE delete_st_geom_metadata (owner IN VARCHAR2, table_name IN VARCHAR2, column_name IN VARCHAR2);
  PROCEDURE update_gcol_table (owner IN VARCHAR2, old_table IN VARCHAR2, new_table IN VARCHAR2);
END st_geom_cols_util;
/
