/*
 * Checks the variable-length integers, the compressed feature form and the socket form of shapes
 * and coordinate references against bytes written by hand and against plain reference
 * calculations. The usual path is a filled shape, ZES_feature_compress, the buffer copied or sent
 * through a ChanlTestPair, ZES_feature_uncompress into a second shape, then a comparison.
 * Compressing overwrites a shape's points with differences, so a test that needs the values later
 * keeps them in an array or compresses a copy. The buffer opens with eight header bytes; point
 * count and entity travel beside it and are set on the shape before uncompressing.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChanlTestPair.h"
#include "ShapeFixtures.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelshapewire.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Owns one shape for a scope, so the shape is freed even when a fatal check returns from a test
// halfway. Copying is deleted because two holders of one pointer would free it twice. The
// reference is only handed on to ZES_shape_create; whoever made it frees it.
struct ShapeHolder {
    ZE_SHAPE s = nullptr;
    explicit ShapeHolder(SG_COORDREF ref = nullptr) { ZES_shape_create(ref, &s); }
    ~ShapeHolder() { ZES_shape_free(s); }
    ShapeHolder(const ShapeHolder&) = delete;
    ShapeHolder& operator=(const ShapeHolder&) = delete;
};

// The encoder returns the address one past its last byte, which gives the length of the result. A
// 32-bit value takes at most five bytes, so eight are enough.
Bytes encLong(LONG v) {
    unsigned char b[8];
    unsigned char* e = ZES_encode_varLONG(v, b);
    return Bytes(b, e);
}
// Same as encLong for 64-bit values, which take up to ten bytes.
Bytes encInt64(ZE_INT64 v) {
    unsigned char b[16];
    unsigned char* e = ZES_encode_varINT64(v, b);
    return Bytes(b, e);
}

// In the first byte the top bit says that more follows, the next is the sign and six bits hold the
// low end of the magnitude; each later byte adds seven bits, lowest first. So 64 is 0x80 (six zero
// bits, more follows) and 0x01 (1 * 64), and -1 is 0x40 + 1 = 0x41.
TEST(ZelVarInt, EncodingsByHand) {
    struct Case {
        LONG value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {63, {0x3f}},
        {64, {0x80, 0x01}},
        {-1, {0x41}},
        {-64, {0xc0, 0x01}},
        {8191, {0xbf, 0x7f}},
        {8192, {0x80, 0x80, 0x01}},
        {INT32_MAX, {0xbf, 0xff, 0xff, 0xff, 0x0f}},
        // The most negative value has an encoding (its magnitude fills the
        // fifth byte) and decodes back.
        {INT32_MIN, {0xc0, 0x80, 0x80, 0x80, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(encLong(c.value), c.bytes);
        // Starts at a value that no case expects, so a decoder that wrote nothing would fail, the
        // case of 0 included.
        LONG back = 7;
        const unsigned char* end = ZES_decode_varLONG(c.bytes.data(), &back);
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(end, c.bytes.data() + c.bytes.size());
        // The size function must agree with the encoder byte for byte, since it measures a value
        // without encoding it.
        EXPECT_EQ(ZES_size_varLONG_array(&c.value, 1), static_cast<LONG>(c.bytes.size()));
    }
}

// An encoding of i + 1 bytes holds 6 + 7 * i bits of magnitude, so the greatest value of each
// length is one below that power of two: 63 for one byte, 8191 for two.
TEST(ZelVarInt, SixtyFourBitSizesAndExtremes) {
    const int sizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i < 10; ++i) {
        // For the tenth length the shift would be 69, beyond the type, so INT64_MAX stands in; its
        // 63 bits are one more than the 62 that nine bytes hold.
        ZE_INT64 below = (i == 9) ? INT64_MAX : (INT64_C(1) << (6 + 7 * i)) - 1;
        EXPECT_EQ(static_cast<int>(encInt64(below).size()), sizes[i]) << i;
        EXPECT_EQ(ZES_size_varINT64_array(&below, 1), sizes[i]);
    }
    // INT64_MIN is the awkward one: its magnitude, 2^63, does not fit a positive ZE_INT64, so a
    // decoder cannot simply build the magnitude in the signed type and negate it.
    for (ZE_INT64 v : {INT64_MIN, INT64_MIN + 1, INT64_MAX, INT64_C(-123456789012345)}) {
        Bytes b = encInt64(v);
        ZE_INT64 back = 0;
        ASSERT_NE(ZES_decode_varINT64_bounded(b.data(), b.data() + b.size(), &back), nullptr);
        EXPECT_EQ(back, v);
    }
}

TEST(ZelVarInt, BoundedDecodersRefuseRunsAndOverlongValues) {
    // Both bytes say that more follows, so the value is still open when the buffer ends.
    Bytes cut = {0x80, 0x80};
    LONG v = 0;
    EXPECT_EQ(ZES_decode_varLONG_bounded(cut.data(), cut.data() + cut.size(), &v), nullptr);
    // Six bytes, one more than the longest 32-bit encoding, although the last one does end the
    // value.
    Bytes six = {0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    EXPECT_EQ(ZES_decode_varLONG_bounded(six.data(), six.data() + six.size(), &v), nullptr);
    // A magnitude above the 32-bit range.
    Bytes big = {0xbf, 0xff, 0xff, 0xff, 0x1f};
    // The four low bytes give 2^27 - 1 and the fifth adds 31 * 2^27, which makes 2^32 - 1. With
    // 0x0f in the fifth byte the same run would be INT32_MAX, as in the table of hand encodings.
    EXPECT_EQ(ZES_decode_varLONG_bounded(big.data(), big.data() + big.size(), &v), nullptr);
    // One byte past the longest 64-bit encoding, and the last byte still announces another.
    Bytes eleven(11, 0x80);
    ZE_INT64 w = 0;
    EXPECT_EQ(ZES_decode_varINT64_bounded(eleven.data(), eleven.data() + eleven.size(), &w),
              nullptr);
}

// A three-point line with Z values, compressed by hand from the layout.
TEST(ZelCompressedFeature, BufferLayoutByHand) {
    ShapeHolder h;
    ZE_SHAPE s = h.s;
    ASSERT_EQ(ZES_comp_feature_alloc(s, 3, ZE_EFLAG_3D, 1), 0);
    // Chosen so that the differences cover one and two bytes and both signs: from (0, 0) the steps
    // are (100, -5) and (0, 65). Z goes 10, 0, 10.
    const ZE_INT64 pts[] = {0, 0, 100, -5, 100, 60};
    const ZE_INT64 z[] = {10, 10, 20};
    std::memcpy(s->pts, pts, sizeof pts);
    std::memcpy(s->z, z, sizeof z);
    s->entity = ZE_LINE_SHAPE;
    s->flag_word = 0x1234;
    ASSERT_EQ(ZES_feature_compress(s, ZE_EFLAG_3D | ZE_EFLAG_LINE), 0);
    // The first byte, 0x0b, is the length of the body, 11, without the eight header bytes. Byte 5
    // holds the part flags and byte 7 the high byte of flag_word. From byte 8 come the point
    // differences, 100 as 0xa4 0x01, -5 as 0x45 and 65 as 0x81 0x01, then the Z differences after
    // all the points.
    const Bytes want = {0x0b, 0,    0,    0,    0,    0x11, 0,    0x12, 0x00, 0x00,
                        0xa4, 0x01, 0x45, 0x00, 0x81, 0x01, 0x0a, 0x00, 0x0a};
    ASSERT_EQ(ZES_get_compressed_buffer_size(s), 19);
    EXPECT_EQ(Bytes(s->comp, s->comp + 19), want);
    // The working shape now holds differences.
    EXPECT_EQ(s->pts[4], 0);
    // 60 - (-5) = 65: the y of the third point less that of the second.
    EXPECT_EQ(s->pts[5], 65);
    EXPECT_EQ(ZES_comp_feature_has_3D(s), 1);

    ShapeHolder back;
    ASSERT_EQ(ZES_comp_feature_alloc_by_size(back.s, 0, 19), 0);
    std::memcpy(back.s->comp, want.data(), want.size());
    // Count and entity are not in the buffer, so they are set by hand before the decode, as the
    // socket reader takes them from the fields sent ahead of the buffer.
    back.s->numofpts = 3;
    back.s->entity = ZE_LINE_SHAPE;
    // Holds just the low byte of the flag word; the decode must put 0x12 from the header above it
    // to give 0x1234.
    back.s->flag_word = 0x34;
    ASSERT_EQ(ZES_feature_uncompress(0, back.s, nullptr), 0);
    EXPECT_EQ(std::vector<ZE_INT64>(back.s->pts, back.s->pts + 6),
              std::vector<ZE_INT64>(pts, pts + 6));
    EXPECT_EQ(std::vector<ZE_INT64>(back.s->z, back.s->z + 3), std::vector<ZE_INT64>(z, z + 3));
    EXPECT_EQ(back.s->m, nullptr);
    EXPECT_EQ(back.s->flag_word, 0x1234);
    // The envelope is worked out during the decode, in the order least x, least y, greatest x,
    // greatest y.
    EXPECT_EQ(back.s->envelope[0], 0);
    EXPECT_EQ(back.s->envelope[1], -5);
    EXPECT_EQ(back.s->envelope[2], 100);
    EXPECT_EQ(back.s->envelope[3], 60);
    EXPECT_EQ(back.s->zrange[1], 20);
}

// The flags passed to ZES_feature_compress describe the column and win over what the shape
// carries. Here the shape has both Z values and measures, yet byte 5 names no parts and the
// decoded shape has neither array.
TEST(ZelCompressedFeature, ColumnFlagsDecideWhatTravels) {
    ShapeHolder h;
    ZE_SHAPE s = h.s;
    ASSERT_EQ(ZES_comp_feature_alloc(s, 2, ZE_EFLAG_3D | ZE_EFLAG_MEASURES, 1), 0);
    const ZE_INT64 pts[] = {5, 5, 6, 7};
    std::memcpy(s->pts, pts, sizeof pts);
    s->z[0] = 1;
    s->m[1] = 9;
    s->entity = ZE_LINE_SHAPE;
    // The column holds neither Z nor measures: only the points travel.
    ASSERT_EQ(ZES_feature_compress(s, ZE_EFLAG_LINE), 0);
    EXPECT_EQ(s->comp[5], 0);
    ShapeHolder back;
    ZES_comp_feature_alloc_by_size(back.s, 0, ZES_get_compressed_buffer_size(s));
    std::memcpy(back.s->comp, s->comp, static_cast<size_t>(ZES_get_compressed_buffer_size(s)));
    back.s->numofpts = 2;
    back.s->entity = ZE_LINE_SHAPE;
    ASSERT_EQ(ZES_feature_uncompress(0, back.s, nullptr), 0);
    EXPECT_EQ(back.s->z, nullptr);
    EXPECT_EQ(back.s->m, nullptr);
    EXPECT_EQ(back.s->pts[3], 7);
}

// Fills a part of an annotation from x, y pairs. The point count is not set here: it comes from
// ZES_shape_allocate, and the later check of three points in the leader line depends on it. With z
// set, the Z values run 100, 101, 102, so each point can be told apart.
void fillPart(ZE_SHAPE part, std::initializer_list<ZE_INT64> xy, bool z) {
    LONG n = static_cast<LONG>(xy.size() / 2);
    ZES_shape_allocate(part, n, z, 0);
    std::copy(xy.begin(), xy.end(), part->pts);
    for (LONG i = 0; z && i < n; ++i)
        part->z[i] = 100 + i;
    part->entity = n == 1 ? ZE_POINT_SHAPE : ZE_LINE_SHAPE;
}

// One point with a full annotation and a CAD block goes client, server, client. The peer
// uncompresses and recompresses it, so the parts must survive two encodings and two decodings, not
// merely be passed along as bytes.
TEST(ZelCompressedFeature, AnnotationAndCadTravelWithTheShape) {
    ShapeHolder h;
    ZE_SHAPE s = h.s;
    ASSERT_EQ(ZES_comp_feature_alloc(s, 1, 0, 1), 0);
    s->pts[0] = 1000;
    s->pts[1] = -2000;
    s->entity = ZE_POINT_SHAPE;
    ASSERT_EQ(ZES_anno_create(&s->anno), 0);
    s->anno->level = 3;
    s->anno->symbol = -4;
    s->anno->justification = 5;
    s->anno->height = 2.5;
    s->anno->gap_ratio = 0.25;
    s->anno->x_offset = -1.5;
    s->anno->y_offset = 8;
    std::u16string text = u"Lake \u00d6r\u00e9";
    std::copy(text.begin(), text.end(), s->anno->text);
    // calloc leaves the entries not set below at zero. Setting the last of the long entries and a
    // double checks that the block travels to its end.
    s->anno->alignment = static_cast<ZE_ANNO_ALIGNMENT*>(std::calloc(1, sizeof(ZE_ANNO_ALIGNMENT)));
    s->anno->alignment->alignment = 3;
    s->anno->alignment->first[19] = -7;
    s->anno->alignment->doubles[1] = 6.5;
    ZES_shape_create(nullptr, &s->anno->leader_line);
    fillPart(s->anno->leader_line, {0, 0, 10, 10, 20, 5}, true);
    ZES_shape_create(nullptr, &s->anno->placement);
    fillPart(s->anno->placement, {7, 8}, false);
    ASSERT_EQ(ZES_cad_create(&s->cad), 0);
    ASSERT_EQ(ZES_cad_allocate_buffer(s->cad, 5), 0);
    // The data holds a zero byte in the middle, so its extent must come from the length field and
    // not from a terminator.
    std::memcpy(s->cad->data, "\x01\x02\x00\xff\x7f", 5);
    s->cad->length = 5;
    LONG flags = ZE_EFLAG_POINT | ZE_EFLAG_ANNOTATION | ZE_EFLAG_CAD;

    ChanlTestPair p;
    // The peer runs on its own thread because each end waits for the other in turn. It borrows p
    // and flags by reference, so it is joined before they go out of scope.
    std::thread peer([&] {
        ShapeHolder r;
        ZES_anno_create(&r.s->anno);
        ZES_cad_create(&r.s->cad);
        int rc = CH_read_compressed_feature(p.server, r.s);
        if (rc == 0)
            rc = ZES_feature_uncompress(0, r.s, nullptr);
        // Send it back as received, recompressed.
        if (rc == 0)
            rc = ZES_feature_compress(r.s, flags);
        // The result goes first so that the client knows whether a feature follows; after a
        // failure it reads the code and does not wait for data that will not come.
        CH_write_long(p.server, rc);
        if (rc == 0)
            CH_write_compressed_feature(p.server, r.s);
        CH_flush(p.server);
    });
    ShapeHolder work;
    // The copy is compressed so that s keeps its real coordinates. The id is set on the copy alone
    // and must come back too.
    ASSERT_EQ(ZES_shape_copy(s, work.s), 0);
    work.s->fid = 77;
    ASSERT_EQ(ZES_feature_compress(work.s, flags), 0);
    EXPECT_EQ(ZES_comp_feature_has_anno(work.s), 1);
    EXPECT_EQ(ZES_comp_feature_has_cad(work.s), 1);
    const unsigned char* cad = nullptr;
    LONG cadlen = 0;
    ZES_get_cad_buffer(work.s, &cad, &cadlen);
    // One byte of length (5) and the five data bytes. That shifts the data by one, so cad[4] is
    // data[3], 0xff.
    ASSERT_EQ(cadlen, 6);
    EXPECT_EQ(cad[0], 5);
    EXPECT_EQ(cad[4], 0xff);
    ASSERT_EQ(CH_write_compressed_feature(p.client, work.s), 0);
    LONG rc = -1;
    ASSERT_EQ(CH_read_long(p.client, &rc), 0);
    ASSERT_EQ(rc, 0);
    ShapeHolder back;
    ZES_anno_create(&back.s->anno);
    ZES_cad_create(&back.s->cad);
    ASSERT_EQ(CH_read_compressed_feature(p.client, back.s), 0);
    peer.join();
    ASSERT_EQ(ZES_feature_uncompress(0, back.s, nullptr), 0);
    EXPECT_EQ(back.s->fid, 77u);
    EXPECT_EQ(back.s->pts[1], -2000);
    ZE_ANNO a = back.s->anno;
    EXPECT_EQ(a->level, 3);
    EXPECT_EQ(a->symbol, -4);
    EXPECT_EQ(a->justification, 5);
    EXPECT_EQ(a->height, 2.5);
    EXPECT_EQ(a->y_offset, 8);
    EXPECT_EQ(std::u16string(a->text), text);
    ASSERT_NE(a->alignment, nullptr);
    EXPECT_EQ(a->alignment->alignment, 3);
    EXPECT_EQ(a->alignment->first[19], -7);
    EXPECT_EQ(a->alignment->doubles[1], 6.5);
    ASSERT_NE(a->leader_line, nullptr);
    ASSERT_EQ(a->leader_line->numofpts, 3);
    EXPECT_EQ(a->leader_line->pts[4], 20);
    EXPECT_EQ(a->leader_line->z[2], 102);
    ASSERT_NE(a->placement, nullptr);
    EXPECT_EQ(a->placement->pts[1], 8);
    ASSERT_EQ(back.s->cad->length, 5);
    EXPECT_EQ(std::memcmp(back.s->cad->data, "\x01\x02\x00\xff\x7f", 5), 0);

    // Geometry only: annotation and CAD stay as they were.
    back.s->cad->length = 0;
    ShapeHolder geo;
    ZES_anno_create(&geo.s->anno);
    ZES_comp_feature_alloc_by_size(geo.s, 0, ZES_get_compressed_buffer_size(work.s));
    std::memcpy(geo.s->comp, work.s->comp,
                static_cast<size_t>(ZES_get_compressed_buffer_size(work.s)));
    geo.s->numofpts = 1;
    geo.s->entity = ZE_POINT_SHAPE;
    // The leading 1 asks for the geometry alone. The buffer does contain the annotation, yet the
    // created one keeps its level of 0 and gets no leader line.
    ASSERT_EQ(ZES_feature_uncompress(1, geo.s, nullptr), 0);
    EXPECT_EQ(geo.s->anno->level, 0);
    EXPECT_EQ(geo.s->anno->leader_line, nullptr);
}

// Broken buffers from a peer are refused without reading past them.
TEST(ZelCompressedFeature, MalformedBuffersAreRefused) {
    struct Case {
        const char* name;
        Bytes buffer;
        // The count that would arrive beside the buffer; some cases break this and leave the bytes
        // sound.
        LONG points;
    };
    // A body of four one-byte values, which is two points. Three points need at least six bytes,
    // so that count is refused against the same buffer.
    Bytes good = {0x04, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04};
    // After the point's two zero bytes the CAD length reads 0xbf 0x7f, 8191, with two bytes left
    // in the buffer.
    Bytes cad = {0x06, 0, 0, 0, 0, 0x08, 0, 0, 0x00, 0x00, 0xbf, 0x7f, 0, 0};
    const Case cases[] = {
        {"header longer than the buffer", {0x7f, 0, 0, 0, 0, 0, 0, 0, 1, 2}, 1},
        {"more points than bytes", good, 3},
        {"negative point count", good, -1},
        {"points cut short", {0x02, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80}, 1},
        {"CAD length past the end", cad, 1},
        {"unknown part flags", {0x02, 0, 0, 0, 0, 0x40, 0, 0, 0, 0}, 1},
        {"over-long header", {0x80, 0x80, 0x80, 0x80, 0x01, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeHolder h;
        ZES_cad_create(&h.s->cad);
        ASSERT_EQ(ZES_comp_feature_alloc_by_size(h.s, 0, static_cast<LONG>(c.buffer.size())), 0);
        h.s->comp_size = static_cast<LONG>(c.buffer.size());
        std::memcpy(h.s->comp, c.buffer.data(), c.buffer.size());
        h.s->numofpts = c.points;
        h.s->entity = ZE_LINE_SHAPE;
        EXPECT_EQ(ZES_feature_uncompress(0, h.s, nullptr), ZE_BAD_COMPRESSED_FEATURE);
    }
}

// A line of n points stored as a compressed feature, with its values.
struct StoredLine {
    // The number of points; xy holds twice as many values, while z and m are empty when the line
    // was stored without them. The vectors hold the real values, and bytes the whole buffer with
    // its header.
    LONG n;
    std::vector<ZE_INT64> xy, z, m;
    Bytes bytes;
};
// Builds the line by formula and compresses it. The y steps are 2 * i - 499, from -499 up through
// -1 and 1, so a long line has differences of both signs and of one and two bytes. With n of 0 the
// vectors stay empty and the buffer holds no values.
StoredLine storedLine(LONG n, bool z, bool m) {
    StoredLine l{n, {}, {}, {}, {}};
    for (LONG i = 0; i < n; ++i) {
        l.xy.push_back(1000 * i + (i % 7) * 13 - 250000);
        l.xy.push_back(i * i - 500 * i + 40000000);
        if (z)
            l.z.push_back(7 * i - 3);
        if (m)
            l.m.push_back(100 - 3 * i);
    }
    ShapeHolder h;
    const LONG eflags = ZE_EFLAG_LINE | (z ? ZE_EFLAG_3D : 0) | (m ? ZE_EFLAG_MEASURES : 0);
    EXPECT_EQ(ZES_comp_feature_alloc(h.s, n, eflags, 1), 0);
    std::copy(l.xy.begin(), l.xy.end(), h.s->pts);
    std::copy(l.z.begin(), l.z.end(), h.s->z);
    std::copy(l.m.begin(), l.m.end(), h.s->m);
    h.s->entity = ZE_LINE_SHAPE;
    EXPECT_EQ(ZES_feature_compress(h.s, eflags), 0);
    // The buffer belongs to the holder, which frees it on return, so the bytes are copied out.
    l.bytes.assign(h.s->comp, h.s->comp + ZES_get_compressed_buffer_size(h.s));
    return l;
}
// The stored bytes put into the shape's buffer for a decode of n points.
void loadStored(ZE_SHAPE s, const Bytes& bytes, LONG n) {
    // A fatal check returns from this helper only, which is also why it returns void.
    ASSERT_EQ(ZES_comp_feature_alloc_by_size(s, 0, static_cast<LONG>(bytes.size())), 0);
    std::memcpy(s->comp, bytes.data(), bytes.size());
    s->numofpts = n;
    s->entity = ZE_LINE_SHAPE;
}
// A null array gives an empty vector, so a column that is absent compares equal to the empty one
// of a StoredLine. Callers that must tell absent from empty check the pointer as well.
std::vector<ZE_INT64> values(const ZE_INT64* v, size_t n) {
    return v == nullptr ? std::vector<ZE_INT64>{} : std::vector<ZE_INT64>(v, v + n);
}
// Compares a decoded shape with the line it was stored from. The line must have at least one
// point, because the envelope search starts from the first.
void expectDecoded(ZE_SHAPE s, const StoredLine& l, bool z, bool m) {
    ASSERT_EQ(s->numofpts, l.n);
    EXPECT_EQ(values(s->pts, 2 * size_t(l.n)), l.xy);
    EXPECT_EQ(s->z != nullptr, z);
    EXPECT_EQ(s->m != nullptr, m);
    EXPECT_EQ(values(s->z, size_t(l.n)), l.z);
    EXPECT_EQ(values(s->m, size_t(l.n)), l.m);
    EXPECT_GE(s->pts_capacity, l.n);
    ZE_INT64 minx = l.xy[0], maxy = l.xy[1];
    for (LONG i = 0; i < l.n; ++i) {
        minx = std::min(minx, l.xy[2 * size_t(i)]);
        maxy = std::max(maxy, l.xy[2 * size_t(i) + 1]);
    }
    EXPECT_EQ(s->envelope[0], minx);
    EXPECT_EQ(s->envelope[3], maxy);
}

// A decode may reuse the arrays a shape already has, so leftovers of an earlier feature could show
// through. Each mix of Z and measures is therefore decoded after smaller and larger features, and
// a failing decode is checked for what it leaves behind.
TEST(ZelCompressedFeature, DecodesIntoShapesThatHeldSmallerAndLargerFeatures) {
    struct Case {
        bool z, m;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // One shape through every case as well, so that the Z and measure
    // arrays come and go between features.
    ShapeHolder kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.z ? "z" : "-") + (c.m ? "m" : "-"));
        const StoredLine small = storedLine(3, c.z, c.m), large = storedLine(600, c.z, c.m);
        // The large feature cut short: the header announces a body that
        // holds a byte a value and half a byte more a point, short of what
        // the values take (past the points of a feature with Z and
        // measures, within them otherwise).
        const LONG per = 2 + (c.z ? 1 : 0) + (c.m ? 1 : 0);
        Bytes cut = large.bytes;
        // With 600 points and both columns this is 4 * 600 + 300 = 2700 bytes. There is at least a
        // byte for each value, so the feature cannot be refused for its count alone and the decode
        // has to run into the end.
        const LONG body = LONG(cut.size()) - 8, shorter = per * large.n + large.n / 2;
        ASSERT_LT(shorter, body);
        // The new length may take fewer bytes than the old, and the encoder writes just what it
        // needs, so the whole field is cleared first.
        std::memset(cut.data(), 0, 4);
        ZES_encode_varLONG(shorter, cut.data());
        cut.resize(size_t(shorter) + 8);
        // What a decode writes before it fails: the differences it read
        // whole, the points, Z and measures one after another, then zeros.
        std::vector<ZE_INT64> cutXy(2 * size_t(large.n), 0), cutZ(c.z ? size_t(large.n) : 0, 0),
            cutM(c.m ? size_t(large.n) : 0, 0);
        const unsigned char* p = cut.data() + 8;
        for (std::vector<ZE_INT64>* block : {&cutXy, &cutZ, &cutM})
            for (size_t i = 0; p != nullptr && i < block->size(); ++i)
                p = ZES_decode_varINT64_bounded(p, cut.data() + cut.size(), &(*block)[i]);
        // Confirms that the reader did run out of bytes. If it had read every value, the cut would
        // prove nothing.
        ASSERT_EQ(p, nullptr);
        // With both columns the cut lies beyond the points, so the first Z value, -3, must have
        // been read; this shows that the failure falls where the case means it to.
        if (c.z && c.m) {
            EXPECT_NE(cutZ[0], 0);
        }

        ShapeHolder fresh;
        // The fresh shape sees one mix of columns, while the kept one also carries the arrays of
        // the mixes before it.
        for (ZE_SHAPE s : {fresh.s, kept.s}) {
            // Small to large makes the arrays grow; large to small leaves room beyond the points
            // in use, which must not appear in the result.
            for (const StoredLine* l : {&small, &large, &small, &large, &small}) {
                SCOPED_TRACE(l->n);
                loadStored(s, l->bytes, l->n);
                ASSERT_EQ(ZES_feature_uncompress(0, s, nullptr), 0);
                expectDecoded(s, *l, c.z, c.m);
            }
            // The cut feature after the small one (new arrays) and after
            // the large one (the shape's own arrays, full of its values).
            for (const StoredLine* before : {&small, &large}) {
                SCOPED_TRACE("cut after " + std::to_string(before->n));
                loadStored(s, before->bytes, before->n);
                ASSERT_EQ(ZES_feature_uncompress(0, s, nullptr), 0);
                loadStored(s, cut, large.n);
                EXPECT_EQ(ZES_feature_uncompress(0, s, nullptr), ZE_BAD_COMPRESSED_FEATURE);
                EXPECT_EQ(s->numofpts, large.n);
                // The points are still differences here: a decode that fails does not go on to sum
                // them into coordinates.
                EXPECT_EQ(values(s->pts, cutXy.size()), cutXy);
                EXPECT_EQ(values(s->z, cutZ.size()), cutZ);
                EXPECT_EQ(values(s->m, cutM.size()), cutM);
                EXPECT_EQ(s->z != nullptr, c.z);
                EXPECT_EQ(s->m != nullptr, c.m);
            }
        }
    }
    // No points: the one point the arrays hold reads zero.
    const StoredLine none = storedLine(0, true, false), large = storedLine(600, true, false);
    loadStored(kept.s, large.bytes, large.n);
    ASSERT_EQ(ZES_feature_uncompress(0, kept.s, nullptr), 0);
    loadStored(kept.s, none.bytes, 0);
    ASSERT_EQ(ZES_feature_uncompress(0, kept.s, nullptr), 0);
    EXPECT_EQ(kept.s->numofpts, 0);
    EXPECT_EQ(values(kept.s->pts, 2), (std::vector<ZE_INT64>{0, 0}));
    EXPECT_EQ(values(kept.s->z, 1), (std::vector<ZE_INT64>{0}));
    EXPECT_EQ(kept.s->m, nullptr);
}

// Points whose stored values take every length from one byte to ten (and
// eleven, and a magnitude past the 64-bit range), before and among the last
// ten bytes of the body: a decode reads each as the bounded reader does,
// or refuses the feature where it refuses a value.
TEST(ZelCompressedFeature, ValuesOfEveryLengthDecodeAsTheBoundedReaderReadsThem) {
    // Magnitudes at the edges of each length (6 bits, then 7 a byte).
    std::vector<ZE_INT64> magnitudes = {0, 1, INT64_MAX, INT64_MIN};
    for (int bits = 6; bits <= 62; bits += 7)
        for (ZE_INT64 d : {ZE_INT64(-1), ZE_INT64(0)}) {
            const ZE_INT64 edge = (ZE_INT64(1) << bits) + d;
            magnitudes.push_back(edge);
            magnitudes.push_back(-edge);
        }
    std::vector<Bytes> encodings;
    for (ZE_INT64 v : magnitudes)
        encodings.push_back(encInt64(v));
    // What no encoder writes: eleven bytes, a positive magnitude of 2^63,
    // the negative one (INT64_MIN), and a value of ten bytes whose last
    // still continues.
    encodings.push_back(Bytes(10, 0x80));
    encodings.back().push_back(0x01);
    encodings.push_back({0xbf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02});
    encodings.push_back({0xc0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02});
    encodings.push_back({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81});
    // Each extra leading byte moves the value under test by one position, so it meets both the
    // stretch with room for a full ten-byte read and the last bytes of the body.
    for (size_t lead = 0; lead < 14; ++lead)
        for (size_t e = 0; e < encodings.size(); ++e) {
            // `lead` one-byte values, the value under test, then values of
            // every length after it, an even count of values in all.
            std::vector<Bytes> body(lead, Bytes{0x05});
            body.push_back(encodings[e]);
            // Every third regular encoding follows. The ones no encoder writes are left out here,
            // so a refusal can come only from the value under test.
            for (size_t k = 0; k < encodings.size(); k += 3)
                if (k != e && encodings[k].size() <= 10 && (k < magnitudes.size()))
                    body.push_back(encodings[k]);
            // A point takes two values, so an odd count is filled up with a single -1.
            if (body.size() % 2)
                body.push_back(Bytes{0x41});
            Bytes buffer(8, 0);
            for (const Bytes& b : body)
                buffer.insert(buffer.end(), b.begin(), b.end());
            ZES_encode_varLONG(LONG(buffer.size() - 8), buffer.data());
            // The reference: each value by the bounded reader, then summed.
            std::vector<ZE_INT64> want;
            const unsigned char* p = buffer.data() + 8;
            const unsigned char* end = buffer.data() + buffer.size();
            for (size_t k = 0; p != nullptr && k < body.size(); ++k) {
                ZE_INT64 v = 0;
                p = ZES_decode_varINT64_bounded(p, end, &v);
                if (p != nullptr)
                    want.push_back(v);
            }
            // A refused value makes p null, which is not end. Equality thus means that every value
            // was read and none of the buffer is left over.
            const bool good = p == end;
            // Values alternate x and y, so the one two places back is the same coordinate of the
            // previous point, already summed: 5, 5, 5, 5 becomes 5, 5, 10, 10. The sum is made
            // unsigned because the extreme values overflow, which is defined to wrap there but not
            // in signed arithmetic.
            for (size_t k = 2; good && k < want.size(); ++k)
                want[k] = ZE_INT64(uint64_t(want[k]) + uint64_t(want[k - 2]));
            SCOPED_TRACE("lead " + std::to_string(lead) + ", value " + std::to_string(e));
            ShapeHolder h;
            loadStored(h.s, buffer, LONG(body.size() / 2));
            const int rc = ZES_feature_uncompress(0, h.s, nullptr);
            if (!good) {
                EXPECT_EQ(rc, ZE_BAD_COMPRESSED_FEATURE);
                continue;
            }
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(values(h.s->pts, want.size()), want);
        }
    // A last value cut off by the buffer's end, after values that leave it
    // anywhere within the last ten bytes, is refused.
    for (size_t lead = 1; lead < 14; lead += 2)
        for (size_t cut = 1; cut <= 4; ++cut) {
            // The leading count is odd, so together with the unfinished value it makes whole
            // points. The body has at least a byte for each value, and the refusal must come from
            // the open last value and not from the count.
            Bytes buffer(8, 0);
            buffer.insert(buffer.end(), lead, 0x05);
            buffer.insert(buffer.end(), cut, 0x81);
            ZES_encode_varLONG(LONG(buffer.size() - 8), buffer.data());
            SCOPED_TRACE("lead " + std::to_string(lead) + ", cut " + std::to_string(cut));
            ShapeHolder h;
            loadStored(h.s, buffer, LONG((lead + 1) / 2));
            EXPECT_EQ(ZES_feature_uncompress(0, h.s, nullptr), ZE_BAD_COMPRESSED_FEATURE);
        }
}

// Natural Earth polygons with holes and multipart lines: library shape,
// engine record, compressed, across a socket, uncompressed and back into
// the library; every stored coordinate comes back exactly.
void roundTripFixture(const char* name, size_t min_records, bool multipart) {
    SG_COORDREF ref = shpFixtureCoordref();
    std::vector<ShpFixtureRecord> recs = shpFixtureRead(name);
    ASSERT_GE(recs.size(), min_records) << name;
    ChanlTestPair p;
    size_t done = 0, holes = 0, parts = 0;
    // Records that give no library shape are skipped; the check on done at the end keeps too many
    // skips from passing unnoticed.
    for (const ShpFixtureRecord& r : recs) {
        SG_SHAPE sg = shpFixtureShape(r, ref);
        if (sg == nullptr)
            continue;
        ShapeHolder rec(ref);
        ASSERT_EQ(ZES_shape_from_sg(sg, rec.s), 0);
        int32_t np = 0, nsub = 0;
        SgShapeGetNumParts(sg, &np, &nsub);
        // Subparts beyond one for each part are counted as holes.
        holes += static_cast<size_t>(nsub - np);
        parts += static_cast<size_t>(np);
        std::vector<ZE_INT64> original(rec.s->pts, rec.s->pts + 2 * rec.s->numofpts);
        ShapeHolder work(ref);
        ASSERT_EQ(ZES_shape_copy(rec.s, work.s), 0);
        ASSERT_EQ(ZES_feature_compress(work.s, ZE_EFLAG_AREA | ZE_EFLAG_LINE), 0);
        ASSERT_EQ(CH_write_compressed_feature(p.client, work.s), 0);
        // One thread plays both ends, so the bytes must have left the client before the server
        // side starts to wait for them.
        ASSERT_EQ(CH_flush(p.client), 0);
        ShapeHolder back(ref);
        ASSERT_EQ(CH_read_compressed_feature(p.server, back.s), 0);
        ASSERT_EQ(ZES_feature_uncompress(0, back.s, nullptr), 0);
        // The decode leaves length and area pending, so they are worked out here before area is
        // read straight from the field.
        ZES_settle_length_and_area(back.s);
        ASSERT_EQ(back.s->numofpts, rec.s->numofpts);
        EXPECT_EQ(std::vector<ZE_INT64>(back.s->pts, back.s->pts + 2 * back.s->numofpts), original);
        EXPECT_EQ(std::memcmp(back.s->envelope, rec.s->envelope, sizeof rec.s->envelope), 0);
        // The allowance grows with the area, and the added 1 keeps it above zero for shapes
        // without any, such as lines.
        EXPECT_NEAR(back.s->area, rec.s->area, 1e-9 * (1 + rec.s->area));
        // Into the library again: the same coordinates on the grid.
        SG_SHAPE again = nullptr;
        SgShapeCreate(ref, &again);
        ASSERT_EQ(ZES_shape_to_sg(back.s, again), 0);
        int32_t n1 = 0, n2 = 0;
        SgShapeGetNumPoints(sg, 0, 0, &n1);
        SgShapeGetNumPoints(again, 0, 0, &n2);
        ASSERT_EQ(n1, n2);
        std::vector<SG_POINT> a(static_cast<size_t>(n1)), b(static_cast<size_t>(n2));
        SgShapeGetAllPoints(sg, 0, nullptr, nullptr, a.data(), nullptr, nullptr);
        SgShapeGetAllPoints(again, 0, nullptr, nullptr, b.data(), nullptr, nullptr);
        for (size_t i = 0; i < a.size(); ++i) {
            // Exact equality is right for these doubles: both shapes come from the same integers
            // through the same reference.
            ASSERT_EQ(a[i].x, b[i].x) << i;
            ASSERT_EQ(a[i].y, b[i].y) << i;
        }
        double area1 = 0, area2 = 0;
        SgShapeGetArea(sg, 0, &area1);
        SgShapeGetArea(again, 0, &area2);
        EXPECT_EQ(area1, area2);
        SgShapeFree(again);
        SgShapeFree(sg);
        ++done;
    }
    EXPECT_GE(done, min_records);
    // Shows that the fixture really exercises what it is named for: more parts than features means
    // at least one feature has several, and otherwise more than 100 holes must have been seen.
    if (multipart)
        EXPECT_GT(parts, done);
    else
        EXPECT_GT(holes, 100u);
    SgCoordRefFree(ref);
}

TEST(ZelCompressedFeature, NaturalEarthPolygonsWithHolesRoundTripExactly) {
    roundTripFixture("ne_110m_ocean.shp", 20, false);
}

TEST(ZelCompressedFeature, NaturalEarthStatePolygonsRoundTripExactly) {
    SG_COORDREF ref = shpFixtureCoordref();
    size_t n = shpFixtureRead("ne_110m_admin_1_states_provinces.shp").size();
    SgCoordRefFree(ref);
    // The record count is pinned separately from the round trip, which only asks that 45 of them
    // become shapes.
    EXPECT_EQ(n, 51u);
    roundTripFixture("ne_110m_admin_1_states_provinces.shp", 45, true);
}

TEST(ZelCompressedFeature, NaturalEarthMultipartLinesRoundTripExactly) {
    roundTripFixture("ne_50m_rivers_multipart.shp", 24, true);
}

// ---- Shape records and coordinate references on the socket ------------------------

TEST(ZelCompressedFeature, PackedPointsAreTheBuffersPointsByteForByte) {
    // Rings parted by a separator, and steps that take one byte to the
    // most: the packed points are the bytes a compressed buffer holds, and
    // only a buffer of exactly those points, without Z values or measures,
    // is taken as holding them.
    const std::vector<ZE_INT64> xy = {0,
                                      0,
                                      5,
                                      -3,
                                      INT64_MAX,
                                      7,
                                      -1,
                                      INT64_MIN,
                                      ZES_PART_SEPARATOR,
                                      ZES_PART_SEPARATOR,
                                      1 << 20,
                                      -(1 << 20),
                                      63,
                                      64,
                                      -64,
                                      -65};
    const LONG n = LONG(xy.size() / 2);
    // Gives a shape with its buffer already compressed. The points are in place before
    // ZES_comp_feature_alloc, which gets 0 as its last argument here, while the tests that fill
    // the arrays after that call pass 1. Without flags for other parts, the body holds the points
    // and, if asked for, Z.
    auto stored = [&](bool z) {
        auto h = std::make_unique<ShapeHolder>();
        EXPECT_EQ(ZES_shape_allocate(h->s, n, z ? 1 : 0, 0), 0);
        std::copy(xy.begin(), xy.end(), h->s->pts);
        h->s->numofpts = n;
        h->s->entity = ZE_AREA_SHAPE;
        EXPECT_EQ(ZES_comp_feature_alloc(h->s, n, z ? ZE_EFLAG_3D : 0, 0), 0);
        EXPECT_EQ(ZES_feature_compress(h->s, z ? ZE_EFLAG_3D : 0), 0);
        return h;
    };
    // Twenty bytes a point cover two values of ten bytes, the longest encoding. The vector is then
    // cut back to the end that the packer returns.
    Bytes packed(20 * size_t(n));
    const ZE_INT64 start[2] = {0, 0};
    packed.resize(size_t(ZES_pack_points(xy.data(), n, start, packed.data()) - packed.data()));
    // In two runs, the second after the first's last point: the same bytes.
    Bytes halves(20 * size_t(n));
    // Packing can be continued if the second run is told the last point of the first: xy + 6 is
    // the fourth point and xy + 4 the third. Starting again from zero would change the first
    // difference of that run.
    unsigned char* at = ZES_pack_points(xy.data(), 3, start, halves.data());
    at = ZES_pack_points(xy.data() + 6, n - 3, xy.data() + 4, at);
    halves.resize(size_t(at - halves.data()));
    EXPECT_EQ(halves, packed);

    auto plain = stored(false);
    const LONG size = ZES_get_compressed_buffer_size(plain->s);
    ASSERT_EQ(size_t(size), 8 + packed.size());
    EXPECT_EQ(Bytes(plain->s->comp + 8, plain->s->comp + size), packed);
    EXPECT_TRUE(ZES_comp_points_are(plain->s, packed.data(), packed.size(), n));
    EXPECT_FALSE(ZES_comp_points_are(plain->s, packed.data(), packed.size(), n - 1));
    // One byte and one point fewer still describes no whole buffer; a match on a leading part is
    // not enough.
    EXPECT_FALSE(ZES_comp_points_are(plain->s, packed.data(), packed.size() - 1, n - 1));
    Bytes other = packed;
    // Same length and count with one bit changed, so the bytes themselves have to be compared.
    other.back() ^= 1;
    EXPECT_FALSE(ZES_comp_points_are(plain->s, other.data(), other.size(), n));
    other = packed;
    other.push_back(0);
    EXPECT_FALSE(ZES_comp_points_are(plain->s, other.data(), other.size(), n));
    // With Z values the buffer holds more than the points.
    auto withZ = stored(true);
    EXPECT_FALSE(ZES_comp_points_are(withZ->s, packed.data(), packed.size(), n));
    // A buffer the uncompressing refuses (unknown parts) is not taken either.
    plain->s->comp[5] = 64;
    EXPECT_FALSE(ZES_comp_points_are(plain->s, packed.data(), packed.size(), n));
    // A shape without a compressed buffer answers false.
    ShapeHolder empty;
    EXPECT_FALSE(ZES_comp_points_are(empty.s, packed.data(), packed.size(), n));
}

namespace {

// The fields a shape's points give, worked out point by point as plainly as
// they are defined: the envelope and the Z and measure ranges of the points
// that are not separators, the parts' lengths and the rings' areas (each
// ring's doubled area summed in long double), in the reference's units.
struct PlainFields {
    // The zeros are also the answer for a shape with no real point.
    ZE_INT64 env[4] = {0, 0, 0, 0}, zr[2] = {0, 0}, mr[2] = {0, 0};
    double length = 0, area = 0;
};
// The loop takes one step past the last point, and that step closes the last ring as a separator
// would. The end is tested first, so nothing is read beyond the array. Each ring adds its signed
// area, so a hole wound the other way is subtracted: an outer ring of 100 by 100 and a hole of 20
// by 20 give 9600 before the division by the units.
PlainFields plainFields(const _ZE_ShapeRecord& s, double units) {
    PlainFields f;
    bool any = false;
    long double len = 0, area2 = 0, ring2 = 0;
    // Negative while the current part has no point yet. This keeps a segment from being drawn
    // across a separator.
    LONG start = -1;
    for (LONG i = 0; i <= s.numofpts; ++i) {
        if (i == s.numofpts ||
            (s.pts[2 * i] == ZES_PART_SEPARATOR && s.pts[2 * i + 1] == ZES_PART_SEPARATOR)) {
            area2 += ring2;
            ring2 = 0;
            start = -1;
            continue;
        }
        const ZE_INT64 x = s.pts[2 * i], y = s.pts[2 * i + 1];
        // The ranges start from the first real point and not from zero, which would otherwise
        // count as a value of its own.
        if (!any) {
            f.env[0] = f.env[2] = x;
            f.env[1] = f.env[3] = y;
            if (s.z)
                f.zr[0] = f.zr[1] = s.z[i];
            if (s.m)
                f.mr[0] = f.mr[1] = s.m[i];
            any = true;
        }
        f.env[0] = std::min(f.env[0], x);
        f.env[1] = std::min(f.env[1], y);
        f.env[2] = std::max(f.env[2], x);
        f.env[3] = std::max(f.env[3], y);
        if (s.z)
            f.zr[0] = std::min(f.zr[0], s.z[i]), f.zr[1] = std::max(f.zr[1], s.z[i]);
        if (s.m)
            f.mr[0] = std::min(f.mr[0], s.m[i]), f.mr[1] = std::max(f.mr[1], s.m[i]);
        if (start >= 0) {
            // Widened before subtracting, since the difference of two far coordinates can exceed
            // the 64-bit range.
            const long double dx = static_cast<long double>(x) - s.pts[2 * (i - 1)];
            const long double dy = static_cast<long double>(y) - s.pts[2 * (i - 1) + 1];
            len += std::sqrt(dx * dx + dy * dy);
            ring2 += static_cast<long double>(s.pts[2 * (i - 1)]) * y -
                     static_cast<long double>(x) * s.pts[2 * (i - 1) + 1];
        } else {
            start = i;
        }
    }
    // The low byte alone decides the kind, so shapes that differ only in the higher bits are
    // measured alike.
    const int kind = s.entity & 0xff;
    f.length = kind == ZE_POINT_SHAPE || kind == ZE_NIL_SHAPE ? 0.0 : double(len / units);
    // Divided by the units twice and not once by their square: the result is compared bit for bit,
    // and the two ways can round differently.
    f.area = kind == ZE_AREA_SHAPE ? std::fabs(double(area2 / 2)) / units / units : 0.0;
    return f;
}

} // namespace

// The envelope and ranges over the points that are not separators, with
// the least and greatest ZE_INT64 among real points (a separator is a point
// with both values the least), every count of points from one to five, the
// extremes first, last and between, and Z values and measures at separators
// that lie outside every range.
TEST(ZelShapeFields, EnvelopeAndRangesLeaveOutSeparatorsOnly) {
    // A separator has the least value in both coordinates, so a real point with that value in one
    // of them is the case a shortcut would get wrong.
    const ZE_INT64 L = INT64_MIN, G = INT64_MAX, S = ZES_PART_SEPARATOR;
    const struct Case {
        const char* what;
        std::vector<ZE_INT64> xy, z, m; // z, m empty: none
        // The envelope is least x, least y, greatest x, greatest y. In the case of a separator
        // between (4, 4) and (6, 1) this gives 4, 1, 6, 4, and the separator's Z of -100 stays out
        // of the range 2 to 3.
        ZE_INT64 env[4], zr[2], mr[2];
    } cases[] = {
        {"one point", {5, -7}, {3}, {}, {5, -7, 5, -7}, {3, 3}, {0, 0}},
        {"two points", {5, -7, 9, 3}, {}, {4, -4}, {5, -7, 9, 3}, {0, 0}, {-4, 4}},
        {"the last of three", {0, 0, 1, 1, -9, 9}, {}, {}, {-9, 0, 1, 9}, {0, 0}, {0, 0}},
        {"the last of four",
         {0, 0, 1, 1, 2, 2, 9, -9},
         {1, 2, 3, 4},
         {8, 7, 6, 5},
         {0, -9, 9, 2},
         {1, 4},
         {5, 8}},
        {"the last of five",
         {0, 0, 1, 1, 2, 2, 3, 3, -4, 40},
         {0, 0, 0, 0, -1},
         {},
         {-4, 0, 3, 40},
         {-1, 0},
         {0, 0}},
        {"the least x of a real point", {L, 5, 3, 4}, {}, {}, {L, 4, 3, 5}, {0, 0}, {0, 0}},
        {"the least y of a real point", {3, L, 4, 5, 2, 2}, {}, {}, {2, L, 4, 5}, {0, 0}, {0, 0}},
        {"the least x and least y of two real points",
         {L, 5, 3, L, 7, 7},
         {2, 1, 3},
         {5, 6, 4},
         {L, L, 7, 7},
         {1, 3},
         {4, 6}},
        {"the greatest values", {G, G, 0, 0, G, 1}, {G, 0, L}, {}, {0, 0, G, G}, {L, G}, {0, 0}},
        {"a separator first",
         {S, S, 4, 4, 6, 1},
         {-100, 2, 3},
         {1000, 7, 8},
         {4, 1, 6, 4},
         {2, 3},
         {7, 8}},
        {"a separator between",
         {4, 4, S, S, 6, 1},
         {2, -100, 3},
         {7, 1000, 8},
         {4, 1, 6, 4},
         {2, 3},
         {7, 8}},
        {"a separator last of four",
         {4, 4, 6, 1, 5, 5, S, S},
         {2, 3, 2, 100},
         {7, 8, 7, -1000},
         {4, 1, 6, 5},
         {2, 3},
         {7, 8}},
        {"a separator last of five",
         {4, 4, 6, 1, 5, 5, 5, 2, S, S},
         {2, 3, 2, 2, 100},
         {},
         {4, 1, 6, 5},
         {2, 3},
         {0, 0}},
        {"separators and the least x", {L, 3, S, S, 2, 9}, {}, {}, {L, 3, 2, 9}, {0, 0}, {0, 0}},
        {"only separators", {S, S, S, S, S, S}, {1, 2, 3}, {4, 5, 6}, {0, 0, 0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShapeHolder h;
        ZE_SHAPE s = h.s;
        const LONG n = static_cast<LONG>(c.xy.size() / 2);
        ASSERT_EQ(ZES_shape_allocate(s, n, !c.z.empty(), !c.m.empty()), 0);
        s->numofpts = n;
        std::copy(c.xy.begin(), c.xy.end(), s->pts);
        std::copy(c.z.begin(), c.z.end(), s->z);
        std::copy(c.m.begin(), c.m.end(), s->m);
        s->entity = ZE_MULTI_LINE_SHAPE;
        ASSERT_EQ(ZES_calc_notransmit_fields(s), 0);
        EXPECT_EQ(std::vector<ZE_INT64>(s->envelope, s->envelope + 4),
                  std::vector<ZE_INT64>(c.env, c.env + 4));
        EXPECT_EQ(std::vector<ZE_INT64>(s->zrange, s->zrange + 2),
                  std::vector<ZE_INT64>(c.zr, c.zr + 2));
        EXPECT_EQ(std::vector<ZE_INT64>(s->mrange, s->mrange + 2),
                  std::vector<ZE_INT64>(c.mr, c.mr + 2));
    }
}

// Each case is measured by the full pass and by plainFields, then again along the deferred path,
// where the envelope and ranges are ready at once but length and area wait for a reader. For the
// plain line the segments are 5, 6 and 8, so the length is 19 over the units of the reference.
TEST(ZelShapeFields, EnvelopeLengthAndAreaAreThoseOfThePointsOneByOne) {
    const ZE_INT64 S = ZES_PART_SEPARATOR;
    const struct Case {
        const char* what;
        LONG entity;
        std::vector<ZE_INT64> xy;
        bool z, m;
        double units; // 0: the shape's own reference
    } cases[] = {
        {"a point", ZE_POINT_SHAPE, {5, -7}, false, false, 0},
        {"points", ZE_MULTI_POINT_SHAPE, {5, -7, 9, 3, -2, 8}, true, false, 1000},
        {"a line", ZE_LINE_SHAPE, {0, 0, 3, 4, 3, 10, -5, 10}, false, true, 0},
        {"a line of far points",
         ZE_LINE_SHAPE,
         {(ZE_INT64(1) << 53) + 1, 7, -(ZE_INT64(1) << 53) - 3, (ZE_INT64(1) << 40) + 5, 11, 13},
         true,
         true,
         1e6},
        {"parts", ZE_MULTI_LINE_SHAPE, {0, 0, 1, 1, S, S, 10, 10, 12, 9, 15, 20}, true, true, 250},
        {"separators first, twice and last",
         ZE_MULTI_LINE_SHAPE,
         {S, S, 4, 4, 6, 1, S, S, S, S, -3, 2, 8, 8, S, S},
         true,
         true,
         3},
        {"a ring", ZE_AREA_SHAPE, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, false, false, 1000000},
        {"a ring and its hole",
         ZE_AREA_SHAPE,
         {0, 0, 100, 0, 100, 100, 0, 100, 0, 0, S, S, 20, 20, 20, 40, 40, 40, 40, 20, 20, 20},
         true,
         true,
         7},
        {"two rings",
         ZE_AREA_SHAPE,
         {0, 0, 3, 0, 3, 3, 0, 0, S, S, -9, -9, -1, -9, -1, -1, -9, -9},
         false,
         true,
         0},
        {"only separators", ZE_MULTI_LINE_SHAPE, {S, S, S, S}, true, true, 10},
        {"no points", ZE_NIL_SHAPE, {}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SG_COORDREF ref = nullptr;
        if (c.units > 0) {
            ASSERT_EQ(SgCoordRefCreate(&ref), 0);
            ASSERT_EQ(SgCoordRefSetXY(ref, -400, -400, c.units), 0);
        }
        ShapeHolder h(ref);
        ZE_SHAPE s = h.s;
        const LONG n = static_cast<LONG>(c.xy.size() / 2);
        // Space for one point is asked for even when there are none; the count is set to the true
        // n afterwards.
        ASSERT_EQ(ZES_shape_allocate(s, n > 0 ? n : 1, c.z, c.m), 0);
        s->numofpts = n;
        std::copy(c.xy.begin(), c.xy.end(), s->pts);
        for (LONG i = 0; i < n; ++i) {
            if (c.z)
                s->z[i] = (i * 37) % 11 - 5;
            if (c.m)
                s->m[i] = 1000 - (i * 53) % 17;
        }
        s->entity = static_cast<SHORT>(c.entity);
        ASSERT_EQ(ZES_calc_notransmit_fields(s), 0);
        double fx = 0, fy = 0, units = 1;
        // The units are read back from the shape's reference, because a case with units of 0 keeps
        // whatever that reference holds.
        ASSERT_EQ(SgCoordRefGetXY(s->coordref, &fx, &fy, &units), 0);
        if (c.units > 0) {
            EXPECT_EQ(units, c.units);
        }
        const PlainFields want = plainFields(*s, units);
        EXPECT_EQ(std::vector<ZE_INT64>(s->envelope, s->envelope + 4),
                  std::vector<ZE_INT64>(want.env, want.env + 4));
        EXPECT_EQ(std::vector<ZE_INT64>(s->zrange, s->zrange + 2),
                  std::vector<ZE_INT64>(want.zr, want.zr + 2));
        EXPECT_EQ(std::vector<ZE_INT64>(s->mrange, s->mrange + 2),
                  std::vector<ZE_INT64>(want.mr, want.mr + 2));
        // Bit for bit.
        EXPECT_EQ(std::memcmp(&s->length, &want.length, sizeof want.length), 0)
            << s->length << " against " << want.length;
        EXPECT_EQ(std::memcmp(&s->area, &want.area, sizeof want.area), 0)
            << s->area << " against " << want.area;
        // The full pass leaves nothing pending, unlike the decode further down.
        EXPECT_FALSE(ZES_length_and_area_due(s));

        // Read back from its compressed form, as a fetch or a decode reads
        // it: the envelope and ranges at once, the length and area when a
        // reader asks; a copy carries that, a change that runs the pass again
        // answers its new points, and the shape sent whole carries the
        // values. Each answers what the whole pass gives, bit for bit.
        const LONG eflags = ZE_EFLAG_NIL | ZE_EFLAG_POINT | ZE_EFLAG_LINE | ZE_EFLAG_AREA |
                            ZE_EFLAG_MULTIPART | (c.z ? ZE_EFLAG_3D : 0) |
                            (c.m ? ZE_EFLAG_MEASURES : 0);
        ShapeHolder read(ref), copy(ref), moved(ref), movedNow(ref);
        ASSERT_EQ(ZES_shape_copy(s, read.s), 0);
        ASSERT_EQ(ZES_feature_compress(read.s, eflags), 0);
        read.s->area = read.s->length = -1; // what the fetch's record held before
        ASSERT_EQ(ZES_feature_uncompress(0, read.s, nullptr), 0);
        ASSERT_EQ(std::vector<ZE_INT64>(read.s->pts, read.s->pts + 2 * n),
                  std::vector<ZE_INT64>(s->pts, s->pts + 2 * n));
        EXPECT_EQ(std::memcmp(read.s->envelope, s->envelope, sizeof s->envelope), 0);
        EXPECT_EQ(std::memcmp(read.s->zrange, s->zrange, sizeof s->zrange), 0);
        EXPECT_EQ(std::memcmp(read.s->mrange, s->mrange, sizeof s->mrange), 0);
        EXPECT_TRUE(ZES_length_and_area_due(read.s));
        ASSERT_EQ(ZES_shape_copy(read.s, copy.s), 0);
        ASSERT_EQ(ZES_shape_copy(read.s, moved.s), 0);
        EXPECT_TRUE(ZES_length_and_area_due(copy.s));
        // Sent whole (a filter's shape): the bytes of the shape the whole
        // pass made, the record itself only read (threads may send one
        // shape at once).
        ChanlTestPair pair;
        ASSERT_EQ(CH_writef(pair.client, s), 0);
        // A record sent whole is 124 bytes, then 8 bytes for each x, y, Z and measure. The size
        // must be exact, because the second shape's bytes are compared from the same point on.
        const Bytes eager = pair.rawFromClient(124 + 8 * static_cast<size_t>(n) *
                                                         (2 + (c.z ? 1 : 0) + (c.m ? 1 : 0)));
        ASSERT_EQ(CH_writef(pair.client, copy.s), 0);
        EXPECT_EQ(pair.rawFromClient(eager.size()), eager);
        // Sending works the values out for the wire without storing them, so the record is still
        // pending afterwards.
        EXPECT_TRUE(ZES_length_and_area_due(copy.s));
        LFLOAT length = 0, area = 0;
        ZES_length_and_area_of(copy.s, &length, &area);
        EXPECT_EQ(std::memcmp(&length, &s->length, sizeof length), 0) << length;
        EXPECT_EQ(std::memcmp(&area, &s->area, sizeof area), 0) << area;
        // Settling goes through a const pointer and still fills the two fields, so reading code
        // can ask for them.
        for (const _ZE_ShapeRecord* r : {read.s, copy.s}) {
            ZES_settle_length_and_area(r);
            EXPECT_FALSE(ZES_length_and_area_due(r));
            EXPECT_EQ(std::memcmp(&r->length, &s->length, sizeof s->length), 0) << r->length;
            EXPECT_EQ(std::memcmp(&r->area, &s->area, sizeof s->area), 0) << r->area;
        }
        // Its points moved onto another grid (as a layer moves a record)
        // and the pass run again; the same change with the whole pass.
        ASSERT_EQ(ZES_shape_copy(s, movedNow.s), 0);
        for (ZE_SHAPE m : {moved.s, movedNow.s})
            for (LONG i = 0; i < n; ++i)
                if (m->pts[2 * i] != S || m->pts[2 * i + 1] != S) {
                    m->pts[2 * i] = 3 * m->pts[2 * i] / 2 + 11;
                    m->pts[2 * i + 1] = m->pts[2 * i + 1] - 5;
                }
        ASSERT_EQ(ZES_calc_notransmit_fields_deferred(moved.s), 0);
        ASSERT_EQ(ZES_calc_notransmit_fields(movedNow.s), 0);
        EXPECT_EQ(std::memcmp(moved.s->envelope, movedNow.s->envelope, sizeof s->envelope), 0);
        ZES_settle_length_and_area(moved.s);
        EXPECT_EQ(std::memcmp(&moved.s->length, &movedNow.s->length, sizeof s->length), 0);
        EXPECT_EQ(std::memcmp(&moved.s->area, &movedNow.s->area, sizeof s->area), 0);
        // A record given its two values (a row's stored columns, a peer's
        // record) keeps them.
        ASSERT_EQ(ZES_calc_notransmit_fields_deferred(moved.s), 0);
        // Plain assignment to the two fields is enough to end the pending state. Settling
        // afterwards must not replace the given values with computed ones.
        moved.s->area = 2.5;
        moved.s->length = 7.25;
        EXPECT_FALSE(ZES_length_and_area_due(moved.s));
        ZES_settle_length_and_area(moved.s);
        EXPECT_EQ(moved.s->area, 2.5);
        EXPECT_EQ(moved.s->length, 7.25);
        if (ref)
            SgCoordRefFree(ref);
    }
    // A null shape gives an error from the two passes, false from the question and no action from
    // settling.
    EXPECT_EQ(ZES_calc_notransmit_fields(nullptr), ZE_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(ZES_calc_notransmit_fields_deferred(nullptr), ZE_INVALID_SHAPE_OBJECT);
    EXPECT_FALSE(ZES_length_and_area_due(nullptr));
    ZES_settle_length_and_area(nullptr);
}

// The fixed part of a record is 124 bytes: 20 up to the padded entity, 64 for the eight 64-bit
// numbers, 16 for two doubles and 24 for what follows them. The points come after it, then the
// columns the shape has.
TEST(ZelShapeWire, ShapeHeaderAndPointsByHand) {
    ChanlTestPair p;
    ShapeHolder h;
    ZE_SHAPE s = h.s;
    ZES_shape_allocate(s, 2, 0, 1);
    const ZE_INT64 pts[] = {1, 2, 3, 4};
    std::memcpy(s->pts, pts, sizeof pts);
    s->m[0] = 5;
    s->m[1] = 6;
    s->fid = 9;
    s->entity = ZE_LINE_SHAPE;
    s->flag_word = 0x0102;
    ZES_calc_notransmit_fields(s);
    ASSERT_EQ(CH_writef(p.client, s), 0);
    Bytes want;
    chtBytes(want, std::string("ShP\0", 4));
    chtLong(want, 0);
    chtLong(want, 9);
    chtLong(want, 2);
    chtShort(want, ZE_LINE_SHAPE);
    chtZeros(want, 2);
    // The envelope (1, 2, 3, 4), the Z range, zero because the shape has none, and the measure
    // range 5 to 6.
    for (ZE_INT64 v : {1, 2, 3, 4, 0, 0, 5, 6})
        chtInt64(want, v);
    // Area comes before length; a line has no area.
    chtDouble(want, 0.0);
    chtDouble(want, s->length);
    chtLong(want, 1);
    chtLong(want, 0);
    chtLong(want, 1);
    chtLong(want, 0);
    chtShort(want, 0x0102);
    chtZeros(want, 2);
    chtLong(want, 1);
    ASSERT_EQ(want.size(), 124u);
    for (ZE_INT64 v : {1, 2, 3, 4, 5, 6})
        chtInt64(want, v);
    Bytes got = p.rawFromClient(want.size());
    EXPECT_EQ(got, want);

    // A receiver with a Z array gets zeros; measures arrive.
    p.rawToClient(got);
    ShapeHolder r;
    ZES_shape_allocate(r.s, 4, 1, 1);
    // A leftover value, to show that the receiver's Z array is cleared when the record brings no
    // Z.
    r.s->z[0] = 99;
    ASSERT_EQ(CH_readf(p.client, r.s, 0), 0);
    EXPECT_EQ(r.s->numofpts, 2);
    EXPECT_EQ(r.s->z[0], 0);
    EXPECT_EQ(r.s->m[1], 6);
    EXPECT_EQ(r.s->flag_word, 0x0102);
}

TEST(ZelShapeWire, ManyPointsTravelOneValueAfterAnother) {
    // More values than one block of the channel's copies, and a count that
    // does not fill the last: every value in order, each as 8 bytes.
    ChanlTestPair p;
    ShapeHolder h;
    const LONG n = 1301;
    ZES_shape_allocate(h.s, n, 1, 1);
    // The x values need more than 32 bits and the y values are negative, so a value cut to four
    // bytes or extended wrongly would show.
    for (LONG i = 0; i < n; ++i) {
        h.s->pts[2 * i] = (ZE_INT64{1} << 40) + i;
        h.s->pts[2 * i + 1] = -3 * ZE_INT64{i} - 7;
        h.s->z[i] = 1000 + i;
        h.s->m[i] = -ZE_INT64{i};
    }
    h.s->numofpts = n;
    h.s->entity = ZE_LINE_SHAPE;
    ZES_calc_notransmit_fields(h.s);
    ASSERT_EQ(CH_writef(p.client, h.s), 0);
    Bytes values;
    for (LONG i = 0; i < 2 * n; ++i)
        chtInt64(values, h.s->pts[i]);
    for (LONG i = 0; i < n; ++i)
        chtInt64(values, h.s->z[i]);
    for (LONG i = 0; i < n; ++i)
        chtInt64(values, h.s->m[i]);
    Bytes got = p.rawFromClient(124 + values.size());
    EXPECT_EQ(Bytes(got.begin() + 124, got.end()), values);

    p.rawToClient(got);
    ShapeHolder r;
    // With 1 as the last argument the reader may make the arrays itself: the holder starts without
    // any. The tests that pass 0 allocate them beforehand.
    ASSERT_EQ(CH_readf(p.client, r.s, 1), 0);
    ASSERT_EQ(r.s->numofpts, n);
    EXPECT_EQ(std::memcmp(r.s->pts, h.s->pts, sizeof(ZE_INT64) * 2 * size_t(n)), 0);
    EXPECT_EQ(std::memcmp(r.s->z, h.s->z, sizeof(ZE_INT64) * size_t(n)), 0);
    EXPECT_EQ(std::memcmp(r.s->m, h.s->m, sizeof(ZE_INT64) * size_t(n)), 0);

    // Points cut short by the peer's end: the read fails.
    p.rawToClient(Bytes(got.begin(), got.begin() + 124 + 8 * 700));
    // Closes the sending side, so the reader meets an end of stream and does not wait for the
    // rest.
    shutdown(p.fds[1], SHUT_WR);
    ShapeHolder cut;
    EXPECT_EQ(CH_readf(p.client, cut.s, 1), -1);
}

TEST(ZelShapeWire, ShapeLargerThanTheReadersArraysClosesTheChannel) {
    ChanlTestPair p;
    ShapeHolder h;
    ZES_shape_allocate(h.s, 10, 0, 0);
    h.s->entity = ZE_LINE_SHAPE;
    CH_writef(p.client, h.s);
    CH_flush(p.client);
    ShapeHolder r;
    ZES_shape_allocate(r.s, 2, 0, 0);
    // Ten points do not fit arrays of two, and 0 forbids growing them. The channel is given up
    // because the unread points would otherwise be taken for the next message.
    EXPECT_EQ(CH_readf(p.server, r.s, 0), -1);
    EXPECT_EQ(CH_is_broken(p.server), 1);
}

TEST(ZelShapeWire, CoordinateReferenceFormsBySideAndRelease) {
    struct Case {
        LONG release;
        int client;
        int length; // bytes of the image
    };
    // The form does not simply grow with the release: on the client side 89500 has the 152-byte
    // image while the later 90000 to 92006 have 128. The rows sit on both sides of a change, such
    // as 92006 and 92007, or 92010 and 92011.
    const Case cases[] = {
        {92011, 1, 156}, {92010, 1, 152}, {92007, 1, 152}, {92006, 1, 128},
        {89500, 1, 152}, {90000, 1, 128}, {89102, 1, 128}, {89000, 1, 120},
        {89106, 0, 156}, {89105, 0, 152}, {89102, 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        SCOPED_TRACE(c.client);
        // Only the writing side's release varies; the other keeps a fixed one.
        ChanlTestPair p(c.client ? c.release : 92011, c.client ? 89106 : c.release);
        ZES_CHANNEL* w = c.client ? p.client : p.server;
        SG_COORDREF ref = nullptr;
        SgCoordRefCreate(&ref);
        SgCoordRefSetXY(ref, -180, -90, 1e7);
        SgCoordRefSetZ(ref, -1000, 100);
        SgCoordRefSetCoordSys(ref, 4326);
        ASSERT_EQ(CH_write_coordref(w, ref), 0);
        ASSERT_EQ(CH_flush(w), 0);
        // The bytes are read raw from the other end's descriptor, past the channel's own reader,
        // to see the image as sent.
        int peer = c.client ? p.fds[1] : p.fds[0];
        // The length counts the image from its tag on; four more bytes carry the empty
        // description.
        std::vector<unsigned char> b(static_cast<size_t>(c.length) + 4);
        ASSERT_EQ(CH_readn(peer, b.data(), b.size()), static_cast<long>(b.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), 3), "CrS");
        double falsex;
        uint64_t bits = 0;
        // The double follows the four-byte tag, lowest byte first, so it is put together from
        // b[11] down to b[4].
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | b[4 + i];
        std::memcpy(&falsex, &bits, 8);
        EXPECT_EQ(falsex, -180);
        // Then an empty description.
        EXPECT_EQ(b[static_cast<size_t>(c.length)], 0);
        // Nothing may be left over, which shows that the image was no longer than the table says.
        EXPECT_EQ(CH_data_waiting(c.client ? p.server : p.client), 0);
        SgCoordRefFree(ref);
    }
}

// The two ends share no memory here, so the reference and the feature must be rebuilt from the
// bytes alone. The reference goes first in both directions, because each side builds its receiving
// shape on the one it has just read.
TEST(ZelShapeWire, CoordinateReferenceRoundTripsBetweenProcesses) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ZES_CHANNEL* srv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
    pid_t pid = fork();
    // The child is the server. Its checks cannot reach the parent's test result, so it reports by
    // the code it writes and by its exit status.
    if (pid == 0) {
        close(fds[0]);
        CH_set_release(srv, 89106);
        CH_set_client_or_server(srv, 0);
        CH_set_converter(srv, nullptr);
        SG_COORDREF ref = nullptr;
        SgCoordRefCreate(&ref);
        int rc = CH_read_coordref(srv, ref);
        ShapeHolder s(ref);
        if (rc == 0)
            rc = CH_read_compressed_feature(srv, s.s);
        if (rc == 0)
            rc = ZES_feature_uncompress(0, s.s, nullptr);
        CH_write_long(srv, rc);
        if (rc == 0) {
            CH_write_coordref(srv, ref);
            // The decode has put real coordinates back, so the feature is compressed anew before
            // it is returned.
            ZES_feature_compress(s.s, ZE_EFLAG_AREA);
            CH_write_compressed_feature(srv, s.s);
        }
        CH_flush(srv);
        // Leaves without the exit handlers and buffered output inherited from the test program,
        // which the parent will run and write itself.
        _exit(0);
    }
    // The parent drops its copy of the server end. If it kept it open, it would not see the end of
    // the stream should the child stop early.
    CH_destroy(srv);
    close(fds[1]);
    ZES_CHANNEL* cl = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
    CH_set_release(cl, 92011);
    CH_set_client_or_server(cl, 1);
    CH_CONVERTER conv = {};
    CH_set_converter(cl, &conv);
    SG_COORDREF ref = shpFixtureCoordref();
    SgCoordRefSetPrecision(ref, 64);
    std::vector<ShpFixtureRecord> recs = shpFixtureRead("ne_110m_ocean.shp");
    SG_SHAPE sg = shpFixtureShape(recs[0], ref);
    ASSERT_NE(sg, nullptr);
    ShapeHolder rec(ref);
    ASSERT_EQ(ZES_shape_from_sg(sg, rec.s), 0);
    ShapeHolder work(ref);
    ZES_shape_copy(rec.s, work.s);
    ZES_feature_compress(work.s, ZE_EFLAG_AREA);
    ASSERT_EQ(CH_write_coordref(cl, ref), 0);
    ASSERT_EQ(CH_write_compressed_feature(cl, work.s), 0);
    LONG rc = -1;
    ASSERT_EQ(CH_read_long(cl, &rc), 0);
    ASSERT_EQ(rc, 0);
    SG_COORDREF ref2 = nullptr;
    SgCoordRefCreate(&ref2);
    ASSERT_EQ(CH_read_coordref(cl, ref2), 0);
    EXPECT_EQ(SgCoordRefIsEqual(ref, ref2), 1);
    ShapeHolder back(ref2);
    ASSERT_EQ(CH_read_compressed_feature(cl, back.s), 0);
    ASSERT_EQ(ZES_feature_uncompress(0, back.s, nullptr), 0);
    ASSERT_EQ(back.s->numofpts, rec.s->numofpts);
    // Sixteen bytes a point: x and y of eight bytes each.
    EXPECT_EQ(std::memcmp(back.s->pts, rec.s->pts, 16 * static_cast<size_t>(rec.s->numofpts)), 0);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    SgShapeFree(sg);
    SgCoordRefFree(ref);
    SgCoordRefFree(ref2);
    CH_destroy(cl);
    close(fds[0]);
}

TEST(ZelShapeWire, CompressedFeatureWhoseHeaderDisagreesClosesTheChannel) {
    ChanlTestPair p;
    Bytes b;
    chtLong(b, 1);                                        // feature id
    chtLong(b, 1);                                        // points
    chtLong(b, 1);                                        // entity
    chtLong(b, 10);                                       // buffer size
    // 0x20 is a body of 32, which with the eight header bytes makes 40, against the size of 10
    // sent just before.
    b.insert(b.end(), {0x20, 0, 0, 0, 0, 0, 0, 0, 1, 2}); // announces 40 bytes
    p.rawToClient(b);
    ShapeHolder h;
    EXPECT_EQ(CH_read_compressed_feature(p.client, h.s), -1);
    EXPECT_EQ(CH_is_broken(p.client), 1);
}

} // namespace

// A layer raised to high precision keeps its former basic grid as its
// secondary reference: its basic features are read onto its new grid, its
// high-precision ones as they are, and a layer without the secondary keeps
// every feature as stored.
TEST(ZelCompressedFeature, BasicFeaturesOfARaisedLayerReadOntoItsHighPrecisionGrid) {
    // Frees its reference at the end of the scope. The one origin f and the one unit u serve both
    // x and y.
    struct Ref {
        SG_COORDREF r = nullptr;
        Ref(double f, double u, double fz, double zu, double fm, double mu) {
            SgCoordRefCreate(&r);
            SgCoordRefSetXY(r, f, f, u);
            SgCoordRefSetZ(r, fz, zu);
            SgCoordRefSetM(r, fm, mu);
        }
        ~Ref() { SgCoordRefFree(r); }
    };
    Ref basic(-100, 1000, 0, 1000, 0, 1000), high(-400, 1e8, -10, 1e6, 0, 1e6);
    // (1.5, 2.25) z 5 m 2, (3, 4) z 0 m none, (-1.25, 7) z 1 m 0.5 on the basic grid.
    const ZE_INT64 pts[] = {101500, 102250, 103000, 104000, 98750, 107000};
    const ZE_INT64 z[] = {5000, 0, 1000};
    const ZE_INT64 m[] = {2000, -1, 500};
    const ZE_INT64 raised_pts[] = {40150000000, 40225000000, 40300000000,
                                   40400000000, 39875000000, 40700000000};
    // A Z of 5 becomes (5 + 10) * 1e6 = 15000000, but the stored 0 stays 0 and is not moved to the
    // new origin. In the same way a stored measure of -1 stays -1.
    const ZE_INT64 raised_z[] = {15000000, 0, 11000000};
    const ZE_INT64 raised_m[] = {2000000, -1, 500000};
    const LONG kFlags = ZE_EFLAG_3D | ZE_EFLAG_MEASURES | ZE_EFLAG_LINE;
    struct Case {
        const char* name;
        bool high_feature; // the feature was written at high precision
        ULONG layer_flags;
        bool layer;  // a layer description is given
        bool absent; // the secondary reference is marked absent
        int rc;
        bool moved;
    } const cases[] = {
        {"basic feature, raised layer", false, ZE_LAYER_PRECISION_MIXED, true, false, 0, true},
        {"high feature, raised layer", true, ZE_LAYER_PRECISION_MIXED, true, false, 0, false},
        {"basic feature, layer not raised", false, 0, true, false, 0, false},
        {"no layer", false, ZE_LAYER_PRECISION_MIXED, false, false, 0, false},
        {"secondary marked absent", false, ZE_LAYER_PRECISION_MIXED, true, true, ZE_NO_COORDREF,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeHolder h;
        ASSERT_EQ(ZES_comp_feature_alloc(h.s, 3, kFlags, 1), 0);
        // The same numbers are stored for both kinds of feature; the precision flag given to the
        // compressor is the only difference, and the decode has to go by it.
        std::memcpy(h.s->pts, pts, sizeof pts);
        std::memcpy(h.s->z, z, sizeof z);
        std::memcpy(h.s->m, m, sizeof m);
        h.s->entity = ZE_LINE_SHAPE;
        ASSERT_EQ(
            ZES_feature_compress(h.s, kFlags | (c.high_feature ? ZE_EFLAG_HIGH_PRECISION : 0)), 0);
        const LONG size = ZES_get_compressed_buffer_size(h.s);
        ShapeHolder back;
        ASSERT_EQ(ZES_comp_feature_alloc_by_size(back.s, 0, size), 0);
        std::memcpy(back.s->comp, h.s->comp, static_cast<size_t>(size));
        back.s->numofpts = 3;
        back.s->entity = ZE_LINE_SHAPE;
        _ZE_LayerRecord layer{};
        layer.layer_flags = c.layer_flags;
        layer.coordref = high.r;
        Ref secondary(-100, 1000, 0, 1000, 0, 1000);
        if (c.absent)
            SgCoordRefSetFlags(secondary.r, 0x10);
        layer.secondary_coordref = c.absent ? secondary.r : basic.r;
        ASSERT_EQ(ZES_feature_uncompress(0, back.s, c.layer ? &layer : nullptr), c.rc);
        // After a refusal the points are not compared.
        if (c.rc != 0)
            continue;
        const ZE_INT64* want_pts = c.moved ? raised_pts : pts;
        const ZE_INT64* want_z = c.moved ? raised_z : z;
        const ZE_INT64* want_m = c.moved ? raised_m : m;
        EXPECT_EQ(std::vector<ZE_INT64>(back.s->pts, back.s->pts + 6),
                  std::vector<ZE_INT64>(want_pts, want_pts + 6));
        EXPECT_EQ(std::vector<ZE_INT64>(back.s->z, back.s->z + 3),
                  std::vector<ZE_INT64>(want_z, want_z + 3));
        EXPECT_EQ(std::vector<ZE_INT64>(back.s->m, back.s->m + 3),
                  std::vector<ZE_INT64>(want_m, want_m + 3));
        // The envelope is worked out from the points as read.
        EXPECT_EQ(back.s->envelope[0], want_pts[4]);
        EXPECT_EQ(back.s->envelope[3], want_pts[5]);
        // The readers of the points alone (the searches' tests) and of a
        // stream's two references (the client's fetch) read the same.
        const bool mixed = c.layer && (c.layer_flags & ZE_LAYER_PRECISION_MIXED) != 0;
        for (int reader = 0; reader < 2; ++reader) {
            SCOPED_TRACE(reader == 0 ? "points of the layer" : "two references");
            ShapeHolder again;
            ASSERT_EQ(ZES_comp_feature_alloc_by_size(again.s, 0, size), 0);
            std::memcpy(again.s->comp, h.s->comp, static_cast<size_t>(size));
            again.s->numofpts = 3;
            again.s->entity = ZE_LINE_SHAPE;
            ASSERT_EQ(
                reader == 0
                    ? ZES_feature_uncompress_points_of_layer(again.s, c.layer ? &layer : nullptr)
                    : ZES_feature_uncompress_mixed(0, again.s,
                                                   mixed ? layer.secondary_coordref : nullptr,
                                                   mixed ? layer.coordref : nullptr),
                0);
            EXPECT_EQ(std::vector<ZE_INT64>(again.s->pts, again.s->pts + 6),
                      std::vector<ZE_INT64>(want_pts, want_pts + 6));
            // The reader of the points alone is not held to an envelope.
            if (reader == 1) {
                EXPECT_EQ(again.s->envelope[0], want_pts[4]);
            }
        }
    }
}

// Either reference being null is refused, whichever side it is on. With both given, here the same
// one twice, a shape without points is accepted.
TEST(ZelCompressedFeature, RaisingRefusesAMissingOrAbsentBasicReference) {
    ShapeHolder h;
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    SgCoordRefSetXY(ref, 0, 0, 1000);
    EXPECT_EQ(ZES_shape_basic_to_high(h.s, nullptr, ref), ZE_NO_COORDREF);
    EXPECT_EQ(ZES_shape_basic_to_high(h.s, ref, nullptr), ZE_NO_COORDREF);
    EXPECT_EQ(ZES_shape_basic_to_high(h.s, ref, ref), 0);
    SgCoordRefFree(ref);
}
