/*
 * Exercises the channel, socket, start-up link and intercept log calls over real socket pairs,
 * pipes and a forked process. Channel tests usually write through one end of a ChanlTestPair, then
 * compare the raw bytes with a vector built by the cht helpers or read the values back. The stream
 * carries no type tags, so reads have to follow the exact order of the writes. Tests on a single
 * thread write before they read and rely on the kernel buffers to hold the data; where one side
 * must wait for the other, a thread or child process plays the peer. Logging is steered by
 * process-wide environment variables, which the intercept tests unset again.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ChanlTestPair.h"
#include "ZelTestDir.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelintercept.h"
#include "zelsock.h"
#include "zelwstr.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(ZelChannel, ScalarsTravelLittleEndianInFixedWidths) {
    ChanlTestPair p;
    ASSERT_EQ(CH_write_long(p.client, -2), 0);
    ASSERT_EQ(CH_write_ulong(p.client, 0x01020304u), 0);
    ASSERT_EQ(CH_write_short(p.client, 0x1234), 0);
    ASSERT_EQ(CH_write_int64(p.client, INT64_C(0x0102030405060708)), 0);
    ASSERT_EQ(CH_write_float(p.client, 1.5f), 0);
    ASSERT_EQ(CH_write_lfloat(p.client, -0.25), 0);
    ZE_ENVELOPE e = {1, 2, 3, 4};
    ASSERT_EQ(CH_write_envp(p.client, &e), 0);
    // The first 22 bytes are 4 for -2 (fe ff ff ff), 4 for the unsigned long, 2 for the short, 8
    // for the int64 and 4 for 1.5f, whose bits 0x3fc00000 go out as 00 00 c0 3f. There is no
    // padding between values of different widths.
    Bytes want = {0xfe, 0xff, 0xff, 0xff, 0x04, 0x03, 0x02, 0x01, 0x34, 0x12, 0x08,
                  0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xc0, 0x3f};
    chtDouble(want, -0.25);
    // The envelope is just its four doubles in member order, with no count or header, so the whole
    // stream is 22 + 5 * 8 = 62 bytes.
    for (double d : {1.0, 2.0, 3.0, 4.0})
        chtDouble(want, d);
    EXPECT_EQ(p.rawFromClient(want.size()), want);
}

TEST(ZelChannel, ValuesRoundTripBetweenThreads) {
    ChanlTestPair p;
    // The peer changes each number before returning it, so a client that merely saw its own bytes
    // again would fail. The text goes back unchanged.
    std::thread peer([&] {
        LONG l;
        SHORT s;
        ZE_INT64 i64;
        LFLOAT d;
        CH_read_long(p.server, &l);
        CH_read_short(p.server, &s);
        CH_read_int64(p.server, &i64);
        CH_read_lfloat(p.server, &d);
        WCHAR text[64];
        CH_read_string(p.server, text, 64);
        CH_write_long(p.server, l + 1);
        CH_write_short(p.server, static_cast<SHORT>(s + 1));
        CH_write_int64(p.server, i64 + 1);
        CH_write_lfloat(p.server, d * 2);
        CH_write_string(p.server, text);
        // The peer ends without another read that would push its answers out, so it has to flush;
        // otherwise the client would wait in its first read.
        CH_flush(p.server);
    });
    CH_write_long(p.client, INT32_MIN);
    CH_write_short(p.client, -7);
    CH_write_int64(p.client, INT64_MIN + 5);
    CH_write_lfloat(p.client, 1.25);
    CH_write_string(p.client, u"Gr\u00fc\u00dfe \u65e5\u672c");
    LONG l = 0;
    SHORT s = 0;
    ZE_INT64 i64 = 0;
    LFLOAT d = 0;
    WCHAR text[64];
    // The client never flushes explicitly: a read first sends what the socket has gathered, which
    // releases the peer from its own reads.
    ASSERT_EQ(CH_read_long(p.client, &l), 0);
    ASSERT_EQ(CH_read_short(p.client, &s), 0);
    ASSERT_EQ(CH_read_int64(p.client, &i64), 0);
    ASSERT_EQ(CH_read_lfloat(p.client, &d), 0);
    ASSERT_EQ(CH_read_string(p.client, text, 64), 0);
    peer.join();
    // Both integers sit at the bottom of their range to catch a lost sign or a cut width:
    // INT32_MIN + 1, and INT64_MIN + 5 + 1 = INT64_MIN + 6.
    EXPECT_EQ(l, INT32_MIN + 1);
    EXPECT_EQ(s, -6);
    EXPECT_EQ(i64, INT64_MIN + 6);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(std::u16string(text), u"Gr\u00fc\u00dfe \u65e5\u672c");
}

// Texts: count and bytes with the terminator; empty and null texts as the
// count 0; current peers in SCSU, a client with an older server in its code
// page.
TEST(ZelChannel, TextForms) {
    {
        ChanlTestPair p;
        CH_write_astring(p.client, "abc");
        CH_write_astring(p.client, "");
        CH_write_string(p.client, u"");
        CH_write_dynamic_string(p.client, nullptr);
        CH_write_string(p.client, u"abc");
        Bytes want;
        chtLong(want, 4);
        // The explicit length 4 keeps the terminator in the std::string; built from the bare
        // literal it would end after "abc" and miss the fourth byte that the count includes.
        chtBytes(want, std::string("abc\0", 4));
        // The three zeros are the narrow empty text, the wide empty text and the null one. No
        // terminator byte follows any of them, so a reader cannot tell empty from null.
        chtLong(want, 0);
        chtLong(want, 0);
        chtLong(want, 0);
        // SCSU leaves ASCII as it is.
        chtLong(want, 4);
        chtBytes(want, std::string("abc\0", 4));
        EXPECT_EQ(p.rawFromClient(want.size()), want);
    }
    {
        // A server older than 92007: the client's code page (Latin-1 here).
        ChanlTestPair p(92006);
        CH_write_string(p.client, u"\u00e9t\u00e9");
        Bytes want;
        // Three Latin-1 bytes plus the terminator give the count 4. The count is in encoded bytes,
        // not in UTF-16 units.
        chtLong(want, 4);
        want.insert(want.end(), {0xe9, 't', 0xe9, 0});
        EXPECT_EQ(p.rawFromClient(want.size()), want);
    }
}

TEST(ZelChannel, DynamicTextsArriveAllocatedOrNull) {
    ChanlTestPair p;
    CH_write_dynamic_string(p.client, u"");
    CH_write_dynamic_string(p.client, nullptr);
    // The reader has to size its allocation from the count on the wire, as nothing else tells it
    // how long the 3000 units are.
    std::u16string longText(3000, u'\u4e2d');
    CH_write_dynamic_string(p.client, longText.c_str());
    CH_write_dynamic_astring(p.client, "x");
    CH_flush(p.client);
    // The pointers start as a non-null dummy so that the checks below prove the reads stored null,
    // rather than left the variables alone. An empty text and a null one both arrive as null.
    WCHAR* a = reinterpret_cast<WCHAR*>(1);
    WCHAR* b = reinterpret_cast<WCHAR*>(1);
    WCHAR* c = nullptr;
    char* x = nullptr;
    ASSERT_EQ(CH_read_dynamic_string(p.server, &a), 0);
    ASSERT_EQ(CH_read_dynamic_string(p.server, &b), 0);
    ASSERT_EQ(CH_read_dynamic_string(p.server, &c), 0);
    ASSERT_EQ(CH_read_dynamic_astring(p.server, &x), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::u16string(c), longText);
    EXPECT_STREQ(x, "x");
    // The caller owns texts returned by the dynamic reads and releases them with std::free, not
    // delete.
    std::free(c);
    std::free(x);
}

TEST(ZelChannel, TextLongerThanTheReadersFieldIsRefusedAndTheChannelStaysInStep) {
    ChanlTestPair p;
    CH_write_string(p.client, u"0123456789");
    CH_write_astring(p.client, "0123456789");
    CH_write_long(p.client, 77);
    CH_flush(p.client);
    // Ten characters and a terminator cannot fit into five elements, so both reads below must
    // refuse.
    WCHAR w[5];
    char a[5];
    LONG after = 0;
    EXPECT_EQ(CH_read_string(p.server, w, 5), ZE_STRING_TOO_SMALL);
    // A refused text leaves an empty string in the field, so a caller that ignores the result does
    // not see a truncated value.
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(CH_read_astring(p.server, a, 5), ZE_STRING_TOO_SMALL);
    // This works only if both refused reads still consumed their texts completely. Had they
    // stopped after the count, the long would be made of text bytes instead of 77.
    ASSERT_EQ(CH_read_long(p.server, &after), 0);
    EXPECT_EQ(after, 77);
}

// A hostile peer: negative or huge counts close the channel with -1 and
// allocate nothing; every later operation fails too.
TEST(ZelChannel, BrokenCountsCloseTheChannel) {
    // The reader is a plain function pointer, so the lambdas below cannot capture and each
    // declares its own targets.
    struct Case {
        const char* name;
        Bytes bytes;
        int (*read)(ZES_CHANNEL*);
    };
    // Builds a bare count with no data behind it. A reader that believed the count would block for
    // bytes that never come, so a wrong acceptance shows as a hang.
    auto count = [](int32_t n) {
        Bytes b;
        chtLong(b, n);
        return b;
    };
    std::vector<Case> cases = {
        {"negative text count", count(-5),
         [](ZES_CHANNEL* ch) {
             WCHAR* t = nullptr;
             return CH_read_dynamic_string(ch, &t);
         }},
        {"text past the wire limit", count(0x7fffffff),
         [](ZES_CHANNEL* ch) {
             WCHAR* t = nullptr;
             return CH_read_dynamic_string(ch, &t);
         }},
        {"narrow text past the wire limit", count(0x40000000),
         [](ZES_CHANNEL* ch) {
             char* t = nullptr;
             return CH_read_dynamic_astring(ch, &t);
         }},
        {"blob segment larger than its buffer",
         [] {
             Bytes b;
             // A segment starts with its length and its last flag. 60001 is one byte more than the
             // 60000 the reader offers, so the refusal is tested right at the boundary.
             chtLong(b, 60001);
             chtLong(b, 1);
             return b;
         }(),
         [](ZES_CHANNEL* ch) {
             static char buf[60000];
             LONG n, last;
             return CH_read_blob_seg(ch, buf, sizeof buf, &n, &last);
         }},
        {"construct with a negative table count", count(-1),
         [](ZES_CHANNEL* ch) {
             ZE_SQL_CONSTRUCTW c;
             return CH_read_construct(ch, &c);
         }},
        {"construct with a huge table count", count(1 << 30),
         [](ZES_CHANNEL* ch) {
             ZE_SQL_CONSTRUCTW c;
             return CH_read_construct(ch, &c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChanlTestPair p;
        // The limit is 1048576, so the counts 0x7fffffff and 0x40000000 lie far above it although
        // both are positive 32-bit values. Negative counts have to be caught separately from the
        // limit.
        CH_set_wire_limit(p.client, 1 << 20);
        p.rawToClient(c.bytes);
        EXPECT_EQ(c.read(p.client), -1);
        // The broken state is sticky. The peer's socket is still open here, so the read and the
        // write below fail because of the channel's state and not because of the connection.
        EXPECT_EQ(CH_is_broken(p.client), 1);
        LONG v;
        EXPECT_EQ(CH_read_long(p.client, &v), -1);
        EXPECT_EQ(CH_write_long(p.client, 1), -1);
    }
}

TEST(ZelChannel, PeerClosingMidValueFailsWithoutSignal) {
    ChanlTestPair p;
    Bytes two = {1, 2};
    p.rawToClient(two);
    // Only two of a long's four bytes were sent. Ending the peer's sending direction turns the
    // wait for the other two into an end of file; with the direction open, the read would block.
    shutdown(p.fds[1], SHUT_WR);
    LONG v = 0;
    EXPECT_EQ(CH_read_long(p.client, &v), -1);
    close(p.fds[1]);
    // After the close the kernel may hand the same number to another file, so the stale value must
    // not stay behind for a second close.
    p.fds[1] = -1;
    // Writing to a closed peer fails instead of raising SIGPIPE.
    std::vector<char> big(1 << 20, 'x');
    EXPECT_EQ(CH_write_block(p.server == nullptr ? nullptr : p.client, big.data(),
                             static_cast<LONG>(big.size())),
              -1);
}

TEST(ZelChannel, DatesUuidsBlobsAndReleases) {
    ChanlTestPair p;
    struct tm d = {};
    d.tm_sec = 1;
    d.tm_min = 2;
    d.tm_hour = 3;
    d.tm_mday = 4;
    d.tm_mon = 5;
    d.tm_year = 106;
    d.tm_wday = 6;
    d.tm_yday = 7;
    d.tm_isdst = 0;
    d.tm_gmtoff = -3600;
    // The zone name is a pointer and has no meaning for the peer. It is set here to show that it
    // does not travel: a zero goes out in its place, and reading yields null.
    d.tm_zone = "ZZZ";
    const char16_t* uuid = u"{01234567-89AB-CDEF-0123-456789ABCDEF}";
    ZE_RELEASEW r = {};
    r.major = 9;
    r.minor = 2;
    r.bug = 11;
    std::u16string desc = u"Engine 9.2";
    std::copy(desc.begin(), desc.end(), r.desc);
    r.release = 92011;
    r.reserved = 7;
    ASSERT_EQ(CH_write_date(p.client, &d), 0);
    ASSERT_EQ(CH_write_uuid(p.client, uuid), 0);
    ASSERT_EQ(CH_write_blob_seg(p.client, "xyz", 3, 1), 0);
    ASSERT_EQ(CH_write_blob_end(p.client, 3, 1), 0);
    ASSERT_EQ(CH_write_release(p.client, &r), 0);
    ASSERT_EQ(CH_write_release_83(p.client, &r), 0);
    Bytes want;
    // A date is eleven longs: the nine int members in struct tm order, the offset from UTC, and
    // the zero for the zone. A year of 106 is 2006, since tm_year counts from 1900.
    for (int v : {1, 2, 3, 4, 5, 106, 6, 7, 0, -3600, 0})
        chtLong(want, v);
    // The UUID goes as its 38 narrow characters (32 digits, four dashes, two braces) with neither
    // count nor terminator, so its length is fixed by the protocol. The reader's array has 39
    // elements for the terminator it adds.
    chtBytes(want, "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    // The segment is length, last flag and data, and the release follows directly.
    // CH_write_blob_end therefore adds no bytes in this exchange, and CH_read_blob_end must
    // consume none, or the release read after it would be out of step.
    chtLong(want, 3);
    chtLong(want, 1);
    chtBytes(want, "xyz");
    Bytes rel;
    chtLong(rel, 9);
    chtLong(rel, 2);
    chtLong(rel, 11);
    chtBytes(rel, "Engine 9.2");
    // The description is a fixed field of 96 narrow bytes: 10 characters and 86 zeros. With three
    // longs before it and the release number after it the record has 12 + 96 + 4 = 112 bytes.
    chtZeros(rel, 96 - 10);
    chtLong(rel, 92011);
    // The current form is the 8.3 form plus the reserved long, hence 116 bytes. The copy has to be
    // taken before that long is appended, as rel is compared on its own too.
    Bytes rel116 = rel;
    chtLong(rel116, 7);
    want.insert(want.end(), rel116.begin(), rel116.end());
    want.insert(want.end(), rel.begin(), rel.end());
    Bytes got = p.rawFromClient(want.size());
    EXPECT_EQ(got, want);
    EXPECT_EQ(rel.size(), 112u);
    EXPECT_EQ(rel116.size(), 116u);

    // And back.
    p.rawToClient(got);
    struct tm d2;
    WCHAR u2[39];
    char seg[10];
    LONG n = 0, last = 0, total = 0, flush = 0;
    ZE_RELEASEW r2 = {}, r3 = {};
    ASSERT_EQ(CH_read_date(p.client, &d2), 0);
    ASSERT_EQ(CH_read_uuid(p.client, u2), 0);
    ASSERT_EQ(CH_read_blob_seg(p.client, seg, sizeof seg, &n, &last), 0);
    ASSERT_EQ(CH_read_blob_end(p.client, &total, &flush), 0);
    ASSERT_EQ(CH_read_release(p.client, &r2), 0);
    ASSERT_EQ(CH_read_release_83(p.client, &r3), 0);
    EXPECT_EQ(d2.tm_year, 106);
    EXPECT_EQ(d2.tm_gmtoff, -3600);
    EXPECT_EQ(d2.tm_zone, nullptr);
    EXPECT_EQ(std::u16string(u2), uuid);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(std::u16string(r2.desc), desc);
    EXPECT_EQ(r2.reserved, 7);
    EXPECT_EQ(r3.release, 92011);
}

TEST(ZelChannel, ReleaseOfTheOldestProtocolIs80Bytes) {
    // CH_read_release_83 is the call that took 112 bytes in the test before; here the connection's
    // oldest-protocol settings make it take the shorter record.
    ChanlTestPair p(3020, 89106, 1);
    Bytes b;
    chtLong(b, 3);
    chtLong(b, 0);
    chtLong(b, 2);
    chtBytes(b, "three");
    // The description has 64 bytes in this form: 12 for the three numbers, 5 + 59 for the text and
    // 4 for the release make 80.
    chtZeros(b, 64 - 5);
    chtLong(b, 3020);
    ASSERT_EQ(b.size(), 80u);
    // The marker behind the record shows where the reader stopped. If it took the 112-byte form,
    // it would swallow the marker and wait for more.
    chtLong(b, 99);
    p.rawToClient(b);
    ZE_RELEASEW r = {};
    ASSERT_EQ(CH_read_release_83(p.client, &r), 0);
    EXPECT_EQ(r.release, 3020);
    EXPECT_EQ(std::u16string(r.desc), u"three");
    LONG next = 0;
    ASSERT_EQ(CH_read_long(p.client, &next), 0);
    EXPECT_EQ(next, 99);
}

TEST(ZelChannel, ConstructColumnDefinitionsInputsAndKeysets) {
    ChanlTestPair p;
    WCHAR t1[] = u"owner.parcels";
    WCHAR t2[] = u"roads";
    WCHAR* tables[] = {t1, t2};
    WCHAR where[] = u"id > 3";
    // The table count must match the array, since the array itself has no end mark. The null where
    // pointer used elsewhere in these tests stands for no clause.
    ZE_SQL_CONSTRUCTW c = {2, tables, where};
    ZE_COLUMN_DEFW defs[1] = {};
    std::u16string name = u"NAME";
    std::copy(name.begin(), name.end(), defs[0].column_name);
    defs[0].zel_type = ZE_STRING_TYPE;
    defs[0].size = 40;
    defs[0].decimal_digits = 0;
    defs[0].nulls_allowed = 1;
    defs[0].row_id_type = 2;
    ZE_INPUT_DESC in[2] = {{2, 4}, {5, 30}};
    ZE_KEYSET_PARAMS k = {};
    k.keyset_id = 12;
    std::u16string kc = u"oid";
    std::copy(kc.begin(), kc.end(), k.keyset_column);
    ASSERT_EQ(CH_write_construct(p.client, &c), 0);
    ASSERT_EQ(CH_write_construct(p.client, nullptr), 0);
    ASSERT_EQ(CH_write_column_def(p.client, 1, defs), 0);
    ASSERT_EQ(CH_write_input_desc(p.client, 2, in), 0);
    ASSERT_EQ(CH_write_keyset_params(p.client, &k), 0);
    ASSERT_EQ(CH_write_keyset_params(p.client, nullptr), 0);
    Bytes want;
    chtLong(want, 2);
    // Names are counted with their terminator: 13 characters and a zero byte give 14. The where
    // clause follows the last table in the same form.
    chtLong(want, 14);
    chtBytes(want, std::string("owner.parcels\0", 14));
    chtLong(want, 6);
    chtBytes(want, std::string("roads\0", 6));
    chtLong(want, 7);
    chtBytes(want, std::string("id > 3\0", 7));
    chtLong(want, 0); // null construct: no tables ...
    chtLong(want, 0); // ... and no where clause
    // A column list starts with a 2-byte count. The column name is then a fixed-width field
    // without a count of its own, unlike the table names above.
    chtShort(want, 1);
    chtWide(want, u"NAME", 32);
    chtLong(want, 5);
    chtLong(want, 40);
    // The short is followed by two zero bytes, and so is the row id type below, so each takes up
    // four bytes. A reader that skipped this padding would take the next long from the wrong
    // place.
    chtShort(want, 0);
    chtZeros(want, 2);
    chtLong(want, 1);
    chtShort(want, 2);
    chtZeros(want, 2);
    // Input descriptions have a 2-byte count too, then two longs per entry, so {2, 4} and {5, 30}
    // become 2, 4, 5, 30.
    chtShort(want, 2);
    for (int v : {2, 4, 5, 30})
        chtLong(want, v);
    // The id is followed by the counted column name. The zero members left in the record and the
    // null parameters written after it together add just the three zero longs at the end.
    chtLong(want, 12);
    chtLong(want, 4);
    chtBytes(want, std::string("oid\0", 4));
    chtLong(want, 0);
    chtLong(want, 0);
    chtLong(want, 0);
    Bytes got = p.rawFromClient(want.size());
    EXPECT_EQ(got, want);

    p.rawToClient(got);
    ZE_SQL_CONSTRUCTW c2, c3;
    SHORT nd = 0, ni = 0;
    ZE_COLUMN_DEFW* d2 = nullptr;
    ZE_INPUT_DESC* i2 = nullptr;
    ZE_KEYSET_PARAMS *k2 = nullptr, *k3 = nullptr;
    ASSERT_EQ(CH_read_construct(p.client, &c2), 0);
    ASSERT_EQ(CH_read_construct(p.client, &c3), 0);
    ASSERT_EQ(CH_read_column_def(p.client, &nd, &d2), 0);
    ASSERT_EQ(CH_read_input_desc(p.client, &ni, &i2), 0);
    ASSERT_EQ(CH_read_keyset_params(p.client, &k2), 0);
    ASSERT_EQ(CH_read_keyset_params(p.client, &k3), 0);
    ASSERT_EQ(c2.num_tables, 2);
    EXPECT_EQ(std::u16string(c2.tables[1]), u"roads");
    EXPECT_EQ(std::u16string(c2.where), u"id > 3");
    // A null construct comes back as an empty one, with no tables and a null where clause, while
    // null keyset parameters come back as a null pointer.
    EXPECT_EQ(c3.num_tables, 0);
    EXPECT_EQ(c3.where, nullptr);
    ASSERT_EQ(nd, 1);
    EXPECT_EQ(std::u16string(d2[0].column_name), u"NAME");
    EXPECT_EQ(d2[0].row_id_type, 2);
    ASSERT_EQ(ni, 2);
    EXPECT_EQ(i2[1].length, 30);
    ASSERT_NE(k2, nullptr);
    EXPECT_EQ(std::u16string(k2->keyset_column), u"oid");
    EXPECT_EQ(k3, nullptr);
    // A construct owns several allocations, so it needs its own release call, also when it is
    // empty. The column, input and keyset results are single blocks for std::free, and k3 is null.
    CH_free_construct(&c2);
    CH_free_construct(&c3);
    std::free(d2);
    std::free(i2);
    std::free(k2);
}

TEST(ZelChannel, NationalTextsToOlderPeersTravelAsUnits) {
    ChanlTestPair p(92006);
    CH_write_nstring(p.client, u"");
    CH_write_nstring(p.client, u"ab");
    Bytes want;
    // This form counts 2-byte units in a short, terminator included. An empty text is thus 1 and a
    // zero unit, not the bare zero count that the other text calls send.
    chtShort(want, 1);
    chtShort(want, 0);
    chtShort(want, 3);
    chtShort(want, 'a');
    chtShort(want, 'b');
    chtShort(want, 0);
    Bytes got = p.rawFromClient(want.size());
    EXPECT_EQ(got, want);
    p.rawToClient(got);
    // The same 8-element field is used for both reads, the empty text first, so neither check can
    // pass on contents left from the other.
    WCHAR t[8];
    ASSERT_EQ(CH_read_nstring(p.client, t, 8), 0);
    EXPECT_EQ(t[0], 0);
    ASSERT_EQ(CH_read_nstring(p.client, t, 8), 0);
    EXPECT_EQ(std::u16string(t), u"ab");
}

// Before the client announces its release the server's channel is on the
// client side with release 0 and has no converter: its texts go out through
// the client's character set instead of a missing encoder.
TEST(ZelChannel, ServerTextsBeforeTheClientsReleaseUseItsCharacterSet) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // No release, side or converter is set on this channel; the character set below is the only
    // thing it has to encode with.
    ZES_CHANNEL* srv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
    CH_set_clntcharset(srv, "ISO-8859-1");
    ASSERT_EQ(CH_write_string(srv, u"\u00e9"), 0);
    ASSERT_EQ(CH_flush(srv), 0);
    unsigned char b[6];
    // Six bytes are the 4-byte count of 2, the single Latin-1 byte 0xe9 and the terminator. The
    // far end is read raw, as no second channel exists here.
    ASSERT_EQ(CH_readn(fds[0], b, 6), 6);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[4], 0xe9);
    EXPECT_EQ(b[5], 0);
    CH_destroy(srv);
    close(fds[0]);
    close(fds[1]);
}

TEST(ZelChannel, ConverterChoiceBySideAndRelease) {
    struct Case {
        LONG release;
        int client;
        bool codepage;
    };
    for (Case c : {Case{92006, 1, true}, Case{92007, 1, false}, Case{89102, 0, false},
                   Case{89103, 0, false}}) {
        SCOPED_TRACE(c.release);
        // The release under test goes to the side being examined and the other side gets a current
        // one. For 92006 on the client this is p(92006, 89106); for 89102 on the server it is
        // p(92011, 89102).
        ChanlTestPair p(c.client ? c.release : 92011, c.client ? 89106 : c.release);
        ZES_CHANNEL* ch = c.client ? p.client : p.server;
        // Only the client at 92006 uses a code page. A server does not, even for a client at
        // 89102, although the next test shows that release still gets the older form.
        EXPECT_EQ(SO_uses_codepage(CH_get_socket(ch)) != 0, c.codepage);
    }
}

TEST(ZelChannel, OlderFormRuleBySideAndRelease) {
    ChanlTestPair p(0, 0);
    // On the client side an unknown release, 0, counts as an old one. The limit is 92007 for a
    // client and 89103 for a server, each tested from both sides.
    for (LONG r : {0, 92006}) {
        CH_set_release(p.client, r);
        EXPECT_EQ(CH_use_older_form(p.client), 1) << r;
    }
    CH_set_release(p.client, 92007);
    EXPECT_EQ(CH_use_older_form(p.client), 0);
    // The release is changed on a live channel, so the rule has to be worked out from the current
    // release at the call and not fixed when the channel is made.
    CH_set_release(p.server, 89102);
    EXPECT_EQ(CH_use_older_form(p.server), 1);
    CH_set_release(p.server, 89103);
    EXPECT_EQ(CH_use_older_form(p.server), 0);
}

// ---- Command frame -------------------------------------------------------------

TEST(ZelChannel, CommandsOnTheOldestProtocolAreTranslated) {
    // Two refusals are told apart: a known operation without a counterpart gives
    // ZE_IOMGR_NOT_AVAILABLE, while a code outside 0 to 288 gives -1.
    struct Case {
        LONG opcode;
        int result;
        LONG wire; // -1: nothing written
    };
    const Case cases[] = {
        {44, 0, 45},
        {20, 0, 19},
        {33, 0, 34},
        {64, 0, 63},
        {76, 0, 74},
        {23, 0, 23},
        {53, 0, 53},
        {52, 0, 52},
        {55, 0, 55},
        {0, 0, 0},
        {1, ZE_IOMGR_NOT_AVAILABLE, -1},
        {48, ZE_IOMGR_NOT_AVAILABLE, -1},
        {218, ZE_IOMGR_NOT_AVAILABLE, -1},
        {288, ZE_IOMGR_NOT_AVAILABLE, -1},
        {289, -1, -1},
        {-5, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        ChanlTestPair p(3020, 89106, 1);
        EXPECT_EQ(CH_write_command(p.client, c.opcode), c.result);
        if (c.wire < 0) {
            // A refused command must leave no byte behind, or the server would take it as the
            // start of the next command.
            EXPECT_TRUE(p.serverIdle());
        } else {
            Bytes want;
            chtLong(want, c.wire);
            EXPECT_EQ(p.rawFromClient(4), want);
        }
    }
    // 73 operations exist in the 3.0 protocol.
    int n = 0;
    // The upper bound 288 is the last real opcode. The count tests for >= 0 because 0 is itself a
    // valid 3.0 code; testing for non-zero would miss it.
    for (LONG op = 0; op <= 288; ++op)
        n += ZES_zel30_command_code(op) >= 0 ? 1 : 0;
    EXPECT_EQ(n, 73);
}

TEST(ZelChannel, CommandsAreWrittenUnchangedOtherwise) {
    ChanlTestPair p;
    // 300 lies outside the command list and still goes out as it is, so a current connection makes
    // no range check when writing, unlike the oldest protocol.
    for (LONG op : {0, 44, 218, 288, 300}) {
        ASSERT_EQ(CH_write_command(p.client, op), 0);
        Bytes want;
        chtLong(want, op);
        EXPECT_EQ(p.rawFromClient(4), want);
    }
    CH_write_command(p.client, 52);
    CH_flush(p.client);
    LONG op = 0;
    ASSERT_EQ(CH_read_command(p.server, &op), 0);
    EXPECT_EQ(op, 52);
    EXPECT_STREQ(ZEL_Command_names[52], "NextBuffer");
    EXPECT_STREQ(ZEL_Command_names[218], "TellServerClientRelease");
    // The name table has one more entry after the last opcode, 288, which marks its end and is no
    // operation.
    EXPECT_STREQ(ZEL_Command_names[289], "EndOfCommands_");
}

// The command list walked as a table: each row at its opcode, its name in
// the name table, its 3.0 opcode in the map, and the frame forms of calls
// whose frames the client core knows.
TEST(ZelChannel, TheCommandListIsOneTableInOpcodeOrder) {
    for (LONG op = 0; op < ZEL_COMMAND_COUNT; ++op) {
        SCOPED_TRACE(op);
        // The opcode serves as a direct index into the table. A row inserted, dropped or moved
        // would shift the ones after it and give calls the wrong name and frame forms.
        EXPECT_EQ(ZEL_Commands[op].opcode, op);
        EXPECT_STREQ(ZEL_Commands[op].name, ZEL_Command_names[op]);
        EXPECT_EQ(ZEL_Commands[op].zel30, ZES_zel30_command_code(op));
    }
    // An opcode outside the list gives the same -1 as a listed operation without a 3.0 code, so a
    // caller that needs to tell them apart has to check the range itself.
    EXPECT_EQ(ZES_zel30_command_code(-1), -1);
    EXPECT_EQ(ZES_zel30_command_code(ZEL_COMMAND_COUNT), -1);
    struct Case {
        LONG opcode;
        const char* name;
        LONG zel30;
        ZEL_FRAME_FORM request, reply;
    };
    const Case cases[] = {
        {ZEL_CMD_GetConnectionError, "GetConnectionError", 0, ZEL_FRAME_NONE, ZEL_FRAME_VALUES},
        {ZEL_CMD_GetstreamError, "GetstreamError", 1, ZEL_FRAME_VALUES, ZEL_FRAME_STATUS},
        {ZEL_CMD_Shutdown, "Shutdown", 23, ZEL_FRAME_NONE, ZEL_FRAME_NONE},
        {ZEL_CMD_GetServerTime, "GetServerTime", 44, ZEL_FRAME_NONE, ZEL_FRAME_VALUES},
        {ZEL_CMD_SetRow, "SetRow", 63, ZEL_FRAME_VALUES, ZEL_FRAME_STATUS},
        {ZEL_CMD_RegistrationAlter, "RegistrationAlter", 74, ZEL_FRAME_VALUES, ZEL_FRAME_STATUS},
        {ZEL_CMD_TellServerClientRelease, "TellServerClientRelease", -1, ZEL_FRAME_VALUES,
         ZEL_FRAME_NONE},
        {ZEL_CMD_Unused279, "Unused279", -1, ZEL_FRAME_VALUES, ZEL_FRAME_STATUS},
        {ZEL_CMD_IsConnectionAdmin, "IsConnectionAdmin", -1, ZEL_FRAME_NONE, ZEL_FRAME_VALUES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(ZEL_Commands[c.opcode].name, c.name);
        EXPECT_EQ(ZEL_Commands[c.opcode].zel30, c.zel30);
        EXPECT_EQ(ZEL_Commands[c.opcode].request, c.request);
        EXPECT_EQ(ZEL_Commands[c.opcode].reply, c.reply);
    }
}

// ---- Socket buffering -----------------------------------------------------------

TEST(ZelSocket, ReadsLargerThanTheBufferBypassIt) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    // The write buffer size is passed before the read buffer size, as the two checks below
    // confirm.
    SO_SOCKET* so = SO_create(&fds[0], 4096, 8192, nullptr);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->rbuf_size, 8192);
    EXPECT_EQ(so->wbuf_size, 4096);
    // The first read wants 8193 bytes, one more than the read buffer holds, and the second exactly
    // its 8192.
    std::vector<unsigned char> data(8193 + 8192);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    // The sender has its own thread so that it may block on a full kernel buffer while this thread
    // reads.
    std::thread w([&] { CH_writen(fds[1], data.data(), data.size()); });
    std::vector<unsigned char> a(8193), b(8192);
    ASSERT_EQ(SO_readn(so, a.data(), a.size()), 8193);
    // Nothing was buffered for the large read.
    EXPECT_EQ(so->rbuf_end, so->rbuf_next);
    ASSERT_EQ(SO_readn(so, b.data(), b.size()), 8192);
    w.join();
    // Since 7 is odd, i * 7 runs through all 256 byte values before repeating, so data shifted by
    // fewer than 256 bytes would not compare equal.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), data.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), data.begin() + 8193));
    SO_destroy(so);
    close(fds[0]);
    close(fds[1]);
}

TEST(ZelSocket, WritesTopUpFlushAndGather) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    SO_SOCKET* so = SO_create(&fds[0], 4096, 8192, nullptr);
    std::vector<unsigned char> hundred(100, 1), big(5000, 2);
    ASSERT_EQ(SO_writen(so, hundred.data(), 100), 100);
    EXPECT_EQ(so->wbuf_fill - so->wbuf_base, 100);
    ASSERT_EQ(SO_writen(so, big.data(), 5000), 5000);
    // 3996 bytes topped the buffer up and it went out; 1004 are gathered.
    EXPECT_EQ(so->wbuf_fill - so->wbuf_base, 1004);
    EXPECT_EQ(SO_data_waiting(&fds[1]), 1);
    std::vector<unsigned char> got(4096);
    ASSERT_EQ(CH_readn(fds[1], got.data(), 4096), 4096);
    // The peer took the one full buffer of 4096 bytes and nothing is left for it, which confirms
    // that the other 1004 are still held by the writer.
    EXPECT_EQ(SO_data_waiting(&fds[1]), 0);
    // A write filling the buffer exactly sends it at once.
    std::vector<unsigned char> rest(4096 - 1004, 3);
    // 1004 + 3092 = 4096, so the buffer is full without overflowing. It must be empty afterwards,
    // not full and waiting for the next write.
    ASSERT_EQ(SO_writen(so, rest.data(), rest.size()), static_cast<long>(rest.size()));
    EXPECT_EQ(so->wbuf_fill, so->wbuf_base);
    ASSERT_EQ(CH_readn(fds[1], got.data(), 4096), 4096);
    // A read sends what was gathered first.
    ASSERT_EQ(SO_writen(so, hundred.data(), 10), 10);
    unsigned char one = 9;
    // The peer's byte is sent before the read, so the read cannot block and what is seen below is
    // due to the read alone.
    CH_writen(fds[1], &one, 1);
    unsigned char back = 0;
    ASSERT_EQ(SO_readn(so, &back, 1), 1);
    EXPECT_EQ(back, 9);
    // The ten bytes written before the read have now reached the peer, though nothing flushed them
    // explicitly.
    EXPECT_EQ(SO_data_waiting(&fds[1]), 1);
    SO_destroy(so);
    close(fds[0]);
    close(fds[1]);
}

// A server's socket gathers its answers while the client's next request is
// already in the read buffer, and sends them before a read that has to wait
// for the client: two requests that came in together are answered in one
// write, and no answer is held back while the server waits.
TEST(ZelSocket, AGatheringSocketSendsItsAnswersBeforeWaitingForThePeer) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    SO_SOCKET* so = SO_create(&fds[0], 4096, 8192, nullptr);
    SO_set_gather_answers(so, 1);
    const unsigned char requests[2] = {1, 2};
    CH_writen(fds[1], requests, 2);
    unsigned char got = 0;
    ASSERT_EQ(SO_readn(so, &got, 1), 1);
    EXPECT_EQ(got, 1);
    // The one-byte read took both requests from the kernel into the 8192-byte buffer; the second
    // is now waiting there.
    EXPECT_EQ(SO_input_buffered(so), 1);
    const unsigned char first[3] = {7, 7, 7};
    ASSERT_EQ(SO_writen(so, first, 3), 3);
    // The second request comes from the buffer: the first answer stays.
    ASSERT_EQ(SO_readn(so, &got, 1), 1);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(SO_input_buffered(so), 0);
    // Nothing has reached the client yet: the first answer's three bytes are still gathered.
    EXPECT_EQ(SO_data_waiting(&fds[1]), 0);
    const unsigned char second[2] = {8, 8};
    ASSERT_EQ(SO_writen(so, second, 2), 2);
    // The next read waits for the client: both answers go out first.
    std::thread client([&] {
        unsigned char answers[5] = {};
        EXPECT_EQ(CH_readn(fds[1], answers, 5), 5);
        EXPECT_EQ(std::vector<unsigned char>(answers, answers + 5),
                  (std::vector<unsigned char>{7, 7, 7, 8, 8}));
        const unsigned char third = 3;
        CH_writen(fds[1], &third, 1);
    });
    ASSERT_EQ(SO_readn(so, &got, 1), 1);
    client.join();
    EXPECT_EQ(got, 3);
    // Without gathering, a read from the buffer sends what was written.
    SO_set_gather_answers(so, 0);
    CH_writen(fds[1], requests, 2);
    ASSERT_EQ(SO_readn(so, &got, 1), 1);
    ASSERT_EQ(SO_writen(so, first, 3), 3);
    ASSERT_EQ(SO_readn(so, &got, 1), 1);
    EXPECT_EQ(got, 2);
    // The second read was served from the buffer again, yet the answer is already with the peer.
    // This is the difference the switch makes.
    EXPECT_EQ(SO_data_waiting(&fds[1]), 1);
    SO_destroy(so);
    close(fds[0]);
    close(fds[1]);
}

// Whether thread tid of this process sleeps (state S in its stat line).
bool threadSleeps(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// A reader waiting on a local socket sleeps until its input comes: the peer
// taking in what the reader wrote earlier does not wake it each time (it
// would over a plain read). Over TCP the kernel wakes readers for input
// only, and the socket reads at once.
TEST(ZelSocket, AReaderOnALocalSocketWakesForItsInputOnly) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    SO_SOCKET* so = SO_create(&fds[0], 4096, 8192, nullptr);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->wait_readable, 1);
    // Eight requests the peer takes in one by one while the reader waits.
    const int kRequests = 8;
    for (int i = 0; i < kRequests; ++i) {
        const unsigned char request[16] = {static_cast<unsigned char>(i)};
        // The requests are written to the raw descriptor of the same socket the reader will wait
        // on, so each one the peer takes frees sending space there and could wake the reader.
        ASSERT_EQ(CH_writen(fds[0], request, sizeof request), 16);
    }
    std::atomic<pid_t> tid{0};
    long sleeps = -1;
    LONG answer = 0;
    std::thread reader([&] {
        // The thread id is published before the read; until then it is 0, which untilAsleep takes
        // as not started.
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        EXPECT_EQ(SO_read_long(so, &answer), 0);
        getrusage(RUSAGE_THREAD, &after);
        // ru_nvcsw counts the thread's voluntary context switches, that is, how often it gave up
        // the processor to wait during this read.
        sleeps = after.ru_nvcsw - before.ru_nvcsw;
    });
    auto untilAsleep = [&] {
        for (long spins = 0; tid == 0 || !threadSleeps(tid); ++spins) {
            // The bound turns a reader that never sleeps into a failure instead of an endless
            // loop. The assertion leaves only the lambda, not the test.
            ASSERT_LT(spins, 100000000L) << "the reader never waited";
            std::this_thread::yield();
        }
    };
    for (int i = 0; i < kRequests; ++i) {
        // Waiting for sleep before each request makes a wake-up caused by the previous one finish
        // first, so that it is counted separately and not merged with the next.
        untilAsleep();
        unsigned char request[16] = {};
        ASSERT_EQ(CH_readn(fds[1], request, sizeof request), 16);
        EXPECT_EQ(request[0], i);
    }
    untilAsleep();
    const unsigned char reply[4] = {5, 0, 0, 0};
    ASSERT_EQ(CH_writen(fds[1], reply, 4), 4);
    // sleeps and answer are plain variables written by the reader, so they may be read only after
    // the join.
    reader.join();
    EXPECT_EQ(answer, 5);
    // One wait for the reply is expected, with room for one more. A reader woken by each of the
    // eight requests would go back to sleep every time and far exceed 2.
    EXPECT_LE(sleeps, 2);
    SO_destroy(so);
    close(fds[0]);
    close(fds[1]);
    // Not a local socket: a pipe reads at once.
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    so = SO_create(&pipes[0], 4096, 8192, nullptr);
    EXPECT_EQ(so->wait_readable, 0);
    SO_destroy(so);
    close(pipes[0]);
    close(pipes[1]);
}

TEST(ZelSocket, UnbufferedTransportGoesStraightToTheSocket) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    // Zero sizes ask for a socket without buffers; creating it must still succeed.
    SO_SOCKET* so = SO_create(&fds[0], 0, 0, nullptr);
    ASSERT_NE(so, nullptr);
    ASSERT_EQ(SO_write_long(so, 5), 0);
    // The long is already with the peer although no flush was called.
    EXPECT_EQ(SO_data_waiting(&fds[1]), 1);
    SO_destroy(so);
    close(fds[0]);
    close(fds[1]);
}

// ---- Two processes ----------------------------------------------------------------

TEST(ZelChannel, ValuesRoundTripBetweenProcesses) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The server's end is made before the fork, as a listener's child finds it.
    ZES_CHANNEL* srv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The child drops its copy of the client's end. As long as it held one, it could not see
        // an end of file when the parent goes away.
        close(fds[0]);
        CH_set_release(srv, 89106);
        CH_set_client_or_server(srv, 0);
        CH_set_converter(srv, nullptr);
        LONG op = 0;
        WCHAR text[100];
        ZE_SQL_CONSTRUCTW c;
        // The requests are read in the order the parent writes them, and && stops at the first
        // failure. The outcome goes back as the first answer: the opcode 53, or -1.
        int ok = CH_read_command(srv, &op) == 0 && CH_read_string(srv, text, 100) == 0 &&
                 CH_read_construct(srv, &c) == 0;
        CH_write_long(srv, ok ? op : -1);
        CH_write_string(srv, text);
        CH_write_construct(srv, &c);
        CH_flush(srv);
        CH_destroy(srv);
        // _exit ends the child at once; returning would run the rest of the test program a second
        // time in the child.
        _exit(0);
    }
    // The fork gave the parent its own copy of the server's channel and descriptor. It releases
    // both here without disturbing the child's.
    CH_destroy(srv);
    close(fds[1]);
    ZES_CHANNEL* cl = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
    CH_set_release(cl, 92011);
    CH_set_client_or_server(cl, 1);
    CH_CONVERTER conv = {};
    CH_set_converter(cl, &conv);
    WCHAR t[] = u"t\u00e4ble";
    WCHAR* tables[] = {t};
    ZE_SQL_CONSTRUCTW c = {1, tables, nullptr};
    ASSERT_EQ(CH_write_command(cl, 53), 0);
    ASSERT_EQ(CH_write_string(cl, u"\u0434\u043e\u0440\u043e\u0433\u0430"), 0);
    ASSERT_EQ(CH_write_construct(cl, &c), 0);
    LONG status = 0;
    WCHAR back[100];
    ZE_SQL_CONSTRUCTW c2;
    // This first read sends the three gathered requests; the child can answer only after it has
    // them.
    ASSERT_EQ(CH_read_long(cl, &status), 0);
    ASSERT_EQ(CH_read_string(cl, back, 100), 0);
    ASSERT_EQ(CH_read_construct(cl, &c2), 0);
    EXPECT_EQ(status, 53);
    EXPECT_EQ(std::u16string(back), u"\u0434\u043e\u0440\u043e\u0433\u0430");
    ASSERT_EQ(c2.num_tables, 1);
    EXPECT_EQ(std::u16string(c2.tables[0]), u"t\u00e4ble");
    CH_free_construct(&c2);
    CH_destroy(cl);
    close(fds[0]);
    int st = 0;
    // Collects the child so that it does not remain as a zombie. The status tells whether it
    // exited by itself or was ended by a signal.
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st));
}

// ---- Start-up link -----------------------------------------------------------------

TEST(ZelLocalLink, TextsAndRefusals) {
    // A pipe runs one way: p[1] is written and p[0] read. Everything is written first, so it has
    // to fit into the pipe's buffer.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    LO_write_string(p[1], "");
    LO_write_string(p[1], "abc");
    LO_write_nstring(p[1], u"");
    LO_write_nstring(p[1], u"xy");
    LO_write_string(p[1], "too long for four");
    LO_write_long(p[1], 5);
    char a[8];
    WCHAR w[8];
    LONG v = 0;
    ASSERT_EQ(LO_read_string(p[0], a, sizeof a), 0);
    EXPECT_STREQ(a, "");
    ASSERT_EQ(LO_read_string(p[0], a, sizeof a), 0);
    EXPECT_STREQ(a, "abc");
    ASSERT_EQ(LO_read_nstring(p[0], w, 8), 0);
    EXPECT_EQ(w[0], 0);
    ASSERT_EQ(LO_read_nstring(p[0], w, 8), 0);
    EXPECT_EQ(std::u16string(w), u"xy");
    // Seventeen characters do not fit into four. The refusal is -1 here, not the
    // ZE_STRING_TOO_SMALL of the channel calls, but the text is consumed as well, which the 5 read
    // next proves.
    EXPECT_EQ(LO_read_string(p[0], a, 4), -1);
    ASSERT_EQ(LO_read_long(p[0], &v), 0);
    EXPECT_EQ(v, 5);
    // Unread bytes are drained before the close.
    LO_write_long(p[1], 1);
    LO_disconnect(p[0]);
    // Only the writing end is left to close, as LO_disconnect has closed p[0].
    close(p[1]);
}

// ---- Intercept log ---------------------------------------------------------------

TEST(ZelChannel, ConvertersAsTheRowBufferCopiesThem) {
    ChanlTestPair older(92006);
    ZES_CPGCNV* cpg = nullptr;
    UConverter* ucnv = nullptr;
    SO_ENCODE_FN from = nullptr;
    SO_DECODE_FN to = nullptr;
    ASSERT_EQ(CH_get_converter(older.client, &cpg, &ucnv, &from, &to), 0);
    // An older server: the connection's code page.
    EXPECT_EQ(cpg, &older.cpg);
    EXPECT_NE(from, nullptr);
    EXPECT_NE(to, nullptr);
    ChanlTestPair current(92011);
    ASSERT_EQ(CH_get_converter(current.client, &cpg, &ucnv, &from, &to), 0);
    // A current one: SCSU through the channel's own converter.
    EXPECT_NE(ucnv, nullptr);
    // A null channel is answered with -1 and is not dereferenced.
    EXPECT_EQ(CH_get_converter(nullptr, &cpg, &ucnv, &from, &to), -1);
}

TEST(ZelIntercept, LocationRules) {
    struct Case {
        const char* location;
        const char* dir;
        const char* prefix;
    };
    // The part after the last separator is the prefix. A plain directory loses its final slash, as
    // "/tmp", but "/" and "c:/" keep theirs, since without it they would name something else. No
    // directory gives "./", and a trailing slash gives the default prefix.
    for (Case c :
         {Case{"trace", "./", "trace"}, Case{"/run", "/", "run"}, Case{"/tmp/run", "/tmp", "run"},
          Case{"/tmp/logs/", "/tmp/logs", "ze_intercept"}, Case{"c:/x", "c:/", "x"}}) {
        char d[256], pre[256];
        ZES_intercept_split_location(c.location, d, sizeof d, pre, sizeof pre);
        EXPECT_STREQ(d, c.dir) << c.location;
        EXPECT_STREQ(pre, c.prefix) << c.location;
    }
}

TEST(ZelIntercept, LogsCommandsAndValuesIntoNumberedFiles) {
    ZelTestDir dir;
    std::string loc = dir.path() + "/";
    // Numbering goes on from the files already there: after 007 the pair's two logs become 008 and
    // 009. The suffix abc is no number and must not disturb this.
    std::ofstream(dir.path() + "/ze_intercept.007").put('x');
    std::ofstream(dir.path() + "/ze_intercept.abc").put('x');
    // The variables are looked up when a channel is made, so they have to be set before the pair.
    setenv("ZELINTERCEPTLOC", loc.c_str(), 1);
    setenv("ZELINTERCEPT", "wc", 1);
    {
        // The inner block destroys the pair before its log is read, so that lines still buffered
        // in the log are in the file by then.
        ChanlTestPair p;
        // The server reads: its log gets the command as read.
        CH_write_command(p.client, 44);
        CH_write_long(p.client, 42);
        CH_write_string(p.client, u"hi");
        CH_write_command(p.client, 999);
        CH_flush(p.client);
    }
    unsetenv("ZELINTERCEPTLOC");
    unsetenv("ZELINTERCEPT");
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/ze_intercept.008"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/ze_intercept.009"));
    std::ifstream in(dir.path() + "/ze_intercept.008");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("Mode:  Command Name, Write\n"), std::string::npos) << all;
    EXPECT_NE(all.find("\tCommunication type SOCKET\n"), std::string::npos);
    EXPECT_NE(all.find("[W] Command:      CreateStream\n"), std::string::npos) << all;
    EXPECT_NE(all.find("[W] Long:         42\n"), std::string::npos);
    EXPECT_NE(all.find("[W] NString:      hi\n"), std::string::npos);
    // A code without a name is logged with its number instead of being looked up in the name
    // table, where 999 would lie past the end.
    EXPECT_NE(all.find("[W] Command:      Invalid_Command_Code 999\n"), std::string::npos);
}

// Each log keeps the switches it was opened with: channels made later,
// with another mode or with no log at all, leave its time tags alone.
TEST(ZelIntercept, EachLogKeepsItsOwnSwitches) {
    ZelTestDir dir;
    std::string loc = dir.path() + "/";
    setenv("ZELINTERCEPTLOC", loc.c_str(), 1);
    setenv("ZELINTERCEPT", "wct", 1);
    {
        // Each pair takes two numbers, one for each end, which is why the next pair's client gets
        // 003.
        ChanlTestPair timed; // the client logs into ze_intercept.001
        setenv("ZELINTERCEPT", "wc", 1);
        ChanlTestPair plain; // into .003
        unsetenv("ZELINTERCEPTLOC");
        ChanlTestPair unlogged;
        // The write comes after the other two pairs were made. Switches shared by all logs would
        // by now have lost the time tag.
        CH_write_long(timed.client, 42);
        CH_flush(timed.client);
        CH_write_long(plain.client, 43);
        CH_flush(plain.client);
    }
    unsetenv("ZELINTERCEPT");
    // Returns a log's whole text. A file that does not exist yields an empty string, so a missing
    // log fails the searches below.
    auto text = [&](const char* name) {
        std::ifstream in(dir.path() + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string timed = text("ze_intercept.001");
    size_t at = timed.find("] Long:         42\n");
    ASSERT_NE(at, std::string::npos) << timed;
    // "[W mm:ss] Long: ..."
    ASSERT_GE(at, 8u);
    // at is the position of the closing bracket. "[W " has 3 characters and "mm:ss" has 5, so the
    // tag starts 8 before it. Without a time the bracket would follow the W directly and the
    // comparison would fail.
    EXPECT_EQ(timed.substr(at - 8, 3), "[W ") << timed;
    EXPECT_NE(text("ze_intercept.003").find("[W] Long:         43\n"), std::string::npos);
}

// A log opened with flushing keeps flushing after a channel without it is
// made: its lines are in the file while its channel is still open.
TEST(ZelIntercept, FlushingStaysWithItsLog) {
    ZelTestDir dir;
    std::string loc = dir.path() + "/";
    setenv("ZELINTERCEPTLOC", loc.c_str(), 1);
    // T asks for the longer time with hours, hh:mm:ss, in place of the mm:ss that t gives, and f
    // for flushing.
    setenv("ZELINTERCEPT", "wTf", 1);
    ChanlTestPair flushed; // the client logs into ze_intercept.001
    setenv("ZELINTERCEPT", "wc", 1);
    ChanlTestPair plain;
    unsetenv("ZELINTERCEPTLOC");
    unsetenv("ZELINTERCEPT");
    CH_write_long(flushed.client, 42);
    // Neither the channel nor its log has been flushed or closed by the test at this point, so the
    // line can be in the file only if the log flushed itself.
    std::ifstream in(dir.path() + "/ze_intercept.001");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n\[W \d\d:\d\d:\d\d\] Long:         42\n)")))
        << text;
}

TEST(ZelIntercept, NoLocationNoLog) {
    unsetenv("ZELINTERCEPTLOC");
    setenv("ZELINTERCEPT", "RWC", 1);
    // Both outputs start with non-zero values so that the checks prove the call resets them.
    FILE* f = reinterpret_cast<FILE*>(1);
    unsigned short flags = 1;
    char path[64];
    // Having no location is not an error: the call returns 0 and the null file tells the caller
    // that nothing is logged, even though a mode is set.
    EXPECT_EQ(INTERCEPT_open_io(&f, &flags, path, sizeof path, nullptr), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(flags, 0);
    unsetenv("ZELINTERCEPT");
}

} // namespace
