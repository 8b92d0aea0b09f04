#pragma once

#include "zeldb_streams.h"

// Bind parameters of a parameterised statement: a where clause the client
// writes with markers (" ?", a blank then a question mark) whose values
// come with each execution.
//
// The caller (the server) keeps the descriptions and the value records; the
// stream keeps pointers to them from DB_stream_set_parameter_info until the
// next call (a count of 0 forgets them) or the stream's close. The markers
// are renamed ":i1", ":i2", ... in text order (db_stream_check_input_binds)
// and parameter i is bound by that name (db_stream_set_parameter_values).
// A marker inside a string literal or a quoted name is text, not a marker.

#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZES_PARAM_DESC;
struct ZES_PARAM_VALUE;

// The parameters the stream holds (0 without).
int db_stream_parameter_count(const _DB_StreamRecord* stream);
// The number of markers in the text.
int db_bind_parameter_check(const WCHAR* sql_text);
// *converted: a copy of the text with its markers renamed (std::free it),
// or null when the text has none. 0 or -12.
int db_stream_check_input_binds(_DB_StreamRecord* stream, const WCHAR* sql_text, WCHAR** converted);
// Binds the current values of every parameter to the statement: 0; -114 for
// a type that cannot be bound (the error log says which); -51 when the DBMS
// refuses a bind (its error kept on the stream).
int db_stream_set_parameter_values(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
