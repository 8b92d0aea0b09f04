// The connection socket and the start-up answer to the parent.
#include "svr_comm.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "ZesConnSocket.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zeltransport.h"

namespace {

// Writes the last item of a successful answer, so it must follow an SF_tell_parent call that sent
// status 0.
int svWriteUser(srvr_info* handle, int answerPipe, const WCHAR* user) {
    if (LO_write_nstring(answerPipe, user) != 0) {
        ZES_print_zelerr(&handle->errorLog, 0, "Error Writing converted username to Parent\n");
        return SV_PARENT_GONE;
    }
    return 0;
}

} // namespace

// The answer's length depends on the status: 0 is followed by port, extra value and process id,
// while any other status is sent alone and still returns 0, since the parent was reached.
int SF_tell_parent(srvr_info*, int answerPipe, LONG status, LONG port, LONG extra, ZE_ERRLOG* log) {
    if (LO_write_long(answerPipe, status) != 0) {
        ZES_print_zelerr(log, 0, "Error Writing Status to Parent\n");
        return SV_PARENT_GONE;
    }
    if (status != 0)
        return 0;
    if (LO_write_long(answerPipe, port) != 0 || LO_write_long(answerPipe, extra) != 0) {
        ZES_print_zelerr(log, 0, "Error Writing Port ID to Parent\n");
        return SV_PARENT_GONE;
    }
    if (LO_write_long(answerPipe, static_cast<LONG>(getpid())) != 0) {
        ZES_print_zelerr(log, 0, "Error Writing PID to Parent\n");
        return SV_PARENT_GONE;
    }
    return 0;
}

int SF_setup_connection(srvr_info* handle, LONG extra, int inheritedSocket, int answerPipe) {
    ZE_ERRLOG* log = &handle->errorLog;
    if (handle->connectionType == 1) {
        if (SF_tell_parent(handle, answerPipe, 0, -1, extra, log) != 0)
            return SV_PARENT_GONE;
        // An empty name goes out as "null=user" on this path only; the other paths send it as it
        // is.
        int rc = svWriteUser(handle, answerPipe,
                             handle->userName[0] != 0 ? handle->userName : u"null=user");
        if (rc != 0)
            return rc;
        handle->socket = inheritedSocket;
        // Whoever holds the instance's shared mutex finishes first.
        if (handle->sharedState != nullptr && SM_shared_mutex_lock(handle->sharedState) == 0)
            SM_shared_mutex_unlock(handle->sharedState);
        return 0;
    }

    const bool local = handle->connectionType == 2;
    ZesConnSocket conn;
    if ((local ? conn.listenLocal() : conn.listenLoopback()) != 0) {
        // Comes before the pipe write, which could overwrite the errno that perror reports.
        std::perror(conn.step());
        SF_tell_parent(handle, answerPipe, ZE_NET_FAILURE, 0, 0, log);
        return ZE_NET_FAILURE;
    }
    // The socket must already be listening here, and the answer must precede accept: the client
    // learns port and token from it, so waiting first would run into the timeout.
    if (SF_tell_parent(handle, answerPipe, 0, conn.port(), local ? extra : conn.token(), log) !=
            0 ||
        svWriteUser(handle, answerPipe, handle->userName) != 0)
        return SV_PARENT_GONE;

    // The client has acceptTimeout seconds; a signal does not shorten the
    // wait, and a peer that is turned away does not lengthen it.
    const int seconds = handle->acceptTimeout > 0 ? handle->acceptTimeout : 10;
    int fd = conn.accept(seconds, handle->clientPid);
    // The parent has already read status 0 by now, so a timeout or accept failure reaches only the
    // caller, through the return value.
    if (fd == ZesConnSocket::kTimedOut)
        return ZE_NET_TIMEOUT;
    if (fd < 0) {
        // Saved first because perror may itself change errno before the log line is written.
        int e = errno;
        std::perror(conn.step());
        ZES_print_zelerr(log, 0, "Errno = %d\n", e);
        return ZE_NET_FAILURE;
    }
    handle->socket = fd;
    return 0;
}

// Types 4 and 5 get no socket: the parent reads 0, 0, 0, the process id and the user name, and
// handle->socket stays as it was.
int SV_start_engine(srvr_info* handle, int answerPipe, int inheritedSocket) {
    if (handle->connectionType == 4 || handle->connectionType == 5) {
        if (SF_tell_parent(handle, answerPipe, 0, 0, 0, &handle->errorLog) != 0)
            return SV_PARENT_GONE;
        return svWriteUser(handle, answerPipe, handle->userName);
    }
    return SF_setup_connection(handle, 0, inheritedSocket, answerPipe);
}
