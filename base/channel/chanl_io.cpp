// The channel object: creation, release and side, the string converter, the
// dispatch of typed operations to the transport, and the command frame.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelintercept.h"
#include "zeltransport.h"
#include "zelwstr.h"

struct ZES_CHANNEL {
    unsigned chanl_type;
    ZES_TRANSPORT transport;
    FILE* intercept_file;
    unsigned short intercept_flags;
    int zel30_protocol;
    LONG peer_release;
    ZE_ERRLOG* errlog;
    int isclient;
    char clnt_charset[128];
    ZES_CPGCNV* cpg_converter;
    UConverter* ucnv_handle;    // owned
    unsigned long waiting_asks; // CH_data_waiting calls
};

namespace {

bool chLogs(const ZES_CHANNEL* ch, unsigned bit) {
    return ch->intercept_file != nullptr && (ch->intercept_flags & bit) != 0;
}

const char* const kChTypeNames[] = {"SOCKET", "XDR", "COORDINATED MEMORY", "SHARED MEMORY"};

} // namespace

const ZES_TRANSPORT* CH_transport(ZES_CHANNEL* ch) {
    return ch == nullptr || ch->transport.self == nullptr ? nullptr : &ch->transport;
}

ZES_CHANNEL* CH_create(int kind, int three_oh, int* socket, ZE_ERRLOG* log) {
    if (kind < 0 || kind > CH_KIND_SHARED_MEMORY)
        return nullptr;
    ZES_CHANNEL* ch = static_cast<ZES_CHANNEL*>(ZES_calloc(1, sizeof(ZES_CHANNEL)));
    if (ch == nullptr)
        return nullptr;
    ch->chanl_type = static_cast<unsigned>(kind);
    ch->zel30_protocol = three_oh ? 1 : 0;
    ch->errlog = log;
    ch->isclient = 1;
    // A shared-memory channel gets its transport's record from
    // CH_reset_shared_chanl_io.
    if (ZES_transport_open(&ch->transport, kind, ch->zel30_protocol, socket, log) != 0) {
        ZES_free(ch);
        return nullptr;
    }
    // An XDR channel keeps no intercept log.
    if (kind == CH_KIND_XDR)
        return ch;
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
    ch->transport.ops->destroy(ch->transport.self);
    INTERCEPT_close_io(&ch->intercept_file);
    ZES_ucnv_close(ch->ucnv_handle);
    ZES_free(ch);
}

int CH_flush(ZES_CHANNEL* ch) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    return t == nullptr ? -1 : t->ops->flush(t->self);
}

int CH_data_waiting(ZES_CHANNEL* ch) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    if (t == nullptr)
        return -1;
    ++ch->waiting_asks;
    return t->ops->data_waiting(t->self);
}

unsigned long CH_data_waiting_asks(ZES_CHANNEL* ch) {
    return ch == nullptr ? 0 : ch->waiting_asks;
}

int CH_CMEM_readjust_chanlsys(ZES_CHANNEL* ch, ZES_CHANNEL* other) {
    const ZES_TRANSPORT* a = CH_transport(ch);
    const ZES_TRANSPORT* b = CH_transport(other);
    if (a == nullptr || b == nullptr || a->ops != b->ops || a->ops->link == nullptr)
        return -1;
    return a->ops->link(a->self, b->self);
}

int CH_reset_shared_chanl_io(struct _SHM_Record* shm, ZES_CHANNEL* ch, int pid) {
    if (shm == nullptr || ch == nullptr || ch->chanl_type != CH_KIND_SHARED_MEMORY ||
        ch->transport.ops->attach == nullptr)
        return -1;
    return ch->transport.ops->attach(&ch->transport.self, shm, pid);
}

void CH_set_release(ZES_CHANNEL* ch, LONG release) {
    if (ch == nullptr)
        return;
    ch->peer_release = release;
    if (const ZES_TRANSPORT* t = CH_transport(ch))
        t->ops->set_release(t->self, release);
}

LONG CH_get_release(ZES_CHANNEL* ch) {
    return ch == nullptr ? 0 : ch->peer_release;
}

void CH_set_client_or_server(ZES_CHANNEL* ch, int client) {
    if (ch == nullptr)
        return;
    ch->isclient = client ? 1 : 0;
    if (const ZES_TRANSPORT* t = CH_transport(ch))
        t->ops->set_isclient(t->self, ch->isclient);
}

int CH_get_client_or_server(ZES_CHANNEL* ch) {
    return ch == nullptr ? 0 : ch->isclient;
}

void CH_set_clntcharset(ZES_CHANNEL* ch, const char* charset) {
    if (ch == nullptr)
        return;
    std::snprintf(ch->clnt_charset, sizeof ch->clnt_charset, "%s",
                  charset == nullptr ? "" : charset);
    const ZES_TRANSPORT* t = CH_transport(ch);
    if (t != nullptr && t->ops->set_fallback_charset != nullptr)
        t->ops->set_fallback_charset(t->self, ch->clnt_charset);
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
    const ZES_TRANSPORT* t = CH_transport(ch);
    if (t == nullptr)
        return -1;
    return t->ops->set_converter(t->self, ch->isclient, ch->cpg_converter, ch->ucnv_handle);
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
    if (const ZES_TRANSPORT* t = CH_transport(ch))
        t->ops->set_wire_limit(t->self, bytes);
}

size_t CH_get_wire_limit(ZES_CHANNEL* ch) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    return t == nullptr ? 0 : t->ops->get_wire_limit(t->self);
}

int CH_encode_text(ZES_CHANNEL* ch, char* out, int capacity, const WCHAR* src, int* length) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    if (t == nullptr || t->ops->encode_text == nullptr)
        return -1;
    return t->ops->encode_text(t->self, out, capacity, src, length);
}

int CH_decode_text(ZES_CHANNEL* ch, WCHAR* out, int capacity, const char* src, int* length) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    if (t == nullptr || t->ops->decode_text == nullptr)
        return -1;
    return t->ops->decode_text(t->self, out, capacity, src, length);
}

int CH_get_converter(ZES_CHANNEL* ch, ZES_CPGCNV** cpg, UConverter** ucnv,
                     SO_ENCODE_FN* from_wchars, SO_DECODE_FN* to_wchars) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    if (t == nullptr || t->ops->string_pair == nullptr)
        return -1;
    if (cpg != nullptr)
        *cpg = ch->cpg_converter;
    if (ucnv != nullptr)
        *ucnv = ch->ucnv_handle;
    return t->ops->string_pair(t->self, from_wchars, to_wchars);
}

int CH_is_broken(ZES_CHANNEL* ch) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    return t == nullptr || t->ops->is_broken(t->self) ? 1 : 0;
}

void CH_mark_broken(ZES_CHANNEL* ch) {
    if (SO_SOCKET* so = CH_get_socket(ch))
        SO_fail(so);
}

int CH_set_pending_reader(ZES_CHANNEL* ch, int (*reader)(void* owner), void* owner) {
    if (ch == nullptr || ch->chanl_type != CH_KIND_SOCKET)
        return -1;
    return SO_set_pending_reader(CH_get_socket(ch), reader, owner);
}

XDR* CH_get_xdr(ZES_CHANNEL* ch) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    return t == nullptr || t->ops->xdr == nullptr ? nullptr : t->ops->xdr(t->self);
}

SO_SOCKET* CH_get_socket(ZES_CHANNEL* ch) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    return t == nullptr || t->ops->socket == nullptr ? nullptr : t->ops->socket(t->self);
}

int CH_write_mark(ZES_CHANNEL* ch, CH_WRITE_MARK* mark) {
    if (ch == nullptr || mark == nullptr || ch->chanl_type != CH_KIND_SOCKET ||
        chLogs(ch, ZE_INTERCEPT_WRITE) || CH_get_xdr(ch) != nullptr)
        return -1;
    SO_SOCKET* so = CH_get_socket(ch);
    *mark = {};
    if (SO_write_mark(so, &mark->offset, &mark->sends, mark->form + 4) != 0)
        return -1;
    mark->form[0] = reinterpret_cast<uintptr_t>(ch);
    mark->form[1] = reinterpret_cast<uintptr_t>(so);
    mark->form[2] = static_cast<uintptr_t>(ch->peer_release);
    mark->form[3] = static_cast<uintptr_t>(ch->zel30_protocol * 2 + (ch->isclient != 0 ? 1 : 0));
    return 0;
}

long CH_written_since(ZES_CHANNEL* ch, const CH_WRITE_MARK* mark, const unsigned char** bytes) {
    SO_SOCKET* so = ch != nullptr && mark != nullptr ? CH_get_socket(ch) : nullptr;
    if (so == nullptr || reinterpret_cast<uintptr_t>(so) != mark->form[1])
        return -1;
    return SO_written_since(so, mark->offset, mark->sends, bytes);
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
    const ZES_TRANSPORT* t = CH_transport(ch);
    return t == nullptr ? -1 : t->ops->write_long(t->self, wire);
}

int CH_read_command(ZES_CHANNEL* ch, LONG* opcode) {
    const ZES_TRANSPORT* t = CH_transport(ch);
    if (t == nullptr || opcode == nullptr)
        return -1;
    int rc = t->ops->read_long(t->self, opcode);
    if (rc != 0)
        return rc;
    if (ch->intercept_file != nullptr && (ch->intercept_flags & (1 | 4)) != 0)
        INTERCEPT_command(ch->intercept_file, *opcode, "R");
    return 0;
}
