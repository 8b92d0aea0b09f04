// A hostile peer against the readers of the data-access records: the input's
// first byte picks the channel's release, side and protocol (or the XDR
// codecs), the second how many records to read; the rest arrives on the
// channel (or is decoded). Every reader must answer with an error, never
// crash, hang or allocate past the wire limit.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cpgcnv.h"
#include "zelchanl.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zeldataxdr.h"
#include "zeldbtune.h"
#include "zelshape.h"
#include "zelxdrrec.h"

namespace {

void zdfRead(ZES_CHANNEL* ch, int kind) {
    switch (kind % 13) {
    case 0:
    case 1: {
        SHORT n = 0;
        ZE_FILTER* f = nullptr;
        if (kind % 13 == 0)
            CH_read_filter_array(ch, &n, &f);
        else
            CH_read_filter_array_91(ch, &n, &f);
        ZES_filter_array_free(f, n);
        break;
    }
    case 2:
    case 3: {
        _ZE_QueryInfo q;
        ZES_initialize_queryinfo(&q);
        if (kind % 13 == 2)
            CH_read_query_info(ch, &q);
        else
            CH_read_query_info_91(ch, &q);
        ZES_queryinfo_clear(&q);
        break;
    }
    case 4:
    case 5: {
        _ZE_LogFile l[3] = {};
        LONG n = 0;
        if (kind % 13 == 4)
            CH_read_logfile_list(ch, l, 3, &n);
        else
            CH_read_logfile_91(ch, l);
        break;
    }
    case 6:
    case 7: {
        ZE_LOCATORINFO_REC l[3] = {};
        for (ZE_LOCATORINFO_REC& x : l)
            ZES_initialize_locatorinfo(&x);
        LONG n = 0;
        if (kind % 13 == 6)
            CH_read_locator_list(ch, l, 3, &n);
        else
            CH_read_locator_list_91(ch, l, 3, &n);
        for (ZE_LOCATORINFO_REC& x : l)
            ZES_locatorinfo_free_properties(&x);
        break;
    }
    case 8: {
        ZE_SHAPE s = nullptr;
        if (ZES_shape_create(nullptr, &s) == 0)
            CH_readf_83(ch, s, 1);
        ZES_shape_free(s);
        break;
    }
    case 9: {
        ZES_PT3D p;
        CH_read_pt3d(ch, &p);
        break;
    }
    case 10: {
        ZE_DBTUNEKEYWORD** list = nullptr;
        LONG n = 0;
        CH_read_dbtuneKeywordInfo_list(ch, &list, &n);
        ZES_dbtunekeywordinfo_free_list(list, static_cast<int>(n));
        break;
    }
    case 11: {
        _ZE_ArchiveInfo a = {};
        CH_read_archive(ch, &a);
        break;
    }
    default: {
        _ZE_LogFile l = {};
        CH_read_logfile(ch, &l);
        break;
    }
    }
}

// The XDR codecs: a feature record, then its points by the marks it
// announced (bounded), or a log file.
void zdfDecodeXdr(XDR* x, int which) {
    switch (which % 3) {
    case 0:
    case 1: {
        ZE_SHAPE s = nullptr;
        if (ZES_shape_create(nullptr, &s) != 0)
            return;
        ZES_XDR_FEATURE f = {s, 0, 0, 0, 0};
        bool current = which % 3 == 0;
        bool ok = current ? xdr_FEATURE_STRUCT(x, &f) : xdr_FEATURE_STRUCT_83(x, &f);
        // The transport sizes the arrays from the count it is willing to take.
        if (ok && s->numofpts > 0 && s->numofpts <= 4096 &&
            ZES_shape_allocate(s, s->numofpts, f.has_z != 0, f.has_m != 0) == 0) {
            ok = current ? xdr_FEATURE_XYPTS(x, s) : xdr_FEATURE_XYPTS_83(x, s);
            if (ok && f.has_z)
                ok = current ? xdr_FEATURE_ZPTS(x, s) : xdr_FEATURE_ZPTS_83(x, s);
            if (ok && f.has_m)
                ok = current ? xdr_FEATURE_MVALS(x, s) : xdr_FEATURE_MVALS_83(x, s);
        }
        ZES_shape_free(s);
        break;
    }
    default: {
        _ZE_LogFile l = {};
        if (which & 8)
            xdr_LOGFILE(x, &l);
        else
            xdr_LOGFILE_91(x, &l);
        break;
    }
    }
}

ZES_CPGCNV* zdfCpg() {
    static ZES_CPGCNV cpg = [] {
        ZES_CPGCNV c = {};
        ZES_cpgcnv_initialize(&c);
        ZES_cpgcnv_open_named(&c, "ISO-8859-1");
        return c;
    }();
    return &cpg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 60000)
        return 0;
    uint8_t mode = data[0];
    static const LONG releases[] = {92011, 92006, 89106, 89102, 89001, 89000, 88999};
    LONG release = releases[(mode >> 2) % 7];
    int client = mode & 1;
    if (mode & 2) {
        // The XDR codecs, over a channel only for its converters.
        static int xfds[2] = {-1, -1};
        if (xfds[0] < 0)
            socketpair(AF_UNIX, SOCK_STREAM, 0, xfds);
        ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, 0, &xfds[0], nullptr);
        CH_set_release(ch, release);
        CH_set_client_or_server(ch, 1);
        CH_CONVERTER conv = {zdfCpg(), nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(ch, &conv);
        static ZES_XDR_TEXT text;
        ZES_xdr_text_from_channel(&text, ch);
        std::vector<char> buf(data + 2, data + size);
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
        ZES_xdr_set_text(&x, &text);
        zdfDecodeXdr(&x, data[1]);
        xdr_destroy(&x);
        CH_destroy(ch);
        return 0;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    int sz = 1 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &sz, sizeof sz);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &sz, sizeof sz);
    int reads = 1 + data[1] % 4;
    // Bit 6 makes the channel of the XDR kind: its record calls read XDR
    // records.
    int kind = (mode & 0x40) ? CH_KIND_XDR : CH_KIND_SOCKET;
    ZES_CHANNEL* ch = CH_create(kind, (mode & 0x80) ? 1 : 0, &fds[0], nullptr);
    CH_set_wire_limit(ch, 1 << 16);
    CH_set_release(ch, release);
    CH_set_client_or_server(ch, client);
    CH_CONVERTER conv = {zdfCpg(), nullptr, nullptr, nullptr, nullptr};
    CH_set_converter(ch, client ? &conv : nullptr);
    size_t head = 2 + static_cast<size_t>(reads);
    if (size > head)
        CH_writen(fds[1], data + head, size - head);
    shutdown(fds[1], SHUT_WR);
    for (int i = 0; i < reads && 2 + i < static_cast<int>(size); ++i)
        zdfRead(ch, data[2 + i]);
    CH_destroy(ch);
    close(fds[0]);
    close(fds[1]);
    return 0;
}
