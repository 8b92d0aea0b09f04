// The server configuration command over the database layer's SERVER_CONFIG
// table.
#include "svr_svrconfig.h"

#include <cstring>

#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelschemawire.h"

int SV_serverconfig_get_info(srvr_info* handle) {
    clear_connection_error(handle);
    _ZE_ServerInfoRecord info;
    std::memset(&info, 0, sizeof info);
    int rc = DB_server_config_read(handle->dbConnection, handle->threadedMode, &info);
    if (rc != 0) {
        if (handle->dbConnection != nullptr)
            handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
        if (handle->connectionError.zel_error == 0)
            handle->connectionError.zel_error = rc;
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Error: Reading data from \"SERVER_CONFIG\" table (%d).\n", rc);
    }
    if (clntret(handle->channel, rc) != 0 || rc != 0)
        return rc;
    return CH_write_serverInfo(handle->channel, &info) == 0 ? 0 : ZE_NET_FAILURE;
}
