#pragma once

#include "zeldb_instance.h"

// The instance session of a connection: opening and closing it (the
// connection record lives from DB_instance_open to DB_instance_close), the
// extended error record, the instance lock, the session options from the
// environment, and the small questions about the session and the instance
// (users, passwords, counts, number bitmaps and id maxima).
//
// Results: 0 or a negative engine code; a DBMS failure is -51 with the
// DBMS code and texts kept as the connection's extended error.

#include "dbconn.h"

struct ZES_BITMAP;

// ---- Process-wide UTF-16 constants (filled by every open) ----
#define DB_INSTANCE_CONSTANTS(X)                                                                   \
    X(DEFAULT_ADMIN_USER_W, "ZEL")                                                                 \
    X(DEFAULT_DATABASE_NAME_W, "zel")                                                              \
    X(ZEL_STATE_ID_W, "ZEL_STATE_ID")                                                              \
    X(ZEL_DELETED_AT_W, "DELETED_AT")                                                              \
    X(ZEL_DELETES_ROW_ID_W, "ZEL_DELETES_ROW_ID")                                                  \
    X(ZEL_ROW_ID_W, "ROW_ID")                                                                      \
    X(ZEL_XML_ID_W, "ZEL_XML_ID")                                                                  \
    X(ORA_ROWID_COL_W, "ROWID")                                                                    \
    X(ORA_ROWID_ALIAS_W, "ORA_ROWID")                                                              \
    X(ADMIN_USER_W, "zel")                                                                         \
    X(DB_DEFAULT_VERSION_W, "DEFAULT")                                                             \
    X(SDO_ADMIN_USER_W, "MDSYS")                                                                   \
    X(SDO_ORDINATE_ARRAY_W, "SDO_ORDINATE_ARRAY")                                                  \
    X(SDO_ELEM_INFO_ARRAY_W, "SDO_ELEM_INFO_ARRAY")                                                \
    X(SDO_GEOMETRY_W, "SDO_GEOMETRY")                                                              \
    X(SDO_POINT_W, "SDO_POINT")                                                                    \
    X(SDO_DIMINFO_ARRAY_W, "SDO_DIM_ARRAY")                                                        \
    X(SDO_DIM_ARRAY_W, "SDO_DIM_ARRAY")                                                            \
    X(SQLTYPE_SPATIAL_INDEX_W, "SPATIAL_INDEX")                                                    \
    X(SDO_GEORASTER_W, "SDO_GEORASTER")                                                            \
    X(SDO_SPATIAL_INDEX_W, "SDO_SPATIAL_INDEX")                                                    \
    X(SDO_GEOMETRY_COLUMN_NAME_W, "POINTS")                                                        \
    X(SDO_GEOM_METADATA_TABLE_W, "table_name, column_name, diminfo")                               \
    X(SDO_GEOM_METADATA_VIEW_W, "table_name, column_name, diminfo, srid")                          \
    X(SDO_ZE_AREA_COL_W, "ZE_AREA")                                                                \
    X(SDO_ZE_LENGTH_COL_W, "ZE_LENGTH")                                                            \
    X(SDO_ZE_ANNO_CAD_DATA_COL_W, "ZE_ANNO_CAD_DATA")                                              \
    X(SDO_ZE_ANNO_TEXT_COL_W, "ZE_ANNO_TEXT")                                                      \
    X(SDO_ZE_RESERVED_ROWID_COL_W, "ZE_SDO_ROWID")                                                 \
    X(SDO_ZE_OBJECTID_COL_W, "OBJECTID")                                                           \
    X(DB_SQLTYPE_ADDS_DIM_NAME_W, "_VelZEL Delta Table_")                                          \
    X(DB_SQLTYPE_IMV_DIM_NAME_W, "_VelZEL IMV Table_")                                             \
    X(SDO_TOPO_GEOMETRY_W, "SDO_TOPO_GEOMETRY")                                                    \
    X(FEATURE_INSERT_COLUMNS_W, "fid,numofpts,entity,eminx,eminy,emaxx,emaxy,eminz,emaxz,"         \
                                "min_measure,max_measure,area,len,points")                         \
    X(FEATURE_INSERT_COLUMNS_NO_PTS_W, "fid,numofpts,entity,eminx,eminy,emaxx,emaxy,eminz,"        \
                                       "emaxz,min_measure,max_measure,area,len,")                  \
    X(FEATURE_INSERT_BIND_COLS_W, ":fid,:numofpts,:entity,:eminx,:eminy,:emaxx,:emaxy,:eminz,"     \
                                  ":emaxz,:min_measure,:max_measure,:area,:len,")                  \
    X(FEATURE_COLUMNS_W, "F_.fid,F_.numofpts,F_.entity,F_.points,F_.rowid")                        \
    X(FEATURE_ALL_COLUMNS_W, "F_.*, F_.rowid")                                                     \
    X(SPATIALTYPE_FEATURE_COLUMNS_W, "F_.fid X_FID,F_.numofpts,F_.entity,F_.points")               \
    X(SPATIALTYPE_FEATURE_ENVP_COLUMNS_W, "F_.eminx,F_.eminy,F_.emaxx,F_.emaxy")                   \
    X(SPATIALTYPE_FEATURE_ALL_COLUMNS_W, "F_.*, F_.fid x_fid")                                     \
    X(SPATIALTYPE_SDO_GEOM_METADATA_COLUMNS_W, "table_name,column_name,diminfo")                   \
    X(SPATIALTYPE_SDO_GEOM_METADATA_817_W, "table_name,column_name,srid,diminfo")                  \
    X(SDO_X_DIMNAME_W, "X_DIMINFO_NAME")                                                           \
    X(SDO_Y_DIMNAME_W, "Y_DIMINFO_NAME")                                                           \
    X(ST_GEOM_STOR_W, "STORE AS (CHUNK 8K CACHE ENABLE STORAGE IN ROW PCTVERSION 1)")

#define DB_DECLARE_CONSTANT(name, text) extern WCHAR name[sizeof(text)];
DB_INSTANCE_CONSTANTS(DB_DECLARE_CONSTANT)
#undef DB_DECLARE_CONSTANT

// ---- Opening and closing ----

// admin_user: the instance owner; database: "name" or "name;language_
// territory.charset" (NLS_LANG); user and password log in (the password may
// end in "@alias"); server_link is copied; threaded: 1 when the server runs
// as a thread of the client. *conn receives the record at once, also when
// the open fails after the allocation (close it with DB_instance_close).
int DB_instance_open(void* reserved, const WCHAR* admin_user, const WCHAR* database,
                     const WCHAR* user, const WCHAR* password, const DB_ServerLink* server_link,
                     int threaded, _DB_ConnectionRecord** conn, ZE_ERRLOG* error_log);
// The administration entries' open: -93 for bad credentials.
int DB_instance_open_as_dba(const void* reserved, const WCHAR* admin_user,
                            const WCHAR* connect_user, const WCHAR* password,
                            const DB_ServerLink* server_link, _DB_ConnectionRecord** conn,
                            ZE_ERRLOG* error_log);

// ---- Extended error ----
void db_instance_set_xerr(_DB_ConnectionRecord* conn, const ZE_ERRORW* xerr);

// ---- The instance lock: 0, -1 (no VERSION table), -49 (held elsewhere), -51 ----

// ---- Session options read from the environment at open ----
// ZELSERVERTRACE: -1 unset, else the trace level 0-2.
int db_instance_trace_level_from_env();
// MAX_SPATIAL_CURSORS_PER_LAYER: 10 unset, else at most 250.
uint16_t db_instance_max_spatial_cursors_from_env();

// ---- Users and passwords ----
int DB_instance_get_admin_database(_DB_ConnectionRecord* conn, WCHAR* name);
int DB_instance_check_password(const char* password);
int DB_instance_check_dba_password(_DB_ConnectionRecord* conn, const WCHAR* password);

// ---- Counts ----
int DB_instance_get_rascol_count(_DB_ConnectionRecord* conn, int32_t* count);

// ---- Number bitmaps (bit n-1 for number n; the caller owns it after 0) ----
int DB_instance_get_layer_number_bitmap(_DB_ConnectionRecord* conn, int32_t max,
                                        ZES_BITMAP** bitmap);
int DB_instance_get_rascol_number_bitmap(_DB_ConnectionRecord* conn, int32_t max,
                                         ZES_BITMAP** bitmap);

// ---- Id maxima ----
int DB_instance_get_max_version_id(_DB_ConnectionRecord* conn, int32_t* id);
int DB_instance_get_max_metadata_id(_DB_ConnectionRecord* conn, int32_t* id);
int DB_instance_get_max_locator_id(_DB_ConnectionRecord* conn, int32_t* id);
