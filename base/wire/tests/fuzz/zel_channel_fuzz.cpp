// A hostile peer: the bytes of the input arrive on a channel, whose readers
// take typed values from it in an order the input's first bytes choose. Every
// reader must answer with an error code, never crash, hang or allocate past
// the wire limit.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "cpgcnv.h"
#include "zelchanl.h"
#include "zelcreate.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"

namespace {

// Takes one value of the type that kind selects, then releases whatever it holds. Result codes are
// mostly ignored, because a refusal is as good an outcome here as a value. Kind comes from one
// input byte, so kind % 27 lies in 0 to 26, and the bits above that choice are reused inside some
// cases as extra options.
void readOne(ZES_CHANNEL* ch, int kind) {
    switch (kind % 27) {
    case 0: {
        // The room is passed as a count of WCHARs; sizeof t would be a byte count and overstate
        // it.
        WCHAR t[64];
        CH_read_string(ch, t, 64);
        break;
    }
    case 1: {
        // Starts null so that the free below does nothing if the reader stores no pointer. The
        // other cases that free a result do the same.
        WCHAR* t = nullptr;
        CH_read_dynamic_string(ch, &t);
        std::free(t);
        break;
    }
    case 2: {
        char t[32];
        CH_read_astring(ch, t, sizeof t);
        break;
    }
    case 3: {
        char* t = nullptr;
        CH_read_dynamic_astring(ch, &t);
        std::free(t);
        break;
    }
    case 4: {
        ZE_SQL_CONSTRUCTW c;
        CH_read_construct(ch, &c);
        CH_free_construct(&c);
        break;
    }
    case 5: {
        SHORT n = 0;
        ZE_COLUMN_DEFW* d = nullptr;
        CH_read_column_def(ch, &n, &d);
        std::free(d);
        break;
    }
    case 6: {
        SHORT n = 0;
        ZE_INPUT_DESC* d = nullptr;
        CH_read_input_desc(ch, &n, &d);
        std::free(d);
        break;
    }
    case 7: {
        ZE_KEYSET_PARAMS* k = nullptr;
        CH_read_keyset_params(ch, &k);
        std::free(k);
        break;
    }
    case 8: {
        SHORT n = 0;
        SHORT v[16];
        CH_read_short_array(ch, &n, v, 16);
        break;
    }
    case 9: {
        WCHAR t[16];
        CH_read_nstring(ch, t, 16);
        break;
    }
    case 10: {
        char b[256];
        LONG n = 0, last = 0;
        CH_read_blob_seg(ch, b, sizeof b, &n, &last);
        break;
    }
    case 11: {
        ZE_RELEASEW r;
        CH_read_release(ch, &r);
        break;
    }
    case 12: {
        ZE_RELEASEW r;
        CH_read_release_83(ch, &r);
        break;
    }
    case 13: {
        struct tm d;
        CH_read_date(ch, &d);
        break;
    }
    case 14: {
        // This reader is told no capacity, so the array itself must be large enough for whatever
        // it writes.
        WCHAR u[39];
        CH_read_uuid(ch, u);
        break;
    }
    case 16:
    case 17: {
        // A compressed feature, uncompressed as a fetch does.
        ZE_SHAPE s = nullptr;
        ZES_shape_create(nullptr, &s);
        ZES_anno_create(&s->anno);
        // Kind 17 uncompresses into a shape that already has both parts, kind 16 into one with
        // only anno. Bit 0x20 then sets the first argument: byte 17 gives 0, while byte 44 also
        // lands on case 17 and gives 1.
        if (kind % 27 == 17)
            ZES_cad_create(&s->cad);
        if (CH_read_compressed_feature(ch, s) == 0)
            ZES_feature_uncompress(kind & 0x20 ? 1 : 0, s, nullptr);
        ZES_shape_free(s);
        break;
    }
    case 18: {
        ZE_SHAPE s = nullptr;
        ZES_shape_create(nullptr, &s);
        CH_readf(ch, s, 1);
        ZES_shape_free(s);
        break;
    }
    case 19: {
        SG_COORDREF ref = nullptr;
        SgCoordRefCreate(&ref);
        CH_read_coordref(ch, ref);
        SgCoordRefFree(ref);
        break;
    }
    case 20: {
        // Any fixed-image record list, in any form.
        static unsigned char records[8][1232 + 64];
        // The 8 and the 1232 + 64 passed below must match the dimensions of records.
        LONG n = 0;
        int rk = (kind >> 3) % ZR_KIND_COUNT;
        ZES_read_record_list(ch, rk, (kind >> 1) % 3, records, 8, &n, 1232 + 64, 4);
        break;
    }
    case 21: {
        ZE_STATEINFO states[4] = {};
        LONG n = 0;
        if (CH_read_state_list(ch, states, 4, &n) == 0)
            ZES_free_state_lineages(states, n);
        break;
    }
    case 22: {
        // Layers with their references; the reader makes the ones it lacks.
        _ZE_LayerRecord layers[3] = {};
        LONG n = 0;
        CH_read_layer_list(ch, layers, 3, &n);
        // Walks all three entries, not just n, so references made before a failed read are
        // released too. The zeroed array keeps untouched entries null.
        for (_ZE_LayerRecord& l : layers) {
            if (l.coordref != nullptr)
                SgCoordRefFree(l.coordref);
            if (l.secondary_coordref != nullptr)
                SgCoordRefFree(l.secondary_coordref);
        }
        break;
    }
    case 23: {
        ZE_SPATIALREFINFO refs[3] = {};
        LONG n = 0;
        CH_read_spatialref_list(ch, refs, 3, &n);
        for (ZE_SPATIALREFINFO& r : refs)
            if (r.coordref != nullptr)
                SgCoordRefFree(r.coordref);
        break;
    }
    case 24: {
        ZE_RASCOLINFO cols[3] = {};
        LONG n = 0;
        CH_read_rastercolumn_list(ch, cols, 3, &n);
        for (ZE_RASCOLINFO& c : cols)
            if (c.coordref != nullptr)
                SgCoordRefFree(c.coordref);
        break;
    }
    case 25: {
        // The start-up link's values, read from the descriptor itself.
        char t[64];
        WCHAR w[64];
        LONG v = 0;
        SHORT s = 0;
        int fd = CH_get_socket(ch) != nullptr ? CH_get_socket(ch)->fd : -1;
        // Each read runs only if the one before it succeeded, and none runs without a descriptor.
        if (fd >= 0 && LO_read_long(fd, &v) == 0 && LO_read_short(fd, &s) == 0 &&
            LO_read_string(fd, t, sizeof t) == 0)
            LO_read_nstring(fd, w, 64);
        break;
    }
    case 26: {
        ZE_RASCONSTRAINT* c = nullptr;
        if (CH_read_rasconstraint(ch, &c) == 0)
            ZES_rasconstraint_free(c);
        break;
    }
    // Reached only for remainder 15, which has no label: bytes 15, 42, 69 and so on.
    default: {
        LONG op = 0;
        CH_read_command(ch, &op);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 60000)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    int sz = 1 << 20;
    // The whole body is written before anything is read, on the same thread, so the socket buffers
    // must hold it or the write would block for good.
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &sz, sizeof sz);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &sz, sizeof sz);
    // First byte: release and side; second: how many values to read.
    uint8_t mode = data[0];
    // Gives 1 to 8 reads. With data[1] = 10 there are 3: their kinds are data[2] to data[4], and
    // the body starts at data[5].
    int reads = 1 + data[1] % 8;
    ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, (mode & 0x80) ? 1 : 0, &fds[0], nullptr);
    CH_set_wire_limit(ch, 1 << 16);
    static const LONG releases[] = {92011, 92006, 89106, 89102, 0};
    // Mode 0x07 gives 3 % 5 = 3, so release 89102, with side 1.
    CH_set_release(ch, releases[(mode >> 1) % 5]);
    CH_set_client_or_server(ch, mode & 1);
    // Opened once and shared by all later inputs.
    static ZES_CPGCNV cpg = [] {
        ZES_CPGCNV c = {};
        ZES_cpgcnv_initialize(&c);
        ZES_cpgcnv_open_named(&c, "ISO-8859-1");
        return c;
    }();
    CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
    CH_set_converter(ch, (mode & 1) ? &conv : nullptr);
    const uint8_t* body = data + 2 + reads;
    // Guards against unsigned wrap when the input ends within the kind bytes.
    size_t body_size = size > static_cast<size_t>(2 + reads) ? size - 2 - reads : 0;
    if (body_size > 0)
        CH_writen(fds[1], body, body_size);
    // Without this end of stream, a reader wanting more bytes would wait forever, since fds[1] is
    // still open.
    shutdown(fds[1], SHUT_WR);
    // A failed read does not end the loop; the next reader starts wherever the last one stopped.
    for (int i = 0; i < reads && 2 + i < static_cast<int>(size); ++i)
        readOne(ch, data[2 + i]);
    CH_destroy(ch);
    close(fds[0]);
    close(fds[1]);
    return 0;
}
