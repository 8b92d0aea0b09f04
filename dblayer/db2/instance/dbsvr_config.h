#pragma once

// The server configuration of an instance: the SERVER_CONFIG rows read into
// the server's configuration record over the built-in defaults, a record
// written back parameter by parameter through the engine procedures
// zel_update_svrcfg and zel_insert_svrcfg, and the repair of the table at
// an upgrade. The record belongs to the caller; nothing is kept.

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_ServerInfoRecord;
struct ZE_SERVERCONFIG_ERRORW;

// Fills record: the defaults, then every row of the table (the first
// parameter whose name begins the row's name takes it), the layer cache
// size from the number of layers. threaded: the server runs inside the
// client's process; a stored TEMP then replaces the temporary directory
// only when that is not a usable directory. 0; -37 when the table is
// missing (the record holds the defaults); -51 when the columns cannot be
// bound or the query cannot run; a fetch error; the layer count's error.
int DB_server_config_read(_DB_ConnectionRecord* conn, int threaded, _ZE_ServerInfoRecord* record);

// Writes every parameter of record (update, else insert); a
// DEFAULTPRECISION of 0 becomes 64 in record first. Nothing is committed.
// 0, or -51 after a parameter could be neither updated nor inserted, with
// failed naming it (the parameters before it stay written).
int db_insert_server_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* record,
                                  ZE_SERVERCONFIG_ERRORW* failed);

// The upgrade repair: removes the obsolete SESSIONLOGPOOLSIZE row and then
// gives every parameter a row (its stored value or its default). 0 when
// the row was not there, else the result of the read or of the write.
int DB_svr_config_table_migrate(_DB_ConnectionRecord* conn, ZE_SERVERCONFIG_ERRORW* failed);
