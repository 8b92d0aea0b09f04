// Character binds of edit streams as the Oracle client release wants them:
// the length a character bind is given and the national attributes set on
// it after the bind. Both builds call these at the same places; the 10g
// build binds characters plainly, the 9i build caps a character bind at
// 4000 and marks a string column's bind as national characters.
#pragma once

#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_StreamRecord;

// The binding path a national bind belongs to (its message when the
// attributes cannot be set). The array inserts bind once, at their set-up:
// their execute binds nothing again.
enum DB_CHARBIND_PATH {
    DB_CHARBIND_SINGLE = 1, // the single-row bind of a business table
    DB_CHARBIND_ARRAY = 2   // the array-insert binds
};

// The bind length of a bind of this OCI type whose computed length is
// `computed` bytes.
int32_t db_char_bind_length(uint16_t oci_type, int32_t computed);

// Called after a successful bind of `name`: a string or nstring column
// bound as characters (OCI type 1) gets the national attributes with the
// bind length as its maximum data size (9i build). 0, or -51 when they
// cannot be set: the failure is then printed (verbose output only) and
// recorded on the stream, and the caller frees the statement where its own
// bind-error path does.
int db_char_bind_national(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const char* name,
                          LONG zel_type, uint16_t oci_type, int32_t length, int path);
