// XDR codecs of the schema records: hand-written bytes of XML tags, the
// server configuration's forms and the instance configuration's forms,
// the message and request records, round trips and truncations refused.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "zelschemawire.h"
#include "zelxdrrec.h"

namespace {

using XsBytes = std::vector<unsigned char>;
using XsCodec = std::function<bool(XDR*, void*)>;

// The field is zeroed first, so whatever follows the copied text is the terminator. The text must
// be shorter than N units: nothing here cuts it, and a text of exactly N would leave no
// terminating zero.
template <size_t N> void xsSet(WCHAR (&field)[N], const std::u16string& s) {
    std::memset(field, 0, sizeof field);
    std::copy(s.begin(), s.end(), field);
}

// Runs one codec over a memory stream and returns just the bytes it produced. A codec that fails,
// for instance because the record outgrows the 32768-byte buffer, gives an empty vector, which
// then differs from any hand-written expectation.
XsBytes xsEncode(ZES_XDR_TEXT* text, const XsCodec& codec, void* record) {
    std::vector<char> buf(32768);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    // The text coder belongs to the stream, so it must be attached before the codec meets its
    // first text. The same codec yields different bytes with another coder.
    ZES_xdr_set_text(&x, text);
    bool ok = codec(&x, record);
    // The position is the encoded length and has to be read while the stream still exists.
    u_int n = xdr_getpos(&x);
    xdr_destroy(&x);
    return ok ? XsBytes(buf.begin(), buf.begin() + n) : XsBytes();
}

// The reverse of xsEncode. Success means that the codec found everything it wanted; bytes left
// over after the last item are not reported. On failure the record may already hold the items
// decoded before the failing one.
bool xsDecode(ZES_XDR_TEXT* text, const XsCodec& codec, const XsBytes& bytes, void* record) {
    std::vector<char> buf(bytes.begin(), bytes.end());
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    ZES_xdr_set_text(&x, text);
    bool ok = codec(&x, record);
    xdr_destroy(&x);
    return ok;
}

// Appends one XDR unit, high byte first whatever the host's byte order: 9000 is 0x2328 and becomes
// 0, 0, 0x23, 0x28.
void xsBe(XsBytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// A text in the current coder form: byte count with the terminator, bytes,
// padding.
void xsText(XsBytes& b, const std::string& s) {
    // The count includes the terminator but not the padding. "/tmp" gives count 5, four
    // characters, one zero and three padding bytes, 12 in all; an empty text still needs 4 + 1,
    // padded to 8.
    xsBe(b, static_cast<uint32_t>(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    // Padding is measured on the whole buffer, not on this item, which works because every item
    // appended before it also ended on a multiple of four.
    while (b.size() % 4 != 0)
        b.push_back(0);
}
// An XDR string: length, bytes, padding.
void xsString(XsBytes& b, const std::string& s) {
    // No terminator is counted or sent, so an empty string is the bare length, 4 bytes, where the
    // current text form takes 8.
    xsBe(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    while (b.size() % 4 != 0)
        b.push_back(0);
}

// Two text coders for the tests, each taken from the client side of a channel pair. The release
// given to the pair selects the form: 92011 yields the counted text with a terminator, 92006 the
// plain XDR string.
struct XsCoders {
    ChanlTestPair current{92011};
    ChanlTestPair older{92006};
    ZES_XDR_TEXT now = {};
    ZES_XDR_TEXT old = {};
    XsCoders() {
        ZES_xdr_text_from_channel(&now, current.client);
        ZES_xdr_text_from_channel(&old, older.client);
    }
};

// Every strict prefix of a valid encoding fails.
void xsRefusesTruncation(ZES_XDR_TEXT* text, const XsCodec& codec, const XsBytes& bytes,
                         size_t record_size) {
    // One scratch record serves all the cuts and is not reset between them, so a codec must refuse
    // a short input whatever an earlier attempt left in the fields. It starts as zeros and has 16
    // spare bytes.
    std::vector<unsigned char> rec(record_size + 16);
    // XDR items fill whole 4-byte units, so cutting at each multiple of four covers each item
    // boundary. The loop starts with no bytes at all and stops one unit short of the full
    // encoding.
    for (size_t n = 0; n < bytes.size(); n += 4) {
        XsBytes cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_FALSE(xsDecode(text, codec, cut, rec.data())) << "prefix of " << n << " bytes";
    }
}

TEST(SchemaXdr, XmlTagBothTextForms) {
    XsCoders c;
    XMLTAG_INFO t;
    ZES_initialize_xmltag(&t);
    xsSet(t.name, u"/a");
    t.data_type = 2;
    t.alias = -1;
    t.excluded = 7; // any non-zero value is true
    XsCodec codec = [](XDR* x, void* r) {
        return xdr_ZE_XMLTAGINFO_RECORD(x, static_cast<XMLTAG_INFO*>(r)) != 0;
    };
    // The expected bytes are built by hand rather than by a round trip, so an error made alike in
    // encoding and decoding would still show. The order is name, data type, alias, a text left
    // empty here, then the flag: 8 + 4 + 4 + 8 + 4 = 28 bytes.
    XsBytes want;
    xsText(want, "/a");
    xsBe(want, 2);
    xsBe(want, 0xffffffff);
    xsText(want, "");
    xsBe(want, 1);
    EXPECT_EQ(xsEncode(&c.now, codec, &t), want);
    // The same record through the older coder. Only the two texts change: "/a" still pads to 8
    // bytes, but the empty text shrinks from 8 to 4, giving 24 bytes.
    XsBytes old;
    xsString(old, "/a");
    xsBe(old, 2);
    xsBe(old, 0xffffffff);
    xsString(old, "");
    xsBe(old, 1);
    EXPECT_EQ(xsEncode(&c.old, codec, &t), old);
    XMLTAG_INFO back;
    ZES_initialize_xmltag(&back);
    ASSERT_TRUE(xsDecode(&c.old, codec, old, &back));
    EXPECT_EQ(std::u16string(back.name), u"/a");
    EXPECT_EQ(back.alias, -1);
    // The flag does not come back as it was set: 7 was sent as 1, and 1 is what the reader stores.
    EXPECT_EQ(back.excluded, 1);
    xsRefusesTruncation(&c.now, codec, want, sizeof(XMLTAG_INFO));
}

// The sample record shared by the server configuration tests. The trim locking type 3 and the grid
// limit 9000 differ from the 1 and 8000 expected where a form lacks them, so a carried value
// cannot be mistaken for a filled one.
_ZE_ServerInfoRecord xsServerInfo() {
    _ZE_ServerInfoRecord s;
    ZES_initialize_serverinfo(&s);
    s.max_connections = 48;
    s.layer_autolocking = 5; // a flag: travels as true
    xsSet(s.temp_dir, u"/tmp");
    xsSet(s.os_name, u"Linux");
    s.disable_dc = 1;
    s.trim_locking = 3;
    s.max_grids_per_feat = 9000;
    s.reserved68 = 68;
    return s;
}

TEST(SchemaXdr, ServerConfigurationForms) {
    XsCoders c;
    _ZE_ServerInfoRecord s = xsServerInfo();
    // The forms share one signature, so a single adapter turns each function into the untyped
    // codec that the helpers take.
    auto codecOf = [](bool_t (*f)(XDR*, _ZE_ServerInfoRecord*)) {
        return XsCodec(
            [f](XDR* x, void* r) { return f(x, static_cast<_ZE_ServerInfoRecord*>(r)) != 0; });
    };
    XsBytes b91 = xsEncode(&c.now, codecOf(xdr_SERVERINFO_91), &s);
    XsBytes b92 = xsEncode(&c.now, codecOf(xdr_SERVERINFO_92b1), &s);
    XsBytes cur = xsEncode(&c.now, codecOf(xdr_SERVERINFO), &s);
    // 42 numbers and flags, six texts (an empty one takes 8 bytes, "/tmp"
    // and "Linux" 12).
    ASSERT_EQ(b91.size(), 42u * 4 + 8 + 12 + 8 + 8 + 12 + 8);
    EXPECT_EQ(XsBytes(b91.begin(), b91.begin() + 4), (XsBytes{0, 0, 0, 48}));
    // The eleventh item: the layer autolocking flag, as true.
    EXPECT_EQ(XsBytes(b91.begin() + 40, b91.begin() + 44), (XsBytes{0, 0, 0, 1}));
    // The current form ends with the trim locking type and then the grids.
    ASSERT_EQ(b92.size(), b91.size() + 4);
    ASSERT_EQ(cur.size(), b91.size() + 8);
    // 3 is the trim locking type and 0x2328 is 9000. The 92b1 form has only the first of these two
    // items, which is why it is 4 bytes shorter.
    EXPECT_EQ(XsBytes(cur.end() - 8, cur.end()), (XsBytes{0, 0, 0, 3, 0, 0, 0x23, 0x28}));
    // By release: the reader of the shorter forms fills what is missing.
    struct Case {
        LONG release;
        const XsBytes* bytes;
        LONG trim;
        LONG grids;
    } cases[] = {{92011, &cur, 3, 9000}, {92008, &b92, 3, 8000}, {89103, &b91, 1, 8000}};
    // Each release must write exactly the bytes of its own form and read them back. 92008 loses
    // the grid limit and reads 8000; 89103 loses the trim locking type as well and reads 1.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.release);
        LONG rel = k.release;
        XsCodec by = [rel](XDR* x, void* r) {
            return xdr_SERVERINFO_ByRelease(x, static_cast<_ZE_ServerInfoRecord*>(r), rel) != 0;
        };
        EXPECT_EQ(xsEncode(&c.now, by, &s), *k.bytes);
        _ZE_ServerInfoRecord back;
        ZES_initialize_serverinfo(&back);
        ASSERT_TRUE(xsDecode(&c.now, by, *k.bytes, &back));
        EXPECT_EQ(back.max_connections, 48);
        EXPECT_EQ(back.layer_autolocking, 1);
        EXPECT_EQ(std::u16string(back.temp_dir), u"/tmp");
        EXPECT_EQ(back.disable_dc, 1);
        EXPECT_EQ(back.trim_locking, k.trim);
        EXPECT_EQ(back.max_grids_per_feat, k.grids);
        // The release decides the form, not the length received. A current record without its last
        // four bytes must therefore fail, and must not be taken for the shorter form with 8000
        // filled in.
        xsRefusesTruncation(&c.now, by, *k.bytes, sizeof(_ZE_ServerInfoRecord));
    }
    // The oldest form: the field after the distinct values travels, the trim
    // locking type reads as 1.
    XsBytes tp = xsEncode(&c.now, codecOf(xdr_SERVERINFO_TechPrv), &s);
    // 25 numbers and flags and three texts: 100 + 28 = 128 bytes.
    ASSERT_EQ(tp.size(), 25 * 4 + 8 + 12 + 8);
    // Ten items of 4 bytes come before offset 40. The later forms have the autolocking flag there;
    // this one has reserved68.
    EXPECT_EQ(XsBytes(tp.begin() + 40, tp.begin() + 44), (XsBytes{0, 0, 0, 68}));
    _ZE_ServerInfoRecord back;
    ZES_initialize_serverinfo(&back);
    // A marker value: this form has no grid limit and its reader does not supply one, so 1234 must
    // survive the decoding.
    back.max_grids_per_feat = 1234;
    ASSERT_TRUE(xsDecode(&c.now, codecOf(xdr_SERVERINFO_TechPrv), tp, &back));
    EXPECT_EQ(back.reserved68, 68);
    EXPECT_EQ(back.trim_locking, 1);
    EXPECT_EQ(back.max_grids_per_feat, 1234);
    EXPECT_EQ(std::u16string(back.temp_dir), u"/tmp");
}

TEST(SchemaXdr, InstanceConfigurationForms) {
    XsCoders c;
    ZE_INSTANCE_CONFIGW cfg;
    std::memset(&cfg, 0, sizeof cfg);
    unsigned char* base = reinterpret_cast<unsigned char*>(&cfg);
    // The structure begins with 27 consecutive 4-byte numbers. Giving number i the value 10 + i
    // makes each one recognisable, so a swapped or skipped field shows in the bytes: max_layers,
    // number 17, is 27 and max_time_diff, number 26, is 36.
    for (int i = 0; i < 27; ++i) {
        LONG v = 10 + i;
        std::memcpy(base + 4 * i, &v, 4);
    }
    xsSet(cfg.home_path, u"/h");
    xsSet(cfg.tmp_path, u"/t");
    cfg.dbms_id = 11;
    cfg.reserved3184 = 32;
    cfg.client_count = 3;
    cfg.state_caching = 1;
    cfg.tcp_keepalive = 0;
    cfg.instance_read_only = 1;
    cfg.default_precision = 64;
    cfg.state_autolocking = 1;
    auto codecOf = [](bool_t (*f)(XDR*, ZE_INSTANCE_CONFIGW*)) {
        return XsCodec(
            [f](XDR* x, void* r) { return f(x, static_cast<ZE_INSTANCE_CONFIGW*>(r)) != 0; });
    };
    // Newest: 27 longs, three texts, dbms id, client count, field 32, two
    // ints, read-only, precision, the autolocking bool.
    XsBytes want;
    // The whole record takes 108 bytes of numbers, 24 of texts (each of the three pads to 8) and
    // 32 for the last eight items, 164 in all.
    for (int i = 0; i < 27; ++i)
        xsBe(want, static_cast<uint32_t>(10 + i));
    xsText(want, "/h");
    xsText(want, "");
    xsText(want, "/t");
    for (uint32_t v : {11u, 3u, 32u, 1u, 0u, 1u, 64u, 1u})
        xsBe(want, v);
    EXPECT_EQ(xsEncode(&c.now, codecOf(xdr_ZE_INSTANCE_CONFIG), &cfg), want);
    XsBytes f83 = xsEncode(&c.now, codecOf(xdr_ZE_INSTANCE_CONFIG_83), &cfg);
    XsBytes f801 = xsEncode(&c.now, codecOf(xdr_ZE_INSTANCE_CONFIG_801), &cfg);
    // The older forms are plain prefixes of the newest. The 83 form stops before the precision and
    // the autolocking bool, the 801 form also before the read-only flag: 156 and 152 bytes.
    EXPECT_EQ(f83, XsBytes(want.begin(), want.end() - 8));
    EXPECT_EQ(f801, XsBytes(want.begin(), want.end() - 12));
    // The 3.0 form: fewer longs; decoding zeroes four fields and keeps the
    // others it lacks.
    XsBytes f30;
    // Seven of the 27 numbers do not travel: 2, 3, 4, 16, 18, 19 and 23. The three texts keep
    // their places, and only the dbms id and the client count follow them.
    for (int i : {0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 20, 21, 22, 24, 25, 26})
        xsBe(f30, static_cast<uint32_t>(10 + i));
    xsText(f30, "/h");
    xsText(f30, "");
    xsText(f30, "/t");
    xsBe(f30, 11);
    xsBe(f30, 3);
    EXPECT_EQ(xsEncode(&c.now, codecOf(xdr_ZE_INSTANCE_CONFIG_30), &cfg), f30);
    ZE_INSTANCE_CONFIGW back;
    // Filling the target with 0x22 tells a field the decoder set to zero from one it never
    // touched, which reads as 0x22222222.
    std::memset(&back, 0x22, sizeof back);
    ASSERT_TRUE(xsDecode(&c.now, codecOf(xdr_ZE_INSTANCE_CONFIG_30), f30, &back));
    EXPECT_EQ(back.reserved8[0], 0);
    EXPECT_EQ(back.reserved8[1], 0);
    EXPECT_EQ(back.reserved64, 0);
    EXPECT_EQ(back.max_registrations, 0);
    EXPECT_EQ(back.reserved8[2], 0x22222222); // kept
    EXPECT_EQ(back.max_layers, 27);
    EXPECT_EQ(back.max_time_diff, 36);
    EXPECT_EQ(std::u16string(back.tmp_path), u"/t");
    EXPECT_EQ(back.client_count, 3);
    // The newest form read back.
    std::memset(&back, 0, sizeof back);
    ASSERT_TRUE(xsDecode(&c.now, codecOf(xdr_ZE_INSTANCE_CONFIG), want, &back));
    EXPECT_EQ(std::memcmp(&back, &cfg, sizeof cfg), 0);
    xsRefusesTruncation(&c.now, codecOf(xdr_ZE_INSTANCE_CONFIG), want, sizeof(ZE_INSTANCE_CONFIGW));
    // An older listener's shorter record does not read as the newest.
    EXPECT_FALSE(xsDecode(&c.now, codecOf(xdr_ZE_INSTANCE_CONFIG), f83, &back));
}

TEST(SchemaXdr, MessageAndRequest) {
    XsCoders c;
    ZES_XDR_MESSAGE m = {};
    m.code = -51;
    std::strcpy(m.text, "ORA-01017");
    XsCodec mc = [](XDR* x, void* r) {
        return xdr_MESSAGE(x, static_cast<ZES_XDR_MESSAGE*>(r)) != 0;
    };
    XsBytes want;
    // -51 in two's complement. The text after it is a plain XDR string although the current coder
    // is attached, so this record does not depend on the coder's form.
    xsBe(want, 0xffffffcd);
    xsString(want, "ORA-01017");
    EXPECT_EQ(xsEncode(&c.now, mc, &m), want);
    ZES_XDR_MESSAGE mb = {};
    ASSERT_TRUE(xsDecode(&c.now, mc, want, &mb));
    EXPECT_STREQ(mb.text, "ORA-01017");
    EXPECT_EQ(mb.code, -51);
    // A text past 512 bytes is refused.
    XsBytes longer;
    xsBe(longer, 1);
    xsString(longer, std::string(513, 'm'));
    EXPECT_FALSE(xsDecode(&c.now, mc, longer, &mb));

    ZES_XDR_REQUEST r = {};
    r.kind = 500;
    std::strcpy(r.text1, "host");
    std::strcpy(r.text2, "zel");
    std::strcpy(r.text6, "0123456789");
    for (int i = 0; i < 5; ++i)
        r.values[i] = i + 1;
    XsCodec rc = [](XDR* x, void* p) {
        return xdr_REQUEST(x, static_cast<ZES_XDR_REQUEST*>(p)) != 0;
    };
    // The kind, six strings and five numbers, in that order. The three texts left unset still
    // travel, as lengths of zero: 4 + 8 + 8 + 12 + 16 + 20 = 68 bytes.
    XsBytes rw;
    xsBe(rw, 500);
    xsString(rw, "host");
    xsString(rw, "zel");
    xsString(rw, "");
    xsString(rw, "");
    xsString(rw, "");
    xsString(rw, "0123456789");
    for (uint32_t v = 1; v <= 5; ++v)
        xsBe(rw, v);
    EXPECT_EQ(xsEncode(&c.now, rc, &r), rw);
    ZES_XDR_REQUEST rb = {};
    ASSERT_TRUE(xsDecode(&c.now, rc, rw, &rb));
    EXPECT_STREQ(rb.text6, "0123456789");
    EXPECT_EQ(rb.values[4], 5);
    xsRefusesTruncation(&c.now, rc, rw, sizeof(ZES_XDR_REQUEST));
    // Eleven bytes where ten fit are refused.
    XsBytes over;
    xsBe(over, 500);
    for (int i = 0; i < 5; ++i)
        xsString(over, "");
    xsString(over, "01234567890");
    EXPECT_FALSE(xsDecode(&c.now, rc, over, &rb));
}

// Supplies bytes to the record stream. It may return fewer than n, and the stream then asks again.
// End of file is turned into -1, so a closed peer fails the decoding instead of counting as a read
// of no bytes.
int xsRecRead(void* handle, void* buf, int n) {
    int fd = *static_cast<int*>(handle);
    long r = read(fd, buf, static_cast<size_t>(n));
    return r > 0 ? static_cast<int>(r) : -1;
}
// The record stream takes any count other than n as a failure, so the result is either all of it
// or -1.
int xsRecWrite(void* handle, void* buf, int n) {
    int fd = *static_cast<int*>(handle);
    return CH_writen(fd, buf, static_cast<size_t>(n)) == n ? n : -1;
}

// An XDR record stream over the socket fd in the current text coder's form.
void xsRecordStream(XDR* x, int* fd, xdr_op op, XsCoders* c) {
    // The stream keeps the pointer to the descriptor, not its value, so the variable behind fd
    // must live as long as the stream.
    xdrrec_create(x, 4096, 8192, reinterpret_cast<char*>(fd), xsRecRead, xsRecWrite);
    // Unlike xdrmem_create, xdrrec_create does not set the direction; it must be set before the
    // first item.
    x->x_op = op;
    ZES_xdr_set_text(x, &c->now);
}

// A child process encodes every schema record in each form into an XDR
// record stream over a socket; this process decodes them.
TEST(SchemaXdr, EveryCodecBetweenProcesses) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The records are built before the fork, so the child encodes from the same values that the
    // parent later compares with.
    _ZE_ServerInfoRecord s = xsServerInfo();
    ZE_INSTANCE_CONFIGW cfg;
    ZES_instance_config_local(&cfg, 11, u"/opt/zel", u"/tmp");
    cfg.max_locks = 77;
    XMLTAG_INFO tag;
    ZES_initialize_xmltag(&tag);
    xsSet(tag.name, u"/r\u00e9");
    tag.alias = 3;
    ZES_XDR_MESSAGE msg = {12, "hello"};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        XsCoders c;
        XDR x;
        int fd = fds[1];
        xsRecordStream(&x, &fd, XDR_ENCODE, &c);
        // Everything goes into one record. The final call marks its end and flushes; without it
        // the last buffered bytes would never reach the parent. The chain stops at the first codec
        // that fails.
        bool ok = xdr_SERVERINFO(&x, &s) && xdr_SERVERINFO_92b1(&x, &s) &&
                  xdr_SERVERINFO_91(&x, &s) && xdr_SERVERINFO_TechPrv(&x, &s) &&
                  xdr_ZE_INSTANCE_CONFIG(&x, &cfg) && xdr_ZE_INSTANCE_CONFIG_83(&x, &cfg) &&
                  xdr_ZE_INSTANCE_CONFIG_801(&x, &cfg) && xdr_ZE_INSTANCE_CONFIG_30(&x, &cfg) &&
                  xdr_ZE_XMLTAGINFO_RECORD(&x, &tag) && xdr_MESSAGE(&x, &msg) &&
                  xdrrec_endofrecord(&x, TRUE);
        xdr_destroy(&x);
        // _exit leaves without running the test framework's exit handlers or flushing output
        // buffers copied from the parent.
        _exit(ok ? 0 : 1);
    }
    // With its own copy of the child's end still open, the parent would never see end of file and
    // would wait forever if the child stopped early.
    close(fds[1]);
    XsCoders c;
    XDR x;
    int fd = fds[0];
    xsRecordStream(&x, &fd, XDR_DECODE, &c);
    // A decoding record stream must be moved to the start of a record before its first item is
    // read.
    ASSERT_TRUE(xdrrec_skiprecord(&x));
    _ZE_ServerInfoRecord back[4];
    for (auto& b : back)
        ZES_initialize_serverinfo(&b);
    // The items carry no tags, so the decoders must run in exactly the order in which the child
    // encoded.
    ASSERT_TRUE(xdr_SERVERINFO(&x, &back[0]));
    ASSERT_TRUE(xdr_SERVERINFO_92b1(&x, &back[1]));
    ASSERT_TRUE(xdr_SERVERINFO_91(&x, &back[2]));
    ASSERT_TRUE(xdr_SERVERINFO_TechPrv(&x, &back[3]));
    EXPECT_EQ(back[0].max_grids_per_feat, 9000);
    EXPECT_EQ(back[0].trim_locking, 3);
    EXPECT_EQ(back[1].trim_locking, 3);
    EXPECT_EQ(back[3].trim_locking, 1);
    for (auto& b : back) {
        EXPECT_EQ(b.max_connections, 48);
        EXPECT_EQ(std::u16string(b.temp_dir), u"/tmp");
    }
    EXPECT_EQ(std::u16string(back[2].os_name), u"Linux");
    // Zeroed targets make the byte comparison of the newest form possible and let a field that a
    // form lacks show as 0.
    ZE_INSTANCE_CONFIGW cb[4] = {};
    ASSERT_TRUE(xdr_ZE_INSTANCE_CONFIG(&x, &cb[0]));
    ASSERT_TRUE(xdr_ZE_INSTANCE_CONFIG_83(&x, &cb[1]));
    ASSERT_TRUE(xdr_ZE_INSTANCE_CONFIG_801(&x, &cb[2]));
    ASSERT_TRUE(xdr_ZE_INSTANCE_CONFIG_30(&x, &cb[3]));
    EXPECT_EQ(std::memcmp(&cb[0], &cfg, sizeof cfg), 0);
    for (auto& b : cb) {
        EXPECT_EQ(b.max_locks, 77);
        EXPECT_EQ(b.dbms_id, 11);
        EXPECT_EQ(std::u16string(b.home_path), u"/opt/zel");
    }
    // The 83 form does carry the read-only flag; -1 is the value that ZES_instance_config_local
    // gave it.
    EXPECT_EQ(cb[1].instance_read_only, -1);
    EXPECT_EQ(cb[2].instance_read_only, 0); // not in the 801 form
    XMLTAG_INFO tb;
    ZES_initialize_xmltag(&tb);
    ASSERT_TRUE(xdr_ZE_XMLTAGINFO_RECORD(&x, &tb));
    // The accented letter shows that a character outside ASCII survives the text coder in both
    // directions.
    EXPECT_EQ(std::u16string(tb.name), u"/r\u00e9");
    EXPECT_EQ(tb.alias, 3);
    ZES_XDR_MESSAGE mb = {};
    ASSERT_TRUE(xdr_MESSAGE(&x, &mb));
    EXPECT_STREQ(mb.text, "hello");
    xdr_destroy(&x);
    int st = 0;
    // The wait comes after all the reading, so a child blocked on a full socket can finish writing
    // first. Exit status 0 means that each codec and the final flush succeeded.
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    close(fds[0]);
}

} // namespace
