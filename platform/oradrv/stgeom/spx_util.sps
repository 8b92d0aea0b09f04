-- The ST_GEOMETRY library's package spx_util, as the instance set-up loads it into
-- the ST_GEOMETRY owner's schema ("&1." names the owner).

CREATE OR REPLACE PACKAGE &1..spx_util
AS
  C_package_release CONSTANT PLS_INTEGER := 1009;
END spx_util;
/
