// The server configuration: the instance's SERVER_CONFIG rows turned into
// the server configuration record (ZE_SERVERINFO) with the built-in start
// values for what the table does not hold, and such a record written back
// row by row through the stored package svr_config_util.
#pragma once

#include "zeldb_instance.h"

#include <cstdint>
#include <string>

#include "zelschema.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_SDA_DEF;

// An 8-bit text widened unit by unit.
std::u16string db_ascii_widen(const char* s);
// A wide text narrowed to ASCII ('?' for every other unit); empty for null.
std::string db_ascii_narrow(const WCHAR* s);

// The property a write could not store (name, character value or empty,
// number), sent back to the client after a failed alter.
typedef ZE_SERVERCONFIG_ERRORW _DB_ServerConfigRow;

// Writes every parameter as a row (insert, else update); on success the
// connection takes the record's trim locking type. 0, -69 (connection lost
// while preparing), -51 or the package's engine code with failed_row
// filled.
int db_insert_server_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* cfg,
                                  _DB_ServerConfigRow* failed_row);
// Runs one prepared insert or update block for one property; char_value is
// null for a numeric property. 0, -51 (statement failure) or the package's
// engine code, with failed_row filled on failure.
int S_bind_execute(_DB_ConnectionRecord* conn, DB_SDA_DEF* stmt, const char* name,
                   const WCHAR* char_value, LONG num_value, _DB_ServerConfigRow* failed_row);
// The write loop over the two prepared blocks.
int S_insert_update_server_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* cfg,
                                        DB_SDA_DEF* insert_stmt, DB_SDA_DEF* update_stmt,
                                        _DB_ServerConfigRow* failed_row);
// Gives an older table the rows it lacks (their start values), keeping
// every stored value.
int DB_svr_config_table_migrate(_DB_ConnectionRecord* conn, _DB_ServerConfigRow* failed_row);
// Whether a row of that name exists; with delete_it, deletes it when it
// does. The name is one of this layer's own parameter names.
int S_check_svr_config_para_exist(_DB_ConnectionRecord* conn, const char* name, int delete_it,
                                  int* exists_out);

// Resizes the log-file pool after HOLDLOGPOOLTABLES is written (the
// log-file code installs it; none installed: nothing to resize).
extern int (*db_update_logfile_pool_hook)(_DB_ConnectionRecord* conn, int32_t pool_size);

// The package-call convention of the layer's PL/SQL blocks: a sql_code of
// 0 is success; otherwise the connection's extended error takes engine code
// sql_code + 20000 (DBMS code 0) for -20999 < sql_code < -20000, else
// `other_code` with sql_code as the DBMS code; message 1 is `message`,
// message 2 the returned error text (error_length bytes) when not empty.
// Returns the engine code (0 for success).
int db_package_call_result(_DB_ConnectionRecord* conn, int32_t sql_code, const WCHAR* error_text,
                           uint16_t error_length, const WCHAR* message, int other_code);
