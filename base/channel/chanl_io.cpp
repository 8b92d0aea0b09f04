// The channel object: creation, release and side, the string converter, the
// dispatch of typed operations to the transport, and the command frame.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpgcnv.h"
#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcmem.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelintercept.h"
#include "zelshm.h"
#include "zelsock.h"
#include "zelwstr.h"

struct ZES_CHANNEL {
    unsigned chanl_type;
    SO_SOCKET* so_io; // the socket, or the codec of the memory transports
    CMEM_RECORD* cmem_io;
    SHM_RECORD* shm_io;
    XDR* xdr_io; // the XDR transport (kind 1)
    FILE* intercept_file;
    unsigned short intercept_flags;
    int zel30_protocol;
    LONG peer_release;
    ZE_ERRLOG* errlog;
    int isclient;
    char clnt_charset[128];
    ZES_CPGCNV* cpg_converter;
    UConverter* ucnv_handle; // owned
};

namespace {

SO_SOCKET* chSo(ZES_CHANNEL* ch) {
    return (ch != nullptr && ch->chanl_type != CH_KIND_XDR) ? ch->so_io : nullptr;
}

bool chLogs(const ZES_CHANNEL* ch, unsigned bit) {
    return ch->intercept_file != nullptr && (ch->intercept_flags & bit) != 0;
}

const char* const kChTypeNames[] = {"SOCKET", "XDR", "COORDINATED MEMORY", "SHARED MEMORY"};

} // namespace

namespace {
// A channel of the XDR kind: its own transport, no socket codec.
ZES_CHANNEL* chCreateXdr(int three_oh, int* socket, ZE_ERRLOG* log) {
    if (socket == nullptr)
        return nullptr;
    ZES_CHANNEL* ch = static_cast<ZES_CHANNEL*>(ZES_calloc(1, sizeof(ZES_CHANNEL)));
    if (ch == nullptr)
        return nullptr;
    ch->chanl_type = CH_KIND_XDR;
    ch->zel30_protocol = three_oh ? 1 : 0;
    ch->errlog = log;
    ch->isclient = 1;
    ch->xdr_io = ZES_xdr_channel_create(socket);
    if (ch->xdr_io == nullptr) {
        ZES_free(ch);
        return nullptr;
    }
    XDR_set_zel30(ch->xdr_io, ch->zel30_protocol);
    XDR_set_isclient(ch->xdr_io, 1);
    return ch;
}
} // namespace

ZES_CHANNEL* CH_create(int kind, int three_oh, int* socket, ZE_ERRLOG* log) {
    if (kind == CH_KIND_XDR)
        return chCreateXdr(three_oh, socket, log);
    // The memory kinds need no descriptor.
    if (kind == CH_KIND_XDR || kind < 0 || kind > CH_KIND_SHARED_MEMORY)
        return nullptr;
    if (kind == CH_KIND_SOCKET && socket == nullptr)
        return nullptr;
    ZES_CHANNEL* ch = static_cast<ZES_CHANNEL*>(ZES_calloc(1, sizeof(ZES_CHANNEL)));
    if (ch == nullptr)
        return nullptr;
    ch->chanl_type = static_cast<unsigned>(kind);
    ch->zel30_protocol = three_oh ? 1 : 0;
    ch->errlog = log;
    ch->isclient = 1;
    if (kind == CH_KIND_MEMORY) {
        ch->cmem_io = CMEM_create(log);
        ch->so_io = CMEM_codec(ch->cmem_io);
    } else if (kind == CH_KIND_SOCKET) {
        ch->so_io = SO_create(socket, 4096, 8192, log);
    }
    // A shared-memory channel gets its transport from
    // CH_reset_shared_chanl_io.
    if (ch->so_io == nullptr && kind != CH_KIND_SHARED_MEMORY) {
        ZES_free(ch);
        return nullptr;
    }
    char path[1024];
    FILE* file = nullptr;
    unsigned short flags = 0;
    int rc = INTERCEPT_open_io(&file, &flags, path, sizeof path, log);
    if (rc != 0) {
        ZES_print_zelerr(log, 0, "ERROR OPENING INTERCEPT FILE %s. ABORT INTERCEPTION !\n", path);
    } else if (file != nullptr) {
        ch->intercept_file = file;
        ch->intercept_flags = flags;
        INTERCEPT_putstr(file, "Additional Information:", nullptr);
        char line[64];
        std::snprintf(line, sizeof line, "\tCommunication type %s", kChTypeNames[kind]);
        INTERCEPT_putstr(file, line, nullptr);
        INTERCEPT_putstr(file,
                         "------------------------------------------------------------------"
                         "--------",
                         nullptr);
        INTERCEPT_putstr(file, " ", nullptr);
    }
    return ch;
}

void CH_destroy(ZES_CHANNEL* ch) {
    if (ch == nullptr)
        return;
    if (ch->xdr_io != nullptr)
        XDR_destroy(ch->xdr_io, 1);
    if (ch->cmem_io != nullptr)
        CMEM_destroy(ch->cmem_io);
    else if (ch->shm_io != nullptr)
        SHM_destroy(ch->shm_io);
    else
        SO_destroy(ch->so_io);
    INTERCEPT_close_io(&ch->intercept_file);
    ZES_ucnv_close(ch->ucnv_handle);
    ZES_free(ch);
}

int CH_flush(ZES_CHANNEL* ch) {
    if (ch != nullptr && ch->xdr_io != nullptr)
        return XDR_flush(ch->xdr_io);
    SO_SOCKET* so = chSo(ch);
    return so == nullptr ? -1 : SO_flush(so);
}

int CH_data_waiting(ZES_CHANNEL* ch) {
    if (ch != nullptr && ch->xdr_io != nullptr)
        return XDR_data_waiting(ch->xdr_io);
    SO_SOCKET* so = chSo(ch);
    if (so == nullptr)
        return -1;
    if (ch->chanl_type == CH_KIND_MEMORY)
        return CMEM_data_waiting(ch->cmem_io);
    if (ch->chanl_type == CH_KIND_SHARED_MEMORY)
        return SHM_data_waiting(ch->shm_io);
    return SO_data_waiting(&so->fd);
}

int CH_CMEM_readjust_chanlsys(ZES_CHANNEL* ch, ZES_CHANNEL* other) {
    if (ch == nullptr || other == nullptr || ch->cmem_io == nullptr || other->cmem_io == nullptr)
        return -1;
    CMEM_readjust_chanlsys(ch->cmem_io, other->cmem_io);
    return 0;
}

int CH_reset_shared_chanl_io(SHM_RECORD* shm, ZES_CHANNEL* ch, int pid) {
    if (shm == nullptr || ch == nullptr || ch->chanl_type != CH_KIND_SHARED_MEMORY)
        return -1;
    if (ch->shm_io != shm)
        SHM_destroy(ch->shm_io);
    ch->shm_io = shm;
    ch->so_io = SHM_codec(shm);
    return -SHM_alloc_process_handle(shm, pid);
}

void CH_set_release(ZES_CHANNEL* ch, LONG release) {
    if (ch == nullptr)
        return;
    ch->peer_release = release;
    if (ch->xdr_io != nullptr)
        XDR_set_release(ch->xdr_io, release);
    if (SO_SOCKET* so = chSo(ch))
        SO_set_release(so, release);
}

LONG CH_get_release(ZES_CHANNEL* ch) {
    return ch == nullptr ? 0 : ch->peer_release;
}

void CH_set_client_or_server(ZES_CHANNEL* ch, int client) {
    if (ch == nullptr)
        return;
    ch->isclient = client ? 1 : 0;
    if (ch->xdr_io != nullptr)
        XDR_set_isclient(ch->xdr_io, ch->isclient);
    if (SO_SOCKET* so = chSo(ch))
        SO_set_isclient(so, ch->isclient);
}

int CH_get_client_or_server(ZES_CHANNEL* ch) {
    return ch == nullptr ? 0 : ch->isclient;
}

void CH_set_clntcharset(ZES_CHANNEL* ch, const char* charset) {
    if (ch == nullptr)
        return;
    std::snprintf(ch->clnt_charset, sizeof ch->clnt_charset, "%s",
                  charset == nullptr ? "" : charset);
    if (SO_SOCKET* so = chSo(ch))
        SO_set_fallback_charset(so, ch->clnt_charset);
}

int CH_set_converter(ZES_CHANNEL* ch, const CH_CONVERTER* converter) {
    if (ch == nullptr)
        return ZE_INVALID_POINTER;
    ZES_CPGCNV* cpg = converter != nullptr ? converter->cnv : nullptr;
    UConverter* opened = nullptr;
    int code = 0;
    if (cpg != nullptr) {
        if (ch->peer_release <= 92006) {
            ch->cpg_converter = cpg;
        } else {
            opened = ZES_ucnv_open("SCSU", &code);
        }
    } else if (ch->peer_release > 89102) {
        opened = ZES_ucnv_open("SCSU", &code);
    } else {
        opened = ZES_ucnv_open(ch->clnt_charset[0] != '\0' ? ch->clnt_charset : nullptr, &code);
    }
    if (code != 0)
        return code;
    if (opened != nullptr) {
        ZES_ucnv_close(ch->ucnv_handle);
        ch->ucnv_handle = opened;
    }
    if (ch->xdr_io != nullptr)
        return XDR_set_converter(ch->xdr_io, ch->isclient, ch->cpg_converter, ch->ucnv_handle,
                                 ZES_ucnv_fromWChars, ZES_ucnv_toWChars);
    SO_SOCKET* so = chSo(ch);
    if (so == nullptr)
        return -1;
    return SO_set_converter(so, ch->isclient, ch->cpg_converter, ch->ucnv_handle);
}

int CH_check_zel30_protocol(ZES_CHANNEL* ch) {
    return ch == nullptr ? 0 : ch->zel30_protocol;
}

int CH_is_socket_type(ZES_CHANNEL* ch) {
    return ch != nullptr && ch->chanl_type == CH_KIND_SOCKET ? 1 : 0;
}

int CH_is_xdr_type(ZES_CHANNEL* ch) {
    return ch != nullptr && ch->chanl_type == CH_KIND_XDR ? 1 : 0;
}

void CH_set_wire_limit(ZES_CHANNEL* ch, size_t bytes) {
    if (ch != nullptr && ch->xdr_io != nullptr)
        XDR_set_wire_limit(ch->xdr_io, bytes);
    if (SO_SOCKET* so = chSo(ch))
        so->wire_limit = bytes;
}

size_t CH_get_wire_limit(ZES_CHANNEL* ch) {
    if (ch != nullptr && ch->xdr_io != nullptr)
        return XDR_get_wire_limit(ch->xdr_io);
    SO_SOCKET* so = chSo(ch);
    return so == nullptr ? 0 : so->wire_limit;
}

int CH_encode_text(ZES_CHANNEL* ch, char* out, int capacity, const WCHAR* src, int* length) {
    SO_SOCKET* so = chSo(ch);
    return so == nullptr ? -1 : SO_encode(so, out, capacity, src, length);
}

int CH_decode_text(ZES_CHANNEL* ch, WCHAR* out, int capacity, const char* src, int* length) {
    SO_SOCKET* so = chSo(ch);
    return so == nullptr ? -1 : SO_decode(so, out, capacity, src, length);
}

int CH_get_converter(ZES_CHANNEL* ch, ZES_CPGCNV** cpg, UConverter** ucnv,
                     SO_ENCODE_FN* from_wchars, SO_DECODE_FN* to_wchars) {
    SO_SOCKET* so = chSo(ch);
    if (so == nullptr)
        return -1;
    if (cpg != nullptr)
        *cpg = ch->cpg_converter;
    if (ucnv != nullptr)
        *ucnv = ch->ucnv_handle;
    if (from_wchars != nullptr)
        *from_wchars = so->encode_string_fn;
    if (to_wchars != nullptr)
        *to_wchars = so->decode_string_fn;
    return 0;
}

int CH_is_broken(ZES_CHANNEL* ch) {
    if (ch != nullptr && ch->xdr_io != nullptr)
        return XDR_is_broken(ch->xdr_io);
    SO_SOCKET* so = chSo(ch);
    return so == nullptr || so->broken ? 1 : 0;
}

XDR* CH_get_xdr(ZES_CHANNEL* ch) {
    return ch == nullptr ? nullptr : ch->xdr_io;
}

SO_SOCKET* CH_get_socket(ZES_CHANNEL* ch) {
    return chSo(ch);
}

FILE* CH_intercept_file(ZES_CHANNEL* ch, unsigned bit) {
    return ch != nullptr && chLogs(ch, bit) ? ch->intercept_file : nullptr;
}

int CH_use_older_form(ZES_CHANNEL* ch) {
    if (ch->zel30_protocol)
        return 1;
    if (ch->isclient)
        return ch->peer_release <= 92006 ? 1 : 0;
    return ch->peer_release <= 89102 ? 1 : 0;
}

// ---- Command frame ----------------------------------------------------------

int CH_write_command(ZES_CHANNEL* ch, LONG opcode) {
    if (ch == nullptr)
        return -1;
    if (ch->intercept_file != nullptr && (ch->intercept_flags & (2 | 4)) != 0)
        INTERCEPT_command(ch->intercept_file, opcode, "W");
    LONG wire = opcode;
    if (ch->zel30_protocol) {
        if (static_cast<ULONG>(opcode) > 288u) {
            ZES_print_zelerr(ch->errlog, 0, "CH_write_command: unrecognized command code %d!\n",
                             static_cast<int>(opcode));
            return -1;
        }
        wire = ZES_zel30_command_code(opcode);
        if (wire == -1)
            return ZE_IOMGR_NOT_AVAILABLE;
    }
    if (ch->xdr_io != nullptr)
        return XDR_write_long(ch->xdr_io, wire);
    SO_SOCKET* so = chSo(ch);
    return so == nullptr ? -1 : SO_write_long(so, wire);
}

int CH_read_command(ZES_CHANNEL* ch, LONG* opcode) {
    SO_SOCKET* so = chSo(ch);
    if ((so == nullptr && (ch == nullptr || ch->xdr_io == nullptr)) || opcode == nullptr)
        return -1;
    int rc = ch->xdr_io != nullptr ? XDR_read_long(ch->xdr_io, opcode) : SO_read_long(so, opcode);
    if (rc != 0)
        return rc;
    if (ch->intercept_file != nullptr && (ch->intercept_flags & (1 | 4)) != 0)
        INTERCEPT_command(ch->intercept_file, *opcode, "R");
    return 0;
}
