// What the table calls of the client share: the name and column checks,
// the column types a server accepts, and the step that sends a command and
// reads its status. Used by the cltable sources only.
#pragma once

#include <cstddef>

#include "zelchanl.h"
#include "zelschemaapi.h"

enum {
    ZE_TOO_MANY_SPATIAL_COLUMNS = -133, // one spatial column per call
    ZE_TABLE_QUALIFIED_LEN = 225,       // a qualified table name
    ZE_TABLE_CREATE_LEN = 159,          // a table name given to create
    ZE_TABLE_PERMISSIONS_LEN = 193,     // a table name of the permission calls
    ZE_KEYWORD_LEN = 31,                // a storage keyword
};

namespace ztable {

// The length of s, counting at most max + 1 units (so that "longer than
// max" shows).
size_t len(const WCHAR* s, size_t max);
// True when s is empty or holds blanks only.
bool blank(const WCHAR* s);
// A table name of 1 to 225 characters, not blanks only: 0, -65 or -37.
int checkTable(const WCHAR* table);
// A column definition's name: 1 to 31 characters within its field, else -56.
int checkColumnName(const ZE_COLUMN_DEFW& def);
// The column type against the connection's server: 0, -53, -88, or -133
// for a second spatial column of a create (spatial counts them).
int checkType(ZE_CONNECTION r, LONG type, bool create, int* spatial);
// Takes the connection and clears its last error: 0 or the check's code.
int enter(ZE_CONNECTION r);
// A listing's names: the count, then one dynamic string each, the array
// growing with the names that arrive. 0 with the names (none for a count
// of 0), -10, or -13; a failure hands nothing out.
int readNames(ZES_CHANNEL* ch, LONG* num, WCHAR*** out);
// True when the server's release number is above 89999.
bool currentServer(ZE_CONNECTION r);

// Sends the opcode, has write put the arguments (true when every write
// went), and reads the status: the status, -10, or the command's failure.
template <class Write> int send(ZE_CONNECTION r, LONG opcode, Write write) {
    int rc = ZES_srvr_command(r->channel, opcode);
    if (rc != 0)
        return rc;
    if (!write(r->channel))
        return ZE_NET_FAILURE;
    LONG status = 0;
    if (CH_read_long(r->channel, &status) != 0)
        return ZE_NET_FAILURE;
    return status;
}

} // namespace ztable
