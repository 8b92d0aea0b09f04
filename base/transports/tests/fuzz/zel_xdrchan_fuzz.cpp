// A hostile peer on an XDR channel: the input's first bytes choose the
// release forms and the order of reads, the rest is what the peer sent
// (record marks included). Every reader must fail cleanly, never store
// past its buffers and never allocate what the peer merely announces.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cpgcnv.h"
#include "shapegeom.h"
#include "xdr_chanl.h"
#include "zelchanl.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zelrecords_io.h"
#include "zelschemaapi.h"
#include "zelschemawire.h"
#include "zelshapewire.h"

namespace {

// Picks one reader from a selector byte and runs it once on the channel, releasing whatever it
// allocated. Most return codes are ignored, since a failed read is an ordinary outcome here.
// Remainders run from 0 to 32, but 23 and 32 have no case of their own and land in the default: a
// byte of 56 gives 56 % 33 = 23 and so reads the instance user list.
void zxcfOne(ZES_CHANNEL* ch, int which) {
    switch (which % 33) {
    case 0: {
        LONG v;
        CH_read_long(ch, &v);
        break;
    }
    case 1: {
        WCHAR t[64];
        // The capacity is counted in WCHAR elements, not bytes; the char readers below can pass
        // sizeof because the two are equal there.
        CH_read_string(ch, t, 64);
        break;
    }
    case 2: {
        // Starts null so that the unconditional free does nothing if the reader fails before
        // storing a pointer.
        WCHAR* t = nullptr;
        CH_read_dynamic_string(ch, &t);
        std::free(t);
        break;
    }
    case 3: {
        char t[40];
        CH_read_astring(ch, t, sizeof t);
        break;
    }
    case 4: {
        char* t = nullptr;
        CH_read_dynamic_astring(ch, &t);
        std::free(t);
        break;
    }
    case 5: {
        LONG ids[70];
        CH_read_fid_array(ch, ids, 70);
        break;
    }
    case 6: {
        SHORT n = 0, v[8];
        CH_read_short_array(ch, &n, v, 8);
        break;
    }
    case 7: {
        char b[16];
        LONG size = 0, last = 0;
        CH_read_blob_seg(ch, b, sizeof b, &size, &last);
        break;
    }
    case 8: {
        ZE_SQL_CONSTRUCTW c = {};
        // Freed only after a 0 return, unlike the cases that release their results whatever the
        // reader returned.
        if (CH_read_construct(ch, &c) == 0)
            CH_free_construct(&c);
        break;
    }
    case 9: {
        SHORT n = 0;
        ZE_COLUMN_DEFW* d = nullptr;
        CH_read_column_def(ch, &n, &d);
        std::free(d);
        break;
    }
    case 10: {
        SHORT n = 0;
        ZE_INPUT_DESC* d = nullptr;
        CH_read_input_desc(ch, &n, &d);
        std::free(d);
        break;
    }
    case 11: {
        ZE_RASCONSTRAINT* c = nullptr;
        if (CH_read_rasconstraint(ch, &c) == 0)
            ZES_rasconstraint_free(c);
        break;
    }
    case 12: {
        ZE_REGINFO r[3] = {};
        LONG n = 0;
        CH_read_registration_list(ch, r, 3, &n);
        break;
    }
    case 13: {
        ZE_STATEINFO s[3] = {};
        LONG n = 0;
        if (CH_read_state_list(ch, s, 3, &n) == 0)
            ZES_free_state_lineages(s, n);
        break;
    }
    case 14: {
        // Zeroed first because both coordinate references are released even when the read stops
        // before filling them.
        _ZE_LayerRecord l = {};
        CH_read_layer(ch, &l);
        SgCoordRefFree(l.coordref);
        SgCoordRefFree(l.secondary_coordref);
        break;
    }
    case 15: {
        ZE_RASCOLINFO c[2] = {};
        LONG n = 0;
        CH_read_rastercolumn_list(ch, c, 2, &n);
        // Both entries are released whatever n says, so a list that fails part way does not leak
        // an entry already filled; the zeroed array covers the entries never reached.
        SgCoordRefFree(c[0].coordref);
        SgCoordRefFree(c[1].coordref);
        break;
    }
    case 16: {
        ZE_SPATIALREFINFO s = {};
        CH_read_spatialref(ch, &s);
        SgCoordRefFree(s.coordref);
        break;
    }
    case 17: {
        ZE_VERSIONINFO v[2] = {};
        LONG n = 0;
        CH_read_version_list(ch, v, 2, &n);
        break;
    }
    case 18: {
        struct tm t;
        CH_read_date(ch, &t);
        break;
    }
    case 19: {
        WCHAR u[39];
        CH_read_uuid(ch, u);
        break;
    }
    case 20: {
        ZE_METADATAINFO m[2] = {};
        LONG n = 0;
        CH_read_metadata_list(ch, m, 2, &n);
        break;
    }
    case 21: {
        ZE_RELEASEW r;
        CH_read_release(ch, &r);
        break;
    }
    case 22: {
        LFLOAT d[4];
        CH_read_lfloat_array(ch, d, 4);
        break;
    }
    // The records of the data-access and schema calls.
    case 24: {
        _ZE_LogFile l[2];
        // The array is declared without an initializer, so this is what gives its fields a known
        // state before the read.
        std::memset(l, 0, sizeof l);
        LONG n = 0;
        CH_read_logfile_list(ch, l, 2, &n);
        break;
    }
    case 25: {
        ZE_LOCATORINFO_REC l[2];
        std::memset(l, 0, sizeof l);
        LONG n = 0;
        CH_read_locator_list(ch, l, 2, &n);
        ZES_locatorinfo_free_properties(&l[0]);
        ZES_locatorinfo_free_properties(&l[1]);
        break;
    }
    case 26: {
        SHORT n = 0;
        ZE_INDEX_DEFW* d = nullptr;
        CH_read_index_def(ch, &n, &d);
        // Runs after a failed read too, with n and d either still 0 and null or as the reader left
        // them.
        ZE_table_free_index_descriptionsW_API(n, d);
        break;
    }
    case 27: {
        _ZE_ServerInfoRecord info;
        std::memset(&info, 0, sizeof info);
        CH_read_serverInfo(ch, &info);
        break;
    }
    case 28: {
        XMLTAG_INFO t[3];
        std::memset(t, 0, sizeof t);
        CH_read_xml_tag_array(ch, t, 3);
        break;
    }
    case 29: {
        SHORT n = 0;
        ZE_FILTER* f = nullptr;
        CH_read_filter_array(ch, &n, &f);
        ZES_filter_array_free(f, n);
        break;
    }
    case 30: {
        ZE_SHAPE shape = nullptr;
        if (ZES_shape_create(nullptr, &shape) == 0) {
            // The shape belongs to this case, not to the reader, so it is freed whether or not the
            // feature was read.
            CH_read_compressed_feature(ch, shape);
            ZES_shape_free(shape);
        }
        break;
    }
    case 31: {
        ZE_SHAPE shape = nullptr;
        if (ZES_shape_create(nullptr, &shape) == 0) {
            CH_readf_83(ch, shape, 1);
            ZES_shape_free(shape);
        }
        break;
    }
    default: {
        ZE_INSTANCE_USER u[2] = {};
        LONG n = 0;
        CH_read_ze_instance_user_list(ch, u, 2, &n);
        break;
    }
    }
}

} // namespace

// Bytes 0 to 3 are control and the rest is the peer's stream. Byte 0 sets up the channel: bit 0
// goes to CH_create, the value shifted right by one picks the release modulo 5, and bit 4 picks
// the client side. For 19 these are 1, 9 % 5 = 4 (release 81100) and client.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 60000)
        return 0;
    const LONG releases[] = {92011, 92006, 89106, 89000, 81100};
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    // One thread writes the whole stream before it reads any of it, so the socket must hold up to
    // 59996 bytes or the blocking write would never return. The 131072 requested leaves room for
    // that.
    int bufsize = 1 << 17;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &bufsize, sizeof bufsize);
    setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &bufsize, sizeof bufsize);
    ZES_CHANNEL* ch = CH_create(CH_KIND_XDR, data[0] & 1, &fds[1], nullptr);
    ZES_CPGCNV cpg = {};
    ZES_cpgcnv_initialize(&cpg);
    ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
    CH_set_release(ch, releases[(data[0] >> 1) % 5]);
    const int client = (data[0] >> 4) & 1;
    CH_set_client_or_server(ch, client);
    // Holds a pointer to cpg, so cpg must stay open until the channel is destroyed.
    CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
    CH_set_converter(ch, client ? &conv : nullptr);
    // 65536 is above the largest stream the size check lets through.
    CH_set_wire_limit(ch, 1 << 16);
    const uint8_t* peer = data + 4;
    size_t left = size - 4;
    while (left > 0) {
        // A write may take only part of the data, hence the loop. If one fails, the readers simply
        // get a shorter stream.
        ssize_t n = write(fds[0], peer, left);
        if (n <= 0)
            break;
        peer += n;
        left -= static_cast<size_t>(n);
    }
    // Closing the peer's end before reading turns a shortage of data into end of stream; with it
    // open, a reader wanting more bytes would block forever.
    close(fds[0]);
    // Up to three readers share one stream, each starting where the previous one stopped, until
    // the channel reports itself broken.
    for (int i = 1; i < 4 && !CH_is_broken(ch); ++i)
        zxcfOne(ch, data[i]);
    CH_destroy(ch);
    ZES_cpgcnv_close(&cpg);
    close(fds[1]);
    return 0;
}
