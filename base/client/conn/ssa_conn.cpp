// The in-server client connection over an in-process memory channel.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelssa.h"

// Builds a zeroed client record whose channel lives in memory, so no listener or socket is
// involved. The error record is cleared and the result set to null first, so a caller sees a null
// connection after a failure. The caller's release numbers and blob size are stored as given.
int ZES_ssa_connection_create(ZE_CONNECTION* connection, ZE_ERROR* error, LONG major, LONG minor,
                              LONG bug, LONG release, LONG max_blob_size) {
    if (error == nullptr || connection == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(error, 0, sizeof *error);
    *connection = nullptr;
    ZE_CONNECTION r = static_cast<ZE_CONNECTION>(ZES_calloc(1, sizeof(_ZE_ClientRecord)));
    if (r == nullptr) {
        error->zel_error = ZE_OUT_OF_CLMEM;
        return ZE_OUT_OF_CLMEM;
    }
    // Failures after the allocation leave through here, so the returned code and the one in the
    // error record agree and the record is given back.
    auto fail = [&](int code) {
        error->zel_error = code;
        S_FreeHandle(r);
        return code;
    };
    int rc = S_InitHandle(r);
    if (rc != 0)
        return fail(rc);
    r->server_pid = static_cast<int>(getpid());
    r->channel_kind = CH_KIND_SOCKET;
    r->channel = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
    if (r->channel == nullptr)
        return fail(ZE_OUT_OF_CLMEM);
    r->server_release.major = major;
    r->server_release.minor = minor;
    r->server_release.bug = bug;
    r->server_release.release = release;
    r->max_blob_size = max_blob_size;
    CH_set_release(r->channel, release);
    CH_set_client_or_server(r->channel, 1);
    CH_CONVERTER conv = {&r->converter, ZES_cpgcnv_open, ZES_cpgcnv_close, ZES_cpgcnv_toWChars,
                         ZES_cpgcnv_fromWChars};
    rc = CH_set_converter(r->channel, &conv);
    if (rc != 0)
        return fail(rc);
    // Registration comes last, once the record is filled in; the caller's pointer is set only
    // after it succeeds.
    rc = S_AddConnection(r);
    if (rc != 0)
        return fail(rc);
    *connection = r;
    return 0;
}
