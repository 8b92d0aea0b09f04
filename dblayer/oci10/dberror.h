#pragma once

// Error recording of the Oracle database layer: the Oracle side of a failure
// (its number and message) kept in an extended error record beside the
// engine code, and the pools of scratch strings the SQL builders widen their
// literals into.

#include "zeltypes.h"

// An Oracle error as the statement layer hands it on: the Oracle number and
// its message.
enum { DB_OCI_ERRMSG_LEN = 512 };
struct DB_OCI_ERROR {
    LONG code;
    WCHAR message[DB_OCI_ERRMSG_LEN];
};
