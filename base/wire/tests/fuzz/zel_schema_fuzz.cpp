// A hostile peer against the readers of the schema records: the input's
// bytes arrive on a channel (socket readers) or in an XDR stream (codecs),
// in an order its first bytes choose. Every reader must answer with an
// error, never crash, hang or allocate past the wire limit.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpgcnv.h"
#include "zelchanl.h"
#include "zelschemawire.h"
#include "zelstrmbuf.h"
#include "zelxdrrec.h"

namespace {

// Runs one of seven socket readers on the bytes waiting in ch. The records are initialized before
// the read, because the free calls that follow run whether or not it succeeded and must find
// defined pointers.
void zsfSocketOne(ZES_CHANNEL* ch, int kind) {
    switch (kind % 7) {
    case 0: {
        _ZE_ServerInfoRecord s;
        ZES_initialize_serverinfo(&s);
        CH_read_serverInfo(ch, &s);
        break;
    }
    case 1: {
        _ZE_ServerInfoRecord s;
        ZES_initialize_serverinfo(&s);
        CH_read_serverInfo_TechPrv(ch, &s);
        break;
    }
    case 2: {
        // Zero and null describe an empty list, which is what the free call gets if the reader
        // gives up before setting them.
        SHORT n = 0;
        ZE_INDEX_DEFW* d = nullptr;
        CH_read_index_def(ch, &n, &d);
        ZE_table_free_index_descriptionsW_API(n, d);
        break;
    }
    case 3: {
        XMLTAG_INFO t[3];
        CH_read_xml_tag_array(ch, t, 3);
        break;
    }
    case 4: {
        _ZE_XmlIndexInfo x;
        ZES_initialize_xmlindex(&x);
        CH_read_xml_index(ch, &x);
        ZES_xmlindex_free_tags(&x);
        break;
    }
    case 5: {
        _ZE_XmlColumnInfo c;
        ZES_initialize_xmlcolumn(&c);
        CH_read_xml_column(ch, &c);
        ZES_xmlcolumn_free_index(&c);
        break;
    }
    default: {
        _ZE_XmlDocRecord d;
        ZES_initialize_xmldoc(&d);
        CH_read_xmldoc(ch, &d.stored);
        std::free(d.stored.data);
        break;
    }
    }
}

// Decodes one record into zeroed raw storage, so a single template serves every record type. The
// zeroing matters: when decoding, the standard XDR filters for strings and pointers allocate if
// the target pointer is null and write through it otherwise. The codec's result is ignored.
template <class T> void zsfDecode(XDR* x, bool_t (*codec)(XDR*, T*)) {
    alignas(8) unsigned char rec[sizeof(T) + 16] = {};
    codec(x, reinterpret_cast<T*>(rec));
}

void zsfXdrOne(XDR* x, int which) {
    // The second input byte comes in whole: 25 % 11 = 3 runs xdr_SERVERINFO.
    switch (which % 11) {
    case 0:
        zsfDecode(x, xdr_ZE_XMLTAGINFO_RECORD);
        break;
    case 1:
        zsfDecode(x, xdr_SERVERINFO_91);
        break;
    case 2:
        zsfDecode(x, xdr_SERVERINFO_92b1);
        break;
    case 3:
        zsfDecode(x, xdr_SERVERINFO);
        break;
    case 4:
        zsfDecode(x, xdr_SERVERINFO_TechPrv);
        break;
    case 5:
        zsfDecode(x, xdr_ZE_INSTANCE_CONFIG);
        break;
    case 6:
        zsfDecode(x, xdr_ZE_INSTANCE_CONFIG_83);
        break;
    case 7:
        zsfDecode(x, xdr_ZE_INSTANCE_CONFIG_801);
        break;
    case 8:
        zsfDecode(x, xdr_ZE_INSTANCE_CONFIG_30);
        break;
    case 9:
        zsfDecode(x, xdr_MESSAGE);
        break;
    default:
        zsfDecode(x, xdr_REQUEST);
        break;
    }
}

// Opens the Latin-1 code page on the first call and returns the same static object afterwards, so
// the pointer stays valid for every channel that is given it.
ZES_CPGCNV* zsfCodePage() {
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
    // Two selector bytes and at least one byte for the peer.
    if (size < 3 || size > 200000)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    int sz = 1 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &sz, sizeof sz);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &sz, sizeof sz);
    // First byte: release, side and whether the XDR codecs are driven;
    // second: the reader; the rest is the peer's bytes.
    uint8_t mode = data[0];
    static const LONG releases[] = {92011, 92008, 92006, 89104, 89103, 89001, 0};
    ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
    CH_set_wire_limit(ch, 1 << 18);
    // With a first byte of 0x85, 133 >> 1 is 66 and 66 % 7 is 3, release 89104; bit 0 sets side 1
    // and bit 7 takes the XDR branch.
    CH_set_release(ch, releases[(mode >> 1) % 7]);
    CH_set_client_or_server(ch, mode & 1);
    CH_CONVERTER conv = {zsfCodePage(), nullptr, nullptr, nullptr, nullptr};
    // Only side 1 gets the code page; side 0 runs with no converter.
    CH_set_converter(ch, (mode & 1) ? &conv : nullptr);
    const uint8_t* body = data + 2;
    size_t body_size = size - 2;
    if (mode & 0x80) {
        // xdrmem_create takes a writable pointer and the input is const, hence the copy. The
        // stream keeps pointing into buf, which therefore has to outlive it.
        std::vector<char> buf(body, body + body_size);
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
        // Filled from the channel, so the release, side and converter must be set before this
        // point. It lives in the same block as x, which is given its address.
        ZES_XDR_TEXT text;
        ZES_xdr_text_from_channel(&text, ch);
        ZES_xdr_set_text(&x, &text);
        zsfXdrOne(&x, data[1]);
        xdr_destroy(&x);
    } else {
        // The whole body is queued and the sending side shut before the reader starts, since both
        // run on this thread. The limit of 200000 bytes stays below the 1048576 asked for as
        // buffer size.
        CH_writen(fds[1], body, body_size);
        shutdown(fds[1], SHUT_WR);
        zsfSocketOne(ch, data[1]);
    }
    CH_destroy(ch);
    close(fds[0]);
    close(fds[1]);
    return 0;
}
