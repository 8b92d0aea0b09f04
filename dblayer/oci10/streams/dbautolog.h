#pragma once

#include "zeldb_codes.h"
#include "zeldb_streams.h"

// The automatic log of edit streams: the ids of the rows an insert or
// update stream writes added to an open log file (a log-file descriptor of
// the connection) as the rows go in.
//
// A log file is attached to a stream once (DB_stream_set_auto_log, or the
// first row that names a log descriptor) and stays until the stream's next
// close or its next edit set-up; the server names the descriptor with every
// row, so a later edit attaches it again. Which id a row gives:
// - a log of a table (flag 2): the row's value of the registered row-id
//   column;
// - a log of a layer (flag 4): the feature id of the row's shape when the
//   layer keeps its shapes in a feature table, else the row id;
// - a log of a column (flag 0x80): the row's value of that column.
// Ids of 0 or less (a NULL, a row without a shape) are not logged.
//
// Results: 0 or a negative engine code: -24 for a log file of another
// table, -186 when the column whose values the log keeps is not among an
// insert's columns (the row is written), -51 with the Oracle error kept on
// the stream, -12, or the log file calls' codes (dblog_io.h).

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct DB_EditStream;

// Routes the ids of edited rows to the stream's automatic log: a log of a
// layer (flag 4) takes the feature ids, any other the row ids; a count of
// 0 or less adds nothing. 0 without an automatic log, else the add's code.
int S_autolog_ids(_DB_StreamRecord* stream, const LONG* feature_ids, LONG feature_count,
                  const LONG* row_ids, LONG row_count);

// The client's value of an id column as an id: integers as they are,
// floating values truncated toward zero, NULL (indicator other than 2),
// values of 0 or less and every other type 0.
LONG db_autolog_value_id(LONG type, int16_t indicator, const void* value);

// 1 while the stream has an automatic log.
int db_autolog_active(const _DB_StreamRecord* stream);
// The log descriptor an edit's row names (0 or less: none): attached when
// the stream has no automatic log yet. 0 or DB_stream_set_auto_log's code.
int db_autolog_begin(_DB_StreamRecord* stream, int32_t log_fdes);
// Forgets the stream's automatic log (a new edit set-up, every close).
void db_autolog_forget(_DB_StreamRecord* stream);

// An inserted row (its indicators and the client's values; fid the feature
// id it drew, 0 without one) to the log. 0, -186, or the add's code.
int db_autolog_insert_row(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                          void* const* values, int32_t fid);
// An update by where clause: the rows it will change are read before it
// runs (db_autolog_update_before, with the where clause's current
// parameter values), and logged once it has succeeded
// (db_autolog_update_after with its result; another result forgets them).
int db_autolog_update_before(_DB_StreamRecord* stream, DB_EditStream* e);
int db_autolog_update_after(_DB_StreamRecord* stream, DB_EditStream* e, int result);
// The row of an update-row stream, by its row id, once it is updated.
int db_autolog_update_row(_DB_StreamRecord* stream, DB_EditStream* e, int32_t row_id);

// Query streams. At the first execution with a log descriptor the log is
// attached (when the stream has none) and the select list made to carry
// the column whose values the log keeps: a described 32-bit integer
// column of that name, else one appended behind the described columns and
// hidden from the caller. 0, -24, -12 or the prepare's code.
int db_autolog_query_execute(_DB_StreamRecord* stream, LONG log_fdes);
// A delivered row's id to the log: the log's column, else for a log of a
// layer's features the feature the row carries (feature_id, 0 none), else
// the row id the fetch gave in *row_id; *row_id becomes the logged id. 0,
// -38 when the row has no id to log, or the add's code.
int db_autolog_query_row(_DB_StreamRecord* stream, LONG* row_id, LONG feature_id);
