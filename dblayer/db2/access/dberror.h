#pragma once

// Error recording of the DB2 database layer. A DBMS failure is reported
// twice at once: the function returns a negative engine code, and the DB2
// side of it (native code, message, SQLSTATE) is kept in an extended error
// record (ZE_ERRORW: engine code, DB2 native code, message text of 512 units
// and a second text), one in the connection record and one in each stream
// record, which the server hands to its client as the DBMS part of the
// client's error. The engine code recorded here is always -51, whatever the
// mapped code the caller returns.
//
// This header must not include dbconn.h (which includes it indirectly).

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;

// Writes the record to the connection's error log in verbose mode (four
// lines) and makes it the connection's extended error. No connection: nothing.
void dberr(_DB_ConnectionRecord* conn, DB_CliErrorRecord record);
// The descriptor's last diagnostic through dberr, as a DBMS failure unless
// another status is given.
void db_dberr_of(_DB_ConnectionRecord* conn, const DB_CLI_DEF* def, int status = DB_CLI_ERR_DBMS);
// One verbose line to the stream's connection's log; the record becomes the
// stream's extended error.
void db_stream_err(_DB_StreamRecord* stream, DB_CliErrorRecord record);
// The connection's engine code, native code and message into the stream's
// extended error, with an empty second text.
void db_copy_dberrno_to_stream(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream);

// A copy of the connection's extended error (empty without a connection).
ZE_ERRORW DB_instance_get_xerr(_DB_ConnectionRecord* conn);
_DB_ConnectionRecord* DB_instance_clear_xerr(_DB_ConnectionRecord* conn);
// The stream's: a copy (when copy is not null) and its address; emptied.
ZE_ERRORW* DB_stream_get_xerr(_DB_StreamRecord* stream, ZE_ERRORW* copy);
void DB_stream_clear_xerr(_DB_StreamRecord* stream);

// Sets the extended error (engine code, native code, message, second text;
// texts may be null) cutting the texts to their fields.
void db_set_xerr_fields(ZE_ERRORW* xerr, int32_t code, int32_t native, const WCHAR* message,
                        const WCHAR* second);
