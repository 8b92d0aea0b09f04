// Layers, spatial references and raster columns: records followed by their
// coordinate references, in every form a peer release gets.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "ZelTestDir.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelshapewire.h"

namespace {

using CrBytes = std::vector<unsigned char>;

// The whole field is zeroed before the copy, so the units after the text are zeros, as the
// fixed-size fields of the images need. s must have at most N - 1 units: u"db" in a field of 32
// leaves 30 zeros, while a text of 32 units would leave no terminator for the string comparisons
// made later.
template <size_t N> void crSet(WCHAR (&field)[N], const std::u16string& s) {
    std::memset(field, 0, sizeof field);
    std::copy(s.begin(), s.end(), field);
}

// The caller owns the reference returned, and these tests mostly store it in a record whose
// wrapper frees it. The false y is the same for each reference made here, so tests tell references
// apart by their false x.
SG_COORDREF crRef(double falsex, double units) {
    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefSetXY(ref, falsex, -90, units);
    return ref;
}

// The false x works as a fingerprint: after a read it shows whether a reference holds the sender's
// values or those it had before, for example -500 against 1 in the secondary reference test.
double crFalseX(SG_COORDREF ref) {
    double x = 0, y = 0, u = 0;
    SgCoordRefGetXY(ref, &x, &y, &u);
    return x;
}

// A layer that owns its references, freed with it.
struct CrLayer {
    // Zeroed so that both reference pointers are null until a test or a read sets them. The
    // destructor relies on this for a layer that never gets a reference.
    _ZE_LayerRecord rec = {};
    CrLayer() { std::memcpy(rec.tag, "LaY", 4); }
    ~CrLayer() {
        // What is freed is whatever the record holds at the end. A reference that a read put in
        // the record is released here just like one the test made.
        if (rec.coordref != nullptr)
            SgCoordRefFree(rec.coordref);
        if (rec.secondary_coordref != nullptr)
            SgCoordRefFree(rec.secondary_coordref);
    }
    // A copy would hold the same two pointers, and the second destructor would free them again.
    // Tests that need plain arrays copy rec alone and leave the ownership where it was.
    CrLayer(const CrLayer&) = delete;
    CrLayer& operator=(const CrLayer&) = delete;
};

// Must be given a record without a reference, since coordref is overwritten and an earlier one
// would be lost. The secondary reference is not touched and stays null.
void crSample(_ZE_LayerRecord& l) {
    l.layer_id = 7;
    l.envelope = {-10, -20, 30, 40};
    crSet(l.description, u"Roads \u00e9");
    l.grid[0] = 100;
    l.grid[1] = 0;
    l.grid[2] = 0;
    // The two bits make 0x84, which is the value the hand-written images and crExpectSample use.
    l.eflags = 0x80 | 0x4;
    crSet(l.database, u"db");
    crSet(l.owner, u"gis");
    crSet(l.table, u"roads");
    crSet(l.spatial_column, u"SHAPE");
    l.creation_date = 1000;
    l.privileges = 3;
    crSet(l.config_keyword, u"DEFAULTS");
    l.optimal_array_size = 100;
    l.last_calculated_date = 2000;
    l.minimum_id = 5;
    l.layer_flags = 0x4;
    l.base_layer_id = 42;
    l.zmextent = {1, 2, 3, 4};
    l.coordref = crRef(-180, 1e7);
}

// The current image of the sample layer, written out field by field.
CrBytes crLayerImage(bool secondary) {
    // The wide fields take two bytes a unit. Tag, id and envelope end at 40, the description at
    // 168, the grids at 192, the flags at 196, the four names at 708, the keyword at 780 and the
    // extents at 836. The last long brings the image to 840 bytes.
    CrBytes b;
    chtBytes(b, std::string("LaY\0", 4));
    chtLong(b, 7);
    for (double d : {-10.0, -20.0, 30.0, 40.0})
        chtDouble(b, d);
    chtWide(b, u"Roads \u00e9", 64);
    for (double d : {100.0, 0.0, 0.0})
        chtDouble(b, d);
    chtLong(b, 0x84);
    chtWide(b, u"db", 32);
    chtWide(b, u"gis", 32);
    chtWide(b, u"roads", 160);
    chtWide(b, u"SHAPE", 32);
    chtLong(b, 1000);
    chtLong(b, 3);
    chtWide(b, u"DEFAULTS", 32);
    chtLong(b, 100);
    chtLong(b, 2000);
    chtLong(b, 5);
    chtLong(b, 1); // a reference follows
    chtLong(b, secondary ? 0xc : 0x4);
    chtLong(b, 42);
    for (double d : {1.0, 2.0, 3.0, 4.0})
        chtDouble(b, d);
    chtLong(b, secondary ? 1 : 0);
    return b;
}

// The older image: narrow texts in the connection's code page (Latin-1).
CrBytes crLayerImage91() {
    CrBytes b;
    // n - s.size() is unsigned, so a text longer than its field would ask for a huge run of zeros.
    // The field gives one byte per character: "Roads \xe9" is 7 bytes and 57 zeros.
    auto field = [&](const std::string& s, size_t n) {
        chtBytes(b, s);
        chtZeros(b, n - s.size());
    };
    chtBytes(b, std::string("LaY\0", 4));
    chtLong(b, 7);
    for (double d : {-10.0, -20.0, 30.0, 40.0})
        chtDouble(b, d);
    field("Roads \xe9", 64);
    for (double d : {100.0, 0.0, 0.0})
        chtDouble(b, d);
    chtLong(b, 0x84);
    field("db", 32);
    field("gis", 32);
    field("roads", 160);
    field("SHAPE", 32);
    chtLong(b, 1000);
    chtLong(b, 3);
    field("DEFAULTS", 32);
    chtLong(b, 100);
    chtLong(b, 2000);
    chtLong(b, 5);
    // The shorter forms in LayerFormsByPeer are this image cut off at the end. It reaches 444
    // bytes with this long, 452 with the layer flags and base layer, and 484 with the four
    // extents.
    chtLong(b, 1);
    chtLong(b, 0x4);
    chtLong(b, 42);
    for (double d : {1.0, 2.0, 3.0, 4.0})
        chtDouble(b, d);
    return b;
}

// Checks fields that are carried by each layer form tested here. The extents, layer flags and base
// layer depend on the form, so the callers check them. The fatal check on coordref leaves this
// helper before crFalseX could be given null, but the calling test goes on.
void crExpectSample(const _ZE_LayerRecord& l) {
    EXPECT_EQ(l.layer_id, 7);
    EXPECT_EQ(l.envelope.maxy, 40);
    EXPECT_EQ(std::u16string(l.description), u"Roads \u00e9");
    EXPECT_EQ(l.grid[0], 100);
    EXPECT_EQ(l.eflags, 0x84u);
    EXPECT_EQ(std::u16string(l.table), u"roads");
    EXPECT_EQ(std::u16string(l.spatial_column), u"SHAPE");
    EXPECT_EQ(std::u16string(l.config_keyword), u"DEFAULTS");
    EXPECT_EQ(l.last_calculated_date, 2000);
    EXPECT_EQ(l.minimum_id, 5u);
    ASSERT_NE(l.coordref, nullptr);
    EXPECT_EQ(crFalseX(l.coordref), -180);
}

// Mirrors the writer's release on the reading end so both use one form.
void crMirror(ZES_CHANNEL* ch, LONG release, int client) {
    CH_set_client_or_server(ch, client);
    CH_set_release(ch, release);
}

TEST(ZelCoordRecords, LayerImagesByHand) {
    {
        // The current form: 840 bytes of layer, 156 of reference image and 4 for the count of an
        // empty description, 1000 in all. The bytes the client wrote are sent back to it, so one
        // channel with one set of release settings both writes and reads the form.
        ChanlTestPair p(92011);
        CrLayer l;
        crSample(l.rec);
        ASSERT_EQ(CH_write_layer(p.client, &l.rec), 0);
        CrBytes want = crLayerImage(false);
        ASSERT_EQ(want.size(), 840u);
        CrBytes got = p.rawFromClient(840 + 156 + 4);
        ASSERT_EQ(got.size(), 1000u);
        // Only the layer part is compared byte by byte. Of the reference, the tag is checked here
        // and the false x after the read.
        EXPECT_EQ(CrBytes(got.begin(), got.begin() + 840), want);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()) + 840, 3), "CrS");
        EXPECT_TRUE(p.serverIdle());
        p.rawToClient(got);
        CrLayer back;
        // This record already has a reference, with a false x of 0, and the read must put -180
        // into the record's reference. The older form below starts from a null pointer instead, so
        // both ways of receiving a reference are run.
        back.rec.coordref = crRef(0, 1);
        ASSERT_EQ(CH_read_layer(p.client, &back.rec), 0);
        crExpectSample(back.rec);
        EXPECT_EQ(back.rec.zmextent.mmax, 4);
        EXPECT_EQ(back.rec.base_layer_id, 42);
        EXPECT_EQ(std::memcmp(back.rec.tag, "LaY", 4), 0);
    }
    {
        // The older form: 484 bytes of layer, a reference image of 128 and the 4-byte count make
        // 616. The description's last character is one byte here, and crExpectSample finds it
        // again as a wide unit after the read.
        ChanlTestPair p(92006);
        CrLayer l;
        crSample(l.rec);
        ASSERT_EQ(CH_write_layer(p.client, &l.rec), 0);
        CrBytes want = crLayerImage91();
        ASSERT_EQ(want.size(), 484u);
        CrBytes got = p.rawFromClient(484 + 128 + 4);
        ASSERT_EQ(got.size(), 616u);
        EXPECT_EQ(CrBytes(got.begin(), got.begin() + 484), want);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()) + 484, 3), "CrS");
        EXPECT_TRUE(p.serverIdle());
        p.rawToClient(got);
        CrLayer back;
        ASSERT_EQ(CH_read_layer(p.client, &back.rec), 0);
        crExpectSample(back.rec);
        EXPECT_EQ(back.rec.zmextent.zmin, 1);
        EXPECT_EQ(back.rec.layer_flags, 0x4u);
    }
}

// The form of a layer and of the reference that follows it, by peer release,
// side and protocol: the bytes that travel and what the reader gets back.
TEST(ZelCoordRecords, LayerFormsByPeer) {
    // image and coordref are byte lengths on the wire. The 4-byte count of the empty description
    // comes on top of them.
    struct Case {
        LONG release;
        int client; // the writer's side
        int three_oh;
        int image;
        int coordref;
    };
    // Neighbouring rows stand on the two sides of a change of form. A client writes the wide layer
    // from 92007 on, and a server writes it from 89103 on. The reference changes length at other
    // releases, so a wide layer can travel with a reference of 156, 152 or 128 bytes.
    const Case cases[] = {
        {92011, 1, 0, 840, 156}, {92007, 1, 0, 840, 152}, {92006, 1, 0, 484, 128},
        {89500, 1, 0, 484, 128}, {89001, 1, 0, 484, 128}, {89000, 1, 0, 452, 120},
        {89106, 0, 0, 840, 156}, {89103, 0, 0, 840, 152}, {89102, 0, 0, 484, 128},
        {90000, 0, 0, 840, 128}, {92006, 0, 0, 840, 128}, {92011, 1, 1, 444, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.release << " client " << c.client << " 3.0 " << c.three_oh);
        // The case's release goes to the writing end. The reading end starts with the release of
        // an ordinary current peer, which crMirror then replaces, because a reader derives the
        // form it expects from its own settings.
        ChanlTestPair p(c.client ? c.release : 92011, c.client ? 89106 : c.release, c.three_oh);
        ZES_CHANNEL* w = c.client ? p.client : p.server;
        ZES_CHANNEL* r = c.client ? p.server : p.client;
        // The reading end takes the writer's side, release and converter.
        crMirror(r, c.release, c.client);
        // A client writer uses the pair's code page converter and a server writer uses none, so
        // the reader gets the converter or null to match. Narrow texts would otherwise be decoded
        // by other rules than they were encoded with.
        CH_CONVERTER conv = {&p.cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(r, c.client ? &conv : nullptr);
        CrLayer l;
        crSample(l.rec);
        ASSERT_EQ(CH_write_layer(w, &l.rec), 0);
        ASSERT_EQ(CH_flush(w), 0);
        // The first copy is taken straight from the reader's descriptor, past its channel. That
        // measures the length on the wire: the reference tag must stand right after the layer, and
        // nothing may be left once the expected bytes are gone.
        int peer = c.client ? p.fds[1] : p.fds[0];
        CrBytes b(static_cast<size_t>(c.image + c.coordref + 4));
        ASSERT_EQ(CH_readn(peer, b.data(), b.size()), static_cast<long>(b.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()) + c.image, 3), "CrS");
        EXPECT_EQ(CH_data_waiting(r), 0);
        // Sent again, read by the mirrored end.
        ASSERT_EQ(CH_write_layer(w, &l.rec), 0);
        ASSERT_EQ(CH_flush(w), 0);
        CrLayer back;
        // Values that no form carries. If the read left fields alone when a short form lacks them,
        // the 7s and 0x99 would still be there and the checks below would fail.
        back.rec.zmextent = {7, 7, 7, 7};
        back.rec.layer_flags = 0x99;
        ASSERT_EQ(CH_read_layer(r, &back.rec), 0);
        crExpectSample(back.rec);
        EXPECT_EQ(CH_data_waiting(r), 0);
        // The 484-byte and 840-byte forms both carry the extents and the layer flags, so the
        // sender's values must come back.
        if (c.image >= 484) {
            EXPECT_EQ(back.rec.zmextent.mmin, 2);
            EXPECT_EQ(back.rec.layer_flags, 0x4u);
        } else if (c.image == 452) {
            // The empty ranges of a new layer.
            EXPECT_EQ(back.rec.zmextent.zmin, 9.999e35);
            EXPECT_EQ(back.rec.zmextent.mmax, -9.999e35);
            EXPECT_EQ(back.rec.base_layer_id, 42);
        } else {
            // The 444-byte form stops before the layer flags, the base layer and the extents. The
            // reader sets these to zero here, unlike the 452-byte form, whose missing extents
            // become an empty range.
            EXPECT_EQ(back.rec.zmextent.zmax, 0);
            EXPECT_EQ(back.rec.layer_flags, 0u);
            EXPECT_EQ(back.rec.base_layer_id, 0);
        }
    }
}

TEST(ZelCoordRecords, SecondaryReferenceTravelsOnlyWithMixedPrecision) {
    struct Case {
        LONG release;
        ULONG flags;
        bool travels;
    };
    // 0xc and 0x4 differ in the bit 0x8, which decides whether the second reference follows the
    // layer. A peer of 92006 does not get it even with the bit set, because the older image has no
    // place for it.
    const Case cases[] = {{92011, 0xc, true}, {92011, 0x4, false}, {92006, 0xc, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        SCOPED_TRACE(c.flags);
        ChanlTestPair p(c.release);
        crMirror(p.server, c.release, 1);
        CH_CONVERTER conv = {&p.cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(p.server, &conv);
        CrLayer l;
        crSample(l.rec);
        l.rec.layer_flags = c.flags;
        l.rec.secondary_coordref = crRef(-500, 1000);
        ASSERT_EQ(CH_write_layer(p.client, &l.rec), 0);
        ASSERT_EQ(CH_flush(p.client), 0);
        CrLayer back;
        // Kept in a local so that the test can tell a reference filled in place from one replaced
        // by another: the pointer must be the same after the read. Its false x of 1 differs from
        // the -500 that is sent.
        SG_COORDREF own = crRef(1, 1);
        back.rec.secondary_coordref = own;
        ASSERT_EQ(CH_read_layer(p.server, &back.rec), 0);
        EXPECT_EQ(CH_data_waiting(p.server), 0);
        if (c.release < 92007) {
            // An older peer's layer has none.
            EXPECT_EQ(back.rec.secondary_coordref, nullptr);
            continue;
        }
        // The receiver keeps its own record either way.
        ASSERT_EQ(back.rec.secondary_coordref, own);
        // With flags 0xc the sender's -500 is written into the receiver's reference. With 0x4
        // nothing arrives for it, and it keeps its own 1.
        EXPECT_EQ(crFalseX(own), c.travels ? -500 : 1);
    }
}

TEST(ZelCoordRecords, LayerListsAndCapacity) {
    ChanlTestPair p;
    CrLayer l[3];
    for (CrLayer& x : l)
        crSample(x.rec);
    l[2].rec.layer_id = 9;
    // Plain copies of the records, because the list writer takes a contiguous array. They share
    // the reference pointers with l, which stays the owner.
    _ZE_LayerRecord recs[3] = {l[0].rec, l[1].rec, l[2].rec};
    ASSERT_EQ(CH_write_layer_list(p.server, recs, 3), 0);
    CH_flush(p.server);
    CrLayer back[3];
    _ZE_LayerRecord into[3] = {back[0].rec, back[1].rec, back[2].rec};
    LONG n = 0;
    ASSERT_EQ(CH_read_layer_list(p.client, into, 3, &n), 0);
    ASSERT_EQ(n, 3);
    for (int i = 0; i < 3; ++i)
        back[i].rec = into[i]; // the references created by the read are freed with them
    EXPECT_EQ(back[2].rec.layer_id, 9);
    crExpectSample(back[0].rec);
    EXPECT_EQ(CH_data_waiting(p.client), 0);

    // More layers than the reader holds closes the channel.
    ASSERT_EQ(CH_write_layer_list(p.server, recs, 3), 0);
    CH_flush(p.server);
    CrLayer two[2];
    _ZE_LayerRecord into2[2] = {two[0].rec, two[1].rec};
    // Three layers are announced and there is room for two. The client's channel is unusable after
    // this, so the last check writes on the server's channel.
    EXPECT_EQ(CH_read_layer_list(p.client, into2, 2, &n), -1);
    EXPECT_EQ(CH_is_broken(p.client), 1);
    // A layer without a reference is refused before anything is sent.
    CrLayer bare;
    EXPECT_EQ(CH_write_layer(p.server, &bare.rec), ZE_INVALID_COORDREF);
}

// Frees the reference that the record holds at the end, whether a test set it or a read made it.
// Do not copy a wrapper, since both copies would free the same pointer.
struct CrSpatialRef {
    ZE_SPATIALREFINFO rec = {};
    ~CrSpatialRef() {
        if (rec.coordref != nullptr)
            SgCoordRefFree(rec.coordref);
    }
};

TEST(ZelCoordRecords, SpatialReferencesInEachForm) {
    struct Case {
        LONG release;
        int image;
        int coordref;
    };
    // The wide image is tag and srid (8), 64 units of description (to 136), 256 units of authority
    // name (to 648) and two longs, 656 in all. The narrow one has the same fields at one byte a
    // character: 72, 328 and 336. The reference shrinks separately, from 128 to 120 between 89001
    // and 89000.
    const Case cases[] = {
        {92011, 656, 156}, {92006, 336, 128}, {89001, 336, 128}, {89000, 336, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        ChanlTestPair p(c.release);
        CrSpatialRef s;
        std::memcpy(s.rec.tag, "SrF", 4);
        s.rec.srid = 3;
        crSet(s.rec.description, u"WGS 84");
        crSet(s.rec.auth_name, u"EPSG");
        s.rec.auth_srid = 4326;
        s.rec.coordref = crRef(-400, 1e9);
        ASSERT_EQ(CH_write_spatialref(p.client, &s.rec), 0);
        CrBytes got = p.rawFromClient(static_cast<size_t>(c.image + c.coordref + 4));
        ASSERT_EQ(got.size(), static_cast<size_t>(c.image + c.coordref + 4));
        EXPECT_EQ(CrBytes(got.begin() + 4, got.begin() + 8), (CrBytes{3, 0, 0, 0}));
        if (c.image == 656) {
            EXPECT_EQ(got[8], 'W');
            EXPECT_EQ(got[9], 0);
            EXPECT_EQ(got[136], 'E');
            // 4326 is 0x10e6, so its bytes are e6 10 00 00. The long after it is 1 in the wide
            // form but 0 in the narrow one, although a reference follows in both.
            EXPECT_EQ(CrBytes(got.begin() + 648, got.begin() + 656),
                      (CrBytes{0xe6, 0x10, 0, 0, 1, 0, 0, 0}));
        } else {
            // The string is built up to the first zero byte, so this also needs the field to be
            // padded with zeros.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()) + 8), "WGS 84");
            EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()) + 72), "EPSG");
            EXPECT_EQ(CrBytes(got.begin() + 328, got.begin() + 336),
                      (CrBytes{0xe6, 0x10, 0, 0, 0, 0, 0, 0}));
        }
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()) + c.image, 3), "CrS");
        EXPECT_TRUE(p.serverIdle());
        p.rawToClient(got);
        // A record without a reference gets one made for it.
        CrSpatialRef back;
        ASSERT_EQ(CH_read_spatialref(p.client, &back.rec), 0);
        EXPECT_EQ(back.rec.srid, 3);
        EXPECT_EQ(back.rec.auth_srid, 4326);
        EXPECT_EQ(std::u16string(back.rec.auth_name), u"EPSG");
        ASSERT_NE(back.rec.coordref, nullptr);
        EXPECT_EQ(crFalseX(back.rec.coordref), -400);
    }
    ChanlTestPair p;
    CrSpatialRef none;
    EXPECT_EQ(CH_write_spatialref(p.client, &none.rec), ZE_INVALID_COORDREF);
    EXPECT_TRUE(p.serverIdle());
}

struct CrRasterColumn {
    ZE_RASCOLINFO rec = {};
    ~CrRasterColumn() {
        if (rec.coordref != nullptr)
            SgCoordRefFree(rec.coordref);
    }
};

TEST(ZelCoordRecords, RasterColumnsWithAndWithoutReference) {
    struct Case {
        LONG release;
        bool with;
        int image;
        int coordref;
    };
    // 736 and 384 are the wide and narrow images. Without a reference nothing follows the image,
    // not even the 4-byte description count: the totals for 92011 are 896 with a reference and 736
    // without.
    const Case cases[] = {{92011, true, 736, 156},
                          {92011, false, 736, 0},
                          {92006, true, 384, 128},
                          {89000, true, 384, 120},
                          {89000, false, 384, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        SCOPED_TRACE(c.with);
        ChanlTestPair p(c.release);
        CrRasterColumn rc;
        rc.rec.id = 12;
        crSet(rc.rec.column, u"RASTER");
        rc.rec.mask = 5;
        if (c.with)
            rc.rec.coordref = crRef(-7, 100);
        ASSERT_EQ(CH_write_rastercolumn(p.client, &rc.rec), 0);
        size_t total = static_cast<size_t>(c.image + (c.with ? c.coordref + 4 : 0));
        CrBytes got = p.rawFromClient(total);
        ASSERT_EQ(got.size(), total);
        EXPECT_TRUE(p.serverIdle());
        EXPECT_EQ(CrBytes(got.begin() + 4, got.begin() + 8), (CrBytes{12, 0, 0, 0}));
        // The last long of the image tells the reader whether a reference follows. It is
        // little-endian, so its first byte is enough for a 0 or 1.
        int handle = c.image == 736 ? 732 : 380;
        EXPECT_EQ(got[static_cast<size_t>(handle)], c.with ? 1 : 0);
        p.rawToClient(got);
        // A receiver that held a reference loses it when none comes.
        CrRasterColumn back;
        back.rec.coordref = crRef(3, 1);
        ASSERT_EQ(CH_read_rastercolumn(p.client, &back.rec), 0);
        EXPECT_EQ(back.rec.id, 12);
        EXPECT_EQ(back.rec.mask, 5);
        EXPECT_EQ(std::u16string(back.rec.column), u"RASTER");
        if (c.with) {
            ASSERT_NE(back.rec.coordref, nullptr);
            EXPECT_EQ(crFalseX(back.rec.coordref), -7);
        } else {
            EXPECT_EQ(back.rec.coordref, nullptr);
        }
    }
}

// A server process sends spatial references and raster columns to an older
// client over a socket pair.
TEST(ZelCoordRecords, ListsBetweenProcesses) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Each process closes the other's end. If a writer dies early, the reader then sees the
        // end of the stream instead of waiting on a descriptor it holds itself.
        close(fds[0]);
        ZES_CHANNEL* srv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
        // The server writes for a client of 89102 and the parent reads as from a server of 92006.
        // The two ends hold different releases and sides, and the lists come through only if both
        // settings lead to the same form.
        CH_set_release(srv, 89102);
        CH_set_client_or_server(srv, 0);
        CH_set_clntcharset(srv, "ISO-8859-1");
        CH_set_converter(srv, nullptr);
        ZE_SPATIALREFINFO s[2] = {};
        ZE_RASCOLINFO rcs[2] = {};
        for (int i = 0; i < 2; ++i) {
            s[i].srid = 10 + i;
            crSet(s[i].description, u"R\u00e9f");
            s[i].coordref = crRef(-100 * (i + 1), 10);
            rcs[i].id = 20 + i;
        }
        // Borrowed from the spatial reference and not freed in the child. The first raster column
        // has no reference, so the list mixes both kinds.
        rcs[1].coordref = s[1].coordref;
        int rc = CH_write_spatialref_list(srv, s, 2);
        if (rc == 0)
            rc = CH_write_rastercolumn_list(srv, rcs, 2);
        CH_flush(srv);
        // _exit ends the child without running the test framework's exit work or the parent's
        // inherited handlers. The status carries the result of both list writes back to the
        // parent.
        _exit(rc == 0 ? 0 : 1);
    }
    close(fds[1]);
    ZES_CHANNEL* cl = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
    CH_set_release(cl, 92006);
    CH_set_client_or_server(cl, 1);
    ZES_CPGCNV cpg = {};
    ZES_cpgcnv_initialize(&cpg);
    ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
    CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
    CH_set_converter(cl, &conv);
    CrSpatialRef s[2];
    // The reader fills plain records, which are then handed to the wrappers so that the references
    // it made are freed.
    ZE_SPATIALREFINFO into[2] = {};
    LONG n = 0;
    ASSERT_EQ(CH_read_spatialref_list(cl, into, 2, &n), 0);
    s[0].rec = into[0];
    s[1].rec = into[1];
    ASSERT_EQ(n, 2);
    EXPECT_EQ(s[1].rec.srid, 11);
    EXPECT_EQ(std::u16string(s[0].rec.description), u"R\u00e9f");
    EXPECT_EQ(crFalseX(s[1].rec.coordref), -200);
    CrRasterColumn c[2];
    ZE_RASCOLINFO cols[2] = {};
    ASSERT_EQ(CH_read_rastercolumn_list(cl, cols, 2, &n), 0);
    c[0].rec = cols[0];
    c[1].rec = cols[1];
    EXPECT_EQ(c[0].rec.coordref, nullptr);
    ASSERT_NE(c[1].rec.coordref, nullptr);
    EXPECT_EQ(crFalseX(c[1].rec.coordref), -200);
    EXPECT_EQ(c[1].rec.id, 21);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    // The channel goes first because it was given the converter, and the converter is closed after
    // it.
    CH_destroy(cl);
    ZES_cpgcnv_close(&cpg);
    close(fds[0]);
}

// The intercept log lists every record that crosses, references included.
TEST(ZelCoordRecords, InterceptLogListsTheRecords) {
    ZelTestDir dir;
    std::string loc = dir.path() + "/";
    setenv("ZELINTERCEPTLOC", loc.c_str(), 1);
    setenv("ZELINTERCEPT", "rw", 1);
    {
        ChanlTestPair p; // the client's log is .001, the server's .002
        ZE_REGINFO regs[2] = {};
        crSet(regs[0].table, u"parcels");
        crSet(regs[1].table, u"roads");
        regs[1].id = 8;
        ASSERT_EQ(CH_write_registration_list(p.client, regs, 2), 0);
        CrSpatialRef s;
        s.rec.srid = 3;
        crSet(s.rec.auth_name, u"EPSG");
        s.rec.coordref = crRef(-400, 1e9);
        ASSERT_EQ(CH_write_spatialref(p.client, &s.rec), 0);
        CH_flush(p.client);
        ZE_REGINFO back[2] = {};
        LONG n = 0;
        ASSERT_EQ(CH_read_registration_list(p.server, back, 2, &n), 0);
        CrSpatialRef sback;
        ASSERT_EQ(CH_read_spatialref(p.server, &sback.rec), 0);
    }
    unsetenv("ZELINTERCEPTLOC");
    unsetenv("ZELINTERCEPT");
    // A log that does not exist gives an empty text. The searches below then fail and print what
    // was found.
    auto text = [&](const char* name) {
        std::ifstream in(dir.path() + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string client = text("ze_intercept.001");
    std::string server = text("ze_intercept.002");
    for (const char* line :
         {"[W] Regist_List:  [2]\n", "\tTableName:        \"roads\"\n", "\tRegistration ID:  8\n",
          "[W] SpatialRef:\n", "\tAuthority Name:        \"EPSG\"\n"})
        EXPECT_NE(client.find(line), std::string::npos) << line << client;
    for (const char* line :
         {"[R] Regist_List:  [2]\n", "\tTableName:        \"parcels\"\n", "[R] SpatialRef:\n",
          "          XY False Origin:       -400.0, -90.0\n"})
        EXPECT_NE(server.find(line), std::string::npos) << line << server;
}

} // namespace
