// What the registration sources of the client share: the record check, the
// table-name check and the frame of one exchange with the server. Used by
// clregistration*.cpp only.
#pragma once

#include "zelchanl.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelrecdefs.h"

namespace zreg {

// 0 for a live record, else -189.
int ok(const ZE_REGINFO* r);
// A table name: null -65; empty, longer than 159 characters or blanks only
// -37.
int tableName(const WCHAR* table);

// One exchange: the checks' result, the opcode, the arguments (write: true
// when every write went), the status and (on 0) the results (read: 0 or a
// code), all under the connection's lock.
template <class Write, class Read>
int call(ZE_CONNECTION c, LONG opcode, int check, Write write, Read read) {
    int rc = ZES_connection_ok(c);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(c);
    rc = check;
    if (rc == 0)
        rc = ZES_srvr_command(c->channel, opcode);
    if (rc == 0 && !write(c->channel))
        rc = ZE_NET_FAILURE;
    LONG status = 0;
    if (rc == 0 && CH_read_long(c->channel, &status) != 0)
        rc = ZE_NET_FAILURE;
    if (rc == 0)
        rc = status;
    if (rc == 0)
        rc = read(c->channel);
    return ZES_connection_return(c, rc, 1);
}

} // namespace zreg
