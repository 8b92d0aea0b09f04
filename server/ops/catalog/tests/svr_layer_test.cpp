// The server's layer operations called as the stream code calls them,
// between two requests of a running server.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "InstanceTestEnv.h"
#include "SvTableServer.h"
#include "dbutil.h"
#include "svr_layer.h"
#include "zelrecords_io.h"

namespace {

// A layer record as a client sends it: lines on ZEL.SV_LGROW's SHAPE, one
// grid level, the envelope given.
struct SentLayer {
    _ZE_LayerRecord rec;
    explicit SentLayer(const ZE_ENVELOPE& e) {
        std::memset(&rec, 0, sizeof rec);
        std::memcpy(rec.tag, "LaY", 4);
        SgCoordRefCreate(&rec.coordref);
        SgCoordRefSetXY(rec.coordref, -400, -400, 1000000);
        std::memcpy(rec.table, u"sv_lgrow", sizeof u"sv_lgrow");
        std::memcpy(rec.spatial_column, u"shape", sizeof u"shape");
        rec.eflags = 0x4 | 0x1000000;
        rec.grid[0] = 1;
        rec.envelope = e;
        rec.zmextent = ZE_ZMEXTENT{9.999e35, 9.999e35, -9.999e35, -9.999e35};
        rec.minimum_id = 1;
        rec.layer_flags = ZE_LAYER_PRECISION_DEFAULT;
    }
    ~SentLayer() { SgCoordRefFree(rec.coordref); }
};

// The layer on the table's SHAPE removed (delete 1) and the table dropped;
// the statuses.
std::pair<LONG, LONG> removeLayerAndTable(svtest::TableServer& s, const char16_t* table) {
    s.op(ZEL_CMD_LayerDelete);
    s.str(table);
    s.str(u"shape");
    s.lng(1);
    const LONG status = s.status();
    return {status, s.drop(table)};
}

// GetFeatureTypeByName of the table's SHAPE: the status and, on 0, the
// layer record as a client reads it (its references freed by releaseLayer).
LONG describeLayer(svtest::TableServer& s, const char16_t* table, _ZE_LayerRecord* out) {
    std::memset(out, 0, sizeof *out);
    s.op(ZEL_CMD_GetFeatureTypeByName);
    s.str(table);
    s.str(u"shape");
    const LONG rc = s.status();
    if (rc == 0) {
        EXPECT_EQ(CH_read_layer(s.client, out), 0);
    }
    return rc;
}

void releaseLayer(_ZE_LayerRecord* r) {
    SgCoordRefFree(r->coordref);
    SgCoordRefFree(r->secondary_coordref);
}

} // namespace

// The extent the stream code joined for edits that grew a layer is written
// to its definition, an inside-out extent changes nothing, and the next
// description shows it.
TEST(SvLayer, AnExtentGrownByEditsIsWrittenToTheDefinition) {
    SVT_NEED_ROLES();
    svtest::TableServer s;
    ASSERT_TRUE(s.opened);
    removeLayerAndTable(s, u"sv_lgrow");
    ASSERT_EQ(s.create(u"sv_lgrow", {svtest::column(u"ID", ZE_INT32_TYPE, 10)}), 0);
    SentLayer sent(ZE_ENVELOPE{-112, 45, -110, 46});
    s.op(ZEL_CMD_LayerCreate);
    ASSERT_EQ(CH_write_layer(s.client, &sent.rec), 0);
    s.lng(0);
    s.lng(0);
    ASSERT_EQ(s.status(), 0);

    // What a client describes: the layer record after a status of 0.
    auto described = [&](_ZE_LayerRecord* out) {
        s.op(ZEL_CMD_GetFeatureTypeByName);
        s.str(u"sv_lgrow");
        s.str(u"shape");
        ASSERT_EQ(s.status(), 0);
        ASSERT_EQ(CH_read_layer(s.client, out), 0);
    };
    _ZE_LayerRecord stored;
    std::memset(&stored, 0, sizeof stored);
    described(&stored);
    ASSERT_GT(stored.layer_id, 0);

    // Between two requests, as the stream code after its edits.
    struct Case {
        ZE_ENVELOPE grown;
        ZE_ENVELOPE want;
    };
    const Case cases[] = {
        {{-112, 44, -109, 46}, {-112, 44, -109, 46}},
        {{-100, 50, -120, 40}, {-112, 44, -109, 46}}, // inside out: nothing
        {{-113, 44, -109, 47}, {-113, 44, -109, 47}},
    };
    for (const Case& k : cases) {
        SentLayer edit(k.grown);
        edit.rec.layer_id = stored.layer_id;
        ASSERT_EQ(layer_alter_extent(s.h, &edit.rec), 0);
        _ZE_LayerRecord now;
        std::memset(&now, 0, sizeof now);
        described(&now);
        EXPECT_EQ(now.envelope.minx, k.want.minx);
        EXPECT_EQ(now.envelope.miny, k.want.miny);
        EXPECT_EQ(now.envelope.maxx, k.want.maxx);
        EXPECT_EQ(now.envelope.maxy, k.want.maxy);
        SgCoordRefFree(now.coordref);
        SgCoordRefFree(now.secondary_coordref);
    }
    SgCoordRefFree(stored.coordref);
    SgCoordRefFree(stored.secondary_coordref);
    EXPECT_EQ(removeLayerAndTable(s, u"sv_lgrow"), std::make_pair(LONG{0}, LONG{0}));
}

// A layer whose precision the client left unchosen takes the instance's
// default precision, for its flags and its coordinate reference alike; one
// the client chose keeps its choice.
TEST(SvLayer, AnUnchosenPrecisionIsTheInstancesDefault) {
    SVT_NEED_ROLES();
    svtest::TableServer s;
    ASSERT_TRUE(s.opened);
    removeLayerAndTable(s, u"sv_lgrow");
    ASSERT_EQ(s.create(u"sv_lgrow", {svtest::column(u"ID", ZE_INT32_TYPE, 10)}), 0);
    struct Case {
        LONG instance; // DEFAULTPRECISION
        LONG chosen;   // the client's precision, 0 none
        ULONG high;    // the layer's high-precision flag
    };
    const Case cases[] = {{64, 0, 0x80}, {32, 0, 0}, {32, 64, 0x80}, {64, 32, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.chosen) + " under " + std::to_string(k.instance));
        s.h->defaultPrecision = k.instance; // read only while a request is served
        SentLayer sent(ZE_ENVELOPE{-112, 45, -110, 46});
        if (k.chosen != 0) {
            sent.rec.layer_flags = 0;
            SgCoordRefSetPrecision(sent.rec.coordref, k.chosen);
            if (k.chosen == 64)
                sent.rec.eflags |= 0x80;
        }
        s.op(ZEL_CMD_LayerCreate);
        ASSERT_EQ(CH_write_layer(s.client, &sent.rec), 0);
        s.lng(0);
        s.lng(0);
        ASSERT_EQ(s.status(), 0);
        _ZE_LayerRecord stored;
        ASSERT_EQ(describeLayer(s, u"sv_lgrow", &stored), 0);
        EXPECT_EQ(stored.eflags & 0x80, k.high);
        EXPECT_EQ(stored.layer_flags & ZE_LAYER_PRECISION_DEFAULT, 0u);
        releaseLayer(&stored);
        s.op(ZEL_CMD_LayerDelete);
        s.str(u"sv_lgrow");
        s.str(u"shape");
        s.lng(1);
        ASSERT_EQ(s.status(), 0);
    }
    EXPECT_EQ(removeLayerAndTable(s, u"sv_lgrow").second, 0);
}

namespace {

std::string layersStamp() {
    return insttest::one(
        "SELECT extract(epoch FROM time_last_modified)::bigint FROM zel.zel_tables_modified "
        "WHERE table_name = 'LAYERS'");
}

} // namespace

// A layer's table renamed through the definition writer: stored in the
// database's case, the layers' stamp moved on, the next description under
// the new name; a layer that does not exist changes nothing.
TEST(SvLayer, ARenamedLayerTableIsStoredInTheDatabasesCaseAndStamped) {
    SVT_NEED_ROLES();
    svtest::TableServer s;
    ASSERT_TRUE(s.opened);
    for (const char16_t* t : {u"sv_lname", u"sv_lnamed"})
        removeLayerAndTable(s, t);
    ASSERT_EQ(s.create(u"sv_lname", {svtest::column(u"ID", ZE_INT32_TYPE, 10)}), 0);
    SentLayer sent(ZE_ENVELOPE{-112, 45, -110, 46});
    std::memcpy(sent.rec.table, u"sv_lname", sizeof u"sv_lname");
    s.op(ZEL_CMD_LayerCreate);
    ASSERT_EQ(CH_write_layer(s.client, &sent.rec), 0);
    s.lng(0);
    s.lng(0);
    ASSERT_EQ(s.status(), 0);
    const std::string id =
        insttest::one("SELECT layer_id FROM zel.layers WHERE table_name = 'SV_LNAME'");
    ASSERT_FALSE(id.empty());

    const std::string before = layersStamp();
    ASSERT_EQ(Tovren_Layer_Rename(s.h, std::stol(id), u"sv_lnamed"), 0);
    ASSERT_EQ(db_transaction_commit(s.h->dbConnection), 0);
    EXPECT_EQ(insttest::one(("SELECT table_name FROM zel.layers WHERE layer_id = " + id).c_str()),
              "SV_LNAMED");
    EXPECT_GT(std::stol(layersStamp()), std::stol(before));
    _ZE_LayerRecord back;
    ASSERT_EQ(describeLayer(s, u"sv_lnamed", &back), 0);
    EXPECT_EQ(std::to_string(back.layer_id), id);
    releaseLayer(&back);

    EXPECT_NE(Tovren_Layer_Rename(s.h, 2000000000, u"sv_lnone"), 0);
    db_transaction_rollback(s.h->dbConnection);
    EXPECT_NE(s.h->connectionError.zel_error, 0);

    // Back to the table's own name, and gone.
    ASSERT_EQ(Tovren_Layer_Rename(s.h, std::stol(id), u"sv_lname"), 0);
    ASSERT_EQ(db_transaction_commit(s.h->dbConnection), 0);
    EXPECT_EQ(removeLayerAndTable(s, u"sv_lname"), std::make_pair(LONG{0}, LONG{0}));
}

// A server without the shared state draws each new feature id straight from
// the layer's generator in the database, which it makes at the first id;
// the blocks of a server with the shared state come from the same
// generator, so that no id goes out twice.
TEST(SvLayer, FeatureIdsWithoutTheSharedStateComeFromTheLayersGenerator) {
    SVT_NEED_ROLES();
    svtest::TableServer s;
    ASSERT_TRUE(s.opened);
    removeLayerAndTable(s, u"sv_lgrow");
    ASSERT_EQ(s.create(u"sv_lgrow", {svtest::column(u"ID", ZE_INT32_TYPE, 10)}), 0);
    SentLayer sent(ZE_ENVELOPE{-112, 45, -110, 46});
    s.op(ZEL_CMD_LayerCreate);
    ASSERT_EQ(CH_write_layer(s.client, &sent.rec), 0);
    s.lng(0);
    s.lng(0);
    ASSERT_EQ(s.status(), 0);
    _ZE_LayerRecord stored;
    ASSERT_EQ(describeLayer(s, u"sv_lgrow", &stored), 0);
    ASSERT_GT(stored.layer_id, 0);

    // Between two requests: the shared state put aside and back.
    SharedStateHandle* shared = s.h->sharedState;
    std::vector<int> ids;
    for (int round = 0; round < 2; ++round) {
        s.h->sharedState = nullptr;
        ids.push_back(layer_get_fid_range(s.h, stored.layer_id, 1));
        ids.push_back(layer_get_fid_range(s.h, stored.layer_id, 1));
        EXPECT_EQ(layer_get_fid_range(s.h, stored.layer_id, 2), -83);
        s.h->sharedState = shared;
        ids.push_back(layer_get_fid_range(s.h, stored.layer_id, 1));
    }
    EXPECT_EQ(ids[0], 1) << "the generator starts at the layer's minimum id";
    EXPECT_GT(ids[1], ids[0]);
    const std::set<int> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), ids.size()) << "an id went out twice";
    EXPECT_GT(*distinct.begin(), 0);
    releaseLayer(&stored);
    EXPECT_EQ(removeLayerAndTable(s, u"sv_lgrow"), std::make_pair(LONG{0}, LONG{0}));
}
