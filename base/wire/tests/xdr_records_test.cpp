// The XDR record codecs: hand-written byte fixtures, every codec written,
// read and written again, and every truncation of a valid encoding refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "projeng.h"
#include "zelxdrrec.h"

namespace {

using XrBytes = std::vector<unsigned char>;
using XrCodec = std::function<bool(XDR*, void*)>;

// Zeroes the whole field first, so whatever follows the text reads as terminators. No length is
// checked: s must be shorter than N to leave one.
template <size_t N> void xrSet(WCHAR (&field)[N], const std::u16string& s) {
    std::memset(field, 0, sizeof field);
    std::copy(s.begin(), s.end(), field);
}

// Encodes a record with a text coder over the pair's client channel.
XrBytes xrEncode(ZES_XDR_TEXT* text, const XrCodec& codec, void* record) {
    // This size caps an encoding. A record needing more than 16384 bytes makes the codec fail, and
    // the result is then empty, just as for a refused record, so callers treat an empty vector as
    // failure.
    std::vector<char> buf(16384);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    // The coder has to be attached before the codec runs, because the same record takes a
    // different text form under each coder.
    ZES_xdr_set_text(&x, text);
    bool ok = codec(&x, record);
    // The position is the encoded length, and it must be read before the stream is destroyed.
    u_int n = xdr_getpos(&x);
    xdr_destroy(&x);
    if (!ok)
        return XrBytes();
    return XrBytes(buf.begin(), buf.begin() + n);
}

// Decodes from a buffer exactly as long as the input, so a codec that wants more than it was given
// fails instead of reading spare zeros. The truncation checks depend on this. The copy is needed
// because xdrmem_create takes a writable pointer.
bool xrDecode(ZES_XDR_TEXT* text, const XrCodec& codec, const XrBytes& bytes, void* record,
              u_int* used = nullptr) {
    std::vector<char> buf(bytes.begin(), bytes.end());
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    ZES_xdr_set_text(&x, text);
    bool ok = codec(&x, record);
    // The position is stored even when the codec failed, so it means "bytes consumed" only
    // together with a true result.
    if (used != nullptr)
        *used = xdr_getpos(&x);
    xdr_destroy(&x);
    return ok;
}

// Appends the high byte first, the order XDR uses: 4 becomes 0, 0, 0, 4. Negative numbers come in
// through the conversion to uint32_t, so -1 becomes four 0xff bytes.
void xrBe(XrBytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Holds one coder for each text form. The two release numbers fall on either side of the switch
// that shows in the coders' `current` flag, and the channels live as long as the coders taken from
// them.
struct XrCoders {
    ChanlTestPair current{92011};
    ChanlTestPair older{92006};
    ZES_XDR_TEXT now = {};
    ZES_XDR_TEXT old = {};
    XrCoders() {
        ZES_xdr_text_from_channel(&now, current.client);
        ZES_xdr_text_from_channel(&old, older.client);
    }
};

TEST(ZelXdrRecords, TextFormsByHand) {
    XrCoders c;
    // The byte fixtures below presuppose this split. If a channel stopped yielding the expected
    // flag, these two lines would fail ahead of the byte comparisons.
    EXPECT_EQ(c.now.current, 1);
    EXPECT_EQ(c.old.current, 0);
    ZE_TABLE_LOCK lock = {};
    xrSet(lock.user, u"ann");
    lock.lock_type = 2;
    XrCodec codec = [](XDR* x, void* r) {
        return xdr_ZE_TABLE_LOCK(x, static_cast<ZE_TABLE_LOCK*>(r)) != 0;
    };
    // Current: a byte count with the terminator, the bytes, padding.
    XrBytes want;
    // "ann" counts as 4 here, because the terminator is part of the text. The four bytes then need
    // no padding.
    xrBe(want, 4);
    want.insert(want.end(), {'a', 'n', 'n', 0});
    xrBe(want, 2);
    EXPECT_EQ(xrEncode(&c.now, codec, &lock), want);
    // Older: an XDR string, no terminator on the wire.
    want.clear();
    // Only the count changes, from 4 to 3. The zero after "ann" is now XDR padding up to four
    // bytes, so the rest of the encoding looks the same as in the current form.
    xrBe(want, 3);
    want.insert(want.end(), {'a', 'n', 'n', 0});
    xrBe(want, 2);
    EXPECT_EQ(xrEncode(&c.old, codec, &lock), want);
    ZE_TABLE_LOCK back = {};
    ASSERT_TRUE(xrDecode(&c.old, codec, want, &back));
    EXPECT_EQ(std::u16string(back.user), u"ann");
    EXPECT_EQ(back.lock_type, 2);
    // A text longer than its field is refused.
    XrBytes longer;
    // Forty bytes need no padding and a lock type follows, so the encoding is complete in itself
    // and only the length of the text can cause the refusal.
    xrBe(longer, 40);
    longer.insert(longer.end(), 40, 'x');
    xrBe(longer, 1);
    EXPECT_FALSE(xrDecode(&c.old, codec, longer, &back));
    // A count past the coder's buffer is refused before anything is read.
    XrBytes huge;
    xrBe(huge, 0x7fffffff);
    EXPECT_FALSE(xrDecode(&c.now, codec, huge, &back));
}

// Both halves use the same coder and the same record, so the change of layout comes from the
// record's major number alone: 3 gives the fixed-width description, 9 the string.
TEST(ZelXdrRecords, ReleaseDescriptionByMajorRelease) {
    XrCoders c;
    ZE_RELEASEW r = {};
    r.major = 3;
    r.release = 3020;
    xrSet(r.desc, u"Old server");
    XrCodec codec = [](XDR* x, void* p) {
        return xdr_RELEASE(x, static_cast<ZE_RELEASEW*>(p)) != 0;
    };
    XrBytes b = xrEncode(&c.now, codec, &r);
    // Three longs, 64 characters of four bytes, the release number.
    ASSERT_EQ(b.size(), 12u + 64 * 4 + 4);
    // The description starts after the three longs, at offset 12, and each character fills a whole
    // big-endian word, so 'O' sits in the fourth byte.
    EXPECT_EQ(XrBytes(b.begin() + 12, b.begin() + 16), (XrBytes{0, 0, 0, 'O'}));
    r.major = 9;
    r.reserved = 77;
    b = xrEncode(&c.now, codec, &r);
    // Three longs, a string of 10 bytes padded to 12, the last field, the
    // release number.
    ASSERT_EQ(b.size(), 12u + 4 + 12 + 4 + 4);
    // Offset 28 is 12 bytes of longs, 4 of string count and 12 of padded text. The reserved field
    // goes between the description and the release number.
    EXPECT_EQ(XrBytes(b.begin() + 28, b.begin() + 32), (XrBytes{0, 0, 0, 77}));
    ZE_RELEASEW back = {};
    ASSERT_TRUE(xrDecode(&c.now, codec, b, &back));
    EXPECT_EQ(std::u16string(back.desc), u"Old server");
    EXPECT_EQ(back.reserved, 77);
    EXPECT_EQ(back.release, 3020);
}

TEST(ZelXdrRecords, LayerSecondaryFollowsOnlyWithMixedPrecision) {
    XrCoders c;
    _ZE_LayerRecord l = {};
    l.layer_id = 5;
    xrSet(l.table, u"roads");
    l.layer_flags = 0x8;
    // The secondary reference is set for both encodings below, so its mere presence cannot explain
    // the difference in the last word.
    SgCoordRefCreate(&l.secondary_coordref);
    XrCodec codec = [](XDR* x, void* p) {
        return xdr_LAYER(x, static_cast<_ZE_LayerRecord*>(p)) != 0;
    };
    XrBytes b = xrEncode(&c.now, codec, &l);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(XrBytes(b.end() - 4, b.end()), (XrBytes{0, 0, 0, 1}));
    _ZE_LayerRecord back = {};
    ASSERT_TRUE(xrDecode(&c.now, codec, b, &back));
    // The decoded flags are not simply those written: bit 16 is set in addition to 0x8. Comparing
    // with the original flags would fail.
    EXPECT_EQ(back.layer_flags, 0x8u | 16u);
    EXPECT_EQ(std::u16string(back.table), u"roads");
    // With 0x8 gone the encoding ends in 0 instead of 1, although the secondary reference is still
    // there. The flags decide, not the pointer.
    l.layer_flags = 0x4;
    b = xrEncode(&c.now, codec, &l);
    EXPECT_EQ(XrBytes(b.end() - 4, b.end()), (XrBytes{0, 0, 0, 0}));
    SgCoordRefFree(l.secondary_coordref);
}

// All 32 units are filled, with no terminator, so a zero in the encoded name can only come from
// the codec.
TEST(ZelXdrRecords, RasterColumnDatabaseNameKeepsItsLastUnit) {
    XrCoders c;
    ZE_RASCOLINFO col = {};
    col.id = 3;
    for (int i = 0; i < 32; ++i)
        col.database[i] = static_cast<WCHAR>('a' + i % 26);
    XrCodec codec = [](XDR* x, void* p) {
        return xdr_RASTERCOLUMN(x, static_cast<ZE_RASCOLINFO*>(p)) != 0;
    };
    XrBytes b = xrEncode(&c.old, codec, &col);
    ASSERT_FALSE(b.empty());
    // id, description (empty string), then u_int 32 and the 32 bytes.
    size_t at = 4 + 4;
    // The id takes bytes 0 to 3 and the empty description is just a zero count in bytes 4 to 7,
    // which puts the name's count at offset 8 and its first byte at 12.
    EXPECT_EQ(XrBytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4),
              (XrBytes{0, 0, 0, 32}));
    EXPECT_EQ(b[at + 4 + 29], 'a' + 29 % 26);
    // Unit 30 held 'e' (30 % 26 is 4) but goes out as zero, while unit 31 after it keeps its 'f'.
    // The name is thus ended at 30 units without losing the last one.
    EXPECT_EQ(b[at + 4 + 30], 0);
    EXPECT_EQ(b[at + 4 + 31], 'a' + 31 % 26);
    ZE_RASCOLINFO back = {};
    ASSERT_TRUE(xrDecode(&c.old, codec, b, &back));
    EXPECT_EQ(back.id, 3);
    // Units 0 to 29 and unit 31 are compared, but not unit 30, which was written as zero and
    // cannot match the original.
    EXPECT_EQ(std::u16string(back.database, back.database + 30),
              std::u16string(col.database, col.database + 30));
    EXPECT_EQ(back.database[31], col.database[31]);
}

TEST(ZelXdrRecords, CoordinateReferencesInEachForm) {
    XrCoders c;
    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefSetXY(ref, -180, -90, 1e7);
    SgCoordRefSetZ(ref, -100, 1000);
    SgCoordRefSetCoordSys(ref, 4326);
    // One form of the record: its codec, its exact encoded size, and whether the coordinate system
    // code survives the trip.
    struct Case {
        bool_t (*codec)(XDR*, SG_COORDREF);
        size_t bytes;
        bool keeps_system;
    };
    // The sizes are 108, 112, 116 and 140 bytes. Each form starts from thirteen doubles; the last
    // 24 bytes of the newest are the three cluster tolerances. This reference has a code but no
    // description, so its text adds no more than a length word.
    const Case cases[] = {{xdr_COORDREF_30, 13 * 8 + 4, false},
                          {xdr_COORDREF_83, 13 * 8 + 4 + 4, true},
                          {xdr_COORDREF_91, 13 * 8 + 4 + 8, true},
                          {xdr_COORDREF, 13 * 8 + 4 + 8 + 24, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bytes);
        XrCodec codec = [&](XDR* x, void* p) {
            return k.codec(x, static_cast<SG_COORDREF>(p)) != 0;
        };
        XrBytes b = xrEncode(&c.now, codec, ref);
        ASSERT_EQ(b.size(), k.bytes);
        // The codecs fill an existing object, so one has to be created before each decode. The
        // handle is itself the record pointer, hence `back` and not its address.
        SG_COORDREF back = nullptr;
        SgCoordRefCreate(&back);
        ASSERT_TRUE(xrDecode(&c.now, codec, b, back));
        double x = 0, y = 0, u = 0;
        SgCoordRefGetXY(back, &x, &y, &u);
        EXPECT_EQ(x, -180);
        EXPECT_EQ(u, 1e7);
        int32_t sys = 0;
        SgCoordRefGetCoordSys(back, &sys);
        // The oldest form does not carry the code, so the new object still reports 0 after
        // decoding.
        EXPECT_EQ(sys, k.keeps_system ? 4326 : 0);
        SgCoordRefFree(back);
    }
    SgCoordRefFree(ref);
}

// Copies the bit pattern and writes the high word first, as XDR lays out a double: 1.0 becomes 3f
// f0 and six zero bytes.
void xrBeF64(XrBytes& b, double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    xrBe(b, static_cast<uint32_t>(u >> 32));
    xrBe(b, static_cast<uint32_t>(u));
}

// The current form by hand: thirteen doubles grouped by XY, Z and measure,
// the description as a length and a string, two words and the tolerances.
XrBytes xrCoordrefBytes(const std::string& text, int32_t length_word) {
    XrBytes b;
    // Origins first, then the three scales, their reciprocals and half of each reciprocal. For XY
    // the scale 1e7 gives 1e-7 and 5e-8. The values match the grid set up in the test that uses
    // this, so the two must change together.
    const double doubles[13] = {-180, -90, -100, 0, 1e7, 1000, 1, 1e-7, 1e-3, 1, 5e-8, 5e-4, 0.5};
    for (double d : doubles)
        xrBeF64(b, d);
    // The announced length is separate from the text's own size so that a caller can make them
    // disagree.
    xrBe(b, static_cast<uint32_t>(length_word));
    if (length_word > 0) {
        xrBe(b, static_cast<uint32_t>(text.size()));
        b.insert(b.end(), text.begin(), text.end());
        // Padding by the size of the whole buffer works because everything before the text is a
        // multiple of four: 104 + 4 + 4 bytes.
        while (b.size() % 4 != 0)
            b.push_back(0);
    }
    xrBe(b, 4326); // code
    xrBe(b, 0);
    xrBeF64(b, 0.001);
    xrBeF64(b, 0.01);
    xrBeF64(b, 0.5);
    return b;
}

TEST(ZelXdrRecords, CoordinateReferenceCarriesItsSystemText) {
    XrCoders c;
    XrCodec codec = [](XDR* x, void* p) {
        return xdr_COORDREF(x, static_cast<SG_COORDREF>(p)) != 0;
    };
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    SgCoordRefSetXY(ref, -180, -90, 1e7);
    SgCoordRefSetZ(ref, -100, 1000);
    SgCoordRefSetM(ref, 0, 1);
    ASSERT_EQ(SgCoordRefSetById(ref, 4326), 0);
    SgCoordRefSetXYClusterTol(ref, 0.001);
    SgCoordRefSetZClusterTol(ref, 0.01);
    SgCoordRefSetMClusterTol(ref, 0.5);
    char text[SG_DESCRIPTION_MAX];
    SgCoordRefGetDescription(ref, text);
    // An empty description would leave the string out of the encoding, and the comparison below
    // would no longer cover it.
    ASSERT_STRNE(text, "");
    const std::string wkt = text;

    // What is written is the hand-made form, byte for byte.
    XrBytes want = xrCoordrefBytes(wkt, static_cast<int32_t>(wkt.size()));
    XrBytes wrote = xrEncode(&c.now, codec, ref);
    // Equal sizes keep the loop's index inside both vectors. Comparing byte by byte names the
    // first offset that differs.
    ASSERT_EQ(wrote.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(wrote[i], want[i]) << "byte " << i;

    // Read back: grid, code, tolerances and the system from its text.
    SG_COORDREF back = nullptr;
    SgCoordRefCreate(&back);
    ASSERT_TRUE(xrDecode(&c.now, codec, want, back));
    char got[SG_DESCRIPTION_MAX];
    SgCoordRefGetDescription(back, got);
    EXPECT_EQ(wkt, got);
    int32_t code = 0;
    SgCoordRefGetCoordSys(back, &code);
    EXPECT_EQ(code, 4326);
    double tol = 0;
    SgCoordRefGetZClusterTol(back, &tol);
    // Exact equality is right for a double here, since its bits travel unchanged.
    EXPECT_EQ(tol, 0.01);
    struct pe_object* cs = nullptr;
    ASSERT_EQ(SgCoordRefGetCoordSysObject(back, &cs), 0);
    EXPECT_NE(cs, nullptr);
    // The object handed out belongs to the caller, who has to delete it apart from the reference.
    pe_coordsys_del(cs);
    SgCoordRefFree(back);

    // A text this side cannot read leaves the grid and the code, as on the
    // socket; a length out of bounds or a cut string is refused.
    SgCoordRefCreate(&back);
    // The length 12 is the true size of this text, so the framing is valid and only the content is
    // unreadable. Decoding still succeeds, with an empty description.
    ASSERT_TRUE(xrDecode(&c.now, codec, xrCoordrefBytes("NOT A SYSTEM", 12), back));
    SgCoordRefGetDescription(back, got);
    EXPECT_STREQ(got, "");
    SgCoordRefGetCoordSys(back, &code);
    EXPECT_EQ(code, 4326);
    // The buffer size is itself among the refused values, so the longest accepted length is below
    // it.
    for (int32_t bad : {-1, int32_t(ZES_XDR_TEXT_BUFFER), 0x7fffffff}) {
        SCOPED_TRACE(bad);
        // Starts from a valid encoding with no text, 140 bytes long, and overwrites only the
        // length at bytes 104 to 107.
        XrBytes b = xrCoordrefBytes("", 0);
        // Replace the length word (after the 104 bytes of doubles).
        for (int i = 0; i < 4; ++i)
            b[104 + i] = static_cast<unsigned char>(static_cast<uint32_t>(bad) >> (24 - 8 * i));
        EXPECT_FALSE(xrDecode(&c.now, codec, b, back));
    }
    // A string longer than its announced length is refused.
    EXPECT_FALSE(xrDecode(&c.now, codec, xrCoordrefBytes(wkt, 4), back));
    SgCoordRefFree(back);
    SgCoordRefFree(ref);
}

// Every codec: what decoding gives encodes to the same bytes, and every
// truncation of the bytes is refused.
TEST(ZelXdrRecords, EveryCodecRoundTripsAndRefusesTruncation) {
    XrCoders c;
    // Raw storage that stands in for every record type in the table. It must be at least as large
    // and as strictly aligned as the largest of them.
    alignas(8) unsigned char rec[4096];
    // Writes at most "abcde" and never the last unit of the field. It adds no terminator and
    // relies on the zeroed record for that.
    auto fillTexts = [](WCHAR* w, int n) {
        for (int i = 0; i + 1 < n && i < 5; ++i)
            w[i] = static_cast<WCHAR>('a' + i);
    };
    struct Case {
        const char* name;
        XrCodec codec;
        std::function<void(void*)> fill;
    };
// Wraps a codec with its record type and uses its name for the failure trace. The preprocessor
// splits arguments at commas outside parentheses, so a filler must not contain one, not even
// inside its braces.
#define XR_CASE(fn, type, filler)                                                                  \
    Case {                                                                                         \
#fn, [](XDR * x, void* p) { return fn(x, static_cast<type*>(p)) != 0; }, filler            \
    }
    auto none = [](void*) {};
    std::vector<Case> cases = {
        XR_CASE(xdr_STATE, ZE_STATEINFO,
                [&](void* p) {
                    // The state id needs more than 32 bits and the lineage is negative, so a
                    // decoder that lost the high half or the sign would encode different bytes the
                    // second time.
                    auto* s = static_cast<ZE_STATEINFO*>(p);
                    s->state_id = INT64_C(1) << 40;
                    s->lineage_name = -3;
                    fillTexts(s->owner, 32);
                }),
        XR_CASE(xdr_STATE_91, ZE_STATEINFO,
                [](void* p) { static_cast<ZE_STATEINFO*>(p)->state_id = -7; }),
        XR_CASE(xdr_STATE_811, ZE_STATEINFO,
                [](void* p) { static_cast<ZE_STATEINFO*>(p)->state_id = 9; }),
        XR_CASE(xdr_VERSION, ZE_VERSIONINFO,
                [&](void* p) {
                    auto* v = static_cast<ZE_VERSIONINFO*>(p);
                    fillTexts(v->name, 64);
                    v->state_id = INT64_C(5000000000);
                }),
        XR_CASE(xdr_VERSION_91, ZE_VERSIONINFO,
                [&](void* p) { fillTexts(static_cast<ZE_VERSIONINFO*>(p)->parent_owner, 32); }),
        XR_CASE(xdr_LAYER_30, _ZE_LayerRecord,
                [&](void* p) { fillTexts(static_cast<_ZE_LayerRecord*>(p)->table, 160); }),
        XR_CASE(xdr_LAYER_82, _ZE_LayerRecord,
                [](void* p) { static_cast<_ZE_LayerRecord*>(p)->layer_flags = 4; }),
        XR_CASE(xdr_LAYER_91, _ZE_LayerRecord,
                [](void* p) { static_cast<_ZE_LayerRecord*>(p)->zmextent.mmax = 2.5; }),
        XR_CASE(xdr_LAYER, _ZE_LayerRecord, none),
        XR_CASE(xdr_REGISTRATION, ZE_REGINFO,
                [&](void* p) { fillTexts(static_cast<ZE_REGINFO*>(p)->view_name, 160); }),
        XR_CASE(xdr_METADATA, ZE_METADATAINFO,
                [&](void* p) { fillTexts(static_cast<ZE_METADATAINFO*>(p)->value, 255); }),
        XR_CASE(xdr_METADATA_811, ZE_METADATAINFO, none),
        XR_CASE(xdr_REGISTERED_COLUMN, ZE_COLUMNINFO,
                [&](void* p) { fillTexts(static_cast<ZE_COLUMNINFO*>(p)->column, 32); }),
        XR_CASE(xdr_ZE_LAYER_LOCKS, ZE_LAYER_LOCKS,
                [](void* p) { static_cast<ZE_LAYER_LOCKS*>(p)->envelope.maxy = 4; }),
        XR_CASE(xdr_ZE_VERSION_LOCK, ZE_VERSION_LOCK, none),
        XR_CASE(xdr_ZE_OBJECT_LOCK, ZE_OBJECTLOCKINFO,
                [](void* p) { static_cast<ZE_OBJECTLOCKINFO*>(p)->lock_type = -2; }),
        XR_CASE(xdr_ZE_INSTANCE_LOCK, ZE_INSTANCE_LOCK, none),
        XR_CASE(xdr_ZE_INSTANCE_TABLE_LOCK, ZE_INSTANCE_TABLE_LOCK, none),
        XR_CASE(xdr_ZE_INSTANCE_VERSION_LOCK, ZE_INSTANCE_VERSION_LOCK, none),
        XR_CASE(xdr_ZE_INSTANCE_STATE_LOCK, ZE_INSTANCE_STATE_LOCK,
                [](void* p) { static_cast<ZE_INSTANCE_STATE_LOCK*>(p)->state_id = -1; }),
        XR_CASE(xdr_ZE_INSTANCE_STATE_LOCK_91, ZE_INSTANCE_STATE_LOCK, none),
        XR_CASE(xdr_ZE_INSTANCE_USER, ZE_INSTANCE_USER,
                [&](void* p) { fillTexts(static_cast<ZE_INSTANCE_USER*>(p)->host_name, 33); }),
        XR_CASE(xdr_ZE_INSTANCE_STATS, ZE_INSTANCE_STATS,
                [](void* p) { static_cast<ZE_INSTANCE_STATS*>(p)->values[8] = 12; }),
        XR_CASE(xdr_ZE_INSTANCE, ZE_INSTANCEINFO,
                [&](void* p) { fillTexts(static_cast<ZE_INSTANCEINFO*>(p)->database, 33); }),
        XR_CASE(xdr_ZE_DATE, struct tm, [](void* p) { static_cast<struct tm*>(p)->tm_year = 126; }),
        XR_CASE(xdr_RELEASE_83, ZE_RELEASEW,
                [](void* p) { static_cast<ZE_RELEASEW*>(p)->major = 9; }),
        XR_CASE(xdr_ZE_INSTANCE_STATUS, ZE_INSTANCE_STATUS,
                [](void* p) { static_cast<ZE_INSTANCE_STATUS*>(p)->release.major = 9; }),
        XR_CASE(xdr_ZE_INSTANCE_STATUS_83, ZE_INSTANCE_STATUS, none),
        XR_CASE(xdr_LAYER_STATS, ZE_LAYER_STATS,
                [](void* p) { static_cast<ZE_LAYER_STATS*>(p)->measures[6] = 1.5; }),
        XR_CASE(xdr_S_INDEX_STATS, ZE_SI_STATS,
                [&](void* p) { fillTexts(static_cast<ZE_SI_STATS*>(p)->table, 226); }),
        XR_CASE(xdr_RASTERCOLUMN_PRE_92, ZE_RASCOLINFO,
                [&](void* p) { fillTexts(static_cast<ZE_RASCOLINFO*>(p)->database, 32); }),
        XR_CASE(xdr_RASTERBAND, ZE_RASBANDINFO,
                [&](void* p) { fillTexts(static_cast<ZE_RASBANDINFO*>(p)->name, 64); }),
        XR_CASE(xdr_RASTER, ZE_RASTERINFO, none),
        XR_CASE(xdr_RASTERATTR_82, ZE_RASTERATTR, none),
        XR_CASE(xdr_RASTERATTR, ZE_RASTERATTR,
                [](void* p) { static_cast<ZE_RASTERATTR*>(p)->block_origin_y = 3.25; }),
    };
#undef XR_CASE
    // Each case runs under both coders, so its texts are tried with and without the terminator on
    // the wire.
    for (ZES_XDR_TEXT* coder : {&c.now, &c.old}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            SCOPED_TRACE(coder->current);
            // The storage is shared by all cases, so values left by the previous record type have
            // to go first.
            std::memset(rec, 0, sizeof rec);
            // Numbers from a pattern, then the case's own values.
            for (size_t i = 0; i < 64; i += 4)
                rec[i] = static_cast<unsigned char>(i + 1);
            // The pattern leaves 5 at byte 4, 9 at byte 8 and so on up to 61 at byte 60. The first
            // four bytes return to zero and stay so unless the case's filler sets them.
            std::memset(rec, 0, 4);
            k.fill(rec);
            XrBytes first = xrEncode(coder, k.codec, rec);
            ASSERT_FALSE(first.empty());
            alignas(8) unsigned char back[4096] = {};
            u_int used = 0;
            ASSERT_TRUE(xrDecode(coder, k.codec, first, back, &used));
            // Catches a decoder that succeeds but stops early and leaves part of the encoding
            // unread.
            EXPECT_EQ(used, first.size());
            // Encodings are compared, not the records in memory: the pattern can fall into
            // structure padding or into fields this form does not carry, and those need not come
            // back.
            EXPECT_EQ(xrEncode(coder, k.codec, back), first);
            // Tries each proper prefix, from no bytes to all but the last, so cuts inside a
            // number, a text or its padding are all covered.
            for (size_t cut = 0; cut < first.size(); ++cut) {
                // A refused decode may already have written some fields, so each attempt gets
                // fresh zeroed storage.
                alignas(8) unsigned char scratch[4096] = {};
                EXPECT_FALSE(
                    xrDecode(coder, k.codec, XrBytes(first.begin(), first.begin() + cut), scratch))
                    << cut;
            }
        }
    }
}

} // namespace
