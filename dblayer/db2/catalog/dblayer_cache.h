#pragma once

#include "zeldb_codes.h"

// The caller's privileges on a table and the spatial index of a layer.
//
// Privileges (bits 2 select, 4 update, 8 insert, 16 delete; an owner holds
// 30) come from SYSCAT.TABAUTH, granted to the user, one of the user's
// groups or PUBLIC, and from SYSCAT.DBAUTH: database administration
// authority gives every privilege. The privilege statement is prepared on
// the first question of a connection (for the user it names) and kept in
// the connection until db_get_access_info_clear or a failure drops it.
//
// The spatial index of a layer is the spatial extender's grid index on its
// spatial column ("A<layer id>_IX1"); its three grid sizes are the layer's,
// with the engine's METADATA property "ZELSpatialIndex" as fallback.

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;

enum {
    DB_PRIV_OWNER = 30,
    DB_PRIV_NONE = -25, // no privilege on the table
    DB_SPIDX_NONE = -64 // no spatial-index parameters
};

// The connection's privilege statement: the names of the last question
// (bound to it) and the four fetched values.
struct DB_AccessQuery {
    DB_CLI_DEF def;
    WCHAR database[33];
    WCHAR owner[33];
    WCHAR table[161];
    WCHAR user[33]; // whose grantee list the statement holds
    char auth[4][2];
    db2cli::SQLLEN auth_ind[4];
    db2cli::SQLLEN owner_ind, table_ind;
};

// The current user's privileges on table (database, owner and table parsed
// with the current user as default owner): 0; -25 when none; -51 (the
// error recorded on the stream when one is given).
int db_get_access_info_table(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             const WCHAR* table, LONG* privileges);
// The same for a named user, who is the default owner.
int db_get_user_access_info_table(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* table,
                                  LONG* privileges);
// Closes and frees the privilege statement when there is one.
void db_get_access_info_clear(_DB_ConnectionRecord* conn);
// The layer's privileges on its table into its privileges field (select
// only for a layer on a view): 0; -25 when the user may not select; the
// failure. The privilege statement is freed afterwards.
int db_access_info_get(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                       _ZE_LayerRecord* layer);

// The privileges of user (null: the current user) on owner.table: 30 for
// the owner; else the bits the catalogue grants. 0 or -51.
int S_execute_permission_query(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                               const WCHAR* database, const WCHAR* owner, const WCHAR* table,
                               const WCHAR* user, LONG* privileges);
// The privileges of every fetched layer of the connection's layer walk,
// kept in the walk: 0 or the failure.
int S_get_bulk_permissions(_DB_ConnectionRecord* conn);

// Fills the layer's three grid sizes from its spatial index (or the
// metadata fallback): 0; -64 with sizes 0 when neither has them; another
// failure code.
int S_set_spidx_values(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// The three grid sizes of an argument text "g1,g2,g3": false when it does
// not hold three numbers.
bool db_parse_grid_sizes(const WCHAR* text, double grid[3]);
