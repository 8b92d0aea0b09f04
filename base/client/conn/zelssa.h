// The client connection of code that runs inside a per-connection server
// (server-side extensions): its channel is an in-process memory channel that
// the server links to a server-side memory channel of its own
// (CH_CMEM_readjust_chanlsys) before the first call.
#pragma once

#include "zelconn.h"
#include "zeltypes.h"

// Builds and registers the connection: server process id = this process,
// channel kind 0 as the listener never named one, a new memory channel that
// knows the server's release (major, minor, bug-fix and release number) as
// its peer's, is the client side and converts through the connection's code
// page; the largest blob size is the server's. The error record is cleared
// first. 0; -65 without the error record or the output; -13 when the record
// or its channel cannot be made; a converter or registration failure returns
// its code, also stored as the error record's engine code. On failure
// *connection is null.
int ZES_ssa_connection_create(ZE_CONNECTION* connection, ZE_ERROR* error, LONG major, LONG minor,
                              LONG bug, LONG release, LONG max_blob_size);
