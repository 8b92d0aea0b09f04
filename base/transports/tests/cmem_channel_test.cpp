// Two channels of the in-process memory kind, linked, in two threads: every
// value kind and every record kind the channel has crosses them in the
// current and the older peer forms. Each crossing is checked against the
// socket channel: what the memory reader took, written again on a socket
// channel set up alike, gives the bytes a socket writer gives for the
// original. Every wait is bounded.
#include <gtest/gtest.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChanlTestPair.h"
#include "shapegeom.h"
#include "zelchanl.h"
#include "zelcmem.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelschemaapi.h"
#include "zelschemawire.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

using namespace std::chrono_literals;
using CmcBytes = std::vector<unsigned char>;

// One kind: a sample written on a channel, and a relay that reads the kind
// from one channel and writes what it read on another.
struct CmcKind {
    // Shown in the failure trace together with the peer, so a mismatch can be tied to one kind and
    // one release.
    std::string name;
    // Returns 0 when each write succeeded. The samples OR their results together, so one nonzero
    // result makes the whole nonzero and no call is skipped because another failed.
    std::function<int(ZES_CHANNEL*)> write_sample;
    // Reads from the first channel and writes to the second. It must consume just what
    // write_sample produced: a relay that reads more fails once the writer has ended its side, and
    // one that reads less leaves the memory writer waiting.
    std::function<int(ZES_CHANNEL*, ZES_CHANNEL*)> relay;
};

// The writer's peer: its release and the writer's side.
struct CmcPeer {
    // Given to CH_set_release on both ends of a crossing, so writer and reader agree on the form
    // in which a value travels.
    LONG release;
    // 1 for the client side, which gets a code-page converter, 0 for the server side, which gets
    // none.
    int client;
};

// Six client entries and four server entries. Some releases are direct neighbours, such as 89001,
// 89000 and 88999, so a form that changes between two of them is checked on both sides of the
// change. A new entry adds one crossing to each kind in the three lists.
const CmcPeer kCmcPeers[] = {{92011, 1}, {92010, 1}, {92006, 1}, {89106, 0}, {89105, 0},
                             {89102, 0}, {89001, 1}, {89000, 1}, {88999, 1}, {81199, 0}};

// Sets a channel up as the writer of that peer (both ends of one crossing
// use the same release, side and converter, as a reader of that peer does).
void cmcSetUp(ZES_CHANNEL* ch, const CmcPeer& peer, ZES_CPGCNV* cpg) {
    CH_set_release(ch, peer.release);
    CH_set_client_or_server(ch, peer.client);
    // The converter carries a pointer to the caller's cpg, so that code page has to stay open for
    // as long as the channel converts with it.
    CH_CONVERTER conv = {cpg, nullptr, nullptr, nullptr, nullptr};
    // A server-side channel gets no converter whatever cpg is, which is why a caller setting up a
    // server may pass null for it.
    CH_set_converter(ch, peer.client ? &conv : nullptr);
}

// A Latin-1 code-page converter of its own.
struct CmcCodePage {
    // One object serves one thread: the memory writer runs beside the relay, so the two sides do
    // not share this state.
    ZES_CPGCNV cpg = {};
    CmcCodePage() {
        ZES_cpgcnv_initialize(&cpg);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
    }
    ~CmcCodePage() { ZES_cpgcnv_close(&cpg); }
    // A copy would hold the same opened converter and close it a second time in its destructor.
    CmcCodePage(const CmcCodePage&) = delete;
    CmcCodePage& operator=(const CmcCodePage&) = delete;
};

// Two linked memory channels.
struct CmcMemPair {
    // Ends declared in this order exist before the constructor body links them. By convention in
    // the crossings a is the writer's end and b the reader's.
    ZES_CHANNEL* a = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
    ZES_CHANNEL* b = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
    CmcMemPair() { CH_CMEM_readjust_chanlsys(b, a); }
    // A test may end a side early. It then sets that pointer to null, so the destructor does not
    // destroy the same channel again.
    ~CmcMemPair() {
        CH_destroy(a);
        CH_destroy(b);
    }
    // The pair owns both channels; a copy would destroy them twice.
    CmcMemPair(const CmcMemPair&) = delete;
    CmcMemPair& operator=(const CmcMemPair&) = delete;
};

// Everything written on fd's peer until it shuts its sending half (at most
// five seconds of silence).
CmcBytes cmcDrain(int fd) {
    CmcBytes got;
    for (;;) {
        unsigned char buf[65536];
        // Set afresh on each turn, because select changes the descriptor set and, on Linux, the
        // time left as well. The five seconds therefore limit one silence and not the whole
        // transfer.
        struct timeval tv = {5, 0};
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        // Zero means the time ran out and a negative result is an error. Both end the loop with
        // the bytes collected so far, so a stalled writer shows up as a short result in the
        // comparison and not as a hang.
        if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0)
            break;
        long n = read(fd, buf, sizeof buf);
        // Zero is the end of the stream, which the writer causes with shutdown. This is the normal
        // way out.
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

// What a socket writer set up for peer writes for the kind's sample.
CmcBytes cmcSocketBytes(const CmcKind& kind, const CmcPeer& peer) {
    ChanlTestPair sock;
    cmcSetUp(sock.client, peer, &sock.cpg);
    CmcBytes got;
    // The reader has to run beside the writer. A sample such as the 70000-byte block may exceed
    // what the socket buffers hold, and a writer with nobody reading would then block for good.
    std::thread drain([&] { got = cmcDrain(sock.fds[1]); });
    int rc = kind.write_sample(sock.client);
    // Bytes may still sit in the channel's buffer after the last write; they have to go out before
    // the sending half is closed.
    CH_flush(sock.client);
    // Gives the draining thread its end of stream. Without it the thread would sit through its
    // full five-second wait on each crossing.
    shutdown(sock.fds[0], SHUT_WR);
    // The thread fills got by reference, so got may not be looked at or returned before the join.
    drain.join();
    EXPECT_EQ(rc, 0);
    return got;
}

// The sample across the memory pair, then relayed onto a socket writer set
// up alike: its bytes.
CmcBytes cmcMemoryBytes(const CmcKind& kind, const CmcPeer& peer) {
    CmcMemPair mem;
    ChanlTestPair sock;
    // Each thread converts with a converter of its own, as each side of a
    // connection does.
    CmcCodePage writer_cpg;
    // Runs before the writer thread starts, so neither thread sees a channel that is half set up.
    cmcSetUp(mem.a, peer, &writer_cpg.cpg);
    // The receiving end and the socket channel share one converter because the relay uses both
    // from this thread, one call after the other.
    cmcSetUp(mem.b, peer, &sock.cpg);
    cmcSetUp(sock.client, peer, &sock.cpg);
    // The writer ends its side when its sample is written (every posting is
    // copied by then), so a reader that wants more fails instead of waiting.
    auto writer = std::async(std::launch::async, [&] {
        // The writer needs a thread of its own: a memory write waits until the other end has taken
        // the bytes, so writing and relaying on one thread would block at the first value.
        int rc = kind.write_sample(mem.a);
        // Keeps the first failure and flushes only after a successful write, so the future reports
        // why the sample did not get through.
        rc = rc != 0 ? rc : CH_flush(mem.a);
        CH_destroy(mem.a);
        // Keeps the destructor of mem from destroying this end again. The main thread does not
        // touch mem.a until the writer has finished.
        mem.a = nullptr;
        return rc;
    });
    CmcBytes got;
    std::thread drain([&] { got = cmcDrain(sock.fds[1]); });
    // Runs on the calling thread while the writer posts. Its result is checked further down, after
    // both helper threads are dealt with, so a failed relay still leaves nothing running.
    int rc = kind.relay(mem.b, sock.client);
    CH_flush(sock.client);
    shutdown(sock.fds[0], SHUT_WR);
    drain.join();
    // A relay that stopped early leaves bytes untaken and the writer blocked on them. The wait is
    // bounded so that this becomes a test failure.
    if (writer.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "the memory writer is still waiting";
        // Has to come before the wait and the return: the future from std::async joins its thread
        // on destruction, so leaving with the writer still blocked would hang right there.
        CH_destroy(mem.b); // releases it
        mem.b = nullptr;
        writer.wait();
        // An empty result also fails the comparison in cmcCheckAll, where the expected bytes are
        // known not to be empty.
        return {};
    }
    EXPECT_EQ(writer.get(), 0);
    EXPECT_EQ(rc, 0);
    return got;
}

// ---- Values ----------------------------------------------------------------------

// A text beyond Latin-1 where texts travel through the converter (its SCSU
// bytes hold a zero byte before the terminator), a Latin-1 one where they
// travel in the connection's code page.
const WCHAR* cmcWideText(ZES_CHANNEL* ch) {
    // The choice hangs on the channel's own settings, so writer and reader arrive at the same text
    // only when both ends are set up for the same peer. The texts relay relies on this when it
    // compares what it read with cmcWideText(r).
    return SO_uses_codepage(CH_get_socket(ch)) ? u"d\u00e9j\u00e0!" : u"\u65e5\u672c!";
}

// Each relay checks a few decoded values itself and leaves the rest to the byte comparison. The
// checks catch a pair of reader and writer that agree with each other on a wrong value.
std::vector<CmcKind> cmcValueKinds() {
    std::vector<CmcKind> k;
    k.push_back({"scalars",
                 [](ZES_CHANNEL* w) {
                     // Negative, whole and fractional coordinates that a double holds exactly, so
                     // no rounding can blur the comparison.
                     ZE_ENVELOPE e = {-1.5, 2, 3, 4.25};
                     // Values picked at the edges: the smallest 32-bit integer, an unsigned value
                     // with its top bit set, a negative short, a 64-bit value that does not fit in
                     // 32 bits, and a double far outside the range of a float.
                     return CH_write_command(w, 27) | CH_write_long(w, INT32_MIN) |
                            CH_write_ulong(w, 0xfedcba98u) | CH_write_short(w, -300) |
                            CH_write_int64(w, INT64_C(-9876543210)) | CH_write_float(w, 0.75f) |
                            CH_write_lfloat(w, -1e300) | CH_write_envp(w, &e);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     LONG op = 0, l = 0;
                     ULONG u = 0;
                     SHORT s = 0;
                     ZE_INT64 i = 0;
                     FLOAT f = 0;
                     LFLOAT d = 0;
                     ZE_ENVELOPE e = {};
                     int rc = CH_read_command(r, &op) | CH_read_long(r, &l) | CH_read_ulong(r, &u) |
                              CH_read_short(r, &s) | CH_read_int64(r, &i) | CH_read_float(r, &f) |
                              CH_read_lfloat(r, &d) | CH_read_envp(r, &e);
                     // The first two values are compared with the originals. If they are wrong the
                     // relay returns -1 before it writes anything to the socket.
                     if (rc != 0 || op != 27 || l != INT32_MIN)
                         return -1;
                     return CH_write_command(w, op) | CH_write_long(w, l) | CH_write_ulong(w, u) |
                            CH_write_short(w, s) | CH_write_int64(w, i) | CH_write_float(w, f) |
                            CH_write_lfloat(w, d) | CH_write_envp(w, &e);
                 }});
    k.push_back({"arrays and blocks",
                 [](ZES_CHANNEL* w) {
                     const LONG ids[3] = {7, -8, 9};
                     const LFLOAT vals[2] = {0.5, -2};
                     const SHORT units[4] = {1, 2, -3, 4};
                     // Larger than 65536 bytes, so the block is also more than one pass of
                     // cmcDrain can take.
                     std::vector<unsigned char> big(70000);
                     // Byte i holds i * 7 modulo 256: 0, 7, 14 and so on up to 252 at i = 36, then
                     // 3 at i = 37. All 256 values occur before the pattern repeats, so a shifted
                     // or swapped piece shows in the comparison.
                     for (size_t i = 0; i < big.size(); ++i)
                         big[i] = static_cast<unsigned char>(i * 7);
                     // The short array goes out twice, once with four elements and once with a
                     // count of zero, where the count is the whole content. The blob consists of
                     // one segment of 7 bytes marked as the last, and its end record repeats the
                     // total of 7.
                     return CH_write_fid_array(w, ids, 3) | CH_write_lfloat_array(w, vals, 2) |
                            CH_write_short_array(w, 4, units) | CH_write_short_array(w, 0, units) |
                            CH_write_block(w, big.data(), static_cast<LONG>(big.size())) |
                            CH_write_blob_seg(w, "segment", 7, 1) | CH_write_blob_end(w, 7, 1);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     LONG ids[3];
                     LFLOAT vals[2];
                     // A count of zero brings no elements, but the reader still wants a buffer, so
                     // none has room for one.
                     SHORT units[4], n1 = 0, n2 = 0, none[1];
                     std::vector<unsigned char> big(70000);
                     char seg[16];
                     LONG len = 0, last = 0, total = 0, flush = 0;
                     int rc = CH_read_fid_array(r, ids, 3) | CH_read_lfloat_array(r, vals, 2) |
                              CH_read_short_array(r, &n1, units, 4) |
                              CH_read_short_array(r, &n2, none, 1) |
                              CH_read_block(r, big.data(), static_cast<LONG>(big.size())) |
                              CH_read_blob_seg(r, seg, sizeof seg, &len, &last) |
                              CH_read_blob_end(r, &total, &flush);
                     // Both counts come from the channel and are used as lengths in the writes
                     // below, so they have to be right before units and none are written again.
                     if (rc != 0 || n1 != 4 || n2 != 0)
                         return -1;
                     return CH_write_fid_array(w, ids, 3) | CH_write_lfloat_array(w, vals, 2) |
                            CH_write_short_array(w, n1, units) | CH_write_short_array(w, n2, none) |
                            CH_write_block(w, big.data(), static_cast<LONG>(big.size())) |
                            CH_write_blob_seg(w, seg, len, last) |
                            CH_write_blob_end(w, total, flush);
                 }});
    k.push_back({"texts",
                 [](ZES_CHANNEL* w) {
                     // 5000 characters, far more than the 32 the fixed buffers below hold. It goes
                     // through the dynamic form, where the reader allocates the room, and each
                     // character lies outside ASCII, so conversion matters for its length.
                     std::u16string longText(5000, u'\u00e9');
                     // Covers a Latin-1 text, the text that depends on the channel, an empty one,
                     // and null for both dynamic forms. Empty and null are separate cases: the
                     // relay expects null back from the dynamic readers and an empty buffer from
                     // the fixed one.
                     return CH_write_string(w, u"Gr\u00fc\u00dfe") |
                            CH_write_string(w, cmcWideText(w)) | CH_write_string(w, u"") |
                            CH_write_nstring(w, u"n\u00e4t") |
                            CH_write_dynamic_string(w, longText.c_str()) |
                            CH_write_dynamic_string(w, nullptr) | CH_write_astring(w, "abc") |
                            CH_write_astring(w, "") | CH_write_dynamic_astring(w, "dyn") |
                            CH_write_dynamic_astring(w, nullptr);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     WCHAR s1[32], s2[32], s3[32], n1[32];
                     WCHAR *d1 = nullptr, *d2 = nullptr;
                     char a1[8], a2[8];
                     char *da1 = nullptr, *da2 = nullptr;
                     // Mind the buffer names: s3 takes the second text and s2 the third, which is
                     // the empty one. The checks and the writes below follow the same assignment.
                     int rc = CH_read_string(r, s1, 32) | CH_read_string(r, s3, 32) |
                              CH_read_string(r, s2, 32) | CH_read_nstring(r, n1, 32) |
                              CH_read_dynamic_string(r, &d1) | CH_read_dynamic_string(r, &d2) |
                              CH_read_astring(r, a1, 8) | CH_read_astring(r, a2, 8) |
                              CH_read_dynamic_astring(r, &da1) | CH_read_dynamic_astring(r, &da2);
                     // rc is tested first, so the buffers are looked at only after all reads
                     // succeeded; before that they may be uninitialised.
                     bool ok = rc == 0 && std::u16string(s1) == u"Gr\u00fc\u00dfe" &&
                               std::u16string(s3) == cmcWideText(r) && s2[0] == 0 &&
                               d1 != nullptr && std::u16string(d1).size() == 5000 &&
                               d2 == nullptr && da2 == nullptr;
                     if (ok)
                         rc = CH_write_string(w, s1) | CH_write_string(w, s3) |
                              CH_write_string(w, s2) | CH_write_nstring(w, n1) |
                              CH_write_dynamic_string(w, d1) | CH_write_dynamic_string(w, d2) |
                              CH_write_astring(w, a1) | CH_write_astring(w, a2) |
                              CH_write_dynamic_astring(w, da1) | CH_write_dynamic_astring(w, da2);
                     // The dynamic readers hand over memory that the caller releases with free.
                     // This runs on the failure path too, where a pointer that was never filled is
                     // still null and free ignores it.
                     std::free(d1);
                     std::free(da1);
                     // With ok set, rc by now holds the result of the writes, not of the reads.
                     return ok ? rc : -1;
                 }});
    k.push_back({"dates, identifiers and releases",
                 [](ZES_CHANNEL* w) {
                     struct tm d = {};
                     d.tm_year = 126;
                     d.tm_mon = 11;
                     d.tm_mday = 17;
                     // One hour east of UTC, so the date carries a zone offset other than zero.
                     d.tm_gmtoff = 3600;
                     ZE_RELEASEW rel = {};
                     rel.major = 9;
                     rel.minor = 2;
                     rel.bug = 11;
                     // Byte counts for the wide texts include the terminator: six characters and a
                     // zero unit make 7 units of 2 bytes, that is 14. The same sum applies to the
                     // other memcpy calls with wide literals, so a changed text needs a changed
                     // count.
                     std::memcpy(rel.desc, u"Engine", 14);
                     rel.release = 92011;
                     rel.reserved = 3;
                     // The same release record is sent through both release calls, since each has
                     // a reader of its own.
                     return CH_write_date(w, &d) |
                            CH_write_uuid(w, u"{01234567-89AB-CDEF-0123-456789ABCDEF}") |
                            CH_write_release(w, &rel) | CH_write_release_83(w, &rel);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     struct tm d = {};
                     // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters, and the
                     // terminator makes 39.
                     WCHAR uuid[39];
                     ZE_RELEASEW r1 = {}, r2 = {};
                     int rc = CH_read_date(r, &d) | CH_read_uuid(r, uuid) |
                              CH_read_release(r, &r1) | CH_read_release_83(r, &r2);
                     if (rc != 0 || r1.release != 92011 || r2.release != 92011)
                         return -1;
                     return CH_write_date(w, &d) | CH_write_uuid(w, uuid) |
                            CH_write_release(w, &r1) | CH_write_release_83(w, &r2);
                 }});
    k.push_back({"constructs, columns, inputs and key sets",
                 [](ZES_CHANNEL* w) {
                     WCHAR t1[] = u"owner.parcels";
                     WCHAR* tables[] = {t1};
                     WCHAR where[] = u"id > 3";
                     // One table and a where clause. The tables and the clause are local arrays,
                     // which is enough because the construct is used only inside this call.
                     ZE_SQL_CONSTRUCTW c = {1, tables, where};
                     ZE_COLUMN_DEFW defs[2] = {};
                     std::memcpy(defs[0].column_name, u"NAME", 10);
                     defs[0].size = 40;
                     defs[0].row_id_type = 2;
                     std::memcpy(defs[1].column_name, u"ID", 6);
                     ZE_INPUT_DESC in[1] = {{2, 4}};
                     ZE_KEYSET_PARAMS k = {};
                     k.keyset_id = 12;
                     std::memcpy(k.keyset_column, u"oid", 8);
                     // A null construct and a null key set are samples of their own, next to the
                     // filled ones.
                     return CH_write_construct(w, &c) | CH_write_construct(w, nullptr) |
                            CH_write_column_def(w, 2, defs) | CH_write_input_desc(w, 1, in) |
                            CH_write_keyset_params(w, &k) | CH_write_keyset_params(w, nullptr);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     // Everything the readers fill starts zeroed or null, so the releases at the
                     // end also work when a read failed before reaching its value.
                     ZE_SQL_CONSTRUCTW c1 = {}, c2 = {};
                     SHORT nd = 0, ni = 0;
                     ZE_COLUMN_DEFW* d = nullptr;
                     ZE_INPUT_DESC* in = nullptr;
                     ZE_KEYSET_PARAMS *k1 = nullptr, *k2 = nullptr;
                     int rc = CH_read_construct(r, &c1) | CH_read_construct(r, &c2) |
                              CH_read_column_def(r, &nd, &d) | CH_read_input_desc(r, &ni, &in) |
                              CH_read_keyset_params(r, &k1) | CH_read_keyset_params(r, &k2);
                     // The construct written as null is passed on here as the address of c2, so
                     // what the reader makes of a null construct has to give the same bytes as
                     // null itself.
                     if (rc == 0)
                         rc = CH_write_construct(w, &c1) | CH_write_construct(w, &c2) |
                              CH_write_column_def(w, nd, d) | CH_write_input_desc(w, ni, in) |
                              CH_write_keyset_params(w, k1) | CH_write_keyset_params(w, k2);
                     // Reached on success and failure alike. The constructs own inner memory and
                     // go through their own release call, while the four arrays and records are
                     // single blocks for free.
                     CH_free_construct(&c1);
                     CH_free_construct(&c2);
                     std::free(d);
                     std::free(in);
                     std::free(k1);
                     std::free(k2);
                     return rc;
                 }});
    return k;
}

// ---- Records ---------------------------------------------------------------------

const int kCmcImageKinds[] = {
    ZR_REGISTRATION,
    ZR_METADATA,
    ZR_REGISTERED_COLUMN,
    ZR_VERSION,
    ZR_STATE,
    ZR_STATECOMPRESSINFO,
    ZR_LAYER_LOCK,
    ZR_TABLE_LOCK,
    ZR_VERSION_LOCK,
    ZR_OBJECT_LOCK,
    ZR_INSTANCE_LAYER_LOCK,
    ZR_INSTANCE_TABLE_LOCK,
    ZR_INSTANCE_VERSION_LOCK,
    ZR_INSTANCE_STATE_LOCK,
    ZR_INSTANCE_USER,
    ZR_INSTANCE_STATS,
    ZR_INSTANCE,
    ZR_INSTANCE_STATUS,
    ZR_LAYER_STATS,
    ZR_SI_STATS,
    ZR_RASTER,
    ZR_RASTERBAND,
    ZR_RASTERATTR,
};

const size_t kCmcStride = 1400; // larger than every record

// Two records of a kind as a current-form reader makes them from images of
// little ASCII texts and numbers.
std::vector<unsigned char> cmcRecords(int kind) {
    // A socket pair serves as the source: the hand-made images are fed in raw and the ordinary
    // list reader turns them into records, so no record layout has to be spelled out here.
    ChanlTestPair p;
    CmcBytes raw;
    // The list starts with its count, followed by the two images without a gap.
    chtLong(raw, 2);
    for (int seed = 0; seed < 2; ++seed) {
        size_t size = static_cast<size_t>(ZES_record_image_size(kind, 0));
        // Odd bytes are zero, so each pair of bytes reads as one ASCII unit, low byte first. Every
        // eighth unit is zero too and ends a text. With seed 0 the units run a to g, then zero,
        // then i and onwards; seed 1 starts at b, so the two records differ.
        for (size_t i = 0; i < size; ++i)
            raw.push_back(i % 2 == 1 || (i / 2) % 8 == 7
                              ? 0
                              : static_cast<unsigned char>('a' + (i / 2 + seed) % 26));
    }
    p.rawToClient(raw);
    // Zeroed, so bytes of a record that the reader does not fill have a known value.
    std::vector<unsigned char> recs(2 * kCmcStride, 0);
    LONG n = 0;
    EXPECT_EQ(ZES_read_record_list(p.client, kind, 0, recs.data(), 2, &n, kCmcStride, 4), 0);
    return recs;
}

// The sample records are made while the list is built, before any crossing. A failure to read them
// is therefore reported without the trace of a kind or peer.
std::vector<CmcKind> cmcRecordKinds() {
    std::vector<CmcKind> k;
    for (int kind : kCmcImageKinds) {
        // Shared between the two functions of the kind: both capture the pointer, so the records
        // outlive this loop and are not duplicated when a CmcKind is copied.
        auto recs = std::make_shared<std::vector<unsigned char>>(cmcRecords(kind));
        k.push_back({"record kind " + std::to_string(kind),
                     [kind, recs](ZES_CHANNEL* w) {
                         // The form follows from the channel's release and the kind, so the same
                         // two records go out in whichever form the peer uses.
                         return ZES_write_record_list(w, kind, CH_record_form(w, kind),
                                                      recs->data(), 2, kCmcStride, 4);
                     },
                     [kind, recs](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                         std::vector<unsigned char> back(2 * kCmcStride, 0);
                         // Four bytes at the start of each record are put in place before the
                         // read, taken from the originals, so both record sets begin alike when
                         // they are written.
                         for (size_t i = 0; i < 2; ++i) // the reader's own tags
                             std::memcpy(&back[kCmcStride * i], &(*recs)[kCmcStride * i], 4);
                         // Asked of the reading channel and used for the write as well. That holds
                         // because the socket channel is set up for the same peer.
                         int form = CH_record_form(r, kind);
                         LONG n = 0;
                         int rc =
                             ZES_read_record_list(r, kind, form, back.data(), 2, &n, kCmcStride, 4);
                         // A list of the wrong length counts as a failure even when the read
                         // itself returned 0.
                         if (rc != 0 || n != 2)
                             return rc != 0 ? rc : -1;
                         return ZES_write_record_list(w, kind, form, back.data(), 2, kCmcStride, 4);
                     }});
    }
    k.push_back({"coordinate reference",
                 [](ZES_CHANNEL* w) {
                     SG_COORDREF ref = nullptr;
                     SgCoordRefCreate(&ref);
                     // Only the XY part is set here; cmcLine covers a reference with Z and
                     // measures.
                     SgCoordRefSetXY(ref, -180, -90, 1000);
                     int rc = CH_write_coordref(w, ref);
                     SgCoordRefFree(ref);
                     return rc;
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     SG_COORDREF ref = nullptr;
                     SgCoordRefCreate(&ref);
                     int rc = CH_read_coordref(r, ref);
                     if (rc == 0)
                         rc = CH_write_coordref(w, ref);
                     SgCoordRefFree(ref);
                     return rc;
                 }});
    k.push_back({"server configuration",
                 [](ZES_CHANNEL* w) {
                     _ZE_ServerInfoRecord s;
                     // Initialised first and then changed in a few fields, so the record has
                     // defined values in the fields not named here. The reader below starts from
                     // the same state.
                     ZES_initialize_serverinfo(&s);
                     s.trim_locking = 2;
                     s.max_grids_per_feat = 9000;
                     std::memcpy(s.home_path, u"/opt/zel", 18);
                     return CH_write_serverInfo(w, &s);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     _ZE_ServerInfoRecord s;
                     ZES_initialize_serverinfo(&s);
                     int rc = CH_read_serverInfo(r, &s);
                     return rc != 0 ? rc : CH_write_serverInfo(w, &s);
                 }});
    k.push_back({"xml tags and index definitions",
                 [](ZES_CHANNEL* w) {
                     XMLTAG_INFO t[2];
                     ZES_initialize_xmltag(&t[0]);
                     ZES_initialize_xmltag(&t[1]);
                     // The first tag has a path and keeps its other defaults; the second has the
                     // excluded mark and keeps its default name.
                     std::memcpy(t[0].name, u"/a/b", 10);
                     t[1].excluded = 1;
                     ZE_INDEX_DEFW d = {};
                     // The column arrays are allocated apart from the definition and have to exist
                     // before a column name is copied in. They are released one by one below, as
                     // the definition itself lives on the stack.
                     ZES_index_def_alloc_columns(&d, 1);
                     std::memcpy(d.column_name[0], u"col", 8);
                     std::memcpy(d.index_name, u"ix", 6);
                     int rc = CH_write_xml_tag_array(w, t, 2) | CH_write_index_def(w, 1, &d);
                     std::free(d.column_name);
                     std::free(d.ascending);
                     return rc;
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     XMLTAG_INFO t[2];
                     ZES_initialize_xmltag(&t[0]);
                     ZES_initialize_xmltag(&t[1]);
                     SHORT n = 0;
                     ZE_INDEX_DEFW* d = nullptr;
                     int rc = CH_read_xml_tag_array(r, t, 2) | CH_read_index_def(r, &n, &d);
                     if (rc == 0)
                         rc = CH_write_xml_tag_array(w, t, 2) | CH_write_index_def(w, n, d);
                     // The reader allocates the whole array of definitions, so it goes back
                     // through the library call that takes the count with the pointer.
                     ZE_table_free_index_descriptionsW_API(n, d);
                     return rc;
                 }});
    return k;
}

// ---- Data records ----------------------------------------------------------------

// A line of two points with Z values, in a reference with Z and measures.
ZE_SHAPE cmcLine() {
    // The returned shape belongs to the caller, who ends it with ZES_shape_free.
    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefSetXY(ref, -180, -90, 1000);
    SgCoordRefSetZ(ref, -100, 10);
    SgCoordRefSetM(ref, 0, 100);
    ZE_SHAPE s = nullptr;
    ZES_shape_create(ref, &s);
    SgCoordRefFree(ref);
    ZES_shape_allocate(s, 2, 1, 0);
    // Allocation provides the room; the number of points in use is a separate field and is set by
    // hand.
    s->numofpts = 2;
    // Coordinates as x, y pairs in integer units: the points (1000000, 2000000) and (-5, 7).
    const ZE_INT64 pts[4] = {1000000, 2000000, -5, 7};
    std::memcpy(s->pts, pts, sizeof pts);
    s->z[0] = 3;
    s->z[1] = -4;
    s->fid = 77;
    s->entity = ZE_SIMPLE_LINE_SHAPE;
    // Smallest x and y, then largest x and y, worked out by hand from the two points above. It
    // must be changed together with pts.
    const ZE_INT64 env[4] = {-5, 7, 1000000, 2000000};
    std::memcpy(s->envelope, env, sizeof env);
    // A chosen number, not the distance between the two points, so it shows that the stored length
    // travels as it is.
    s->length = 123.5;
    return s;
}

// More filters than a reader's first room, every other one by shape with a
// comparison text of its own.
enum { kCmcFilters = 21 };
struct CmcFilters {
    ZE_FILTER f[kCmcFilters] = {};
    // One text buffer for each filter. The text is 4 fixed characters and 2 digits, so with its
    // terminator it takes 7 of the 8 bytes.
    char cbm[kCmcFilters][8] = {};
    CmcFilters() {
        for (int k = 0; k < kCmcFilters; ++k) {
            ZE_FILTER& x = f[k];
            std::memcpy(x.table, u"ROADS", 12);
            std::memcpy(x.column, u"SHAPE", 12);
            // Even positions 0 to 20 give 11 filters by identifier, odd positions give 10 by
            // shape. The filter sample relies on position 1 holding a shape.
            if (k % 2 == 0) {
                x.filter_type = ZE_ID_FILTER;
                x.id = 42 + k;
                std::memcpy(x.id_table, u"TOWNS", 12);
                x.method = SM_AI;
                x.truth = 1;
            } else {
                x.filter_type = ZE_SHAPE_FILTER;
                x.shape = cmcLine();
                x.method = SM_CBM;
                std::snprintf(cbm[k], sizeof cbm[k], "T*F*%02d", k);
                // Points into this object's own array, so the filters are valid only while the
                // CmcFilters object lives.
                x.cbm_object_code = cbm[k];
            }
        }
    }
    ~CmcFilters() {
        for (ZE_FILTER& x : f)
            if (x.filter_type == ZE_SHAPE_FILTER)
                ZES_shape_free(x.shape);
    }
    // A copy would point at the comparison texts of the original and free the same shapes a second
    // time.
    CmcFilters(const CmcFilters&) = delete;
    CmcFilters& operator=(const CmcFilters&) = delete;
};

void cmcFillLogfile(_ZE_LogFile& l, int seed) {
    // Comes first, since the assignments below are meant to stay on top of the initial values.
    ZES_loginfo_initialize(&l);
    // Seed 0 gives LOG_A with identifier 12, seed 1 gives LOG_B with 13, so swapped or repeated
    // records would be noticed. Both names have five characters, which is why one byte count of 12
    // fits either.
    std::memcpy(l.logfile_name, seed == 0 ? u"LOG_A" : u"LOG_B", 12);
    std::memcpy(l.table_name, u"ROADS", 12);
    std::memcpy(l.spatial_column, u"SHAPE", 12);
    l.registration_id = 11;
    l.logfile_id = 12 + seed;
    l.flags = ZE_LOG_TARGET_LAYER | ZE_LOG_DELETE_MODE;
    l.layer_id = 5;
    std::memcpy(l.registration.tag, "ReG", 4);
    l.registration.id = 11;
    std::memcpy(l.registration.table, u"ROADS", 12);
    l.logfile_pool_id = 2;
    std::memcpy(l.logfile_data_table, u"LOGDATA_2", 20);
}

struct CmcLocators {
    ZE_LOCATORINFO_REC l[2] = {};
    CmcLocators() {
        for (ZE_LOCATORINFO_REC& x : l)
            ZES_initialize_locatorinfo(&x);
        l[0].locator_id = 1;
        std::memcpy(l[0].name, u"streets", 16);
        std::memcpy(l[0].category, u"Address", 16);
        // Names and values are parallel arrays: entry i of one belongs to entry i of the other.
        // Both need room for two strings before anything is copied into them.
        ZES_allocate_wstring_array(&l[0].properties, 2, 33);
        ZES_allocate_wstring_array(&l[0].values, 2, 256);
        std::memcpy(l[0].properties[0], u"INPUT_TABLE", 24);
        std::memcpy(l[0].values[0], u"ADDR", 10);
        std::memcpy(l[0].properties[1], u"KEY", 8);
        // The second property has an empty value, a case of its own beside the filled one.
        l[0].values[1][0] = 0;
        l[0].num_properties = 2;
        // This locator keeps no properties, so the list holds one record with the variable part
        // and one without.
        l[1].locator_id = 2;
        std::memcpy(l[1].name, u"zip", 8);
    }
    // The property arrays belong to the records and are released here for both, including the one
    // that was only initialised.
    ~CmcLocators() {
        for (ZE_LOCATORINFO_REC& x : l)
            ZES_locatorinfo_free_properties(&x);
    }
    CmcLocators(const CmcLocators&) = delete;
    CmcLocators& operator=(const CmcLocators&) = delete;
};

// A layer that owns its references.
struct CmcLayer {
    _ZE_LayerRecord rec = {};
    explicit CmcLayer(bool sample) {
        // Set before the early return, so a record made for reading carries the tag as well as a
        // filled one.
        std::memcpy(rec.tag, "LaY", 4);
        if (!sample)
            return;
        rec.layer_id = 7;
        rec.envelope = {-10, -20, 30, 40};
        std::memcpy(rec.description, u"Roads \u00e9", 14);
        rec.grid[0] = 100;
        rec.eflags = 0x84;
        std::memcpy(rec.owner, u"gis", 8);
        std::memcpy(rec.table, u"roads", 12);
        std::memcpy(rec.spatial_column, u"SHAPE", 12);
        rec.layer_flags = 0x4 | 0x8; // a secondary reference travels
        rec.zmextent = {1, 2, 3, 4};
        // Made only for a sample. In a record made for reading both reference pointers start null,
        // and whatever CH_read_layer stores there is released by the destructor.
        SgCoordRefCreate(&rec.coordref);
        SgCoordRefSetXY(rec.coordref, -180, -90, 1e7);
        SgCoordRefCreate(&rec.secondary_coordref);
        SgCoordRefSetXY(rec.secondary_coordref, 0, 0, 100);
    }
    ~CmcLayer() {
        // A pointer can be null here, for instance when a read failed or the layer came without a
        // secondary reference.
        if (rec.coordref != nullptr)
            SgCoordRefFree(rec.coordref);
        if (rec.secondary_coordref != nullptr)
            SgCoordRefFree(rec.secondary_coordref);
    }
    CmcLayer(const CmcLayer&) = delete;
    CmcLayer& operator=(const CmcLayer&) = delete;
};

std::vector<CmcKind> cmcDataKinds() {
    std::vector<CmcKind> k;
    k.push_back({"layers",
                 [](ZES_CHANNEL* w) {
                     CmcLayer l(true);
                     int rc = CH_write_layer(w, &l.rec);
                     // The pointer to the secondary reference stays set, so the flag alone makes
                     // the difference between the two layers, and the destructor still frees the
                     // reference.
                     l.rec.layer_flags = 0x4; // without its secondary reference
                     return rc | CH_write_layer(w, &l.rec);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     int rc = 0;
                     for (int i = 0; i < 2 && rc == 0; ++i) {
                         // A fresh layer on each turn: the references read for the first are freed
                         // before the second is read, and the second cannot inherit the secondary
                         // reference it should arrive without.
                         CmcLayer l(false);
                         rc = CH_read_layer(r, &l.rec);
                         if (rc == 0)
                             rc = CH_write_layer(w, &l.rec);
                     }
                     return rc;
                 }});
    k.push_back({"filter arrays and shapes",
                 [](ZES_CHANNEL* w) {
                     CmcFilters f;
                     // Sends the shape of filter 1 again by itself, so a shape is covered both
                     // inside a filter and alone.
                     return CH_write_filter_array(w, kCmcFilters, f.f) | CH_writef(w, f.f[1].shape);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     SHORT n = 0;
                     ZE_FILTER* f = nullptr;
                     int rc = CH_read_filter_array(r, &n, &f);
                     if (rc == 0)
                         rc = CH_write_filter_array(w, n, f);
                     // The reader allocates the array, and the shapes in it go with it. It is
                     // released before the single shape is read, whether or not the relay
                     // succeeded so far.
                     ZES_filter_array_free(f, n);
                     // CH_readf fills a shape supplied by the caller. This one comes from the same
                     // function as the writer's and so has the same reference.
                     ZE_SHAPE s = cmcLine();
                     if (rc == 0)
                         rc = CH_readf(r, s, 1);
                     if (rc == 0)
                         rc = CH_writef(w, s);
                     ZES_shape_free(s);
                     return rc;
                 }});
    k.push_back({"log files",
                 [](ZES_CHANNEL* w) {
                     _ZE_LogFile l[2];
                     cmcFillLogfile(l[0], 0);
                     cmcFillLogfile(l[1], 1);
                     return CH_write_logfile_list(w, l, 2);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     // Room for three while two are sent, so n has to come from the channel and
                     // not from the size of the room.
                     _ZE_LogFile l[3] = {};
                     LONG n = 0;
                     int rc = CH_read_logfile_list(r, l, 3, &n);
                     return rc != 0 ? rc : CH_write_logfile_list(w, l, n);
                 }});
    k.push_back({"locators",
                 [](ZES_CHANNEL* w) {
                     CmcLocators l;
                     return CH_write_locator_list(w, l.l, 2);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     ZE_LOCATORINFO_REC l[3] = {};
                     // All three are initialised, not just the two expected, because the release
                     // loop below visits all three.
                     for (ZE_LOCATORINFO_REC& x : l)
                         ZES_initialize_locatorinfo(&x);
                     LONG n = 0;
                     int rc = CH_read_locator_list(r, l, 3, &n);
                     if (rc == 0)
                         rc = CH_write_locator_list(w, l, n);
                     for (ZE_LOCATORINFO_REC& x : l)
                         ZES_locatorinfo_free_properties(&x);
                     return rc;
                 }});
    return k;
}

void cmcCheckAll(const std::vector<CmcKind>& kinds) {
    for (const CmcKind& kind : kinds) {
        // Peers are the inner loop, so one kind is taken through all ten set-ups before the next
        // kind begins.
        for (const CmcPeer& peer : kCmcPeers) {
            SCOPED_TRACE(testing::Message()
                         << kind.name << " release " << peer.release << " client " << peer.client);
            CmcBytes want = cmcSocketBytes(kind, peer);
            // Two empty results would compare equal and prove nothing. This assertion leaves the
            // function, so the remaining kinds are not run after it fails.
            ASSERT_FALSE(want.empty());
            CmcBytes got = cmcMemoryBytes(kind, peer);
            // Counts the leading bytes that agree. If one result is merely cut short, at ends up
            // as the length of the shorter one, which tells a truncation from a wrong byte.
            size_t at = 0;
            while (at < got.size() && at < want.size() && got[at] == want[at])
                ++at;
            EXPECT_EQ(got, want) << "first difference at " << at << " of " << want.size();
        }
    }
}

TEST(ZelMemoryChannel, EveryValueKindCrossesInEveryPeerForm) {
    // Five kinds with ten peers each give 50 comparisons.
    cmcCheckAll(cmcValueKinds());
}

TEST(ZelMemoryChannel, EveryRecordKindCrossesInEveryPeerForm) {
    // The 23 image kinds and the three added by hand give 26 kinds, or 260 comparisons.
    cmcCheckAll(cmcRecordKinds());
}

TEST(ZelMemoryChannel, EveryDataRecordKindCrossesInEveryPeerForm) {
    // Four kinds, 40 comparisons. These records own further memory such as shapes, references or
    // property arrays, or nest another record.
    cmcCheckAll(cmcDataKinds());
}

// A request and its answer, the way a client and its server alternate.
TEST(ZelMemoryChannel, RequestAndAnswerBetweenTwoThreads) {
    CmcMemPair mem;
    CmcCodePage cfg;
    // Here the two ends are set up as opposite sides with different releases, unlike a crossing,
    // where both ends are alike.
    cmcSetUp(mem.a, {92011, 1}, &cfg.cpg);
    cmcSetUp(mem.b, {89106, 0}, nullptr);
    auto server = std::async(std::launch::async, [&] {
        int rc = 0;
        for (;;) {
            LONG op = 0;
            // Command 23 ends the loop with rc still 0, so the future yields 0 only for an orderly
            // end. A failed read or write ends it too.
            rc = CH_read_command(mem.b, &op);
            if (rc != 0 || op == 23)
                break;
            WCHAR text[64];
            LONG value = 0;
            rc = CH_read_long(mem.b, &value) | CH_read_string(mem.b, text, 64);
            if (rc != 0)
                break;
            std::u16string back = std::u16string(text) + u"!";
            // The answer is a status of 0, the doubled value and the text with a mark added, so
            // the client can tell a real answer from an echo of its request.
            rc = CH_write_long(mem.b, 0) | CH_write_long(mem.b, value * 2) |
                 CH_write_string(mem.b, back.c_str()) | CH_flush(mem.b);
        }
        return rc;
    });
    // Repeated so that both channels change between writing and reading many times over, each side
    // flushing before it turns to read.
    for (LONG i = 1; i <= 50; ++i) {
        ASSERT_EQ(CH_write_command(mem.a, 42), 0);
        ASSERT_EQ(CH_write_long(mem.a, i), 0);
        ASSERT_EQ(CH_write_string(mem.a, u"\u65e5\u672c"), 0);
        ASSERT_EQ(CH_flush(mem.a), 0);
        LONG status = -1, doubled = 0;
        WCHAR text[64];
        ASSERT_EQ(CH_read_long(mem.a, &status), 0);
        ASSERT_EQ(CH_read_long(mem.a, &doubled), 0);
        ASSERT_EQ(CH_read_string(mem.a, text, 64), 0);
        EXPECT_EQ(doubled, 2 * i);
        EXPECT_EQ(std::u16string(text), u"\u65e5\u672c!");
    }
    // The closing command is not flushed, and the server is still expected to see it and finish
    // within the bounded wait below.
    ASSERT_EQ(CH_write_command(mem.a, 23), 0);
    ASSERT_EQ(server.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(server.get(), 0);
}

TEST(ZelMemoryChannel, DataWaitingAndAShortRead) {
    CmcMemPair mem;
    // Nothing has been posted yet, so the query has to return 0 without waiting.
    EXPECT_EQ(CH_data_waiting(mem.b), 0);
    auto writer = std::async(std::launch::async, [&] {
        // Stays in the write until the other thread takes the two bytes, so this end is not
        // destroyed before the reader below has started.
        int rc = CH_write_short(mem.a, 5);
        // This side ends with the reader still wanting bytes.
        CH_destroy(mem.a);
        mem.a = nullptr;
        return rc;
    });
    auto deadline = std::chrono::steady_clock::now() + 2s;
    // The writer starts at its own pace, so the state is polled, with a limit of two seconds.
    // Asking does not consume the bytes: they are still there for the read that follows.
    while (CH_data_waiting(mem.b) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(CH_data_waiting(mem.b), 1);
    // Four bytes wanted, two posted, then the writer is gone.
    auto reader = std::async(std::launch::async, [&] {
        LONG v = 0;
        return CH_read_long(mem.b, &v);
    });
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    // The two bytes that did arrive are not passed off as a value; the read as a whole fails.
    EXPECT_EQ(reader.get(), -1);
    ASSERT_EQ(writer.wait_for(5s), std::future_status::ready);
    // The short write itself succeeded, because its two bytes were taken before the channel ended.
    EXPECT_EQ(writer.get(), 0);
    EXPECT_EQ(CH_is_broken(mem.b), 1);
    LONG v = 0;
    // The broken state lasts: a later read fails too, and does so on this thread, where a wait
    // would hang the test.
    EXPECT_EQ(CH_read_long(mem.b, &v), -1);
}

// Ending one channel while the other waits on it releases the waiter.
TEST(ZelMemoryChannel, DestroyingASideReleasesItsWaitingPeer) {
    // Both directions are tried, as a write blocks on its peer just as a read does.
    for (bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "waiting reader" : "waiting writer");
        ZES_CHANNEL* a = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
        ZES_CHANNEL* b = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
        ASSERT_EQ(CH_CMEM_readjust_chanlsys(b, a), 0);
        auto waiter = std::async(std::launch::async, [&] {
            LONG v = 0;
            return reading ? CH_read_long(b, &v) : CH_write_long(b, 9);
        });
        // Gives the other thread time to get into its wait before a is ended; there is no signal
        // that it has arrived there.
        std::this_thread::sleep_for(20ms);
        CH_destroy(a);
        ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(waiter.get(), -1);
        // Only after the waiter has returned, since it works on b until then.
        CH_destroy(b);
    }
}

TEST(ZelMemoryChannel, LinkingNeedsTwoMemoryChannels) {
    ChanlTestPair sock;
    ZES_CHANNEL* mem = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(CH_is_socket_type(mem), 0);
    // A socket channel and a null pointer are both refused as partners, one tried in each
    // position.
    EXPECT_EQ(CH_CMEM_readjust_chanlsys(mem, sock.client), -1);
    EXPECT_EQ(CH_CMEM_readjust_chanlsys(nullptr, mem), -1);
    // Unlinked: a transfer fails at once.
    EXPECT_EQ(CH_write_long(mem, 1), -1);
    CH_destroy(mem);
    // The socket and XDR kinds still need their descriptor.
    EXPECT_EQ(CH_create(CH_KIND_XDR, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(CH_create(CH_KIND_SOCKET, 0, nullptr, nullptr), nullptr);
    // Makes one creation fail. The next line uses it up, so it stands at the end, after mem has
    // been created, and leaves nothing behind for other tests.
    CMEM_fail_next_creates(1);
    EXPECT_EQ(CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr), nullptr);
}

} // namespace
