-- The ST_GEOMETRY library's package st_spref_util, as the instance set-up loads it into
-- the ST_GEOMETRY owner's schema ("&1." names the owner).

CREATE OR REPLACE PACKAGE &1..st_spref_util
AS
  C_package_release CONSTANT PLS_INTEGER := 1001;
  TYPE spatial_ref_record_t IS RECORD (sr_name NVARCHAR2(128), srid INTEGER, x_offset NUMBER, y_offset NUMBER, xyunits NUMBER, z_offset NUMBER, z_scale NUMBER, m_offset NUMBER, m_scale NUMBER, cs_id INTEGER, definition VARCHAR2(2048), description NVARCHAR2(256));
  PROCEDURE insert_spref (spatial IN spatial_ref_record_t, srid IN OUT NUMBER);
END st_spref_util;
/
