// Shared steps of the table files (dbtable_io*.cpp); internal.
#pragma once

#include <string>

#include "dberror.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

namespace dbtable_detail {

// A name of at most max_parts dot-separated parts, each a regular identifier
// or a double-quoted one: 0, else -322.
int checkName(_DB_ConnectionRecord* conn, const WCHAR* name, int max_parts);
// Prepares and executes one statement on a statement area of its own: 0,
// the Oracle number of a failure (its error in *error), or an engine code.
int runStatement(_DB_ConnectionRecord* conn, const std::u16string& sql, int kind,
                 DB_OCI_ERROR* error);
// Records the error on the connection with the name appended.
void recordWithName(_DB_ConnectionRecord* conn, const DB_OCI_ERROR& error, const WCHAR* name);

} // namespace dbtable_detail
