// XDR codecs of features, their points and log files: hand-written
// big-endian fixtures, each encoding decoded and encoded again, and every
// truncation refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "zeldataxdr.h"
#include "zelxdrrec.h"

namespace {

using XdBytes = std::vector<unsigned char>;
using XdCodec = std::function<bool(XDR*)>;

// Encodes through the given codec and returns just the bytes it wrote. A failed codec gives an
// empty result, which no expected fixture equals.
XdBytes xdRun(ZES_XDR_TEXT* text, const XdCodec& codec) {
    // A memory stream does not grow, so this size is the limit for a record; beyond it the codec
    // fails.
    std::vector<char> buf(16384);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    ZES_xdr_set_text(&x, text);
    bool ok = codec(&x);
    // The position is the number of bytes written and has to be taken before the stream is
    // destroyed.
    u_int n = xdr_getpos(&x);
    xdr_destroy(&x);
    return ok ? XdBytes(buf.begin(), buf.begin() + n) : XdBytes();
}

// Returns the codec's own verdict. The stream ends exactly where the bytes do, so a codec that
// wants more fails; bytes left over are not noticed here.
bool xdDecodeBytes(ZES_XDR_TEXT* text, const XdBytes& bytes, const XdCodec& codec) {
    // xdrmem_create takes a writable pointer, so the constant input is copied.
    std::vector<char> buf(bytes.begin(), bytes.end());
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    ZES_xdr_set_text(&x, text);
    bool ok = codec(&x);
    xdr_destroy(&x);
    return ok;
}

// Most significant byte first: 0xC gives 00 00 00 0c.
void xdBe(XdBytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// High word first: 5000000000 becomes 00000001, then 2a05f200.
void xdBe64(XdBytes& b, uint64_t v) {
    xdBe(b, static_cast<uint32_t>(v >> 32));
    xdBe(b, static_cast<uint32_t>(v));
}
// Takes over the bit pattern unchanged: 2.5 is 4004000000000000.
void xdBeDouble(XdBytes& b, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    xdBe64(b, v);
}
// A text in the current form (count with the terminator, bytes, padding)
// or the older XDR string.
void xdText(XdBytes& b, const std::string& s, bool current) {
    // "LOG_A" has count 6 in the current form and 5 in the older one, and takes 12 bytes in both.
    // An empty text differs in size: count 1, a zero and padding make 8 bytes, against a bare zero
    // count of 4.
    size_t n = current ? (s.empty() ? 1 : s.size() + 1) : s.size();
    xdBe(b, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i)
        b.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    // Counts from the start of the whole fixture, which works because each earlier item ends on a
    // multiple of four.
    while (b.size() % 4 != 0)
        b.push_back(0);
}

// Holds the text settings taken from a client channel of each release. The channel pairs are
// declared first, so they exist before the settings are read and are destroyed after them.
struct XdCoders {
    ChanlTestPair current{92011};
    ChanlTestPair older{92006};
    ZES_XDR_TEXT now = {};
    ZES_XDR_TEXT old = {};
    XdCoders() {
        ZES_xdr_text_from_channel(&now, current.client);
        ZES_xdr_text_from_channel(&old, older.client);
    }
};

// Builds a two-point line with heights and no measures; the caller frees it with ZES_shape_free.
ZE_SHAPE xdLine() {
    ZE_SHAPE s = nullptr;
    ZES_shape_create(nullptr, &s);
    ZES_shape_allocate(s, 2, 1, 0);
    s->numofpts = 2;
    // The first x does not fit 32 bits, which makes the two forms give different results.
    const ZE_INT64 pts[4] = {5000000000LL, -2, 3, 4};
    std::memcpy(s->pts, pts, sizeof pts);
    s->z[0] = -7;
    s->z[1] = 8;
    s->fid = 9;
    s->entity = ZE_LINE_SHAPE;
    // Lowest x and y, then highest x and y, in agreement with the points above.
    const ZE_INT64 env[4] = {3, -2, 5000000000LL, 4};
    std::memcpy(s->envelope, env, sizeof env);
    s->zrange[0] = -7;
    s->zrange[1] = 8;
    s->area = 0;
    s->length = 2.5;
    s->flag_word = 3;
    return s;
}

// Runs the same line through both forms: encode and compare, decode, encode again, then refuse
// each cut. Coordinates take eight bytes in the current form and four in the older, so the
// fixtures come to 164 and 104 bytes.
TEST(ZelXdrDataRecords, FeaturesAndTheirPointsByHand) {
    XdCoders c;
    ZE_SHAPE s = xdLine();
    struct Form {
        const char* name;
        bool current;
    } forms[] = {{"current", true}, {"older", false}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        XdCodec enc = [&](XDR* x) {
            // The marks are passed as zero, yet the fixture expects 1, 1, 0, 1: on encoding they
            // are derived from the shape, not from these fields.
            ZES_XDR_FEATURE f = {s, 0, 0, 0, 0};
            bool ok = form.current ? xdr_FEATURE_STRUCT(x, &f) : xdr_FEATURE_STRUCT_83(x, &f);
            ok = ok && (form.current ? xdr_FEATURE_XYPTS(x, s) : xdr_FEATURE_XYPTS_83(x, s));
            ok = ok && (form.current ? xdr_FEATURE_ZPTS(x, s) : xdr_FEATURE_ZPTS_83(x, s));
            return ok;
        };
        XdBytes want;
        xdBe(want, 0); // the word at 4
        xdBe(want, 9);
        xdBe(want, 2);
        xdBe(want, ZE_LINE_SHAPE); // a short takes four bytes
        // Envelope, height range and two zeros. In the older form the cast keeps the low 32 bits,
        // so 5000000000 goes out as 705032704.
        for (int64_t v : {3LL, -2LL, 5000000000LL, 4LL, -7LL, 8LL, 0LL, 0LL}) {
            if (form.current)
                xdBe64(want, static_cast<uint64_t>(v));
            else
                xdBe(want, static_cast<uint32_t>(v));
        }
        xdBeDouble(want, 0);
        xdBeDouble(want, 2.5);
        for (uint32_t mark : {1u, 1u, 0u, 1u})
            xdBe(want, mark);
        if (form.current)
            xdBe(want, 3); // the flag word
        // The point pairs come first, then the heights as a run of their own, matching the order
        // of the codec calls.
        for (int64_t v : {5000000000LL, -2LL, 3LL, 4LL, -7LL, 8LL}) {
            if (form.current)
                xdBe64(want, static_cast<uint64_t>(v));
            else
                xdBe(want, static_cast<uint32_t>(v));
        }
        XdBytes got = xdRun(&c.now, enc);
        EXPECT_EQ(got, want);

        // Decoded into a record that has arrays for the announced parts.
        ZE_SHAPE back = nullptr;
        ZES_shape_create(nullptr, &back);
        // The order matters: the header supplies the point count and the marks, the arrays are
        // allocated from them, and only then can the points be read.
        XdCodec dec = [&](XDR* x) {
            ZES_XDR_FEATURE f = {back, 0, 0, 0, 0};
            bool ok = form.current ? xdr_FEATURE_STRUCT(x, &f) : xdr_FEATURE_STRUCT_83(x, &f);
            // Looks at the marks only if the header was decoded; otherwise the truncated inputs
            // below would fail here instead of being counted as refused.
            EXPECT_TRUE(!ok || (f.has_points == 1 && f.has_z == 1 && f.has_m == 0));
            ok = ok && ZES_shape_allocate(back, back->numofpts, f.has_z, f.has_m) == 0;
            ok = ok && (form.current ? xdr_FEATURE_XYPTS(x, back) : xdr_FEATURE_XYPTS_83(x, back));
            ok = ok && (form.current ? xdr_FEATURE_ZPTS(x, back) : xdr_FEATURE_ZPTS_83(x, back));
            return ok;
        };
        ASSERT_TRUE(xdDecodeBytes(&c.now, want, dec));
        EXPECT_EQ(back->numofpts, 2);
        EXPECT_EQ(back->z[0], -7);
        // The older form keeps the low 32 bits, sign-extended.
        EXPECT_EQ(back->pts[0], form.current ? 5000000000LL : static_cast<int32_t>(5000000000LL));
        XdBytes again = xdRun(&c.now, [&](XDR* x) {
            ZES_XDR_FEATURE f = {back, 0, 0, 0, 0};
            return (form.current ? xdr_FEATURE_STRUCT(x, &f) : xdr_FEATURE_STRUCT_83(x, &f)) &&
                   (form.current ? xdr_FEATURE_XYPTS(x, back) : xdr_FEATURE_XYPTS_83(x, back)) &&
                   (form.current ? xdr_FEATURE_ZPTS(x, back) : xdr_FEATURE_ZPTS_83(x, back));
        });
        if (form.current) {
            EXPECT_EQ(again, want);
        }
        // Every truncation is refused.
        for (size_t cut = 0; cut < want.size(); cut += 4) {
            XdBytes part(want.begin(), want.begin() + cut);
            // Each cut may leave arrays in the record, so it is replaced every time. The decoder
            // captures the pointer by reference and sees the new one.
            ZES_shape_free(back);
            back = nullptr;
            ZES_shape_create(nullptr, &back);
            EXPECT_FALSE(xdDecodeBytes(&c.now, part, dec)) << cut;
        }
        ZES_shape_free(back);
    }
    ZES_shape_free(s);
}

TEST(ZelXdrDataRecords, MeasuresOfARecordWithoutAnArrayAreReadAndDropped) {
    XdCoders c;
    XdBytes b;
    xdBe64(b, 11);
    xdBe64(b, 12);
    // A word behind the two measures that must stay unread; the position check shows that it does.
    xdBe(b, 0xdeadbeef);
    ZE_SHAPE s = nullptr;
    ZES_shape_create(nullptr, &s);
    // Sets the count without allocating arrays: the measures still have to be consumed, two times
    // eight bytes, although there is nowhere to put them.
    s->numofpts = 2;
    std::vector<char> buf(b.begin(), b.end());
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    ZES_xdr_set_text(&x, &c.now);
    EXPECT_TRUE(xdr_FEATURE_MVALS(&x, s));
    EXPECT_EQ(xdr_getpos(&x), 16u); // in step for what follows
    // Points need arrays that hold the count.
    EXPECT_FALSE(xdr_FEATURE_XYPTS(&x, s));
    xdr_destroy(&x);
    ZES_shape_free(s);
}

// The fixture comes to 136 bytes in the current form and 108 in the older. The difference is the
// seven empty texts, each four bytes shorter in the older form.
TEST(ZelXdrDataRecords, LogFilesInBothTextForms) {
    XdCoders c;
    _ZE_LogFile l = {};
    ZES_loginfo_initialize(&l);
    // Twelve bytes are five UTF-16 units and the terminator.
    std::memcpy(l.logfile_name, u"LOG_A", 12);
    std::memcpy(l.table_name, u"ROADS", 12);
    l.registration_id = 1;
    l.logfile_id = 2;
    l.logfile_data_id = 3;
    l.flags = 0xC;
    l.session_tag = 5;
    l.layer_id = 6;
    l.registration.id = 1;
    std::memcpy(l.registration.table, u"ROADS", 12);
    l.logfile_pool_id = 44; // not coded
    for (bool current : {true, false}) {
        SCOPED_TRACE(current);
        // Text settings and codec are switched together, whereas the feature test uses the current
        // settings for both forms.
        ZES_XDR_TEXT* t = current ? &c.now : &c.old;
        XdBytes want;
        xdText(want, "LOG_A", current);
        xdText(want, "ROADS", current);
        xdText(want, "", current);
        // Log file id, data id, flags, session tag, layer id and registration id, each as one
        // word.
        for (uint32_t v : {2u, 3u, 0xCu, 5u, 6u, 1u})
            xdBe(want, v);
        // The registration's own sequence.
        xdBe(want, 1);
        xdText(want, "", current);
        xdText(want, "ROADS", current);
        for (int i = 0; i < 4; ++i)
            xdText(want, "", current);
        for (int i = 0; i < 4; ++i)
            xdBe(want, 0);
        xdText(want, "", current);
        XdCodec enc = [&](XDR* x) {
            return (current ? xdr_LOGFILE(x, &l) : xdr_LOGFILE_91(x, &l)) != 0;
        };
        EXPECT_EQ(xdRun(t, enc), want);
        _ZE_LogFile back = {};
        XdCodec dec = [&](XDR* x) {
            return (current ? xdr_LOGFILE(x, &back) : xdr_LOGFILE_91(x, &back)) != 0;
        };
        ASSERT_TRUE(xdDecodeBytes(t, want, dec));
        EXPECT_EQ(std::u16string(back.logfile_name), u"LOG_A");
        EXPECT_EQ(back.flags, 0xC);
        // The source held 44, so a zero here proves that the field did not travel.
        EXPECT_EQ(back.logfile_pool_id, 0);
        EXPECT_EQ(xdRun(t,
                        [&](XDR* x) {
                            return (current ? xdr_LOGFILE(x, &back) : xdr_LOGFILE_91(x, &back)) !=
                                   0;
                        }),
                  want);
        // Steps over the four-byte units of XDR; the last cut leaves out only the final unit of
        // the closing empty text.
        for (size_t cut = 0; cut < want.size(); cut += 4)
            EXPECT_FALSE(xdDecodeBytes(t, XdBytes(want.begin(), want.begin() + cut), dec)) << cut;
    }
}

} // namespace
