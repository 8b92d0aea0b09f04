#pragma once

// A raster column's four tables on DB2 (raster, band, auxiliary and block
// table, with the block table's unique index) made with the storage texts
// of the column's DBTUNE keyword, views of them for a view raster column,
// the user table's four triggers that refuse unknown raster ids and mark
// the rasters whose reference goes, privileges that follow the user table,
// the checks and the ALTER TABLE that make a user table's column a raster
// column, and the truncation of a raster column.
//
// A registration whose object flag 8 is set is multiversioned: its adds
// table gets the column too and its triggers are the registry's.

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_RASCOLINFO;
struct ZE_REGINFO;

// The column may become a raster column: -96 (another owner's table; an
// empty owner becomes the current user), -443 (named as the table), an
// existing column -114 (not INTEGER) or -26 (NOT NULL).
int DB_rastercolumn_verify_table(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rascol);
// SELECT on the user table granted to (grant 1) or revoked from ZEL,
// committed: 0 (also for -25) or the failure.
int DB_rastercolumn_grant_zel_privileges(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                         int grant);
// The column as INTEGER DEFAULT NULL (an existing one is registered with
// the Spatial Extender now), the adds table's too, and the user triggers of
// a table that is not multiversioned: 0, -193 (the column holds values).
int DB_rastercolumn_alter_user_table(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                     const ZE_REGINFO* registration);
int DB_rastercolumn_create_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// Missing tables count as dropped.
int DB_rastercolumn_drop_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
int DB_rastercolumn_truncate_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                    const ZE_REGINFO* registration);
int DB_rastercolumn_set_null(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                             const ZE_REGINFO* registration);
int DB_rastercolumn_create_user_trigger(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// Missing triggers count as dropped.
int DB_rastercolumn_drop_user_trigger(_DB_ConnectionRecord* conn, LONG rastercolumn_id);
int DB_rastercolumn_create_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
int DB_rastercolumn_drop_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// Privileges 2 SELECT, 4 UPDATE, 8 INSERT, 16 DELETE on the user table and
// the four raster tables (UPDATE bringing INSERT and DELETE there).
int DB_rastercolumn_grant_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                 LONG privileges, LONG with_grant, const WCHAR* grantee);
// -441 when SELECT would go while the grantee keeps a write privilege.
int DB_rastercolumn_revoke_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG privileges, const WCHAR* grantee);
int db_rastercolumn_revoke_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG privileges, const WCHAR* grantee, LONG held);
