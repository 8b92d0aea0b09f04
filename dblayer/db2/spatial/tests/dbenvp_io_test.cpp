// Envelopes of a layer's shapes on the test cluster: the Natural Earth
// countries stored in a table of the extender's shape type (one row without
// a shape), read as a layer; the envelopes of the whole layer, of where
// clauses, joins, id lists and rows to delete equal the boxes of the shapes
// selected, as the plain records of the shapefile give them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbdelete_table.h"
#include "dbenvp_edit.h"
#include "dbenvp_io.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dblog.h"
#include "dblog_int.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "dbvedit.h"
#include "shapegeom.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

#include "Db2ShapeLayer.h"
#include "RegistryTestDb.h"

namespace {

using namespace db2test::shapelayer;
// Compares exactly, without a tolerance: envelopes returned in coordinates have to be the very
// doubles of the shapefile. For a selection without shapes the wanted box is the empty one, whose
// minimum lies above its maximum.
void expectBox(const double got[4], const Box& want) {
    EXPECT_EQ(got[0], want.minx);
    EXPECT_EQ(got[1], want.miny);
    EXPECT_EQ(got[2], want.maxx);
    EXPECT_EQ(got[3], want.maxy);
}

TEST(Db2Envelopes, LayerEnvelopesAreTheBoxesOfTheShapesSelected) {
    ENV_DB(db, open, c, layer);
    WCHAR countries[] = u"ZEL.ENV_COUNTRIES", pick[] = u"zel.env_pick";
    // The clauses come both with and without a leading "where", and both forms have to be
    // accepted. Row 3 is the one without a shape. It also falls under RANK = 3, since the rank is
    // expected to be the id modulo 7, so that case mixes a null shape with real ones.
    WCHAR rank[] = u"RANK = 3", join[] = u" where ENV_PICK.ID = ENV_COUNTRIES.OBJECTID",
          none[] = u"OBJECTID < 0", null_row[] = u"OBJECTID = 3";
    WCHAR* one[] = {countries};
    WCHAR* two[] = {pick, countries};
    // Leaves out the layer's own table although the join names it; the envelope has to add it, and
    // the result must equal that of the two-table case.
    WCHAR* other_only[] = {pick};
    struct Case {
        const char* name;
        ZE_SQL_CONSTRUCTW construct;
        // When set, a null construct is passed in place of the one in the case.
        bool whole;
        Box want;
    } cases[] = {
        {"whole layer", {0, nullptr, nullptr}, true, c.expected([](int) { return true; })},
        {"where clause", {1, one, rank}, false, c.expected([](int id) { return id % 7 == 3; })},
        {"join", {2, two, join}, false, c.expected([](int id) {
             // The ids that the join with ENV_PICK is expected to select.
             return id == 1 || id == 5 || id == 8 || id == 13 || id == 21;
         })},
        {"layer table implied", {1, other_only, join}, false, c.expected([](int id) {
             return id == 1 || id == 5 || id == 8 || id == 13 || id == 21;
         })},
        {"no row", {1, one, none}, false, c.expected([](int) { return false; })},
        {"only the null shape", {1, one, null_row}, false, c.expected([](int) { return false; })},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The outputs start with values that no case expects, so a call that returns 0 without
        // writing them fails the test.
        double e[4] = {1, 2, 3, 4}, zmin = 7, zmax = 8;
        ASSERT_EQ(DB_layer_calculate_envelope(open.conn, layer, k.whole ? nullptr : &k.construct,
                                              nullptr, 0, e, &zmin, &zmax),
                  0)
            << open.text();
        expectBox(e, k.want);
        // The Z range is expected as 0 to 0 in each case, also where no row is selected.
        EXPECT_EQ(zmin, 0);
        EXPECT_EQ(zmax, 0);
    }
    // The spatial-index form reads the whole table.
    double e[4], zmin = 5, zmax = 5;
    // The fifth argument picks the form: 0 above for the plain one, 1 here. Both have to give the
    // same box to the last bit.
    ASSERT_EQ(DB_layer_calculate_envelope(open.conn, layer, nullptr, nullptr, 1, e, &zmin, &zmax),
              0);
    expectBox(e, cases[0].want);
    EXPECT_EQ(zmin, 0);
    // A layer without rows: the empty envelope in both forms.
    _ZE_LayerRecord* empty = nullptr;
    // Layer 62 is registered on the table ENV_EMPTY, which holds no rows.
    ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, 62, &empty), 0);
    for (int index = 0; index < 2; ++index) {
        double x[4] = {1, 1, 1, 1};
        // Reset on each pass, so the zeros of the first form cannot pass for those of the second.
        zmin = zmax = 3;
        ASSERT_EQ(
            DB_layer_calculate_envelope(open.conn, empty, nullptr, nullptr, index, x, &zmin, &zmax),
            0);
        expectBox(x, c.expected([](int) { return false; }));
        EXPECT_EQ(zmin, 0);
        EXPECT_EQ(zmax, 0);
    }
}

TEST(Db2Envelopes, RowAndIdListEnvelopesCoverTheirRows) {
    ENV_DB(db, open, c, layer);
    LayerStream stream(open.conn, "envp");
    // The stream pointer may be used only once the opening has succeeded, hence the assertion
    // before it is taken.
    ASSERT_EQ(stream.rc, 0);
    _DB_StreamRecord* s = stream.s;

    // One row through its marker.
    WCHAR countries[] = u"ZEL.ENV_COUNTRIES", marker[] = u"OBJECTID = ?";
    WCHAR* one[] = {countries};
    ZE_SQL_CONSTRUCTW by_row{1, one, marker};
    // Two ordinary rows, the row without a shape and an id that no row has. The last two must give
    // the empty box with return code 0, not an error.
    for (int32_t id : {1, 2, kNullRow, 9999}) {
        double e[4], zmin, zmax;
        // The last argument points to the value for the marker in the clause, so the same
        // construct serves the four ids.
        ASSERT_EQ(DB_layer_calculate_row_envelope(s, layer, &by_row, 0, e, &zmin, &zmax, &id), 0)
            << open.text();
        expectBox(e, c.expected([id](int k) { return k == id; }));
    }

    // Id lists: 301 ids in three statements, ids of no row, the null shape.
    ZE_REGINFO reg{};
    ASSERT_EQ(envRegistration(nullptr, u"ZEL.ENV_COUNTRIES", &reg), 0);
    std::vector<int32_t> ids;
    // Even positions give real ids, from 0 / 2 + 1 = 1 up to 300 / 2 + 1 = 151; odd ones give ids
    // from 100001 to 100299 that no row has. The wanted box is therefore that of ids 1 to 151, and
    // each part of a split list holds both kinds.
    for (int32_t i = 0; i < 301; ++i)
        ids.push_back(i % 2 == 0 ? i / 2 + 1 : 100000 + i);
    // The cases are the long mixed list, a list without any existing row, the null shape alone and
    // the last row of the table, whose id equals the number of boxes.
    struct IdCase {
        std::vector<int32_t> ids;
        Box want;
    } id_cases[] = {
        {ids, c.expected([](int k) { return k <= 151; })},
        {{100000, 100001}, c.expected([](int) { return false; })},
        {{kNullRow}, c.expected([](int) { return false; })},
        {{int32_t(c.boxes.size())}, c.expected([&](int k) { return k == int(c.boxes.size()); })},
    };
    for (const IdCase& k : id_cases) {
        int64_t got[4] = {1, 2, 3, 4};
        ASSERT_EQ(DB_envelope_get_id_list(s, &reg, layer, k.ids.data(), int32_t(k.ids.size()), got),
                  0)
            << open.text();
        // In system units the empty envelope has the largest 64-bit integer as its minimum and 0
        // as its maximum, so it is checked separately from the converted boxes.
        if (k.want.minx > k.want.maxx) {
            EXPECT_EQ(got[0], INT64_MAX);
            EXPECT_EQ(got[1], INT64_MAX);
            EXPECT_EQ(got[2], 0);
            EXPECT_EQ(got[3], 0);
        } else {
            // One unit of slack, because the stored corners are rounded to the grid while sys
            // converts the shapefile's value.
            EXPECT_NEAR(got[0], sys(k.want.minx), 1);
            EXPECT_NEAR(got[1], sys(k.want.miny), 1);
            EXPECT_NEAR(got[2], sys(k.want.maxx), 1);
            EXPECT_NEAR(got[3], sys(k.want.maxy), 1);
        }
        // The same rows by the exported form, in coordinates.
        double e[4], zmin, zmax;
        // Takes the connection and not the stream, and gives coordinates; here the comparison is
        // exact again.
        ASSERT_EQ(DB_get_envelope_by_fids(open.conn, layer, int32_t(k.ids.size()), k.ids.data(),
                                          nullptr, e, &zmin, &zmax),
                  0)
            << open.text();
        expectBox(e, k.want);
    }
    // The feature-id form keeps nothing on DB2.
    double kept[4] = {1, 2, 3, 4}, zmin = 9, zmax = 9;
    // Returns success but writes none of its outputs, so the starting values have to be found
    // unchanged.
    EXPECT_EQ(DB_envelope_get_by_fids(open.conn, layer, 2, ids.data(), nullptr, kept, &zmin, &zmax),
              0);
    EXPECT_EQ(kept[0], 1);
    EXPECT_EQ(kept[3], 4);
    EXPECT_EQ(zmin, 9);
}

TEST(Db2Envelopes, RowsToDeleteGiveTheirShapesEnvelope) {
    ENV_DB(db, open, c, layer);
    LayerStream stream(open.conn, "envd");
    ASSERT_EQ(stream.rc, 0);
    _DB_StreamRecord* s = stream.s;
    ZE_REGINFO reg{};
    ASSERT_EQ(envRegistration(nullptr, u"ZEL.ENV_COUNTRIES", &reg), 0);
    int64_t got[4] = {0, 0, 0, 0};
    int32_t layer_id = 0;
    ASSERT_EQ(DB_envelope_get_delete_by_id(s, &reg, 7, got, &layer_id), 0) << open.text();
    EXPECT_EQ(layer_id, 61);
    // Ids start at 1 and the boxes at index 0, so row 7 is boxes[6].
    const Box& b = c.boxes[6];
    EXPECT_NEAR(got[0], sys(b.minx), 1);
    EXPECT_NEAR(got[1], sys(b.miny), 1);
    EXPECT_NEAR(got[2], sys(b.maxx), 1);
    EXPECT_NEAR(got[3], sys(b.maxy), 1);
    // A row without a shape and an id without a row are not told apart: both give the same code.
    EXPECT_EQ(DB_envelope_get_delete_by_id(s, &reg, kNullRow, got, &layer_id),
              DB_ENVELOPE_NO_SHAPE);
    EXPECT_EQ(DB_envelope_get_delete_by_id(s, &reg, 99999, got, &layer_id), DB_ENVELOPE_NO_SHAPE);

    // A delete stream's where clause.
    ASSERT_EQ(DB_stream_init_delete_table(s, u"ZEL.ENV_COUNTRIES", u"where RANK = 5"), 0);
    // Set back to 0 so that the 61 from the call before cannot satisfy the check below.
    layer_id = 0;
    ASSERT_EQ(DB_envelope_get_delete(s, &reg, got, &layer_id), 0) << open.text();
    const Box want = c.expected([](int id) { return id % 7 == 5; });
    EXPECT_EQ(layer_id, 61);
    EXPECT_NEAR(got[0], sys(want.minx), 1);
    EXPECT_NEAR(got[3], sys(want.maxy), 1);
    // The clause selects one existing row, but it has no shape; the answer is the same as for no
    // row at all.
    ASSERT_EQ(DB_stream_init_delete_table(s, u"ZEL.ENV_COUNTRIES", u"OBJECTID = 3"), 0);
    EXPECT_EQ(DB_envelope_get_delete(s, &reg, got, &layer_id), DB_ENVELOPE_NO_SHAPE);
    // The client's dynamic parameters of the clause: the rows the values
    // select, read again with other values.
    ASSERT_EQ(DB_stream_init_delete_table(s, u"ZEL.ENV_COUNTRIES", u"RANK = ? AND OBJECTID < ?"),
              0);
    // The parameter values hold pointers to these variables, so they have to outlive each call
    // that reads them.
    int32_t rank = 5, below = 60;
    // The indicator 2 says that a value is present; the edit test below uses 1 for null.
    SHORT present = 2;
    DB_ParamDesc descs[] = {{ZE_INT32_TYPE, 4}, {ZE_INT32_TYPE, 4}};
    ZE_PARAM_VALUE params[] = {{&rank, nullptr, &present, 0}, {&below, nullptr, &present, 0}};
    ASSERT_EQ(DB_stream_set_parameter_info(s, 2, descs, params), 0);
    // With ids below 60, rank 5 selects 5, 12, 19 and so on up to 54, and rank 2 selects 2, 9, 16
    // and so on up to 58.
    for (const int32_t r : {5, 2}) {
        SCOPED_TRACE(r);
        // Changing the variable is enough: the parameters are not set again, so the second pass
        // shows that the value is read at each call.
        rank = r;
        layer_id = 0;
        ASSERT_EQ(DB_envelope_get_delete(s, &reg, got, &layer_id), 0) << open.text();
        const Box part = c.expected([&](int id) { return id % 7 == r && id < 60; });
        EXPECT_EQ(layer_id, 61);
        EXPECT_NEAR(got[0], sys(part.minx), 1);
        EXPECT_NEAR(got[1], sys(part.miny), 1);
        EXPECT_NEAR(got[2], sys(part.maxx), 1);
        EXPECT_NEAR(got[3], sys(part.maxy), 1);
    }
    // A value the parameter cannot take is refused, nothing computed.
    descs[1].type = ZE_SHAPE_TYPE;
    EXPECT_EQ(DB_envelope_get_delete(s, &reg, got, &layer_id), -114);
    // Takes the parameters away from the stream, which otherwise would go on pointing at local
    // variables of this test.
    ASSERT_EQ(DB_stream_set_parameter_info(s, 0, static_cast<DB_ParamDesc*>(nullptr), nullptr), 0);
    // Nothing was deleted by asking.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.env_countries"), std::to_string(c.boxes.size()));
}

TEST(Db2Envelopes, RefusalsCarryTheirCodes) {
    ENV_DB(db, open, c, layer);
    double e[4], zmin, zmax;
    // One clause with a second statement behind a semicolon, one with a quote left open and,
    // below, a table name with more text after it. Each has to be refused as a syntax error.
    WCHAR countries[] = u"ZEL.ENV_COUNTRIES", unknown[] = u"NO_SUCH_COLUMN = 1",
          unsafe[] = u"1 = 1; DELETE FROM zel.env_countries", quote[] = u"RANK = '3";
    WCHAR bad_table[] = u"ZEL.ENV_COUNTRIES x; DROP";
    WCHAR* one[] = {countries};
    WCHAR* bad[] = {bad_table};
    const ZE_SQL_CONSTRUCTW refused[] = {{1, one, unsafe}, {1, one, quote}, {1, bad, nullptr}};
    for (const ZE_SQL_CONSTRUCTW& k : refused)
        EXPECT_EQ(DB_layer_calculate_envelope(open.conn, layer, &k, nullptr, 0, e, &zmin, &zmax),
                  DB_ENVELOPE_SYNTAX);
    // Well formed, but it names a column that the table does not have; the caller gets the same
    // code as for a malformed clause.
    const ZE_SQL_CONSTRUCTW missing_column{1, one, unknown};
    EXPECT_EQ(
        DB_layer_calculate_envelope(open.conn, layer, &missing_column, nullptr, 0, e, &zmin, &zmax),
        DB_ENVELOPE_SYNTAX);
    // The count proves that the DELETE inside the refused clause did not run.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.env_countries"), std::to_string(c.boxes.size()));
    // A layer whose table is gone.
    ASSERT_TRUE(db.exec("DROP TABLE zel.env_empty"));
    _ZE_LayerRecord* gone = nullptr;
    // The layer's record can still be read after its table is dropped, so the failure has to show
    // up in the envelope call, in both forms.
    ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, 62, &gone), 0);
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ(
            DB_layer_calculate_envelope(open.conn, gone, nullptr, nullptr, index, e, &zmin, &zmax),
            DB_ENVELOPE_LAYER_NOEXIST);
    // A selection without a select type reads no table in a state: the
    // envelope is the table's; a log file must be given.
    double whole[4];
    ASSERT_EQ(
        DB_layer_calculate_envelope(open.conn, layer, nullptr, nullptr, 0, whole, &zmin, &zmax), 0);
    WCHAR alias[] = u"V__31";
    // Zeroed, so no select type is set; just the table, its registration and an alias are filled
    // in.
    _DB_StateSelectTable t{};
    t.table_name = countries;
    t.registration_id = 31;
    t.alias = alias;
    _DB_StateSelect state{};
    state.tables = &t;
    state.table_count = 1;
    EXPECT_EQ(DB_layer_calculate_envelope(open.conn, layer, nullptr, &state, 0, e, &zmin, &zmax),
              0);
    // Compared with the result of the call without a state, and exactly, because the same rows
    // have to be read.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e[i], whole[i]);
    EXPECT_EQ(
        DB_envelope_get_by_logfile(open.conn, layer, nullptr, nullptr, nullptr, e, &zmin, &zmax),
        ZE_INVALID_POINTER);
}

// The columns of an edit as the server's row describes them (the insert
// record the edit streams share): OBJECTID and the shape.
void editColumns(_DB_StreamRecord* s) {
    DB_InsertStream* ins = db_insert_stream(s, 1);
    // An assertion in a helper leaves the helper alone, not the test that called it.
    ASSERT_NE(ins, nullptr);
    // Allocated with calloc because the definitions held by the stream are released with free, as
    // happens a few lines below when this helper runs a second time on the same stream.
    auto* defs = static_cast<ZE_COLUMN_DEFW*>(std::calloc(2, sizeof(ZE_COLUMN_DEFW)));
    ZES_wstrcpy(defs[0].column_name, u"OBJECTID");
    defs[0].zel_type = ZE_INT32_TYPE;
    ZES_wstrcpy(defs[1].column_name, u"SHAPE");
    defs[1].zel_type = ZE_SHAPE_TYPE;
    std::free(ins->defs);
    ins->defs = defs;
    ins->num_columns = 2;
}

TEST(Db2Envelopes, EditedRowsCoverTheStoredAndTheNewShapes) {
    ENV_DB(db, open, c, layer);
    LayerStream stream(open.conn, "enve");
    ASSERT_EQ(stream.rc, 0);
    _DB_StreamRecord* s = stream.s;
    ZE_REGINFO reg{};
    ASSERT_EQ(envRegistration(nullptr, u"ZEL.ENV_COUNTRIES", &reg), 0);
    // Just the envelope of the new shape is filled; these tests need nothing else of it.
    _ZE_ShapeRecord shape{};
    const int64_t fresh[4] = {sys(1), sys(2), sys(3), sys(4)};
    std::memcpy(shape.envelope, fresh, sizeof fresh);
    int32_t id = 7;
    // In the order of the columns set by editColumns: the id, then the shape. The indicator arrays
    // follow the same order, with 2 for a value and 1 for null.
    void* values[2] = {&id, &shape};
    const int16_t with_shape[2] = {2, 2}, null_shape[2] = {2, 1};

    // An update by where clause: the stored shapes and the new one.
    const Box& b = c.boxes[6];
    // Each init call gets a clause of its own from the heap, and the test does not free it
    // afterwards.
    WCHAR* where = static_cast<WCHAR*>(std::calloc(32, sizeof(WCHAR)));
    ZES_wstrcpy(where, u"OBJECTID = 7");
    WCHAR name[] = u"OBJECTID";
    WCHAR* names[1] = {name};
    ASSERT_EQ(DB_stream_init_update_table(s, &reg, u"ZEL.ENV_COUNTRIES", 1, names, where), 0)
        << open.text();
    // The columns and the layer are set after the init call, and again after the second one below.
    editColumns(s);
    db_stream_set_layer(s, layer);
    int64_t got[4] = {9, 9, 9, 9};
    int32_t layer_id = 0;
    // The result has to cover the shape that is replaced as well as the new one, so each corner is
    // the outer one of the two boxes.
    ASSERT_EQ(DB_envelope_get_update(s, with_shape, values, got, &layer_id), 0) << open.text();
    EXPECT_EQ(layer_id, 61);
    // The stored box's corners are rounded outwards to the grid.
    EXPECT_NEAR(got[0], std::min(sys(b.minx), fresh[0]), 1);
    EXPECT_NEAR(got[1], std::min(sys(b.miny), fresh[1]), 1);
    EXPECT_NEAR(got[2], std::max(sys(b.maxx), fresh[2]), 1);
    EXPECT_NEAR(got[3], std::max(sys(b.maxy), fresh[3]), 1);

    // No stored shape: the new one alone, or nothing.
    WCHAR* none = static_cast<WCHAR*>(std::calloc(32, sizeof(WCHAR)));
    // No row has a negative id, so there is no stored shape to take into account.
    ZES_wstrcpy(none, u"OBJECTID < 0");
    ASSERT_EQ(DB_stream_init_update_table(s, &reg, u"ZEL.ENV_COUNTRIES", 1, names, none), 0);
    editColumns(s);
    db_stream_set_layer(s, layer);
    int64_t only[4] = {0, 0, 0, 0};
    layer_id = 0;
    ASSERT_EQ(DB_envelope_get_update(s, with_shape, values, only, &layer_id), 0);
    // Exact this time: no stored corner takes part, and the new envelope is already in system
    // units.
    EXPECT_EQ(std::memcmp(only, fresh, sizeof fresh), 0);
    EXPECT_EQ(layer_id, 61);
    int64_t untouched[4] = {5, 5, 5, 5};
    layer_id = 0;
    // With neither a stored nor a new shape the call still succeeds, but it leaves the envelope
    // and the layer id as they were.
    ASSERT_EQ(DB_envelope_get_update(s, null_shape, values, untouched, &layer_id), 0);
    EXPECT_EQ(untouched[0], 5);
    EXPECT_EQ(layer_id, 0);

    // An insert's envelope is its shape's; a readjusted one widens the old.
    int64_t ins[4] = {0, 0, 0, 0};
    ASSERT_EQ(DB_envelope_get_insert(s, with_shape, values, ins, &layer_id), 0);
    EXPECT_EQ(std::memcmp(ins, fresh, sizeof fresh), 0);
    // The old envelope is given in coordinates and the result comes in system units. Against the
    // new box 1, 2, 3, 4 the minimum stays at -20, -30 and the maximum grows from 2, 3 to 3, 4, so
    // each side supplies two corners.
    const double old[4] = {-20, -30, 2, 3};
    int64_t wide[4] = {0, 0, 0, 0};
    ASSERT_EQ(DB_envelope_readjust(s, with_shape, values, old, wide), 0);
    EXPECT_EQ(wide[0], sys(-20));
    EXPECT_EQ(wide[1], sys(-30));
    EXPECT_EQ(wide[2], fresh[2]);
    EXPECT_EQ(wide[3], fresh[3]);
    // The empty envelope in coordinates. Together with a null shape there is nothing to cover, and
    // the output stays untouched.
    const double empty[4] = {DB_ENVELOPE_EMPTY_MIN, DB_ENVELOPE_EMPTY_MIN, 0, 0};
    int64_t kept[4] = {5, 5, 5, 5};
    ASSERT_EQ(DB_envelope_readjust(s, null_shape, values, empty, kept), 0);
    EXPECT_EQ(kept[0], 5);

    // A versioned update of the layer's rows: its own columns (the shape
    // first here) and its registration's layer.
    {
        LayerStream vstream(open.conn, "envv");
        ASSERT_EQ(vstream.rc, 0);
        // A copy, so the flags added here do not reach the registration that the rest of the test
        // uses.
        ZE_REGINFO vreg = reg;
        vreg.flags |= 0x8 | 0x4;
        ZE_COLUMN_DEFW vdefs[2]{};
        ZES_wstrcpy(vdefs[0].column_name, u"SHAPE");
        vdefs[0].zel_type = ZE_SHAPE_TYPE;
        ZES_wstrcpy(vdefs[1].column_name, u"OBJECTID");
        vdefs[1].zel_type = ZE_INT32_TYPE;
        ASSERT_EQ(DB_stream_update_state_init(vstream.s, &vreg, 2, vdefs, nullptr), 0)
            << open.text();
        // Swapped to match vdefs. A lookup of the shape at a fixed position would take the id for
        // it, so this order checks that the column types are followed.
        void* vvalues[2] = {&shape, &id};
        const int16_t vwith[2] = {2, 2}, vnull[2] = {1, 2};
        int64_t vwide[4] = {0, 0, 0, 0};
        ASSERT_EQ(DB_envelope_readjust(vstream.s, vwith, vvalues, old, vwide), 0) << open.text();
        EXPECT_EQ(vwide[0], sys(-20));
        EXPECT_EQ(vwide[1], sys(-30));
        EXPECT_EQ(vwide[2], fresh[2]);
        EXPECT_EQ(vwide[3], fresh[3]);
        int64_t vkept[4] = {5, 5, 5, 5};
        ASSERT_EQ(DB_envelope_readjust(vstream.s, vnull, vvalues, empty, vkept), 0);
        EXPECT_EQ(vkept[0], 5);
        int64_t vonly[4] = {0, 0, 0, 0};
        // An empty old envelope must not pull the result towards 0: the new shape's box comes out
        // alone.
        ASSERT_EQ(DB_envelope_readjust(vstream.s, vwith, vvalues, empty, vonly), 0);
        EXPECT_EQ(std::memcmp(vonly, fresh, sizeof fresh), 0);
    }

    // The stored shape of one row before its update, in coordinates.
    double row[4] = {0, 0, 0, 0};
    layer_id = 0;
    ASSERT_EQ(
        DB_envelope_get_rows_update(s, with_shape, row, 0, &id, u"OBJECTID", &layer_id, values), 0)
        << open.text();
    // The new shape is passed in as well, yet the result is the stored box by itself and not the
    // union of the two.
    expectBox(row, b);
    EXPECT_EQ(layer_id, 61);
}

TEST(Db2Envelopes, LogFileEnvelopesCoverTheRowsTheyHold) {
    ENV_DB(db, open, c, layer);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_EQ(DB_log_init(conn), 0);
    // Ends the log files even when an assertion leaves the test early.
    struct Ender {
        _DB_ConnectionRecord* conn;
        ~Ender() { DB_log_end(conn); }
    } ender{conn};
    // Five rows with shapes, the one without a shape and an id that no row has; the last two must
    // not disturb the box.
    const std::vector<LONG> ids = {1, 5, 8, 13, 21, kNullRow, 100000};
    auto held = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    WCHAR countries[] = u"ZEL.ENV_COUNTRIES", rank[] = u"RANK = 1";
    WCHAR* one[] = {countries};
    // Of the ids in the log file, 1 and 8 leave the remainder 1 when divided by 7, so the combined
    // selection comes down to these two rows.
    const ZE_SQL_CONSTRUCTW by_rank{1, one, rank};
    // The owner's shared data table (the data id a marker), a standalone
    // table of the session (no data id).
    const struct {
        const char* name;
        int32_t standalone;
        LONG storage;
    } storages[] = {{"ENVLOG_SHARED", 0, 0}, {"ENVLOG_ALONE", 2, DB_LOG_FLAG_STANDALONE}};
    for (const auto& st : storages) {
        SCOPED_TRACE(st.name);
        // Set before the log file is opened, because the storage is chosen there: with 0 the
        // shared table is used, with 2 a standalone one. The check after the open confirms which
        // was taken.
        conn->log_system->max_standalone = st.standalone;
        _ZE_LogFile log;
        ZES_loginfo_initialize(&log);
        ZES_wstrcpy(log.logfile_name, db2test::w(st.name).c_str());
        ZES_wstrcpy(log.table_name, u"ZEL.ENV_COUNTRIES");
        log.flags = DB_LOG_FLAG_TABLE;
        LONG fd = 0;
        ASSERT_EQ(DB_log_open(conn, &log, 3, &fd), 0) << open.text();
        EXPECT_EQ(log.flags & DB_LOG_STORAGE_BITS, st.storage);
        ASSERT_EQ(DB_log_add_id_list(conn, fd, ids.data(), LONG(ids.size())), 0) << open.text();
        // Closed before the envelope is asked for; the log file is then found through its record
        // and not through the open handle.
        ASSERT_EQ(DB_log_close(conn, fd), 0);
        double e[4], zmin = 3, zmax = 3;
        ASSERT_EQ(DB_envelope_get_by_logfile(conn, layer, &log, nullptr, nullptr, e, &zmin, &zmax),
                  0)
            << open.text();
        expectBox(e, c.expected(held));
        EXPECT_EQ(zmin, 0);
        // The same log file with a clause on top: a row has to satisfy both to count.
        ASSERT_EQ(DB_envelope_get_by_logfile(conn, layer, &log, &by_rank, nullptr, e, &zmin, &zmax),
                  0)
            << open.text();
        expectBox(e, c.expected([&](int id) { return held(id) && id % 7 == 1; }));
        // Each pass removes its own log file, so the next storage form starts without it.
        EXPECT_EQ(DB_log_delete(conn, log.logfile_name), 0);
    }
}

} // namespace
