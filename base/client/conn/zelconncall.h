// The frame of a call on a connection that the calls of several areas share:
// the connection held and its error cleared, the call's checks, the command
// with its arguments, the server's status, the results, and the return
// through the connection.
#pragma once

#include "zelchanl.h"
#include "zelconn.h"
#include "zelerror.h"

// check answers 0 or the refusal's code; write answers true when every write
// went; read answers the code of the call from the server's status (and reads
// the results it holds).
template <class Check, class Write, class Read>
int ZES_connection_call(ZE_CONNECTION r, LONG opcode, Check check, Write write, Read read) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    rc = check();
    if (rc == 0)
        rc = ZES_srvr_command(r->channel, opcode);
    if (rc == 0 && !write(r->channel))
        rc = ZE_NET_FAILURE;
    if (rc == 0) {
        LONG status = 0;
        if (CH_read_long(r->channel, &status) != 0)
            rc = ZE_NET_FAILURE;
        else
            rc = read(r->channel, static_cast<int>(status));
    }
    return ZES_connection_return(r, rc, 1);
}
