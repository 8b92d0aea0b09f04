// Layer descriptions as records, and the layer calls against a crafted
// peer: argument errors refused before anything is sent, hostile counts
// and short lists that hand nothing out, the list cache, and the requests
// read back in the server's order.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SchemaPeerConn.h"
#include "zelcommands.h"
#include "zelcoordref.h"
#include "zelfileapi.h"
#include "zellayerapi.h"
#include "zelrecords_io.h"
#include "zelschema.h"
#include "zelschemawire.h"

namespace {

// A coordinate reference with one integer unit per millionth of a degree.
struct Ref {
    ZE_COORDREF r = nullptr;
    explicit Ref(LFLOAT units = 1000000) {
        EXPECT_EQ(ZE_coordref_create(&r), 0);
        EXPECT_EQ(ZE_coordref_set_xy(r, -400, -400, units), 0);
    }
    ~Ref() { ZE_coordref_free(r); }
};

struct Layer {
    ZE_LAYERINFO l = nullptr;
    explicit Layer(ZE_COORDREF ref = nullptr) { EXPECT_EQ(ZE_layerinfo_create(ref, &l), 0); }
    ~Layer() { ZE_layerinfo_free(l); }
};

// True when the client wrote nothing to the peer.
bool nothingSent(PeerConn& p) {
    CH_flush(p.pair.client);
    char byte = 0;
    ssize_t n = recv(p.pair.fds[1], &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

} // namespace

// A new record's values, and each setter's refusals and effects, as a
// table of cases over one record.
TEST(ClLayerInfo, ANewRecordAndEverySetterAsCases) {
    SchemaTestConn conn;
    Ref ref;
    Layer layer(ref.r);
    ZE_LAYERINFO l = layer.l;
    ZE_ENVELOPE e{};
    ASSERT_EQ(ZE_layerinfo_get_envelope(l, &e), 0);
    EXPECT_EQ(e.minx, 9.999e35);
    EXPECT_EQ(e.maxx, -9.999e35);
    LFLOAT a = 0, b = 0, c = 0;
    ASSERT_EQ(ZE_layerinfo_get_Zrange(l, &a, &b), 0);
    EXPECT_EQ(a, 9.999e35);
    EXPECT_EQ(b, -9.999e35);
    ULONG minimum = 0;
    ASSERT_EQ(ZE_layerinfo_get_minimum_id(l, &minimum), 0);
    EXPECT_EQ(minimum, 1u);
    ASSERT_EQ(ZE_layerinfo_get_grid_sizes(l, &a, &b, &c), 0);
    EXPECT_EQ(a + b + c, 0);
    LONG types = -1, storage = 0;
    ASSERT_EQ(ZE_layerinfo_get_shape_types(l, &types), 0);
    EXPECT_EQ(types, 0);
    EXPECT_EQ(ZE_layerinfo_has_spatial_index(l), 1);
    EXPECT_EQ(ZE_layerinfo_has_autolocking(l), 1);
    EXPECT_EQ(ZE_layerinfo_get_storage_type(l, &storage), -196);
    EXPECT_EQ(ZE_layerinfo_is_storage_normalized(l), 0);

    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    const ZE_ENVELOPE inside_out{10, 10, 0, 0};
    const Case cases[] = {
        {"shape types multipart alone", [&] { return ZE_layerinfo_set_shape_types(l, 0x40000); },
         -31},
        {"shape types outside the mask", [&] { return ZE_layerinfo_set_shape_types(l, 0x22); },
         -31},
        {"shape types lines multipart", [&] { return ZE_layerinfo_set_shape_types(l, 0x4000C); },
         0},
        {"two storage kinds", [&] { return ZE_layerinfo_set_storage_type(l, 0x3000000); }, -196},
        {"binary storage", [&] { return ZE_layerinfo_set_storage_type(l, 0x1000000); }, 0},
        {"grid below 256 units", [&] { return ZE_layerinfo_set_grid_sizes(l, 0.0001, 0, 0); }, -33},
        {"second grid under 3x", [&] { return ZE_layerinfo_set_grid_sizes(l, 1, 2, 0); }, -33},
        {"three grids", [&] { return ZE_layerinfo_set_grid_sizes(l, 1, 3, 9); }, 0},
        {"grid kind -3", [&] { return ZE_layerinfo_set_grid_sizes(l, -3, 0, 0); }, -318},
        {"index kind 2", [&] { return ZE_layerinfo_set_spatial_index(l, 2, 1, 0, 0); }, -318},
        {"index kind fixed", [&] { return ZE_layerinfo_set_spatial_index(l, -3, 1, 0, 0); }, -318},
        {"index grid", [&] { return ZE_layerinfo_set_spatial_index(l, 1, 1, 4, 0); }, 0},
        {"minimum id 0", [&] { return ZE_layerinfo_set_minimum_id(l, 0); }, -66},
        {"array size -1", [&] { return ZE_layerinfo_set_array_size(l, -1); }, -66},
        {"vlbtype 2", [&] { return ZE_layerinfo_set_vlbtype(l, 2); }, -66},
        {"3D 2", [&] { return ZE_layerinfo_set_3D(l, 2); }, -66},
        {"keyword of 32",
         [&] { return ZE_layerinfo_set_creation_keyword(l, std::string(32, 'K').c_str()); }, -87},
        {"keyword of 31",
         [&] { return ZE_layerinfo_set_creation_keyword(l, std::string(31, 'K').c_str()); }, 0},
        {"description of 64",
         [&] { return ZE_layerinfo_set_description(l, std::string(64, 'd').c_str()); }, -66},
        {"description null", [&] { return ZE_layerinfo_set_descriptionW(l, nullptr); }, -65},
        {"table equals column",
         [&] { return ZE_layerinfo_set_spatial_column(l, "Roads", "ROADS"); }, -161},
        {"column of 33",
         [&] { return ZE_layerinfo_set_spatial_column(l, "roads", std::string(33, 'c').c_str()); },
         -66},
        {"table of 227",
         [&] { return ZE_layerinfo_set_spatial_column(l, std::string(227, 't').c_str(), "shape"); },
         -66},
        {"empty column", [&] { return ZE_layerinfo_set_spatial_column(l, "roads", ""); }, -66},
        {"spatial column", [&] { return ZE_layerinfo_set_spatial_column(l, "roads", "shape"); }, 0},
        {"inside-out envelope stored as given",
         [&] { return ZE_layerinfo_set_envelope(l, &inside_out); }, 0},
        {"null envelope", [&] { return ZE_layerinfo_get_envelope(l, nullptr); }, -65},
        {"record not made", [&] { return ZE_layerinfo_set_3D(nullptr, 1); }, -2},
        {"secondary reference absent",
         [&] { return ZE_layerinfo_get_secondary_coordref(l, ref.r); }, -278},
        {"high precision on a grid the layer's is not part of",
         [&] {
             Layer raised(ref.r);
             ZE_layerinfo_set_storage_type(raised.l, ZE_LAYER_STORAGE_BINARY);
             Ref high(1500);
             ZE_coordref_set_precision(high.r, 64);
             ZE_coordref_set_precision(ref.r, 32);
             ZE_layerinfo_set_coordref(raised.l, ref.r);
             return ZE_layerinfo_set_high_precision(nullptr, raised.l, high.r);
         },
         -138},
        {"high precision of WKB",
         [&] {
             Layer wkb(ref.r);
             ZE_layerinfo_set_storage_type(wkb.l, 0x2000000);
             Ref high;
             ZE_coordref_set_precision(high.r, 64);
             ZE_coordref_set_precision(ref.r, 32);
             ZE_layerinfo_set_coordref(wkb.l, ref.r);
             return ZE_layerinfo_set_high_precision(nullptr, wkb.l, high.r);
         },
         -196},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.call(), k.code) << k.what;

    // What the successful setters left.
    ASSERT_EQ(ZE_layerinfo_get_shape_types(l, &types), 0);
    EXPECT_EQ(types, 0x4000C);
    EXPECT_EQ(ZE_layerinfo_is_storage_zelbinary(l), 1);
    ASSERT_EQ(ZE_layerinfo_get_grid_sizes(l, &a, &b, &c), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 4);
    LONG kind = 0;
    ASSERT_EQ(ZE_layerinfo_get_spatial_index(l, &kind, &a, &b, &c), 0);
    EXPECT_EQ(kind, 1);
    CHAR table[226], column[32];
    ASSERT_EQ(ZE_layerinfo_get_spatial_column(l, table, column), 0);
    EXPECT_STREQ(table, "roads");
    EXPECT_STREQ(column, "shape");
    ASSERT_EQ(ZE_layerinfo_get_envelope(l, &e), 0);
    EXPECT_EQ(e.minx, 10);
    CHAR keyword[32];
    ASSERT_EQ(ZE_layerinfo_get_creation_keyword(l, keyword), 0);
    EXPECT_EQ(std::string(keyword), std::string(31, 'K'));
}

// The flags, kinds and ranges of a record read back as their setters left
// them, each setter's value turned on and off again; a range given upside
// down is not stored; a duplicate carries every value but keeps its own
// coordinate reference.
TEST(ClLayerInfo, FlagsKindsAndRangesReadBackAsSet) {
    SchemaTestConn conn;
    Ref ref;
    Layer layer(ref.r);
    ZE_LAYERINFO l = layer.l;
    struct Flag {
        const char* what;
        std::function<int(BOOL)> set;
        std::function<BOOL()> is;
    };
    const Flag flags[] = {
        {"load mode", [&](BOOL v) { return ZE_layerinfo_set_load_mode(l, v); },
         [&] { return ZE_layerinfo_is_in_load_mode(l); }},
        {"annotation", [&](BOOL v) { return ZE_layerinfo_set_anno(l, v); },
         [&] { return ZE_layerinfo_has_anno(l); }},
        {"autolocking", [&](BOOL v) { return ZE_layerinfo_set_autolocking(l, v); },
         [&] { return ZE_layerinfo_has_autolocking(l); }},
        {"sparse grids", [&](BOOL v) { return ZE_layerinfo_set_sparse_grids(l, v); },
         [&] { return ZE_layerinfo_has_sparse_grids(l); }},
        {"vlbtype", [&](BOOL v) { return ZE_layerinfo_set_vlbtype(l, static_cast<UCHAR>(v)); },
         [&] { return ZE_layerinfo_has_vlbtype(l); }},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.what);
        for (BOOL v : {TRUE, FALSE, TRUE}) {
            ASSERT_EQ(f.set(v), 0);
            EXPECT_EQ(f.is() != 0, v != 0);
        }
    }
    UCHAR vlb = 0;
    ASSERT_EQ(ZE_layerinfo_get_vlbtype(l, &vlb), 0);
    EXPECT_EQ(vlb, 1);

    const struct {
        LONG kind;
        std::function<BOOL()> is;
    } kinds[] = {
        {ZE_LAYER_STORAGE_WKB, [&] { return ZE_layerinfo_is_storage_wkb(l); }},
        {ZE_LAYER_STORAGE_SQL, [&] { return ZE_layerinfo_is_storage_sql(l); }},
        {ZE_LAYER_STORAGE_EXTERNAL, [&] { return ZE_layerinfo_is_storage_external(l); }},
        {ZE_LAYER_STORAGE_LOB, [&] { return ZE_layerinfo_is_storage_lob(l); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        ASSERT_EQ(ZE_layerinfo_set_storage_type(l, k.kind), 0);
        LONG storage = 0;
        ASSERT_EQ(ZE_layerinfo_get_storage_type(l, &storage), 0);
        EXPECT_EQ(storage, k.kind);
        for (const auto& other : kinds)
            EXPECT_EQ(other.is() != 0, other.kind == k.kind) << other.kind;
    }

    LFLOAT lo = 0, hi = 0;
    ASSERT_EQ(ZE_layerinfo_set_Zrange(l, -5, 120.5), 0);
    ASSERT_EQ(ZE_layerinfo_set_Mrange(l, 0, 1000), 0);
    ASSERT_EQ(ZE_layerinfo_set_Zrange(l, 10, 1), 0);
    ASSERT_EQ(ZE_layerinfo_set_Mrange(l, 10, 1), 0);
    ASSERT_EQ(ZE_layerinfo_get_Zrange(l, &lo, &hi), 0);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 120.5);
    ASSERT_EQ(ZE_layerinfo_get_Mrange(l, &lo, &hi), 0);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1000);
    EXPECT_EQ(ZE_layerinfo_get_Mrange(l, &lo, nullptr), -65);

    LONG size = -1;
    struct tm when;
    std::memset(&when, 0x55, sizeof when);
    ASSERT_EQ(ZE_layerinfo_set_array_size(l, 250), 0);
    ASSERT_EQ(ZE_layerinfo_get_array_size(l, &size, &when), 0);
    EXPECT_EQ(size, 250);
    EXPECT_EQ(when.tm_year, 0) << "never calculated: a zeroed date";
    EXPECT_EQ(when.tm_mday, 0);
    EXPECT_EQ(ZE_layerinfo_get_array_size(l, &size, nullptr), -65);

    ASSERT_EQ(ZE_layerinfo_set_creation_keywordW(l, u"ROADS_KW"), 0);
    EXPECT_EQ(ZE_layerinfo_set_creation_keywordW(l, nullptr), -65);
    ASSERT_EQ(ZE_layerinfo_set_description(l, "the roads"), 0);

    Ref other(10);
    Layer copy(other.r);
    ZE_COORDREF own = nullptr;
    ASSERT_EQ(ZE_coordref_create(&own), 0);
    ASSERT_EQ(ZE_layerinfo_duplicate(l, copy.l), 0);
    ASSERT_EQ(ZE_layerinfo_get_coordref(copy.l, own), 0);
    LFLOAT fx = 0, fy = 0, units = 0;
    ASSERT_EQ(ZE_coordref_get_xy(own, &fx, &fy, &units), 0);
    EXPECT_EQ(units, 1000000) << "the source's reference";
    ASSERT_EQ(ZE_coordref_set_xy(ref.r, 0, 0, 5), 0);
    ASSERT_EQ(ZE_layerinfo_set_coordref(l, ref.r), 0);
    ASSERT_EQ(ZE_layerinfo_get_coordref(copy.l, own), 0);
    ASSERT_EQ(ZE_coordref_get_xy(own, &fx, &fy, &units), 0);
    EXPECT_EQ(units, 1000000) << "not shared with the source";
    ZE_coordref_free(own);
    CHAR text[64] = {};
    ASSERT_EQ(ZE_layerinfo_get_description(copy.l, text), 0);
    EXPECT_STREQ(text, "the roads");
    CHAR keyword[32] = {};
    ASSERT_EQ(ZE_layerinfo_get_creation_keyword(copy.l, keyword), 0);
    EXPECT_STREQ(keyword, "ROADS_KW");
    EXPECT_TRUE(ZE_layerinfo_is_storage_lob(copy.l));
    EXPECT_TRUE(ZE_layerinfo_has_vlbtype(copy.l));
    ASSERT_EQ(ZE_layerinfo_get_Zrange(copy.l, &lo, &hi), 0);
    EXPECT_EQ(hi, 120.5);
    EXPECT_EQ(ZE_layerinfo_duplicate(l, nullptr), -2);
}

// The table text of a described layer: a database reported with a leading
// blank is written with a colon, an owner with one is left out.
TEST(ClLayerInfo, TheTableTextJoinsDatabaseOwnerAndTable) {
    SchemaTestConn conn;
    Layer layer;
    struct Case {
        const char16_t *database, *owner, *table;
        const char16_t* want;
    };
    const Case cases[] = {
        {u" sales", u"bob", u"roads", u"sales:bob.roads"},
        {u"sales", u"bob", u"roads", u"sales.bob.roads"},
        {u"", u"bob", u"roads", u"bob.roads"},
        {u"", u" bob", u"roads", u"roads"},
    };
    for (const Case& k : cases) {
        std::memset(layer.l->database, 0, sizeof layer.l->database);
        std::memset(layer.l->owner, 0, sizeof layer.l->owner);
        std::memset(layer.l->table, 0, sizeof layer.l->table);
        std::u16string d(k.database), o(k.owner), t(k.table);
        std::memcpy(layer.l->database, d.c_str(), d.size() * 2);
        std::memcpy(layer.l->owner, o.c_str(), o.size() * 2);
        std::memcpy(layer.l->table, t.c_str(), t.size() * 2);
        WCHAR table[226], column[32];
        ASSERT_EQ(ZE_layerinfo_get_spatial_columnW(layer.l, table, column), 0);
        EXPECT_EQ(std::u16string(table), std::u16string(k.want));
    }
}

// Every refusal of the layer calls before the exchange: its code, and
// nothing on the wire.
TEST(ClLayerPeer, ArgumentErrorsAreRefusedBeforeAnythingIsSent) {
    PeerConn p;
    ZE_CONNECTION c = p.c;
    Ref ref;
    Layer layer(ref.r);
    ZE_ENVELOPE area{0, 0, 1, 1}, inside_out{1, 1, 0, 0};
    ZE_LAYER_STATS stats;
    ZE_SI_STATSW si;
    LONG n = 0;
    ZE_LAYER_LOCKSW* locks = nullptr;
    WCHAR name[160];
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    const Case cases[] = {
        {"create without table", [&] { return ZE_layer_create(c, layer.l, 0, 0); }, -37},
        {"create bad record", [&] { return ZE_layer_create(c, nullptr, 0, 0); }, -2},
        {"alter bad record", [&] { return ZE_layer_alter(c, nullptr); }, -2},
        {"delete null table", [&] { return ZE_layer_deleteW(c, nullptr, u"shape"); }, -65},
        {"delete empty column", [&] { return ZE_layer_deleteW(c, u"roads", u""); }, -66},
        {"truncate empty table", [&] { return ZE_layer_truncate(c, "", "shape"); }, -66},
        {"describe id 0", [&] { return ZE_layer_get_info_by_id(c, 0, nullptr); }, -20},
        {"describe bad record", [&] { return ZE_layer_get_info_by_id(c, 3, nullptr); }, -2},
        {"describe empty table", [&] { return ZE_layer_get_infoW(c, u"", u"shape", layer.l); },
         -20},
        {"describe null table", [&] { return ZE_layer_get_info(c, nullptr, "shape", layer.l); },
         -65},
        {"list null count", [&] { return ZE_layer_get_info_list(c, nullptr, &n); }, -65},
        {"lock mode 3", [&] { return ZE_layer_lockW(c, u"roads", u"shape", 3); }, -34},
        {"lock narrow mode 0", [&] { return ZE_layer_lock(c, "roads", "shape", 0); }, -34},
        {"area null", [&] { return ZE_layer_lock_areaW(c, u"roads", u"shape", 1, nullptr); }, -65},
        {"area inside out",
         [&] { return ZE_layer_lock_areaW(c, u"roads", u"shape", 1, &inside_out); }, -58},
        {"narrow area null", [&] { return ZE_layer_lock_area(c, "roads", "shape", 1, nullptr); },
         -65},
        {"modify mode 5", [&] { return ZE_layer_modify_lockW(c, u"roads", u"shape", 5, &area); },
         -34},
        {"free lock empty", [&] { return ZE_layer_free_lockW(c, u"", u"shape"); }, -66},
        {"grant empty user",
         [&] { return ZE_layer_grant_accessW(c, u"roads", u"shape", 2, 0, u""); }, -20},
        {"grant null user",
         [&] { return ZE_layer_grant_access(c, "roads", "shape", 2, 0, nullptr); }, -65},
        {"revoke empty user", [&] { return ZE_layer_revoke_access(c, "roads", "shape", 2, ""); },
         -20},
        {"statistics null",
         [&] { return ZE_layer_get_statisticsW(c, u"roads", u"shape", nullptr); }, -65},
        {"statistics empty", [&] { return ZE_layer_get_statisticsW(c, u"", u"shape", &stats); },
         -66},
        {"si statistics null",
         [&] { return ZE_layer_get_si_statisticsW(c, u"roads", u"shape", nullptr); }, -65},
        {"si statistics empty", [&] { return ZE_layer_get_si_statisticsW(c, u"roads", u"", &si); },
         -66},
        {"locks null count",
         [&] { return ZE_layer_get_locksW(c, u"roads", u"shape", nullptr, &locks); }, -65},
        {"attribute code 14",
         [&] { return ZE_layer_shape_attribute_nameW(c, u"roads", u"shape", 14, name); }, -66},
        {"attribute code -1",
         [&] { return ZE_layer_shape_attribute_nameW(c, u"roads", u"shape", -1, name); }, -66},
        {"attribute empty table",
         [&] { return ZE_layer_shape_attribute_nameW(c, u"", u"shape", 1, name); }, -20},
        {"narrow attribute 14",
         [&] {
             CHAR out[160];
             return ZE_layer_shape_attribute_name(c, "roads", "shape", 14, out);
         },
         -66},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.call(), k.code) << k.what;
        EXPECT_TRUE(nothingSent(p)) << k.what;
    }
}

// Lists with hostile counts or short of their records fail as the network
// and leave the caller nothing; a whole list arrives record by record.
TEST(ClLayerPeer, HostileLayerListsHandNothingOut) {
    struct Case {
        const char* what;
        LONG count;
        int records;
        int code;
    };
    const Case cases[] = {
        {"count 2^31-1", 0x7fffffff, 1, ZE_NET_FAILURE},
        {"repeated count larger", 2, 1, ZE_NET_FAILURE},
        {"short list", 3, 2, ZE_NET_FAILURE},
        {"negative count", -4, 0, 0},
        {"whole list", 2, 2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        Ref ref;
        Layer proto(ref.r);
        ZE_layerinfo_set_spatial_columnW(proto.l, u"ROADS", u"SHAPE");
        CH_write_long(p.pair.server, 77);   // the stamp
        CH_write_long(p.pair.server, 0);    // the database clock's status
        CH_write_int64(p.pair.server, 200); //   and its seconds
        CH_write_long(p.pair.server, 0);    // the list's status
        CH_write_long(p.pair.server, k.count);
        if (k.count > 0) {
            CH_write_long(p.pair.server, k.what[0] == 'r' ? 5 : k.count);
            for (int i = 0; i < k.records; ++i) {
                proto.l->layer_id = 10 + i;
                CH_write_layer(p.pair.server, proto.l);
            }
        }
        p.endReply();
        ZE_LAYERINFO* list = reinterpret_cast<ZE_LAYERINFO*>(&p);
        LONG n = -5;
        EXPECT_EQ(ZE_layer_get_info_list(p.c, &list, &n), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_LayersTableLastModified);
        EXPECT_EQ(p.command(), ZEL_CMD_GetDatabaseTime);
        EXPECT_EQ(p.command(), ZEL_CMD_GetAllFeatureTypes);
        if (k.code != 0 || k.count <= 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_EQ(n, 2);
        LONG id = 0;
        ASSERT_EQ(ZE_layerinfo_get_id(list[1], &id), 0);
        EXPECT_EQ(id, 11);
        ZE_layer_free_info_list(n, list);
    }
}

// The cache: an unchanged stamp is answered from the connection's copy.
TEST(ClLayerPeer, AnUnchangedStampIsAnsweredFromTheCache) {
    PeerConn p;
    Ref ref;
    Layer proto(ref.r);
    ZE_layerinfo_set_spatial_columnW(proto.l, u"ROADS", u"SHAPE");
    proto.l->layer_id = 4;
    ZES_CHANNEL* s = p.pair.server;
    CH_write_long(s, 9);
    CH_write_long(s, 0);
    CH_write_int64(s, 100); // the database clock, the stamp's second long over
    CH_write_long(s, 0);
    CH_write_long(s, 1);
    CH_write_long(s, 1);
    CH_write_layer(s, proto.l);
    CH_write_long(s, 9); // the second call's stamp, unchanged
    p.endReply();
    for (int call = 0; call < 2; ++call) {
        ZE_LAYERINFO* list = nullptr;
        LONG n = 0;
        ASSERT_EQ(ZE_layer_get_info_list(p.c, &list, &n), 0) << call;
        ASSERT_EQ(n, 1);
        LONG id = 0;
        ZE_layerinfo_get_id(list[0], &id);
        EXPECT_EQ(id, 4);
        ZE_layer_free_info_list(n, list);
    }
    EXPECT_EQ(p.command(), ZEL_CMD_LayersTableLastModified);
    EXPECT_EQ(p.command(), ZEL_CMD_GetDatabaseTime);
    EXPECT_EQ(p.command(), ZEL_CMD_GetAllFeatureTypes);
    EXPECT_EQ(p.command(), ZEL_CMD_LayersTableLastModified);
}

// Lock lists with hostile counts hand nothing out; a whole list arrives.
TEST(ClLayerPeer, HostileLockListsHandNothingOut) {
    struct Case {
        const char* what;
        LONG count;
        int elements;
        int code;
    };
    const Case cases[] = {
        {"count 2^31-1", 0x7fffffff, 1, ZE_NET_FAILURE},
        {"short list", 3, 1, ZE_NET_FAILURE},
        {"no locks", 0, 0, 0},
        {"two locks", 2, 2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, k.count);
        if (k.count > 0) {
            CH_write_long(p.pair.server, k.count);
            for (int i = 0; i < k.elements; ++i) {
                ZE_LAYER_LOCKSW l;
                std::memset(&l, 0, sizeof l);
                std::memcpy(l.user, u"ZEL", 8);
                l.lock_type = 1 + i;
                l.envelope = ZE_ENVELOPE{1.0 * i, 2, 3, 4};
                CH_write_ze_layer_locks(p.pair.server, &l);
            }
        }
        p.endReply();
        LONG n = -5;
        ZE_LAYER_LOCKSA* locks = reinterpret_cast<ZE_LAYER_LOCKSA*>(&p);
        EXPECT_EQ(ZE_layer_get_locks(p.c, "roads", "shape", &n, &locks), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_GetLayerLocks);
        EXPECT_EQ(p.text(), u"roads");
        EXPECT_EQ(p.text(), u"shape");
        if (k.count <= 0 || k.code != 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(locks, nullptr);
            continue;
        }
        ASSERT_EQ(n, 2);
        EXPECT_STREQ(locks[1].username, "ZEL");
        EXPECT_EQ(locks[1].lock_type, 2);
        EXPECT_EQ(locks[1].bounds.minx, 1.0);
        ZE_layer_free_locks(locks);
    }
}

// The requests as the server reads them: truncate and delete with their
// long, an area lock with its four doubles, a change of lock without an
// area with the whole-layer envelope.
TEST(ClLayerPeer, RequestsArriveInTheServersOrder) {
    PeerConn p;
    ZES_CHANNEL* s = p.pair.server;
    for (int i = 0; i < 4; ++i)
        CH_write_long(s, 0);
    p.endReply();
    const ZE_ENVELOPE area{1, 2, 3, 4};
    EXPECT_EQ(ZE_layer_truncateW(p.c, u"roads", u"shape"), 0);
    EXPECT_EQ(ZE_layer_deleteW(p.c, u"roads", u"shape"), 0);
    EXPECT_EQ(ZE_layer_lock_area(p.c, "roads", "shape", 2, &area), 0);
    EXPECT_EQ(ZE_layer_modify_lockW(p.c, u"roads", u"shape", 1, nullptr), 0);
    LONG v = 0;
    LFLOAT e[4];
    for (LONG want : {0, 1}) {
        EXPECT_EQ(p.command(), ZEL_CMD_LayerDelete);
        EXPECT_EQ(p.text(), u"roads");
        EXPECT_EQ(p.text(), u"shape");
        CH_read_long(s, &v);
        EXPECT_EQ(v, want);
    }
    EXPECT_EQ(p.command(), ZEL_CMD_LockFeatureTypeArea);
    EXPECT_EQ(p.text(), u"roads");
    EXPECT_EQ(p.text(), u"shape");
    CH_read_long(s, &v);
    EXPECT_EQ(v, 2);
    CH_read_lfloat_array(s, e, 4);
    EXPECT_EQ(e[0] + e[1] + e[2] + e[3], 10);
    EXPECT_EQ(p.command(), ZEL_CMD_ModifyAreaLock);
    p.text();
    p.text();
    CH_read_long(s, &v);
    CH_read_lfloat_array(s, e, 4);
    EXPECT_EQ(e[0], 9.223372036854775808e18);
    EXPECT_EQ(e[2], 0);
}

// The checks of a definition before it is sent, against peers of several
// releases: a precision not chosen yet asks the server's configuration
// first, whose default precision says whether the grid must fit 32-bit
// coordinates; a server that keeps no cluster tolerances gets a reference
// whose tolerances are marked as not set.
TEST(ClLayerPeer, ADefinitionIsCheckedAgainstTheServersReleaseAndConfiguration) {
    struct Case {
        const char* what;
        LONG release;
        bool precision_chosen;  // layer flag 0x4 cleared
        LONG config_status;     // the configuration's answer (when asked)
        LONG default_precision; // its default precision
        LFLOAT grid;            // 3000 degrees: 3e9 units, beyond 32 bits
        int rc;
        std::vector<LONG> sent; // the commands the peer reads
        bool tolerances_kept;
    };
    const LONG kConfig = ZEL_CMD_TableSvrConfigGetInfo, kCreate = ZEL_CMD_LayerCreate;
    const Case cases[] = {
        {"64-bit default, large grid", 92011, false, 0, 64, 3000, 0, {kConfig, kCreate}, true},
        {"32-bit default, large grid", 92011, false, 0, 32, 3000, -33, {kConfig}, true},
        {"32-bit default, small grid", 92011, false, 0, 32, 100, 0, {kConfig, kCreate}, true},
        {"configuration refused", 92011, false, -25, 64, 100, -25, {kConfig}, true},
        {"precision chosen, basic", 92011, true, 0, 64, 3000, -33, {}, true},
        {"old server keeps no tolerances", 92006, false, 0, 64, 3000, 0, {kConfig, kCreate}, false},
        {"release 90000 asks nothing", 90000, false, 0, 64, 100, 0, {kCreate}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p(k.release);
        Ref ref;
        ASSERT_EQ(ZE_coordref_set_xy_cluster_tol(ref.r, 0.001), 0);
        Layer layer(ref.r);
        ASSERT_EQ(ZE_layerinfo_set_spatial_columnW(layer.l, u"roads", u"shape"), 0);
        ASSERT_EQ(ZE_layerinfo_set_grid_sizes(layer.l, k.grid, 0, 0), 0);
        ASSERT_EQ(ZE_layerinfo_set_shape_types(layer.l, ZE_LAYER_SHAPE_BASIC), 0);
        // Basic precision, chosen or left to the server's default.
        layer.l->eflags &= ~static_cast<ULONG>(ZE_LAYER_HIGH_PRECISION);
        if (k.precision_chosen)
            layer.l->layer_flags &= ~static_cast<ULONG>(ZE_LAYER_PRECISION_DEFAULT);
        else
            layer.l->layer_flags |= ZE_LAYER_PRECISION_DEFAULT;
        ZES_CHANNEL* s = p.pair.server;
        if (k.sent.size() > 0 && k.sent[0] == kConfig) {
            CH_write_long(s, k.config_status);
            if (k.config_status == 0) {
                _ZE_ServerInfoRecord config;
                ZES_initialize_serverinfo(&config);
                config.default_precision = k.default_precision;
                CH_write_serverInfo(s, &config);
            }
        }
        CH_write_long(s, 0); // the create's status, when it is sent
        p.endReply();
        EXPECT_EQ(ZE_layer_create(p.c, layer.l, 0, 0), k.rc);
        std::vector<LONG> sent;
        for (LONG op : k.sent) {
            LONG got = p.command();
            sent.push_back(got);
            if (got == kCreate) {
                _ZE_LayerRecord back;
                std::memset(&back, 0, sizeof back);
                ASSERT_EQ(ZE_coordref_create(&back.coordref), 0);
                ASSERT_EQ(CH_read_layer(s, &back), 0);
                LFLOAT tol = -1;
                EXPECT_EQ(ZE_coordref_get_xy_cluster_tol(back.coordref, &tol) == 0,
                          k.tolerances_kept);
                ZE_coordref_free(back.coordref);
            }
            (void)op;
        }
        EXPECT_EQ(sent, k.sent);
        EXPECT_TRUE(nothingSent(p));
        // The record's own reference is the one marked.
        LFLOAT tol = -1;
        EXPECT_EQ(ZE_coordref_get_xy_cluster_tol(layer.l->coordref, &tol) == 0, k.tolerances_kept);
    }
}

// A layer raised to high precision owns its basic reference: a duplicate
// takes its own copy of it (also over a target that had one), every record
// and file description frees its own, and nothing is freed twice.
TEST(ClLayerInfo, ARaisedLayerOwnsItsBasicReferenceThroughCopies) {
    SchemaTestConn conn;
    auto raised = [](LFLOAT basic_units, ZE_LAYERINFO* out) {
        Ref basic(basic_units), high(1e9);
        ASSERT_EQ(ZE_coordref_set_precision(basic.r, 32), 0);
        ASSERT_EQ(ZE_coordref_set_precision(high.r, 64), 0);
        ASSERT_EQ(ZE_layerinfo_create(basic.r, out), 0);
        ASSERT_EQ(ZE_layerinfo_set_storage_type(*out, ZE_LAYER_STORAGE_BINARY), 0);
        ASSERT_EQ(ZE_layerinfo_set_high_precision(nullptr, *out, high.r), 0);
    };
    auto basicUnits = [](ZE_LAYERINFO l) {
        Ref got(1);
        LFLOAT fx = 0, fy = 0, units = 0;
        EXPECT_EQ(ZE_layerinfo_get_secondary_coordref(l, got.r), 0);
        EXPECT_EQ(ZE_coordref_get_xy(got.r, &fx, &fy, &units), 0);
        return units;
    };
    ZE_LAYERINFO source = nullptr, over = nullptr;
    raised(1000, &source);
    raised(50, &over);
    ASSERT_FALSE(HasFatalFailure());
    Layer plain;
    ASSERT_EQ(ZE_layerinfo_duplicate(source, plain.l), 0);
    ASSERT_EQ(ZE_layerinfo_duplicate(source, over), 0);
    EXPECT_NE(plain.l->secondary_coordref, source->secondary_coordref);
    EXPECT_NE(over->secondary_coordref, source->secondary_coordref);
    ASSERT_EQ(ZE_layerinfo_duplicate(source, source), 0);

    ZE_FILEINFO file = nullptr;
    ASSERT_EQ(ZE_fileinfo_create(&file), 0);
    ASSERT_EQ(ZE_fileinfo_set_layerinfo(file, source), 0);
    ZE_layerinfo_free(source);
    EXPECT_EQ(basicUnits(plain.l), 1000);
    EXPECT_EQ(basicUnits(over), 1000);
    ASSERT_EQ(ZE_fileinfo_get_layerinfo(file, over), 0);
    ZE_fileinfo_free(file);
    EXPECT_EQ(basicUnits(over), 1000);
    ZE_layerinfo_free(over);
}
