-- The ST_GEOMETRY library's package st_cref_util, as the instance set-up loads it into
-- the ST_GEOMETRY owner's schema ("&1." names the owner).

CREATE OR REPLACE PACKAGE &1..st_cref_util
AS
  C_package_release CONSTANT PLS_INTEGER := 1001;
  SUBTYPE cref_name_t IS NVARCHAR2(128);
  SUBTYPE cref_def_t IS VARCHAR2(2048);
  TYPE cref_record_t IS RECORD (name cref_name_t, definition cref_def_t, organization NVARCHAR2(128), id INTEGER, description NVARCHAR2(256));
  PROCEDURE get_cref_id (cref_name IN VARCHAR2, cref_def IN VARCHAR2, cref_id IN OUT NUMBER);
  PROCEDURE insert_cref (cref_r IN cref_record_t);
END st_cref_util;
/
