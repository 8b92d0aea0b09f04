// A hostile XDR peer: the input's first byte picks a record codec and the
// text form, the rest is decoded. Every codec must fail cleanly on bytes
// that do not hold its record.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpgcnv.h"
#include "zelchanl.h"
#include "zelxdrrec.h"

namespace {

// Hands the codec a zeroed, 8-byte aligned block a little larger than the record. Pointer fields
// thus start null, which the standard XDR filters take as a request to allocate when decoding.
template <class T> void zxfDecode(XDR* x, bool_t (*codec)(XDR*, T*)) {
    alignas(8) unsigned char rec[sizeof(T) + 16] = {};
    codec(x, reinterpret_cast<T*>(rec));
}

void zxfOne(XDR* x, int which) {
    // Cases 0 to 25 decode into plain storage; 26 to 29 need a coordinate reference handled around
    // the call.
    switch (which % 30) {
    case 0:
        zxfDecode(x, xdr_STATE);
        break;
    case 1:
        zxfDecode(x, xdr_STATE_91);
        break;
    case 2:
        zxfDecode(x, xdr_STATE_811);
        break;
    case 3:
        zxfDecode(x, xdr_VERSION);
        break;
    case 4:
        zxfDecode(x, xdr_VERSION_91);
        break;
    case 5:
        zxfDecode(x, xdr_LAYER);
        break;
    case 6:
        zxfDecode(x, xdr_LAYER_30);
        break;
    case 7:
        zxfDecode(x, xdr_REGISTRATION);
        break;
    case 8:
        zxfDecode(x, xdr_METADATA);
        break;
    case 9:
        zxfDecode(x, xdr_METADATA_811);
        break;
    case 10:
        zxfDecode(x, xdr_REGISTERED_COLUMN);
        break;
    case 11:
        zxfDecode(x, xdr_ZE_LAYER_LOCKS);
        break;
    case 12:
        zxfDecode(x, xdr_ZE_OBJECT_LOCK);
        break;
    case 13:
        zxfDecode(x, xdr_ZE_INSTANCE_USER);
        break;
    case 14:
        zxfDecode(x, xdr_ZE_INSTANCE);
        break;
    case 15:
        zxfDecode(x, xdr_RELEASE);
        break;
    case 16:
        zxfDecode(x, xdr_RELEASE_83);
        break;
    case 17:
        zxfDecode(x, xdr_ZE_INSTANCE_STATUS);
        break;
    case 18:
        zxfDecode(x, xdr_LAYER_STATS);
        break;
    case 19:
        zxfDecode(x, xdr_S_INDEX_STATS);
        break;
    case 20:
        zxfDecode(x, xdr_RASTERCOLUMN);
        break;
    case 21:
        zxfDecode(x, xdr_RASTERBAND);
        break;
    case 22:
        zxfDecode(x, xdr_RASTERATTR);
        break;
    case 23:
        zxfDecode(x, xdr_ZE_DATE);
        break;
    case 24:
        zxfDecode(x, xdr_ZE_INSTANCE_STATE_LOCK);
        break;
    case 25:
        zxfDecode(x, xdr_RASTER);
        break;
    case 26:
    case 27: {
        // These two codecs fill an existing object, not raw bytes, so the reference is created
        // before the call and freed after it whatever the codec made of the input.
        SG_COORDREF ref = nullptr;
        SgCoordRefCreate(&ref);
        if (which % 30 == 26)
            xdr_COORDREF(x, ref);
        else
            xdr_COORDREF_30(x, ref);
        SgCoordRefFree(ref);
        break;
    }
    default: {
        // Starts with a null coordref, so the check after the call frees a reference only if the
        // codec left one there, also when decoding failed halfway.
        ZE_SPATIALREFINFO s = {};
        if (which % 30 == 28)
            xdr_ZE_SPATIALREF(x, &s);
        else
            xdr_ZE_SPATIALREF_83(x, &s);
        if (s.coordref != nullptr)
            SgCoordRefFree(s.coordref);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One selector byte and at least one byte to decode.
    if (size < 2 || size > 65536)
        return 0;
    // A channel only for its converters: current (SCSU) or older (Latin-1).
    static int fds[2] = {-1, -1};
    // The channels, their sockets and the code page are made on the first call and kept for the
    // life of the process, so later inputs pay only for decoding.
    static ZES_CHANNEL* chans[2] = {nullptr, nullptr};
    static ZES_CPGCNV cpg = {};
    // chans[0] doubles as the mark that the whole setup has run.
    if (chans[0] == nullptr) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        ZES_cpgcnv_initialize(&cpg);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
        CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
        const LONG releases[2] = {92011, 92006};
        for (int i = 0; i < 2; ++i) {
            // Both channels sit on the same descriptor, which works because no bytes travel
            // through either of them here.
            chans[i] = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
            CH_set_release(chans[i], releases[i]);
            CH_set_client_or_server(chans[i], 1);
            CH_set_converter(chans[i], &conv);
        }
    }
    static ZES_XDR_TEXT text;
    // Bit 0 picks the channel and the remaining bits the codec. A first byte of 0x35 is 53: bit 0
    // is set, so release 92006 gives the text form, and 53 >> 1 = 26 runs xdr_COORDREF.
    ZES_xdr_text_from_channel(&text, chans[data[0] & 1]);
    // A writable copy for xdrmem_create; the stream reads straight from it, so it must live until
    // xdr_destroy.
    std::vector<char> buf(data + 1, data + size);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    ZES_xdr_set_text(&x, &text);
    zxfOne(&x, data[0] >> 1);
    xdr_destroy(&x);
    return 0;
}
