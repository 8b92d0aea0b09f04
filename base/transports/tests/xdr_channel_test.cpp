// Two XDR channels over a real socket pair: values, texts, large objects and
// records between threads and between processes, the record marks on the
// wire, direction switching, waiting data, and hostile peers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "cpgcnv.h"
#include "shapegeom.h"
#include "xdr_chanl.h"
#include "zelchanl.h"
#include "zelrecords_io.h"

namespace {

// Joined pair of XDR channels for one test: the client sits on fds[0], the server on fds[1]. Each
// constructor argument names the release of the far end, so server_release goes to the client
// channel and client_release to the server channel. With (92006, 89000) the client writes for a
// 92006 server while the server reads as if from an 89000 client.
struct XctPair {
    int fds[2] = {-1, -1};
    ZES_CHANNEL* client = nullptr;
    ZES_CHANNEL* server = nullptr;
    ZES_CPGCNV cpg = {};
    explicit XctPair(LONG server_release = 92011, LONG client_release = 92011) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        // A test that goes wrong fails its reads instead of hanging.
        struct timeval tv = {10, 0};
        // Both descriptors get both limits, so a blocked read or write on either end gives up
        // after ten seconds.
        for (int fd : fds) {
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        }
        client = CH_create(CH_KIND_XDR, 0, &fds[0], nullptr);
        server = CH_create(CH_KIND_XDR, 0, &fds[1], nullptr);
        ZES_cpgcnv_initialize(&cpg);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
        CH_set_release(client, server_release);
        CH_set_client_or_server(client, 1);
        // The two ends get their code page in different ways: the client through an opened
        // converter, the server through a character-set name that is set before a converter call
        // with null.
        CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(client, &conv);
        CH_set_release(server, client_release);
        CH_set_client_or_server(server, 0);
        CH_set_clntcharset(server, "ISO-8859-1");
        CH_set_converter(server, nullptr);
    }
    // The channels go first because they were created on the addresses of fds. A test that closes
    // an end itself must store -1 there, or this would close the same number again, which may by
    // then belong to another descriptor.
    ~XctPair() {
        CH_destroy(client);
        CH_destroy(server);
        ZES_cpgcnv_close(&cpg);
        if (fds[0] >= 0)
            close(fds[0]);
        if (fds[1] >= 0)
            close(fds[1]);
    }
    // Takes n bytes straight from the descriptor, past the channel's own buffering. A short read
    // returns an empty vector, so a comparison with the expected bytes fails instead of matching a
    // partial prefix.
    std::vector<unsigned char> raw(int fd, size_t n) {
        std::vector<unsigned char> b(n);
        if (n > 0 && CH_readn(fd, b.data(), n) != static_cast<long>(n))
            b.clear();
        return b;
    }
};

// Appends v with its high byte first: 0x80000004 becomes 80 00 00 04, the order XDR uses for its
// words and record marks.
void xctPut(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Everything the writer sends, in order; the reader checks it.
void xctWriteAll(ZES_CHANNEL* w) {
    // The order here is a contract with xctReadAll, since the stream carries no tags to find a
    // value by. The checks are EXPECT, so a failed write is reported and the function still runs
    // to its end and can be joined.
    EXPECT_EQ(0, CH_write_long(w, -123456));
    EXPECT_EQ(0, CH_write_ulong(w, 0xfedcba98u));
    EXPECT_EQ(0, CH_write_short(w, -7));
    EXPECT_EQ(0, CH_write_int64(w, -(1LL << 40) - 5));
    EXPECT_EQ(0, CH_write_float(w, 2.5f));
    EXPECT_EQ(0, CH_write_lfloat(w, -1.0 / 3.0));
    ZE_ENVELOPE e = {1, 2, 3, 4};
    EXPECT_EQ(0, CH_write_envp(w, &e));
    EXPECT_EQ(0, CH_write_string(w, u"Zürich"));
    EXPECT_EQ(0, CH_write_string(w, u""));
    EXPECT_EQ(0, CH_write_dynamic_string(w, u"a longer text with ümlauts"));
    // A null text differs from an empty one: the reader expects a null pointer back, not an
    // allocated empty string.
    EXPECT_EQ(0, CH_write_dynamic_string(w, nullptr));
    EXPECT_EQ(0, CH_write_astring(w, "narrow"));
    EXPECT_EQ(0, CH_write_dynamic_astring(w, "dyn"));
    struct tm t = {};
    t.tm_year = 99;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    EXPECT_EQ(0, CH_write_date(w, &t));
    EXPECT_EQ(0, CH_write_uuid(w, u"{12345678-1234-1234-1234-123456789ABC}"));
    const unsigned char six[6] = {9, 8, 7, 6, 5, 4};
    EXPECT_EQ(0, CH_write_block(w, six, 6));
    // 70000 four-byte values are 280000 bytes, which may exceed what the socket holds. The writer
    // can then block here until the other side reads, so writing and reading need separate threads
    // or processes.
    std::vector<LONG> ids(70000);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<LONG>(i * 3);
    EXPECT_EQ(0, CH_write_fid_array(w, ids.data(), static_cast<LONG>(ids.size())));
    const SHORT shorts[3] = {1, -2, 3};
    EXPECT_EQ(0, CH_write_short_array(w, 3, shorts));
    const LFLOAT doubles[2] = {0.5, 1e300};
    EXPECT_EQ(0, CH_write_lfloat_array(w, doubles, 2));
    WCHAR t1[] = u"ROADS";
    WCHAR* tables[1] = {t1};
    WCHAR where[] = u"ID > 5";
    ZE_SQL_CONSTRUCTW c = {1, tables, where};
    EXPECT_EQ(0, CH_write_construct(w, &c));
    ZE_COLUMN_DEFW col = {};
    // Byte counts include the terminator: four letters and a zero are 5 units of 2 bytes, hence
    // 10. The copies below follow the same sum, such as 16 for the seven letters of PARCELS.
    std::memcpy(col.column_name, u"NAME", 10);
    col.zel_type = 5;
    col.size = 40;
    col.row_id_type = 2;
    EXPECT_EQ(0, CH_write_column_def(w, 1, &col));
    ZE_REGINFO regs[2] = {};
    regs[0].id = 11;
    std::memcpy(regs[0].table, u"PARCELS", 16);
    regs[1].id = 12;
    std::memcpy(regs[1].owner, u"GIS", 8);
    EXPECT_EQ(0, CH_write_registration_list(w, regs, 2));
    ZE_VERSIONINFO v = {};
    std::memcpy(v.name, u"DEFAULT", 16);
    // The value needs more than 32 bits and its low half is 5, so a reader of the older form can
    // tell truncation (5) from a full transfer.
    v.state_id = (1LL << 33) + 5;
    EXPECT_EQ(0, CH_write_version(w, &v));
    // A large object in two segments, then its end.
    EXPECT_EQ(0, CH_write_blob_seg(w, "abcdef", 6, 0));
    EXPECT_EQ(0, CH_write_blob_seg(w, "ghij", 4, 1));
    EXPECT_EQ(0, CH_write_blob_end(w, 10, 1));
    // A marker after the large object: if its end left stray or missing bytes, this value would
    // not read back as 77.
    EXPECT_EQ(0, CH_write_long(w, 77));
    EXPECT_EQ(0, CH_flush(w));
}

// Mirrors xctWriteAll value by value. A failed read uses ASSERT because later positions would mean
// nothing. That leaves this function only, so the caller still goes on to join its thread or wait
// for its child.
void xctReadAll(ZES_CHANNEL* r) {
    LONG l = 0;
    ASSERT_EQ(0, CH_read_long(r, &l));
    EXPECT_EQ(-123456, l);
    ULONG ul = 0;
    ASSERT_EQ(0, CH_read_ulong(r, &ul));
    EXPECT_EQ(0xfedcba98u, ul);
    SHORT s = 0;
    ASSERT_EQ(0, CH_read_short(r, &s));
    EXPECT_EQ(-7, s);
    ZE_INT64 h = 0;
    ASSERT_EQ(0, CH_read_int64(r, &h));
    EXPECT_EQ(-(1LL << 40) - 5, h);
    FLOAT f = 0;
    ASSERT_EQ(0, CH_read_float(r, &f));
    EXPECT_EQ(2.5f, f);
    LFLOAT d = 0;
    ASSERT_EQ(0, CH_read_lfloat(r, &d));
    EXPECT_EQ(-1.0 / 3.0, d);
    ZE_ENVELOPE e = {};
    ASSERT_EQ(0, CH_read_envp(r, &e));
    EXPECT_EQ(4, e.maxy);
    WCHAR text[64];
    ASSERT_EQ(0, CH_read_string(r, text, 64));
    EXPECT_EQ(std::u16string(u"Zürich"), std::u16string(text));
    ASSERT_EQ(0, CH_read_string(r, text, 64));
    EXPECT_EQ(std::u16string(), std::u16string(text));
    WCHAR* dyn = nullptr;
    ASSERT_EQ(0, CH_read_dynamic_string(r, &dyn));
    ASSERT_NE(nullptr, dyn);
    EXPECT_EQ(std::u16string(u"a longer text with ümlauts"), std::u16string(dyn));
    std::free(dyn);
    // dyn still holds the freed address here, so the null check after this call proves that the
    // reader stores null itself.
    ASSERT_EQ(0, CH_read_dynamic_string(r, &dyn));
    EXPECT_EQ(nullptr, dyn);
    char narrow[32];
    ASSERT_EQ(0, CH_read_astring(r, narrow, sizeof narrow));
    EXPECT_STREQ("narrow", narrow);
    char* ad = nullptr;
    ASSERT_EQ(0, CH_read_dynamic_astring(r, &ad));
    EXPECT_STREQ("dyn", ad);
    std::free(ad);
    struct tm t = {};
    ASSERT_EQ(0, CH_read_date(r, &t));
    EXPECT_EQ(99, t.tm_year);
    EXPECT_EQ(31, t.tm_mday);
    EXPECT_EQ(23, t.tm_hour);
    WCHAR uuid[39];
    ASSERT_EQ(0, CH_read_uuid(r, uuid));
    EXPECT_EQ(std::u16string(u"{12345678-1234-1234-1234-123456789ABC}"), std::u16string(uuid));
    unsigned char six[6] = {};
    ASSERT_EQ(0, CH_read_block(r, six, 6));
    EXPECT_EQ(4, six[5]);
    // Filled with -1, which the writer does not send, so elements the read left untouched would
    // show. The last one expected is 3 * 69999 = 209997.
    std::vector<LONG> ids(70000, -1);
    ASSERT_EQ(0, CH_read_fid_array(r, ids.data(), 70000));
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(3 * 69999, ids[69999]);
    SHORT count = 0;
    SHORT shorts[3] = {};
    ASSERT_EQ(0, CH_read_short_array(r, &count, shorts, 3));
    EXPECT_EQ(3, count);
    EXPECT_EQ(-2, shorts[1]);
    LFLOAT doubles[2] = {};
    ASSERT_EQ(0, CH_read_lfloat_array(r, doubles, 2));
    EXPECT_EQ(1e300, doubles[1]);
    ZE_SQL_CONSTRUCTW c = {};
    ASSERT_EQ(0, CH_read_construct(r, &c));
    ASSERT_EQ(1, c.num_tables);
    EXPECT_EQ(std::u16string(u"ROADS"), std::u16string(c.tables[0]));
    EXPECT_EQ(std::u16string(u"ID > 5"), std::u16string(c.where));
    CH_free_construct(&c);
    ZE_COLUMN_DEFW* cols = nullptr;
    ASSERT_EQ(0, CH_read_column_def(r, &count, &cols));
    ASSERT_EQ(1, count);
    EXPECT_EQ(std::u16string(u"NAME"), std::u16string(cols[0].column_name));
    EXPECT_EQ(40, cols[0].size);
    EXPECT_EQ(2, cols[0].row_id_type);
    std::free(cols);
    ZE_REGINFO regs[4] = {};
    LONG n = 0;
    ASSERT_EQ(0, CH_read_registration_list(r, regs, 4, &n));
    ASSERT_EQ(2, n);
    EXPECT_EQ(11, regs[0].id);
    EXPECT_EQ(std::u16string(u"PARCELS"), std::u16string(regs[0].table));
    EXPECT_EQ(std::u16string(u"GIS"), std::u16string(regs[1].owner));
    ZE_VERSIONINFO v = {};
    ASSERT_EQ(0, CH_read_version(r, &v));
    // Older peers carry state ids in 32 bits.
    EXPECT_EQ(CH_use_older_form(r) ? 5 : (1LL << 33) + 5, v.state_id);
    // Zeroed and longer than the ten bytes to come, so the joined segments end in a terminator and
    // can be compared as a string. The second read may use 16 - 6 = 10 bytes.
    char blob[16] = {};
    LONG size = 0, last = 0;
    ASSERT_EQ(0, CH_read_blob_seg(r, blob, sizeof blob, &size, &last));
    EXPECT_EQ(6, size);
    EXPECT_EQ(0, last);
    ASSERT_EQ(0, CH_read_blob_seg(r, blob + 6, 10, &size, &last));
    EXPECT_EQ(4, size);
    EXPECT_EQ(1, last);
    EXPECT_STREQ("abcdefghij", blob);
    // These go in as the values the writer gave to CH_write_blob_end. The XDR operation passes
    // them on by value, so they describe the object that is ending and are not filled from the
    // wire.
    LONG total = 10, skip = 1;
    ASSERT_EQ(0, CH_read_blob_end(r, &total, &skip));
    ASSERT_EQ(0, CH_read_long(r, &l));
    EXPECT_EQ(77, l);
}

} // namespace

TEST(XdrChannel, EveryValueKindBetweenThreads) {
    // The releases each end sees: current peers, an older server with the
    // client's texts in its code page, and peers before 9.2 on both ends.
    const LONG pairs[][2] = {{92011, 92011}, {92006, 89000}, {89000, 89000}};
    for (const auto& pr : pairs) {
        SCOPED_TRACE(pr[0]);
        XctPair p(pr[0], pr[1]);
        // Runs beside the reader because one thread could block on a full socket. The lambda holds
        // p by reference, so the join must come before p leaves scope.
        std::thread writer([&] { xctWriteAll(p.client); });
        xctReadAll(p.server);
        // A failed read leaves the writer to end on its own.
        shutdown(p.fds[1], SHUT_RD);
        writer.join();
        EXPECT_EQ(0, CH_is_broken(p.server));
    }
}

TEST(XdrChannel, EveryValueKindAcrossAFork) {
    XctPair p;
    // Both channels exist before the fork, so each process holds a copy of the pair; the child
    // uses the client end and the parent the server end.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        xctWriteAll(p.client);
        // Leaves without running the destructor of p or the exit handlers inherited from the test
        // program.
        _exit(0);
    }
    // Reading comes before waitpid: a child blocked on a full socket could not exit, and the
    // parent would wait for it without emptying the socket.
    xctReadAll(p.server);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(XdrChannel, EachValueIsARecordAndLeavesWhenTheWriterTurnsToRead) {
    XctPair p;
    EXPECT_EQ(0, CH_data_waiting(p.server));
    ASSERT_EQ(0, CH_write_long(p.client, 7));
    ASSERT_EQ(0, CH_write_long(p.client, 8));
    // Nothing leaves while the writer keeps writing.
    EXPECT_EQ(0, CH_data_waiting(p.server));
    // Flushing a channel that reads sends nothing.
    XDR* x = CH_get_xdr(p.server);
    ASSERT_NE(nullptr, x);
    EXPECT_EQ(0, XDR_flush(x));
    ASSERT_EQ(0, CH_flush(p.client));
    EXPECT_EQ(1, CH_data_waiting(p.server));
    std::vector<unsigned char> want;
    // A record mark has its top bit set on the last fragment and the length in the low 31 bits, so
    // 0x80000004 is a complete record of 4 bytes. Two longs make two records, 2 * (4 + 4) = 16
    // bytes.
    xctPut(want, 0x80000004u);
    xctPut(want, 7);
    xctPut(want, 0x80000004u);
    xctPut(want, 8);
    EXPECT_EQ(want, p.raw(p.fds[1], 16));
    // Texts in both forms, a null dynamic text and a blob in one record.
    ASSERT_EQ(0, XDR_write_string(CH_get_xdr(p.client), u""));
    // No CH_flush follows this group before the raw read, so the comparison also needs the end of
    // the blob to have sent everything, the earlier text records included.
    ASSERT_EQ(0, XDR_write_string_91(CH_get_xdr(p.client), u""));
    ASSERT_EQ(0, XDR_write_dynamic_string(CH_get_xdr(p.client), nullptr));
    LONG six = 6, four = 4, flag = 0;
    ASSERT_EQ(0, XDR_write_blob_seg(CH_get_xdr(p.client), "abcdef", &six, &flag));
    ASSERT_EQ(0, XDR_write_blob_seg(CH_get_xdr(p.client), "ghij", &four, &flag));
    ASSERT_EQ(0, XDR_write_blob_end(CH_get_xdr(p.client), 10, 1));
    want.clear();
    xctPut(want, 0x80000008u);
    xctPut(want, 1);
    xctPut(want, 0);
    xctPut(want, 0x80000004u);
    xctPut(want, 0);
    xctPut(want, 0x80000004u);
    xctPut(want, 0);
    // One record holds both segments: 4 + 4 + 6 for the first, 4 + 4 + 4 for the second, 26 bytes
    // in all. The padding comes once at the end, 2 bytes for the 10 data bytes, and gives 28.
    xctPut(want, 0x80000000u + 28);
    xctPut(want, 6);
    xctPut(want, 0);
    for (char ch : std::string("abcdef"))
        want.push_back(static_cast<unsigned char>(ch));
    xctPut(want, 4);
    xctPut(want, 0);
    for (char ch : std::string("ghij"))
        want.push_back(static_cast<unsigned char>(ch));
    want.push_back(0);
    want.push_back(0);
    EXPECT_EQ(want, p.raw(p.fds[1], want.size()));
}

TEST(XdrChannel, AReaderDropsTheRestOfARecord) {
    XctPair p;
    ASSERT_EQ(0, CH_write_int64(p.client, 0x0102030405060708LL));
    ASSERT_EQ(0, CH_write_long(p.client, 42));
    ASSERT_EQ(0, CH_flush(p.client));
    LONG v = 0;
    ASSERT_EQ(0, CH_read_long(p.server, &v)); // the first half of the hyper
    EXPECT_EQ(0x01020304, v);
    // The four bytes 05 06 07 08 are still unread in the first record. This read must start at the
    // next record and give 42, not 0x05060708.
    ASSERT_EQ(0, CH_read_long(p.server, &v));
    EXPECT_EQ(42, v);
}

TEST(XdrChannel, RecordsWithCoordinateReferencesInCurrentAndOlderForms) {
    // The releases each end sees: current, 9.1 peers (the newer record
    // forms of older peers) and peers up to 8.3.
    const LONG pairs[][2] = {{92011, 92011}, {89106, 89050}, {89000, 89000}};
    for (const auto& pr : pairs) {
        const LONG release = pr[0];
        SCOPED_TRACE(release);
        XctPair p(pr[0], pr[1]);
        _ZE_LayerRecord layer = {};
        layer.layer_id = 5;
        std::memcpy(layer.table, u"RIVERS", 14);
        ASSERT_EQ(0, SgCoordRefCreate(&layer.coordref));
        ZE_STATEINFO st[2] = {};
        st[0].state_id = 9;
        st[0].lineage_name = 3;
        unsigned char lineage[3] = {2, 1, 2}; // two bytes after the varLONG
        st[0].lineage = lineage;
        // This state keeps a null lineage, so the list mixes an entry with lineage bytes and one
        // without.
        st[1].state_id = 10;
        std::thread writer([&] {
            CH_write_layer(p.client, &layer);
            CH_write_state_list(p.client, st, 2);
            CH_flush(p.client);
        });
        _ZE_LayerRecord back = {};
        // The results are kept and checked after the join. An ASSERT here would return while the
        // writer is still joinable, and destroying such a thread ends the program.
        const int layer_rc = CH_read_layer(p.server, &back);
        ZE_STATEINFO sb[4] = {};
        LONG n = 0;
        const int states_rc = CH_read_state_list(p.server, sb, 4, &n);
        writer.join();
        ASSERT_EQ(0, layer_rc);
        ASSERT_EQ(0, states_rc);
        EXPECT_EQ(5, back.layer_id);
        EXPECT_EQ(std::u16string(u"RIVERS"), std::u16string(back.table));
        EXPECT_NE(nullptr, back.coordref);
        if (release <= 89000) { // the empty Z and measure ranges of the 8.2 form
            // A minimum of 9.999e35 above a maximum of -9.999e35 is how an empty range looks.
            EXPECT_EQ(9.999e35, back.zmextent.zmin);
            EXPECT_EQ(-9.999e35, back.zmextent.mmax);
        }
        ASSERT_EQ(2, n);
        EXPECT_EQ(9, sb[0].state_id);
        // Older forms carry no lineage name: the state id stands for it.
        EXPECT_EQ(release >= 92007 ? 3 : 9, sb[0].lineage_name);
        ASSERT_NE(nullptr, sb[0].lineage);
        EXPECT_EQ(0, std::memcmp(lineage, sb[0].lineage, 3));
        EXPECT_EQ(nullptr, sb[1].lineage);
        ZES_free_state_lineages(sb, n);
        SgCoordRefFree(back.coordref);
        SgCoordRefFree(layer.coordref);
    }
}

TEST(XdrChannel, HostilePeersGetMinusOneWithoutHangingOrAllocating) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    {
        Case c{"list count past the caller's array", {}};
        // A well-formed record of 4 bytes whose count is one billion, against the caller's array
        // of 4.
        xctPut(c.bytes, 0x80000004u);
        xctPut(c.bytes, 1000000000u);
        cases.push_back(c);
    }
    {
        Case c{"record shorter than its header says", {}};
        // The mark promises 8 bytes, 4 follow, and then the closed descriptor ends the stream.
        xctPut(c.bytes, 0x80000008u);
        xctPut(c.bytes, 1);
        cases.push_back(c);
    }
    {
        Case c{"oversized record", {}};
        // Top bit plus 31 length bits, all set: a last fragment that claims 2147483647 bytes.
        xctPut(c.bytes, 0xffffffffu);
        xctPut(c.bytes, 1);
        cases.push_back(c);
    }
    {
        Case c{"nothing at all", {}};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XctPair p;
        if (!c.bytes.empty()) {
            ASSERT_EQ(static_cast<long>(c.bytes.size()),
                      CH_writen(p.fds[0], c.bytes.data(), c.bytes.size()));
        }
        // Closing the sender turns missing bytes into end of stream, so the reader fails at once
        // and does not sit out the ten-second limit.
        close(p.fds[0]);
        p.fds[0] = -1;
        ZE_REGINFO regs[4] = {};
        LONG n = 0;
        EXPECT_EQ(-1, CH_read_registration_list(p.server, regs, 4, &n));
        EXPECT_EQ(1, CH_is_broken(p.server));
        LONG v = 0;
        // The failure must stick: a later read of another type fails too.
        EXPECT_EQ(-1, CH_read_long(p.server, &v));
    }
    {
        // A whole value in a record whose end never comes: the reader gets
        // the value (and frees it), the channel is closed afterwards.
        XctPair p;
        std::vector<unsigned char> b;
        // The top bit is clear, so this fragment is not the last. Its 16 bytes are the four words
        // below, enough for the whole value.
        xctPut(b, 0x00000010u); // a first fragment of 16 bytes, more to follow
        xctPut(b, 3);           // level
        xctPut(b, 0);           // no bands
        xctPut(b, 0);           // no envelope
        xctPut(b, 1);           // interleave
        CH_writen(p.fds[0], b.data(), b.size());
        close(p.fds[0]);
        p.fds[0] = -1;
        ZE_RASCONSTRAINT* c = nullptr;
        EXPECT_EQ(0, CH_read_rasconstraint(p.server, &c));
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(3, c->level);
        ZES_rasconstraint_free(c);
        EXPECT_EQ(1, CH_is_broken(p.server));
    }
    // A dynamic text longer than the wire limit is refused by its count.
    XctPair p;
    // The count of 1 << 30 lies far above this limit, and the record holds just one word after it.
    CH_set_wire_limit(p.server, 1024);
    std::vector<unsigned char> b;
    xctPut(b, 0x80000008u);
    xctPut(b, 1u << 30);
    xctPut(b, 0);
    CH_writen(p.fds[0], b.data(), b.size());
    WCHAR* text = nullptr;
    EXPECT_EQ(-1, CH_read_dynamic_string(p.server, &text));
    EXPECT_EQ(nullptr, text);
    // A text longer than the reader's buffer does not overrun it.
    XctPair q;
    ASSERT_EQ(0, CH_write_string(q.client, u"0123456789"));
    CH_flush(q.client);
    WCHAR small[4] = {};
    // Ten characters do not fit in four units. The result is a code of its own, distinct from the
    // -1 of a lost channel.
    EXPECT_EQ(-393, CH_read_string(q.server, small, 4));
}

TEST(XdrChannel, WritingToAClosedPeerFails) {
    XctPair p;
    close(p.fds[1]);
    p.fds[1] = -1;
    std::vector<LONG> ids(10000, 1);
    // The error may show while the array is written or not before the flush, depending on how much
    // is buffered, so either is accepted. A write to a closed peer raises SIGPIPE by default, so
    // the process must also outlive that signal.
    int rc = CH_write_fid_array(p.client, ids.data(), 10000);
    if (rc == 0)
        rc = CH_flush(p.client);
    EXPECT_EQ(-1, rc);
}
