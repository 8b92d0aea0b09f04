// Deletes and queries by a where clause from the client whose condition
// names the
// shapes' attributes (as the layer names them: on the Oracle layer the
// columns of a binary layer's feature rows, on DB2 functions of the shape
// column; on an ST_GEOMETRY layer the type's AREA and LEN), on tables that
// carry a layer, a raster column and an XML column: exactly the
// rows the condition selects go, with their features, rasters and
// documents; the rest stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zel_raster.h"
#include "zel_schema.h"
#include "zelcoordref.h"
#include "zeldataapi.h"
#include "zellayerapi.h"
#include "zellogapi.h"
#include "zelrasterapi.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace cldeletewhere {

using zelclient::raw;
using zelclient::rows;

constexpr const char16_t* kTable = u"cl_delw";
// A plain table, and a second table with a layer, joined with it.
constexpr const char16_t* kPlain = u"cl_delwp";
constexpr const char16_t* kSecond = u"cl_delw2";
// Tables joined with it whose column DOC is an XML column of their own, or a
// plain integer column.
constexpr const char16_t* kOtherXml = u"cl_delwx";
constexpr const char16_t* kOtherDoc = u"cl_delwy";

class ClDeleteWhere : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        clean();
    }
    void TearDown() override {
        if (c_ != nullptr)
            clean();
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClStreamFixture::TearDown();
    }
    void clean() {
        ZE_REGINFO* reg = nullptr;
        zelclient::deleteVersionedTable(c_, &reg, kTable, kTable);
        if (reg != nullptr)
            ZE_reginfo_free(reg);
        ZE_table_deleteW(c_, kPlain);
        ZE_table_deleteW(c_, kSecond);
        ZE_table_deleteW(c_, kOtherXml);
        ZE_table_deleteW(c_, kOtherDoc);
    }

    // The table's registration (*reg, which the caller frees) and its id;
    // with `locks` the engine keeps the row ids in ID and row locks are on.
    void registration(ZE_REGINFO** reg, LONG* id, bool locks = true) {
        ASSERT_EQ(ZE_reginfo_create(reg), 0);
        ASSERT_EQ(ZE_registration_get_infoW(c_, kTable, *reg), 0);
        ASSERT_EQ(ZE_reginfo_get_id(*reg, id), 0);
        if (!locks)
            return;
        ASSERT_EQ(ZE_reginfo_set_rowid_columnW(*reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
        ASSERT_EQ(ZE_reginfo_set_rowlocks(*reg, 1), 0);
        ASSERT_EQ(ZE_registration_alter(c_, *reg), 0);
    }

    // cl_delwp (PID, TAG), a plain table of rows 1 .. 6 (TAG 100 r), and
    // cl_delw2 (ID, VAL) with a layer of the storage kind and two squares.
    void makePlainAndSecond(ULONG storage) {
        const ZE_COLUMN_DEFW plain[] = {
            zelclient::columnDef(u"PID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"TAG", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, kPlain, 2, plain, nullptr), 0);
        for (int r = 1; r <= 6; ++r) {
            const std::u16string sql = u"INSERT INTO cl_delwp (PID, TAG) VALUES (" +
                                       zelclient::wide(std::to_string(r)) + u", " +
                                       zelclient::wide(std::to_string(r * 100)) + u")";
            ASSERT_EQ(run(sql.c_str()), 0);
        }
        const ZE_COLUMN_DEFW second[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, kSecond, 2, second, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(kSecond, ref_, storage));
        ASSERT_NO_FATAL_FAILURE(insertSquares(kSecond, ref_, 2));
    }

    // cl_delw (ID, VAL) with a raster column IMAGE, an XML column DOC and a
    // layer of the storage kind on SHAPE; rows 1 .. 6, row r with a
    // rectangle 0.02 r wide and 0.05 high (row 6 without a shape), its own
    // raster and its own document. xml_ and ras_ receive the columns' ids,
    // rasters_ the rows' raster ids.
    void make(ULONG storage) {
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, kTable, 2, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(kTable, ref_, storage));
        ZE_RASCOLINFO* r = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&r), 0);
        ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, kTable, u"image"), 0);
        ASSERT_EQ(ZE_rascolinfo_set_coordref(r, ref_), 0);
        const int made = ZE_rastercolumn_create(c_, r);
        ZE_rascolinfo_free(r);
        ASSERT_EQ(made, 0);
        ras_ = zelclient::value(
            "SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_DELW'");
        ASSERT_FALSE(ras_.empty());
        ZE_XMLCOLUMNINFO col = nullptr;
        ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
        ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, kTable, u"doc"), 0);
        ASSERT_EQ(ZE_xmlcolumn_create(c_, col), 0);
        ASSERT_EQ(ZE_xmlcolumn_get_infoW(c_, kTable, u"DOC", col), 0);
        LONG xml = 0;
        EXPECT_EQ(ZE_xmlcolumninfo_get_id(col, &xml), 0);
        ZE_xmlcolumninfo_free(col);
        xml_ = std::to_string(xml);

        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"SHAPE", u"DOC"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 4, cols), 0);
        for (LONG r = 1; r <= 6; ++r) {
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
            const double x = -110.0 + r / 10.0;
            const ZE_ENVELOPE e{x, 46.0, x + 0.02 * r, 46.05};
            ASSERT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
            const LONG val = r * 10;
            const std::string text = "<row n=\"" + std::to_string(r) + "\"/>";
            ZE_XMLDOCHANDLE h = nullptr;
            ASSERT_EQ(ZE_xmldoc_create(&h), 0);
            ASSERT_EQ(ZE_xmldoc_set_text(h, static_cast<LONG>(text.size()), text.data()), 0);
            EXPECT_EQ(ZE_stream_set_integer(s, 1, &r), 0);
            EXPECT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
            EXPECT_EQ(ZE_stream_set_shape(s, 3, r == 6 ? nullptr : shape), 0);
            EXPECT_EQ(ZE_stream_set_xml(s, 4, &h->stored), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0);
            ZE_xmldoc_free(h);
            ZE_shape_free(shape);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
        rasters_.clear();
        for (LONG r = 1; r <= 6; ++r) {
            ZE_RASTERINFO* raster = nullptr;
            ASSERT_EQ(ZE_rasterinfo_create(&raster), 0);
            ASSERT_EQ(ZE_rasterinfo_set_rascol_id(raster, std::stoi(ras_)), 0);
            LONG id = 0;
            const int rc = ZE_raster_create(c_, raster, &id);
            ZE_rasterinfo_free(raster);
            ASSERT_EQ(rc, 0);
            rasters_.push_back(id);
            ASSERT_TRUE(raw("UPDATE zel.cl_delw SET image = " + std::to_string(id) +
                            " WHERE id = " + std::to_string(r)));
        }
    }

    std::u16string attr(LONG code) {
        WCHAR name[ZE_LAYER_ATTR_NAME_LEN] = {0};
        EXPECT_EQ(ZE_layer_shape_attribute_nameW(c_, kTable, u"shape", code, name), 0);
        return name;
    }

    // The ids of the rows a box search over every shape finds.
    std::set<LONG> searched() {
        ZE_FILTER f{};
        boxFilter(kTable, ZE_ENVELOPE{-111.0, 45.0, -109.0, 47.0}, ref_, SM_ENVP, &f);
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        const std::set<LONG> found = idsUnderFilter(s, kTable, f);
        ZE_shape_free(f.shape);
        return found;
    }

    // The stored documents' ids and the rasters' ids, each sorted; the
    // documents the rows hold.
    std::vector<std::string> documents() {
        return rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + xml_ + " ORDER BY 1");
    }
    static std::vector<std::string> heldDocuments() {
        return rows("SELECT doc FROM zel.cl_delw WHERE doc IS NOT NULL ORDER BY 1");
    }
    std::vector<std::string> rasterIds() {
        return rows("SELECT raster_id FROM zel.zel_ras_" + ras_ + " ORDER BY 1");
    }
    std::vector<std::string> rastersOf(std::initializer_list<int> ids) {
        std::set<LONG> kept;
        for (int id : ids)
            kept.insert(rasters_[id - 1]);
        std::vector<std::string> out;
        for (LONG id : kept)
            out.push_back(std::to_string(id));
        return out;
    }
    // A connection whose server describes every query through the
    // database.
    ZE_CONNECTION uncachedConnection() {
        EXPECT_TRUE(raw("DELETE FROM zel.server_config WHERE prop_name = 'DISABLEDC'"));
        EXPECT_TRUE(raw("INSERT INTO zel.server_config VALUES ('DISABLEDC', 'TRUE', 1)"));
        ZE_CONNECTION c = connect();
        EXPECT_TRUE(raw("DELETE FROM zel.server_config WHERE prop_name = 'DISABLEDC'"));
        return c;
    }
    ZE_COORDREF ref_ = nullptr;
    std::string xml_, ras_;
    std::vector<LONG> rasters_;
};

// A binary and an ST_GEOMETRY layer: a delete by the shapes' length takes
// the two rows whose shapes are longer than 0.2 but row 5; a delete stream
// by area or a bound id the row of the smallest shape and the row without
// one; rows 2 and 5 stay with their shapes, raster and document, and
// nothing of the deleted rows is left.
TEST_F(ClDeleteWhere, AConditionOnTheShapesAttributesDeletesExactlyItsRowsAndTheirObjects) {
    struct Case {
        const char* name;
        ULONG storage;
    };
    const Case cases[] = {
        {"binary", 0x1000000},
        {"ST_GEOMETRY", 0x4000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(make(k.storage));
        ASSERT_EQ(searched(), (std::set<LONG>{1, 2, 3, 4, 5}));
        ASSERT_EQ(documents().size(), 6u);
        ASSERT_EQ(documents(), heldDocuments());

        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        // Lengths 0.14, 0.18, 0.22, 0.26, 0.30.
        const std::u16string longer = attr(11) + u" > 0.2 AND ID <> 5";
        EXPECT_EQ(ZE_stream_delete_from_tableW(s, kTable, longer.c_str()), 0);
        EXPECT_EQ(rows("SELECT id FROM zel.cl_delw ORDER BY 1"),
                  (std::vector<std::string>{"1", "2", "5", "6"}));
        // Areas 0.001 r: through a delete stream whose condition takes a
        // bind parameter; executed again it finds nothing more.
        ZE_STREAM d = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &d), 0);
        const std::u16string smallest = attr(10) + u" < 0.0015 OR ID = ?";
        ASSERT_EQ(ZE_stream_delete_tableW(d, kTable, smallest.c_str()), 0);
        LONG six = 6;
        SHORT ind = 2;
        ASSERT_EQ(ZE_stream_set_dynamic_bindW(d, 1, ZE_INT32_TYPE, 0, &six, &ind), 0);
        EXPECT_EQ(ZE_stream_execute(d), 0);
        EXPECT_EQ(ZE_stream_execute(d), -1002);
        EXPECT_EQ(ZE_stream_free(d), 0);
        // A condition that selects nothing deletes nothing.
        const std::u16string none = attr(11) + u" > 100";
        EXPECT_EQ(ZE_stream_delete_from_tableW(s, kTable, none.c_str()), 0);
        EXPECT_EQ(ZE_stream_free(s), 0);

        EXPECT_EQ(rows("SELECT id FROM zel.cl_delw ORDER BY 1"),
                  (std::vector<std::string>{"2", "5"}));
        EXPECT_EQ(searched(), (std::set<LONG>{2, 5}));
        EXPECT_EQ(documents().size(), 2u);
        EXPECT_EQ(documents(), heldDocuments());
        EXPECT_EQ(rasterIds(), rastersOf({2, 5}));
        clean();
    }
}

// Queries of the layer table's own columns by conditions, each asked three
// times on one connection (the later ones described from the connection's
// describe cache): a plain condition, conditions on the shapes' attributes
// (the feature table joined on a binary layer); every time the rows whose
// values and shapes meet the condition. A condition naming a column the
// table lacks is refused, every time. An update by the shapes' length
// changes exactly the rows it names.
TEST_F(ClDeleteWhere, QueriesByConditionsReadTheirRowsAgainAndAgain) {
    for (ULONG storage : {ULONG(0x1000000), ULONG(0x4000000)}) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        ASSERT_NO_FATAL_FAILURE(make(storage));
        const std::u16string len = attr(11), area = attr(10);
        auto read = [&](const std::u16string& where, int* failed) {
            ZE_STREAM s = nullptr;
            EXPECT_EQ(ZE_stream_create(c_, &s), 0);
            const WCHAR* cols[] = {u"ID", u"VAL"};
            WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
            std::u16string text = where;
            ZE_SQL_CONSTRUCTW construct{1, tables, &text[0]};
            std::vector<std::string> got;
            int rc = ZE_stream_queryW(s, 2, cols, &construct);
            if (rc == 0)
                rc = ZE_stream_execute(s);
            while (rc == 0 && (rc = ZE_stream_fetch(s)) == 0) {
                LONG id = 0, val = 0;
                EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
                EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
                got.push_back(std::to_string(id) + "|" + std::to_string(val));
            }
            *failed = rc == ZE_FINISHED ? 0 : rc;
            EXPECT_EQ(ZE_stream_free(s), 0);
            std::sort(got.begin(), got.end());
            return got;
        };
        const struct {
            std::u16string where;
            std::vector<std::string> want;
        } cases[] = {
            {u"VAL > 30", {"4|40", "5|50", "6|60"}},
            // Lengths 0.14 .. 0.30, areas 0.001 r.
            {len + u" > 0.2", {"3|30", "4|40", "5|50"}},
            {area + u" < 0.0025 AND VAL > 10", {"2|20"}},
            {u"VAL <> 30 AND " + len + u" > 0.2", {"4|40", "5|50"}},
            {u"(" + len + u" < 0.2 OR VAL = 60)", {"1|10", "2|20", "6|60"}},
        };
        for (int round = 0; round < 3; ++round)
            for (const auto& k : cases) {
                SCOPED_TRACE(std::string(k.where.begin(), k.where.end()) + ", round " +
                             std::to_string(round));
                int failed = 0;
                EXPECT_EQ(read(k.where, &failed), k.want);
                EXPECT_EQ(failed, 0);
            }
        // The same conditions under a box search over every shape: the rows
        // with a shape among them (row 6 has none).
        for (int round = 0; round < 2; ++round)
            for (const auto& k : cases) {
                SCOPED_TRACE(std::string(k.where.begin(), k.where.end()) + " in a box, round " +
                             std::to_string(round));
                ZE_FILTER f{};
                boxFilter(kTable, ZE_ENVELOPE{-111.0, 45.0, -109.0, 47.0}, ref_, SM_ENVP, &f);
                ZE_STREAM s = nullptr;
                ASSERT_EQ(ZE_stream_create(c_, &s), 0);
                std::vector<std::string> got;
                for (const auto& row : rowsUnderFilter<LONG>(s, kTable, k.where.c_str(), f))
                    got.push_back(std::to_string(row.first) + "|" + std::to_string(row.second));
                ZE_shape_free(f.shape);
                std::vector<std::string> want = k.want;
                want.erase(std::remove(want.begin(), want.end(), "6|60"), want.end());
                EXPECT_EQ(got, want);
            }
        for (int round = 0; round < 3; ++round) {
            int failed = 0;
            EXPECT_EQ(read(u"NO_SUCH_COLUMN > 1", &failed), std::vector<std::string>{});
            EXPECT_NE(failed, 0);
        }
        // An update by the same attributes changes exactly the rows read.
        ZE_STREAM u = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &u), 0);
        const WCHAR* set[] = {u"VAL"};
        const std::u16string longest = len + u" > 0.25";
        ASSERT_EQ(ZE_stream_update_tableW(u, kTable, 1, set, longest.c_str()), 0);
        const LONG changed = 99;
        ASSERT_EQ(ZE_stream_set_integer(u, 1, &changed), 0);
        EXPECT_EQ(ZE_stream_execute(u), 0);
        EXPECT_EQ(ZE_stream_free(u), 0);
        int failed = 0;
        EXPECT_EQ(read(u"VAL = 99", &failed), (std::vector<std::string>{"4|99", "5|99"}));
        EXPECT_EQ(failed, 0);
        clean();
    }
}

// A binary layer's table loaded and then made multiversioned (its ID
// column the engine's row-id column): box searches outside any state find
// exactly the rows whose shapes' envelopes meet the box, before and after.
TEST_F(ClDeleteWhere, BoxSearchesOfATableMadeMultiversionedAfterLoadingMatchABruteForce) {
    const ZE_COLUMN_DEFW defs[] = {
        zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
        zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
    };
    ASSERT_EQ(ZE_table_createW(c_, kTable, 2, defs, nullptr), 0);
    ASSERT_NO_FATAL_FAILURE(createSquaresLayer(kTable, ref_));
    // Rectangles of varied sizes scattered over the layer's extent.
    std::vector<ZE_ENVELOPE> shapes;
    unsigned seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 10000) / 10000.0;
    };
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"ID", u"VAL", u"SHAPE"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 3, cols), 0);
    for (LONG r = 1; r <= 60; ++r) {
        const double x = -110.9 + 1.7 * next(), y = 45.1 + 1.7 * next();
        const ZE_ENVELOPE e{x, y, x + 0.01 + 0.15 * next(), y + 0.01 + 0.15 * next()};
        shapes.push_back(e);
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
        ASSERT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
        const LONG val = r * 10;
        EXPECT_EQ(ZE_stream_set_integer(s, 1, &r), 0);
        EXPECT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
        EXPECT_EQ(ZE_stream_set_shape(s, 3, shape), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        ZE_shape_free(shape);
    }
    ASSERT_EQ(ZE_stream_free(s), 0);

    const ZE_ENVELOPE boxes[] = {
        {-111.0, 45.0, -109.0, 47.0},   {-110.5, 45.5, -110.0, 46.0}, {-109.9, 46.2, -109.3, 46.9},
        {-110.05, 45.9, -109.95, 46.1}, {-111.0, 45.0, -110.8, 45.2},
    };
    auto check = [&](const char* when) {
        for (const ZE_ENVELOPE& b : boxes) {
            SCOPED_TRACE(std::string(when) + " box " + std::to_string(b.minx) + "," +
                         std::to_string(b.miny));
            std::set<LONG> want;
            for (size_t i = 0; i < shapes.size(); ++i) {
                const ZE_ENVELOPE& e = shapes[i];
                if (e.minx <= b.maxx && e.maxx >= b.minx && e.miny <= b.maxy && e.maxy >= b.miny)
                    want.insert(static_cast<LONG>(i + 1));
            }
            ZE_FILTER f{};
            boxFilter(kTable, b, ref_, SM_ENVP, &f);
            ZE_STREAM q = nullptr;
            EXPECT_EQ(ZE_stream_create(c_, &q), 0);
            EXPECT_EQ(idsUnderFilter(q, kTable, f), want);
            ZE_shape_free(f.shape);
        }
    };
    check("single");
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(zelclient::setMultiversion(c_, &reg, kTable, 1), 0);
    ZE_reginfo_free(reg);
    check("multiversioned");
}

// A binary layer's table with row locks: a delete and an update by the
// shapes' attributes take exactly their rows, and the locks of this user
// on the deleted rows go with them while the others stay. (The DB2 layer
// keeps no row locks: there the table's registration refuses them and the
// edits run on the table as it is.)
TEST_F(ClDeleteWhere, EditsByTheShapesAttributesOfATableWithRowLocksTakeTheirRowsAndLocks) {
    ASSERT_NO_FATAL_FAILURE(make(0x1000000));
    const bool locks = !zelproduct::onDb2();
    ZE_REGINFO* reg = nullptr;
    LONG id = 0;
    ASSERT_NO_FATAL_FAILURE(registration(&reg, &id, locks));
    ZE_reginfo_free(reg);
    const std::string lockTable = "zel.l" + std::to_string(id);
    if (locks) {
        LONG held[] = {1, 3, 4};
        LONG failed = 0;
        ASSERT_EQ(ZE_table_add_rowlocksW(c_, kTable, 3, held, -1, &failed), 0);
        ASSERT_EQ(rows("SELECT row_id FROM " + lockTable + " ORDER BY 1"),
                  (std::vector<std::string>{"1", "3", "4"}));
    }
    // Lengths 0.14, 0.18, 0.22, 0.26, 0.30: rows 3 and 4 go, row 5 stays.
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const std::u16string longer = attr(11) + u" > 0.2 AND ID <> 5";
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, kTable, longer.c_str()), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(rows("SELECT id FROM zel.cl_delw ORDER BY 1"),
              (std::vector<std::string>{"1", "2", "5", "6"}));
    EXPECT_EQ(searched(), (std::set<LONG>{1, 2, 5}));
    if (locks) {
        EXPECT_EQ(rows("SELECT row_id FROM " + lockTable + " ORDER BY 1"),
                  (std::vector<std::string>{"1"}));
    }
    // An update by the shapes' area changes the rows of the smallest two.
    ZE_STREAM u = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &u), 0);
    const WCHAR* set[] = {u"VAL"};
    const std::u16string smaller = attr(10) + u" < 0.0025";
    ASSERT_EQ(ZE_stream_update_tableW(u, kTable, 1, set, smaller.c_str()), 0);
    const LONG changed = 77;
    ASSERT_EQ(ZE_stream_set_integer(u, 1, &changed), 0);
    EXPECT_EQ(ZE_stream_execute(u), 0);
    EXPECT_EQ(ZE_stream_free(u), 0);
    EXPECT_EQ(rows("SELECT id || '|' || val FROM zel.cl_delw ORDER BY id"),
              (std::vector<std::string>{"1|77", "2|77", "5|50", "6|60"}));
    if (locks) {
        EXPECT_EQ(rows("SELECT row_id FROM " + lockTable + " ORDER BY 1"),
                  (std::vector<std::string>{"1"}));
    }
    EXPECT_EQ(documents(), heldDocuments());
    EXPECT_EQ(rasterIds(), rastersOf({1, 2, 5, 6}));
}

// Box searches of ID, VAL and the document under fourteen conditions (more
// than the ten search statements a connection keeps for a layer), three
// rounds over five boxes, two streams taking turns: every search reads
// exactly the rows
// a brute force over the rows' rectangles and values gives, with their
// values and documents, whether its statement was kept, taken again by
// another stream, or the stream's own. On the binary, the ST_GEOMETRY and
// the SDO_GEOMETRY layer.
TEST_F(ClDeleteWhere, RepeatedSearchesPastTheKeptStatementCountReadTheRowsOfABruteForce) {
    for (ULONG storage : {ULONG(0x1000000), ULONG(0x4000000), ULONG(0x8000000)}) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        ASSERT_NO_FATAL_FAILURE(make(storage));
        const ZE_ENVELOPE boxes[] = {
            {-111.0, 45.0, -109.0, 47.0},   {-109.85, 45.9, -109.65, 46.1},
            {-109.72, 46.01, -109.5, 46.2}, {-110.0, 45.0, -109.88, 47.0},
            {-109.41, 45.9, -109.3, 46.04},
        };
        ZE_STREAM streams[2] = {nullptr, nullptr};
        ASSERT_EQ(ZE_stream_create(c_, &streams[0]), 0);
        ASSERT_EQ(ZE_stream_create(c_, &streams[1]), 0);
        int turn = 0;
        for (int round = 0; round < 3; ++round)
            for (int k = 0; k < 14; ++k)
                for (const ZE_ENVELOPE& b : boxes) {
                    const LONG above = 5 * k - 10;
                    SCOPED_TRACE("round " + std::to_string(round) + ", VAL > " +
                                 std::to_string(above) + ", box " + std::to_string(b.minx) + "," +
                                 std::to_string(b.miny));
                    std::set<std::string> want;
                    for (LONG r = 1; r <= 5; ++r) {
                        const double x = -110.0 + r / 10.0;
                        const ZE_ENVELOPE e{x, 46.0, x + 0.02 * r, 46.05};
                        if (e.minx <= b.maxx && e.maxx >= b.minx && e.miny <= b.maxy &&
                            e.maxy >= b.miny && r * 10 > above)
                            want.insert(std::to_string(r) + "|" + std::to_string(r * 10) +
                                        "|<row n=\"" + std::to_string(r) + "\"/>");
                    }
                    ZE_FILTER f{};
                    boxFilter(kTable, b, ref_, SM_ENVP, &f);
                    ZE_STREAM s = streams[turn];
                    turn = 1 - turn;
                    const WCHAR* cols[] = {u"ID", u"VAL", u"DOC"};
                    WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
                    std::u16string where = u"VAL > " + zelclient::wide(std::to_string(above));
                    ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
                    std::set<std::string> got;
                    EXPECT_EQ(ZE_stream_queryW(s, 3, cols, &construct), 0);
                    EXPECT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f), 0);
                    EXPECT_EQ(ZE_stream_execute(s), 0);
                    int rc = 0;
                    while ((rc = ZE_stream_fetch(s)) == 0) {
                        LONG id = 0, val = 0;
                        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
                        EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
                        ZE_XMLDOCHANDLE h = nullptr;
                        ASSERT_EQ(ZE_xmldoc_create(&h), 0);
                        EXPECT_EQ(ZE_stream_get_xml(s, 3, &h->stored), 0);
                        LONG length = 0;
                        EXPECT_EQ(ZE_xmldoc_get_length(h, &length), 0);
                        std::string text(size_t(length > 0 ? length : 0), '\0');
                        EXPECT_EQ(ZE_xmldoc_get_text(h, text.data()), 0);
                        got.insert(std::to_string(id) + "|" + std::to_string(val) + "|" +
                                   text.c_str());
                        ZE_xmldoc_free(h);
                    }
                    EXPECT_EQ(rc, ZE_FINISHED);
                    EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
                    ZE_shape_free(f.shape);
                    EXPECT_EQ(got, want);
                }
        EXPECT_EQ(ZE_stream_free(streams[0]), 0);
        EXPECT_EQ(ZE_stream_free(streams[1]), 0);
        clean();
    }
}

// Searches that read the rows' shapes and rasters (no documents: such a
// statement is kept by the connection), 14 conditions × 5 boxes × 3 rounds
// on two streams in turn, past the connection's kept statements of a
// layer: each gives exactly the rows, rectangles and rasters a brute force
// over the rows gives, whether its statement was kept, taken again by
// another stream or the stream's own. In the second round each search also
// runs on a third stream at the same time, its rows fetched in step with
// the first's (a kept statement one stream runs is not another's); in the
// third a search of the shapes alone follows the first ten. On the binary,
// the ST_GEOMETRY and the SDO_GEOMETRY layer.
TEST_F(ClDeleteWhere, KeptSearchesReadTheShapesAndRastersOfABruteForce) {
    for (ULONG storage : {ULONG(0x1000000), ULONG(0x4000000), ULONG(0x8000000)}) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        ASSERT_NO_FATAL_FAILURE(make(storage));
        const ZE_ENVELOPE boxes[] = {
            {-111.0, 45.0, -109.0, 47.0},   {-109.85, 45.9, -109.65, 46.1},
            {-109.72, 46.01, -109.5, 46.2}, {-110.0, 45.0, -109.88, 47.0},
            {-109.41, 45.9, -109.3, 46.04},
        };
        auto rectangle = [](double minx, double miny, double maxx, double maxy) {
            char text[128];
            std::snprintf(text, sizeof text, "%.5f %.5f %.5f %.5f", minx, miny, maxx, maxy);
            return std::string(text);
        };
        // The next row of a running search as "id|val|raster column|rectangle|points",
        // or "" at its end.
        auto next = [&](ZE_STREAM s) -> std::string {
            const int rc = ZE_stream_fetch(s);
            if (rc != 0) {
                EXPECT_EQ(rc, ZE_FINISHED);
                return "";
            }
            LONG id = 0, val = 0, points = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
            ZE_SHAPE shape = nullptr;
            EXPECT_EQ(ZE_shape_create(ref_, &shape), 0);
            EXPECT_EQ(ZE_stream_get_shape(s, 3, shape), 0);
            ZE_ENVELOPE e{};
            EXPECT_EQ(ZE_shape_get_extent(shape, 0, &e), 0);
            EXPECT_EQ(ZE_shape_get_num_points(shape, 0, 0, &points), 0);
            ZE_shape_free(shape);
            ZE_RASTERATTR* raster = nullptr;
            EXPECT_EQ(ZE_rasterattr_create(&raster, 0), 0);
            EXPECT_EQ(ZE_stream_get_raster(s, 4, raster), 0);
            const LONG column = raster->column_id;
            ZE_rasterattr_free(raster);
            return std::to_string(id) + "|" + std::to_string(val) + "|" + std::to_string(column) +
                   "|" + rectangle(e.minx, e.miny, e.maxx, e.maxy) + "|" + std::to_string(points);
        };
        ZE_STREAM streams[3] = {nullptr, nullptr, nullptr};
        for (ZE_STREAM& s : streams)
            ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"SHAPE", u"IMAGE"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        int turn = 0;
        for (int round = 0; round < 3; ++round)
            for (int k = 0; k < 14; ++k)
                for (const ZE_ENVELOPE& b : boxes) {
                    const LONG above = 5 * k - 10;
                    SCOPED_TRACE("round " + std::to_string(round) + ", VAL > " +
                                 std::to_string(above) + ", box " + std::to_string(b.minx) + "," +
                                 std::to_string(b.miny));
                    std::set<std::string> want;
                    for (LONG r = 1; r <= 5; ++r) {
                        const double x = -110.0 + r / 10.0;
                        const ZE_ENVELOPE e{x, 46.0, x + 0.02 * r, 46.05};
                        if (e.minx <= b.maxx && e.maxx >= b.minx && e.miny <= b.maxy &&
                            e.maxy >= b.miny && r * 10 > above)
                            want.insert(std::to_string(r) + "|" + std::to_string(r * 10) + "|" +
                                        ras_ + "|" + rectangle(e.minx, e.miny, e.maxx, e.maxy) +
                                        "|5");
                    }
                    std::vector<ZE_STREAM> running{streams[turn]};
                    turn = 1 - turn;
                    if (round == 1)
                        running.push_back(streams[2]);
                    std::u16string where = u"VAL > " + zelclient::wide(std::to_string(above));
                    ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
                    std::vector<ZE_FILTER> filters(running.size());
                    for (size_t i = 0; i < running.size(); ++i) {
                        boxFilter(kTable, b, ref_, SM_ENVP, &filters[i]);
                        EXPECT_EQ(ZE_stream_queryW(running[i], 4, cols, &construct), 0);
                        EXPECT_EQ(ZE_stream_set_spatial_constraintsW(running[i], 2, FALSE, 1,
                                                                     &filters[i]),
                                  0);
                        EXPECT_EQ(ZE_stream_execute(running[i]), 0);
                    }
                    std::vector<std::set<std::string>> got(running.size());
                    std::vector<bool> done(running.size(), false);
                    for (bool any = true; any;) {
                        any = false;
                        for (size_t i = 0; i < running.size(); ++i) {
                            if (done[i])
                                continue;
                            const std::string row = next(running[i]);
                            if (row.empty())
                                done[i] = true;
                            else
                                got[i].insert(row);
                            any = any || !done[i];
                        }
                    }
                    for (size_t i = 0; i < running.size(); ++i) {
                        EXPECT_EQ(ZE_stream_close(running[i], TRUE), 0);
                        ZE_shape_free(filters[i].shape);
                        EXPECT_EQ(got[i], want) << "stream " << i;
                    }
                    // The shapes alone (a map's query): the rows' rectangles.
                    if (round != 2 || k > 1)
                        continue;
                    std::multiset<std::string> shapes, wantShapes;
                    for (LONG r = 1; r <= 5; ++r) {
                        const double x = -110.0 + r / 10.0;
                        const ZE_ENVELOPE e{x, 46.0, x + 0.02 * r, 46.05};
                        if (e.minx <= b.maxx && e.maxx >= b.minx && e.miny <= b.maxy &&
                            e.maxy >= b.miny)
                            wantShapes.insert(rectangle(e.minx, e.miny, e.maxx, e.maxy));
                    }
                    ZE_FILTER f{};
                    boxFilter(kTable, b, ref_, SM_ENVP, &f);
                    const WCHAR* shapeOnly[] = {u"SHAPE"};
                    ZE_SQL_CONSTRUCTW all{1, tables, nullptr};
                    EXPECT_EQ(ZE_stream_queryW(streams[2], 1, shapeOnly, &all), 0);
                    EXPECT_EQ(ZE_stream_set_spatial_constraintsW(streams[2], 2, FALSE, 1, &f), 0);
                    EXPECT_EQ(ZE_stream_execute(streams[2]), 0);
                    int rc = 0;
                    while ((rc = ZE_stream_fetch(streams[2])) == 0) {
                        ZE_SHAPE shape = nullptr;
                        EXPECT_EQ(ZE_shape_create(ref_, &shape), 0);
                        EXPECT_EQ(ZE_stream_get_shape(streams[2], 1, shape), 0);
                        ZE_ENVELOPE e{};
                        EXPECT_EQ(ZE_shape_get_extent(shape, 0, &e), 0);
                        ZE_shape_free(shape);
                        shapes.insert(rectangle(e.minx, e.miny, e.maxx, e.maxy));
                    }
                    EXPECT_EQ(rc, ZE_FINISHED);
                    EXPECT_EQ(ZE_stream_close(streams[2], TRUE), 0);
                    ZE_shape_free(f.shape);
                    EXPECT_EQ(shapes, wantShapes);
                }
        for (ZE_STREAM s : streams)
            EXPECT_EQ(ZE_stream_free(s), 0);
        clean();
    }
}

// Queries of a layer's table that read its documents, large objects and
// rasters (an XML column, a CLOB, a BLOB and the raster column beside the
// layer), each condition three times on two streams in turn: every round
// gives the rows, documents, texts, bytes and rasters a brute force over
// the rows gives, whether the columns were described by the connection's
// describe cache or by the database.
TEST_F(ClDeleteWhere, QueriesOfDocumentsAndLargeObjectsReadTheirValuesAgainAndAgain) {
    for (ULONG storage : {ULONG(0x1000000), ULONG(0x4000000), ULONG(0x8000000)}) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        ASSERT_NO_FATAL_FAILURE(make(storage));
        const ZE_COLUMN_DEFW note = zelclient::columnDef(u"NOTE", ZE_CLOB_TYPE, 0, 0, 1);
        const ZE_COLUMN_DEFW body = zelclient::columnDef(u"BODY", ZE_BLOB_TYPE, 0, 0, 1);
        ASSERT_EQ(ZE_table_add_columnW(c_, kTable, &note), 0);
        ASSERT_EQ(ZE_table_add_columnW(c_, kTable, &body), 0);
        ASSERT_TRUE(raw("UPDATE zel.cl_delw SET note = 'note ' || id, body = "
                        "decode(lpad(to_hex((id * 7)::int), 6, '0'), 'hex') WHERE id <> 3"));
        auto bytesOf = [](LONG r) {
            const LONG v = r * 7;
            return std::string{char(v >> 16), char((v >> 8) & 0xff), char(v & 0xff)};
        };
        ZE_STREAM streams[2] = {nullptr, nullptr};
        for (ZE_STREAM& s : streams)
            ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"DOC", u"NOTE", u"BODY", u"IMAGE"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        int turn = 0;
        for (int round = 0; round < 3; ++round)
            for (LONG above : {LONG(-10), LONG(15), LONG(35), LONG(60)}) {
                SCOPED_TRACE("round " + std::to_string(round) + ", VAL > " + std::to_string(above));
                std::set<std::string> want;
                for (LONG r = 1; r <= 6; ++r)
                    if (r * 10 > above)
                        want.insert(std::to_string(r) + "|" + std::to_string(r * 10) +
                                    "|<row n=\"" + std::to_string(r) + "\"/>|" +
                                    (r == 3 ? std::string("-|-")
                                            : "note " + std::to_string(r) + "|" + bytesOf(r)) +
                                    "|" + ras_);
                ZE_STREAM s = streams[turn];
                turn = 1 - turn;
                std::u16string where = u"VAL > " + zelclient::wide(std::to_string(above));
                ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
                ASSERT_EQ(ZE_stream_queryW(s, 6, cols, &construct), 0);
                ASSERT_EQ(ZE_stream_execute(s), 0);
                std::set<std::string> got;
                int rc = 0;
                while ((rc = ZE_stream_fetch(s)) == 0) {
                    LONG id = 0, val = 0;
                    EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
                    EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
                    ZE_XMLDOCHANDLE h = nullptr;
                    ASSERT_EQ(ZE_xmldoc_create(&h), 0);
                    EXPECT_EQ(ZE_stream_get_xml(s, 3, &h->stored), 0);
                    LONG length = 0;
                    EXPECT_EQ(ZE_xmldoc_get_length(h, &length), 0);
                    std::string text(size_t(length > 0 ? length : 0), '\0');
                    EXPECT_EQ(ZE_xmldoc_get_text(h, text.data()), 0);
                    ZE_xmldoc_free(h);
                    std::string row =
                        std::to_string(id) + "|" + std::to_string(val) + "|" + text.c_str() + "|";
                    ZE_CLOB_INFO n{0, nullptr};
                    const int nrc = ZE_stream_get_clobW(s, 4, &n);
                    EXPECT_EQ(nrc, id == 3 ? -1004 : 0);
                    if (nrc == 0 && n.clob_buffer != nullptr) {
                        const std::u16string t(n.clob_buffer, size_t(n.clob_length) / 2);
                        row += std::string(t.begin(), t.end());
                    } else {
                        row += "-";
                    }
                    ZES_free(n.clob_buffer);
                    ZE_BLOB_INFO b{0, nullptr};
                    const int brc = ZE_stream_get_blob(s, 5, &b);
                    EXPECT_EQ(brc, id == 3 ? -1004 : 0);
                    row += "|" + (brc == 0 && b.blob_buffer != nullptr
                                      ? std::string(b.blob_buffer, size_t(b.blob_length))
                                      : std::string("-"));
                    ZES_free(b.blob_buffer);
                    ZE_RASTERATTR* raster = nullptr;
                    EXPECT_EQ(ZE_rasterattr_create(&raster, 0), 0);
                    EXPECT_EQ(ZE_stream_get_raster(s, 6, raster), 0);
                    row += "|" + std::to_string(raster->column_id);
                    ZE_rasterattr_free(raster);
                    got.insert(row);
                }
                EXPECT_EQ(rc, ZE_FINISHED);
                EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
                EXPECT_EQ(got, want);
            }
        for (ZE_STREAM s : streams)
            EXPECT_EQ(ZE_stream_free(s), 0);
        clean();
    }
}

// Queries of the shapes with their rows, by a condition alone and within a
// box, on binary, ST and SDO layers' tables: each round on either of two
// streams reads the rows the condition and the box take, each with its own
// rectangle (row 6 without one), as a brute force over the rows gives.
TEST_F(ClDeleteWhere, QueriesOfTheShapesReadTheirRowsShapesAgainAndAgain) {
    for (ULONG storage : {ULONG(0x1000000), ULONG(0x4000000), ULONG(0x8000000)}) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        ASSERT_NO_FATAL_FAILURE(make(storage));
        ZE_STREAM streams[2] = {nullptr, nullptr};
        for (ZE_STREAM& s : streams)
            ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"SHAPE", u"VAL"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        auto extent = [](double minx, double maxx) {
            char text[64];
            std::snprintf(text, sizeof text, "%.3f..%.3f", minx, maxx);
            return std::string(text);
        };
        int turn = 0;
        for (int round = 0; round < 3; ++round)
            for (bool boxed : {false, true})
                for (LONG above : {LONG(-10), LONG(25), LONG(50)}) {
                    SCOPED_TRACE("round " + std::to_string(round) + ", VAL > " +
                                 std::to_string(above) + (boxed ? ", boxed" : ""));
                    // The box takes rows 2 .. 4 (x from -109.85 to -109.55).
                    const double bx0 = -109.85, bx1 = -109.55;
                    std::set<std::string> want;
                    for (LONG r = 1; r <= 6; ++r) {
                        const double x = -110.0 + r / 10.0;
                        const bool meets = r != 6 && x <= bx1 && x + 0.02 * r >= bx0;
                        if (r * 10 > above && (!boxed || meets))
                            want.insert(std::to_string(r) + "|" + std::to_string(r * 10) + "|" +
                                        (r == 6 ? std::string("-") : extent(x, x + 0.02 * r)));
                    }
                    ZE_STREAM s = streams[turn];
                    turn = 1 - turn;
                    std::u16string where = u"VAL > " + zelclient::wide(std::to_string(above));
                    ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
                    ASSERT_EQ(ZE_stream_queryW(s, 3, cols, &construct), 0);
                    ZE_FILTER f{};
                    if (boxed) {
                        boxFilter(kTable, ZE_ENVELOPE{bx0, 45.0, bx1, 47.0}, ref_, SM_ENVP, &f);
                        ASSERT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f), 0);
                    }
                    ASSERT_EQ(ZE_stream_execute(s), 0);
                    std::set<std::string> got;
                    int rc = 0;
                    while ((rc = ZE_stream_fetch(s)) == 0) {
                        LONG id = 0, val = 0;
                        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
                        EXPECT_EQ(ZE_stream_get_integer(s, 3, &val), 0);
                        ZE_SHAPE shape = nullptr;
                        ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
                        const int src = ZE_stream_get_shape(s, 2, shape);
                        const bool empty = src != 0 || ZE_shape_is_nil(shape) != FALSE;
                        ZE_ENVELOPE e{};
                        if (!empty) {
                            EXPECT_EQ(ZE_shape_get_extent(shape, 0, &e), 0);
                        }
                        ZE_shape_free(shape);
                        EXPECT_TRUE(src == 0 || src == -1004) << src;
                        got.insert(std::to_string(id) + "|" + std::to_string(val) + "|" +
                                   (empty ? std::string("-") : extent(e.minx, e.maxx)));
                    }
                    ZE_shape_free(f.shape);
                    EXPECT_EQ(rc, ZE_FINISHED);
                    EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
                    EXPECT_EQ(got, want);
                }
        for (ZE_STREAM s : streams)
            EXPECT_EQ(ZE_stream_free(s), 0);
        clean();
    }
}

// Queries by the rows' lock state on a binary layer's table whose engine
// row-id column is ID, rows 1, 3 and 4 locked: each mask (the user's locked
// rows, the unlocked ones, any row) reads, round after round on either of
// two streams, the rows a brute force over the locks and the condition
// gives; the locks stay as they are.
TEST_F(ClDeleteWhere, QueriesByTheRowsLockStateReadTheirRowsAgainAndAgain) {
    ASSERT_NO_FATAL_FAILURE(make(0x1000000));
    ZE_REGINFO* reg = nullptr;
    LONG id = 0;
    ASSERT_NO_FATAL_FAILURE(registration(&reg, &id));
    ZE_reginfo_free(reg);
    const std::set<LONG> locked{1, 3, 4};
    const std::string lockTable = "zel.l" + std::to_string(id);
    ZE_STREAM streams[2] = {nullptr, nullptr};
    for (ZE_STREAM& s : streams)
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"VAL", u"ID"};
    WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
    const struct {
        LONG mask, above;
    } cases[] = {{0x20, -10}, {0x20, 25}, {0x80, -10}, {0x80, 25}, {0xE0, -10}, {0xE0, 25}};
    int turn = 0;
    for (int round = 0; round < 3; ++round) {
        LONG held[] = {1, 3, 4};
        LONG failed = 0;
        if (round == 0) {
            ASSERT_EQ(ZE_table_add_rowlocksW(c_, kTable, 3, held, -1, &failed), 0);
        }
        ASSERT_EQ(rows("SELECT row_id FROM " + lockTable + " ORDER BY 1"),
                  (std::vector<std::string>{"1", "3", "4"}));
        for (const auto& k : cases) {
            SCOPED_TRACE("round " + std::to_string(round) + ", mask " + std::to_string(k.mask) +
                         ", VAL > " + std::to_string(k.above));
            std::set<std::string> want;
            for (LONG r = 1; r <= 6; ++r) {
                const bool mine = locked.count(r) != 0;
                if (r * 10 > k.above && ((mine && (k.mask & 0x20)) || (!mine && (k.mask & 0x80))))
                    want.insert(std::to_string(r) + "|" + std::to_string(r * 10));
            }
            ZE_STREAM s = streams[turn];
            turn = 1 - turn;
            std::u16string where = u"VAL > " + zelclient::wide(std::to_string(k.above));
            ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
            ASSERT_EQ(ZE_stream_set_rowlocking(s, k.mask), 0);
            ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &construct), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            std::set<std::string> got;
            int rc = 0;
            while ((rc = ZE_stream_fetch(s)) == 0) {
                LONG r = 0, val = 0;
                EXPECT_EQ(ZE_stream_get_integer(s, 1, &val), 0);
                EXPECT_EQ(ZE_stream_get_integer(s, 2, &r), 0);
                got.insert(std::to_string(r) + "|" + std::to_string(val));
            }
            EXPECT_EQ(rc, ZE_FINISHED);
            EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
            EXPECT_EQ(got, want);
        }
    }
    for (ZE_STREAM s : streams)
        EXPECT_EQ(ZE_stream_free(s), 0);
}

// Queries whose row-lock actions lock or unlock the rows they fetch, on a
// binary layer's table whose engine row-id column is ID, on this
// connection (whose describe cache describes the query from the registered
// columns) and on one whose server keeps no describe cache (DISABLEDC),
// which asks the database: rows 1, 3 and 4 locked by this user and 5 by
// another, each mask reads the rows its lock-state filter takes, with the
// row-id column selected or not (the statement then reads it behind the
// query's columns), and leaves this user's locks of exactly the rows it
// read taken (lock on fetch) or given back (unlock on fetch); the other
// user's lock stays. A DB2 server keeps no row locks (its server answers the
// row-lock commands with -1008): the queries read the rows of their
// condition.
TEST_F(ClDeleteWhere, FetchesLockAndUnlockTheRowsTheyRead) {
    ASSERT_NO_FATAL_FAILURE(make(0x1000000));
    ZE_REGINFO* reg = nullptr;
    LONG id = 0;
    ASSERT_NO_FATAL_FAILURE(registration(&reg, &id));
    ZE_reginfo_free(reg);
    const std::string lockTable = "zel.l" + std::to_string(id);
    const bool db2 = zelproduct::onDb2();
    auto locks = [&]() {
        std::map<LONG, std::string> out;
        for (const std::string& v :
             db2 ? std::vector<std::string>{}
                 : rows("SELECT row_id || ':' || user_name FROM " + lockTable))
            out[std::stol(v.substr(0, v.find(':')))] = v.substr(v.find(':') + 1);
        return out;
    };
    // A connection whose server describes every query through the database.
    ASSERT_TRUE(raw("DELETE FROM zel.server_config WHERE prop_name = 'DISABLEDC'"));
    ASSERT_TRUE(raw("INSERT INTO zel.server_config VALUES ('DISABLEDC', 'TRUE', 1)"));
    ZE_CONNECTION uncached = connect();
    EXPECT_TRUE(raw("DELETE FROM zel.server_config WHERE prop_name = 'DISABLEDC'"));
    ASSERT_NE(uncached, nullptr);

    const std::set<LONG> mine{1, 3, 4};
    // A fetch that would give back another user's lock (row 5) is a
    // conflict: the locks of the rows of its buffer stay as they were.
    const struct {
        LONG mask;
        bool lockOnFetch;
        const char16_t* where;
        int rc;
    } cases[] = {
        {0x01 | 0x80, true, u"VAL > 0", ZE_FINISHED},         // lock the unlocked rows read
        {0x08 | 0x20, false, u"VAL > 0", ZE_FINISHED},        // give back the user's locks
        {0x08 | 0x20 | 0x80, false, u"VAL > 0", ZE_FINISHED}, // the user's and the free rows
        {0x08, false, u"VAL <> 50", ZE_FINISHED}, // every row but 5, the user's locks given back
        {0x08, false, u"VAL > 0", -49},           // reaching row 5
    };
    const std::vector<const WCHAR*> withId{u"VAL", u"ID"};
    const std::vector<const WCHAR*> valOnly{u"VAL"};
    WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
    for (ZE_CONNECTION c : {c_, uncached})
        for (const auto& k : cases)
            for (const auto* items : {&withId, &valOnly})
                for (int round = 0; round < 2; ++round) {
                    SCOPED_TRACE(std::string(c == c_ ? "cached" : "uncached") + ", mask " +
                                 std::to_string(k.mask) + ", " + std::to_string(items->size()) +
                                 " columns, round " + std::to_string(round));
                    if (!db2) {
                        ASSERT_TRUE(raw("DELETE FROM " + lockTable));
                        ASSERT_TRUE(raw("INSERT INTO " + lockTable +
                                        " (row_id, user_name) VALUES (1, 'ZEL'), (3, 'ZEL'), "
                                        "(4, 'ZEL'), (5, 'CL_OTHER')"));
                    }
                    // What the mask's filter reads and the locks it leaves.
                    std::set<std::string> want;
                    std::map<LONG, std::string> left{{5, "CL_OTHER"}};
                    const int endsWith = db2 ? ZE_FINISHED : k.rc;
                    // (DB2 reads no row-id column for row locks.)
                    const SHORT columns = db2 ? static_cast<SHORT>(items->size()) : 2;
                    if (db2)
                        left.clear();
                    for (LONG r = 1; r <= 6; ++r) {
                        const bool own = !db2 && mine.count(r) != 0, other = !db2 && r == 5;
                        const bool reads =
                            endsWith == ZE_FINISHED &&
                            (r != 5 || std::u16string(k.where) == u"VAL > 0") &&
                            (db2 || ((k.mask & 0xE0) == 0 || (own && (k.mask & 0x20)) ||
                                     (!own && !other && (k.mask & 0x80))));
                        if (reads)
                            want.insert(std::to_string(r * 10) + "|" +
                                        (columns == 2 ? std::to_string(r) : "-"));
                        if (!db2 && !other &&
                            ((own && !(reads && !k.lockOnFetch)) || (reads && k.lockOnFetch)))
                            left[r] = "ZEL";
                    }
                    ZE_STREAM s = nullptr;
                    ASSERT_EQ(ZE_stream_create(c, &s), 0);
                    ASSERT_EQ(ZE_stream_set_rowlocking(s, k.mask), 0);
                    std::u16string where = k.where;
                    ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
                    ASSERT_EQ(ZE_stream_queryW(s, static_cast<SHORT>(items->size()),
                                               const_cast<const WCHAR**>(items->data()),
                                               &construct),
                              0);
                    ASSERT_EQ(ZE_stream_execute(s), 0);
                    // The row-id column the statement reads behind the
                    // query's columns is the second column.
                    SHORT n = 0;
                    EXPECT_EQ(ZE_stream_num_result_columns(s, &n), 0);
                    EXPECT_EQ(n, columns);
                    std::set<std::string> got;
                    int rc = 0;
                    while ((rc = ZE_stream_fetch(s)) == 0) {
                        LONG r = 0, val = 0;
                        EXPECT_EQ(ZE_stream_get_integer(s, 1, &val), 0);
                        if (columns == 2) {
                            EXPECT_EQ(ZE_stream_get_integer(s, 2, &r), 0);
                        }
                        got.insert(std::to_string(val) + "|" +
                                   (columns == 2 ? std::to_string(r) : "-"));
                    }
                    EXPECT_EQ(rc, endsWith);
                    EXPECT_EQ(ZE_stream_free(s), 0);
                    if (endsWith != ZE_FINISHED) {
                        // The rows the client read before the conflict gave
                        // back their locks (and those of the buffer the
                        // server made ready behind them may have); the
                        // failing buffer kept its own, the other user's
                        // lock stays.
                        const std::map<LONG, std::string> now = locks();
                        for (const std::string& row : got) {
                            const LONG r = std::stol(row.substr(row.find('|') + 1));
                            EXPECT_NE(r, 5);
                            EXPECT_EQ(now.count(r), 0u) << r;
                        }
                        for (const auto& [r, holder] : now)
                            EXPECT_EQ(left.count(r), 1u) << r << " " << holder;
                        EXPECT_EQ(now.count(5), 1u);
                        continue;
                    }
                    EXPECT_EQ(got, want);
                    EXPECT_EQ(locks(), left);
                }
    ZE_connection_free(uncached);
}

// A number column's value as an integer, read as the column's type.
long long integerValue(ZE_STREAM s, SHORT column) {
    ZE_COLUMN_DEFW def{};
    EXPECT_EQ(ZE_stream_describe_columnW(s, column, &def), 0);
    switch (def.zel_type) {
    case ZE_INT16_TYPE: {
        SHORT v = 0;
        EXPECT_EQ(ZE_stream_get_smallint(s, column, &v), 0);
        return v;
    }
    case ZE_INT32_TYPE: {
        LONG v = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, column, &v), 0);
        return v;
    }
    case ZE_INT64_TYPE: {
        ZE_INT64 v = 0;
        EXPECT_EQ(ZE_stream_get_int64(s, column, &v), 0);
        return v;
    }
    case ZE_FLOAT32_TYPE: {
        FLOAT v = 0;
        EXPECT_EQ(ZE_stream_get_float(s, column, &v), 0);
        return static_cast<long long>(v);
    }
    default: {
        LFLOAT v = 0;
        EXPECT_EQ(ZE_stream_get_double(s, column, &v), 0) << def.zel_type;
        return static_cast<long long>(v);
    }
    }
}

// Queries whose items are aggregates of the table's columns or expressions
// over them (which the describe cache describes through the database once
// and then from its entry): round after round on either of two streams,
// each reads the values a brute force over the rows gives, under its
// condition.
TEST_F(ClDeleteWhere, QueriesOfAggregatesReadTheirValuesAgainAndAgain) {
    ASSERT_NO_FATAL_FAILURE(make(0x1000000));
    ZE_STREAM streams[2] = {nullptr, nullptr};
    for (ZE_STREAM& s : streams)
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
    const struct {
        std::vector<const WCHAR*> items;
        const char16_t* where;
        std::set<std::string> want; // the integer values of each row, "|" between
    } cases[] = {
        {{u"COUNT(*)"}, u"VAL > 25", {"4"}},
        {{u"MAX(VAL)", u"MIN(ID)"}, u"VAL < 45", {"40|1"}},
        {{u"SUM(VAL)"}, u"ID >= 4", {"150"}},
        {{u"AVG(VAL)", u"COUNT(ID)"}, u"ID <= 3", {"20|3"}},
        {{u"VAL * 2", u"ID"}, u"ID <= 3", {"20|1", "40|2", "60|3"}},
        {{u"MOD(VAL, 7)", u"ID"}, u"ID >= 5", {"1|5", "4|6"}},
        {{u"ABS(VAL - 35)", u"ID"}, u"VAL > 20", {"5|3", "5|4", "15|5", "25|6"}},
        {{u"ID + VAL"}, u"ID = 2", {"22"}},
    };
    int turn = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& k : cases) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(k.items.size()) +
                         " items, first " +
                         std::string(k.items[0],
                                     k.items[0] + std::char_traits<char16_t>::length(k.items[0])));
            ZE_STREAM s = streams[turn];
            turn = 1 - turn;
            std::u16string where = k.where;
            ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
            const int defined =
                ZE_stream_queryW(s, static_cast<SHORT>(k.items.size()),
                                 const_cast<const WCHAR**>(k.items.data()), &construct);
            ZE_ERROR err{};
            ZE_stream_get_ext_error(s, &err);
            ASSERT_EQ(defined, 0) << err.err_msg1 << " " << err.err_msg2;
            ASSERT_EQ(ZE_stream_execute(s), 0);
            SHORT n = 0;
            EXPECT_EQ(ZE_stream_num_result_columns(s, &n), 0);
            ASSERT_EQ(n, static_cast<SHORT>(k.items.size()));
            std::set<std::string> got;
            int rc = 0;
            while ((rc = ZE_stream_fetch(s)) == 0) {
                std::string row;
                for (SHORT c = 1; c <= n; ++c)
                    row += (c > 1 ? "|" : "") + std::to_string(integerValue(s, c));
                got.insert(row);
            }
            EXPECT_EQ(rc, ZE_FINISHED);
            EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
            EXPECT_EQ(got, k.want);
        }
    for (ZE_STREAM s : streams)
        EXPECT_EQ(ZE_stream_free(s), 0);
}

// Queries restricted to a key set's values: round after round on either of
// two streams, each key set reads the rows whose ids it holds, under the
// query's condition, with the row-id column selected or not.
TEST_F(ClDeleteWhere, QueriesByAKeySetReadItsRowsAgainAndAgain) {
    ASSERT_NO_FATAL_FAILURE(make(0x1000000));
    WCHAR keysets[226] = {0};
    ASSERT_EQ(ZE_keysettable_createW(c_, keysets), 0);
    LONG first = 0, second = 0;
    ASSERT_EQ(ZE_keysettable_get_keyset_id(c_, &first), 0);
    ASSERT_EQ(ZE_keysettable_get_keyset_id(c_, &second), 0);
    const std::u16string t(keysets);
    for (const std::u16string& values : {u"(" + zelclient::wide(std::to_string(first)) + u", 1)",
                                         u"(" + zelclient::wide(std::to_string(first)) + u", 3)",
                                         u"(" + zelclient::wide(std::to_string(first)) + u", 5)",
                                         u"(" + zelclient::wide(std::to_string(second)) + u", 2)"})
        ASSERT_EQ(run((u"INSERT INTO " + t + u" (KEYSET_ID, LONG_VAL) VALUES " + values).c_str()),
                  0);
    ZE_STREAM streams[2] = {nullptr, nullptr};
    for (ZE_STREAM& s : streams)
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const struct {
        LONG keyset;
        std::vector<WCHAR*> items;
        std::set<std::string> want;
    } cases[] = {
        {first, {const_cast<WCHAR*>(u"VAL"), const_cast<WCHAR*>(u"ID")}, {"30|3", "50|5"}},
        {first, {const_cast<WCHAR*>(u"VAL")}, {"30", "50"}},
        {second, {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"VAL")}, {"2|20"}},
    };
    int turn = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& k : cases) {
            SCOPED_TRACE("round " + std::to_string(round) + ", key set " +
                         std::to_string(k.keyset) + ", " + std::to_string(k.items.size()) +
                         " items");
            ZE_QUERYINFO qi = nullptr;
            ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
            WCHAR t0[] = u"cl_delw";
            WCHAR* tables[] = {t0};
            std::u16string where = u"VAL > 15";
            EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, static_cast<SHORT>(k.items.size()),
                                                const_cast<WCHAR**>(k.items.data())),
                      0);
            EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
            EXPECT_EQ(ZE_queryinfo_set_where_clauseW(qi, where.c_str()), 0);
            EXPECT_EQ(
                ZE_queryinfo_set_keyset_parametersW(qi, k.keyset, u"LONG_VAL", u"cl_delw", u"ID"),
                0);
            ZE_STREAM s = streams[turn];
            turn = 1 - turn;
            const int defined = ZE_stream_query_with_info(s, qi);
            ZE_queryinfo_free(qi);
            ASSERT_EQ(defined, 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            std::set<std::string> got;
            int rc = 0;
            while ((rc = ZE_stream_fetch(s)) == 0) {
                std::string row;
                for (SHORT c = 1; c <= static_cast<SHORT>(k.items.size()); ++c) {
                    LONG v = 0;
                    EXPECT_EQ(ZE_stream_get_integer(s, c, &v), 0);
                    row += (c > 1 ? "|" : "") + std::to_string(v);
                }
                got.insert(row);
            }
            EXPECT_EQ(rc, ZE_FINISHED);
            EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
            EXPECT_EQ(got, k.want);
        }
    for (ZE_STREAM s : streams)
        EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_keysettable_removeW(c_, keysets), 0);
}

// What a query gives its user: each column's definition, then its rows
// (each value as text by its column's type: numbers, a shape's extent, a
// raster's column, a document's text; "-" for none).
struct Answer {
    std::vector<std::string> columns;
    std::multiset<std::string> rows;
    int rc = 0;
    std::string error; // the stream's error texts of a failure
    bool operator==(const Answer& o) const {
        return columns == o.columns && rows == o.rows && rc == o.rc;
    }
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
    out << "rc " << a.rc << " " << a.error << " columns";
    for (const std::string& c : a.columns)
        out << " " << c;
    out << " rows";
    for (const std::string& r : a.rows)
        out << " {" << r << "}";
    return out;
}

std::string narrowName(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w != 0; ++w)
        out += char(*w < 128 ? *w : '?');
    return out;
}

std::string valueText(ZE_STREAM s, SHORT column, const ZE_COLUMN_DEFW& def, ZE_COORDREF ref) {
    switch (def.zel_type) {
    case ZE_INT16_TYPE: {
        SHORT v = 0;
        const int rc = ZE_stream_get_smallint(s, column, &v);
        return rc == 0 ? std::to_string(v) : rc == -1004 ? "-" : "rc" + std::to_string(rc);
    }
    case ZE_INT32_TYPE: {
        LONG v = 0;
        const int rc = ZE_stream_get_integer(s, column, &v);
        return rc == 0 ? std::to_string(v) : rc == -1004 ? "-" : "rc" + std::to_string(rc);
    }
    case ZE_INT64_TYPE: {
        ZE_INT64 v = 0;
        const int rc = ZE_stream_get_int64(s, column, &v);
        return rc == 0 ? std::to_string(v) : rc == -1004 ? "-" : "rc" + std::to_string(rc);
    }
    case ZE_FLOAT32_TYPE:
    case ZE_FLOAT64_TYPE: {
        LFLOAT v = 0;
        const int rc = ZE_stream_get_double(s, column, &v);
        return rc == 0 ? std::to_string(v) : rc == -1004 ? "-" : "rc" + std::to_string(rc);
    }
    case ZE_SHAPE_TYPE: {
        ZE_SHAPE shape = nullptr;
        if (ZE_shape_create(ref, &shape) != 0)
            return "no shape";
        const int rc = ZE_stream_get_shape(s, column, shape);
        std::string text = rc == -1004 ? "-" : "rc" + std::to_string(rc);
        ZE_ENVELOPE e{};
        if (rc == 0 && ZE_shape_is_nil(shape) != FALSE)
            text = "-";
        else if (rc == 0 && ZE_shape_get_extent(shape, 0, &e) == 0) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.3f,%.3f..%.3f,%.3f", e.minx, e.miny, e.maxx, e.maxy);
            text = buf;
        }
        ZE_shape_free(shape);
        return text;
    }
    case ZE_RASTER_TYPE: {
        ZE_RASTERATTR* raster = nullptr;
        if (ZE_rasterattr_create(&raster, 0) != 0)
            return "no raster";
        const int rc = ZE_stream_get_raster(s, column, raster);
        const std::string text = rc == 0       ? "r" + std::to_string(raster->column_id)
                                 : rc == -1004 ? "-"
                                               : "rc" + std::to_string(rc);
        ZE_rasterattr_free(raster);
        return text;
    }
    case ZE_XML_TYPE: {
        ZE_XMLDOCHANDLE h = nullptr;
        if (ZE_xmldoc_create(&h) != 0)
            return "no document";
        const int rc = ZE_stream_get_xml(s, column, &h->stored);
        LONG length = 0;
        std::string text = rc == -1004 ? "-" : "rc" + std::to_string(rc);
        if (rc == 0 && ZE_xmldoc_get_length(h, &length) == 0) {
            text.assign(size_t(length > 0 ? length : 0), '\0');
            if (ZE_xmldoc_get_text(h, text.data()) != 0)
                text = "unread";
            text = text.c_str();
        }
        ZE_xmldoc_free(h);
        return text;
    }
    default:
        return "type " + std::to_string(def.zel_type);
    }
}

// The answer of a stream whose query is defined: executed and read to its
// end.
Answer answerOf(ZE_STREAM s, ZE_COORDREF ref) {
    Answer a;
    auto failed = [&]() {
        ZE_ERROR err{};
        ZE_stream_get_ext_error(s, &err);
        a.error = std::string(err.err_msg1) + " " + err.err_msg2;
        return a;
    };
    a.rc = ZE_stream_execute(s);
    if (a.rc != 0)
        return failed();
    SHORT n = 0;
    EXPECT_EQ(ZE_stream_num_result_columns(s, &n), 0);
    std::vector<ZE_COLUMN_DEFW> defs(size_t(n > 0 ? n : 0));
    for (SHORT c = 1; c <= n; ++c) {
        ZE_COLUMN_DEFW& d = defs[size_t(c - 1)];
        EXPECT_EQ(ZE_stream_describe_columnW(s, c, &d), 0);
        a.columns.push_back(narrowName(d.column_name) + ":" + std::to_string(d.zel_type) + ":" +
                            std::to_string(d.size) + "." + std::to_string(d.decimal_digits) + ":" +
                            std::to_string(d.nulls_allowed) + ":" + std::to_string(d.row_id_type));
    }
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        std::string row;
        for (SHORT c = 1; c <= n; ++c)
            row += (c > 1 ? "|" : "") + valueText(s, c, defs[size_t(c - 1)], ref);
        a.rows.insert(row);
    }
    a.rc = rc == ZE_FINISHED ? 0 : rc;
    return a.rc != 0 ? failed() : a;
}

// The answer of the query the description defines on a stream of its own
// (the description freed).
Answer answerOfInfo(ZE_CONNECTION c, ZE_QUERYINFO qi, ZE_COORDREF ref) {
    ZE_STREAM s = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &s), 0);
    Answer a;
    a.rc = ZE_stream_query_with_info(s, qi);
    ZE_queryinfo_free(qi);
    if (a.rc == 0)
        a = answerOf(s, ref);
    EXPECT_EQ(ZE_stream_free(s), 0);
    return a;
}

// The value of a column of row r of the table make() fills (or of the plain
// table joined with it, makePlain()), by the column's name (the shape column
// is the layer's shape whatever the select list).
std::string madeValue(const std::string& column, LONG r, const std::string& raster) {
    if (column == "ID" || column == "OBJECTID") // (a DB2 layer's feature ids: the rows')
        return std::to_string(r);
    if (column == "VAL")
        return std::to_string(r * 10);
    if (column == "PID") // (the plain table's rows, joined by it)
        return std::to_string(r);
    if (column == "TAG")
        return std::to_string(r * 100);
    if (column == "IMAGE")
        return "r" + raster;
    if (column == "DOC")
        return "<row n=\"" + std::to_string(r) + "\"/>";
    if (column == "SHAPE") {
        if (r == 6)
            return "-";
        const double x = -110.0 + r / 10.0;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.3f,%.3f..%.3f,%.3f", x, 46.0, x + 0.02 * r, 46.05);
        return buf;
    }
    return "?";
}

// The rows a query of the made table gives for the rows it selects: the
// values of its columns as the answer names them.
std::multiset<std::string> madeRows(const Answer& a, const std::set<LONG>& selected,
                                    const std::string& raster) {
    std::multiset<std::string> out;
    for (LONG r : selected) {
        std::string row;
        for (size_t c = 0; c < a.columns.size(); ++c) {
            const std::string& def = a.columns[c];
            const size_t name = def.find(':');
            row += (c > 0 ? "|" : "") + madeValue(def.substr(0, name), r, raster);
        }
        out.insert(row);
    }
    return out;
}

// Queries of the table with a layer, a raster column and an XML column on
// binary, ST and SDO layers, of all columns or some, with the shape column or
// not, plain, by a key set, through a log file and with the feature join:
// round after round the columns and rows a connection answering from its
// describe cache gives are those of a connection whose server describes
// every query through the database, and the rows are those the query
// selects (a select of all columns too gives each row's shape as the
// layer's).
TEST_F(ClDeleteWhere, CachedDescribesGiveTheColumnsAndRowsOfTheDatabasesDescribe) {
    for (ULONG storage : {ULONG(0x1000000), ULONG(0x4000000), ULONG(0x8000000)}) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        ASSERT_NO_FATAL_FAILURE(make(storage));
        ZE_REGINFO* reg = nullptr;
        ASSERT_EQ(ZE_reginfo_create(&reg), 0);
        ASSERT_EQ(ZE_registration_get_infoW(c_, kTable, reg), 0);
        ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
        ASSERT_EQ(ZE_registration_alter(c_, reg), 0);
        ZE_reginfo_free(reg);
        ZE_CONNECTION uncached = uncachedConnection();
        ASSERT_NE(uncached, nullptr);
        // A key set of rows 1, 3 and 5 (each connection its own); a log
        // file of rows 2, 3 and 6.
        WCHAR keysets[2][226] = {{0}, {0}};
        LONG keyset[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            ZE_CONNECTION c = k == 0 ? c_ : uncached;
            ASSERT_EQ(ZE_keysettable_createW(c, keysets[k]), 0);
            ASSERT_EQ(ZE_keysettable_get_keyset_id(c, &keyset[k]), 0);
            for (int r : {1, 3, 5}) {
                ZE_STREAM s = nullptr;
                ASSERT_EQ(ZE_stream_create(c, &s), 0);
                const std::u16string sql = u"INSERT INTO " + std::u16string(keysets[k]) +
                                           u" (KEYSET_ID, LONG_VAL) VALUES (" +
                                           zelclient::wide(std::to_string(keyset[k])) + u", " +
                                           zelclient::wide(std::to_string(r)) + u")";
                EXPECT_EQ(ZE_stream_prepare_sqlW(s, zelproduct::sqlFor(sql.c_str()).c_str()), 0);
                EXPECT_EQ(ZE_stream_execute(s), 0);
                EXPECT_EQ(ZE_stream_free(s), 0);
            }
        }
        ZE_log_deleteW(c_, u"CL_DELW_LF");
        ZE_LOGINFO li = nullptr;
        ASSERT_EQ(ZE_loginfo_create(&li), 0);
        ASSERT_EQ(ZE_loginfo_set_nameW(li, u"CL_DELW_LF"), 0);
        ASSERT_EQ(ZE_loginfo_set_target_objectW(li, 1, kTable, nullptr), 0);
        ASSERT_EQ(ZE_loginfo_set_persistence(li, 1), 0);
        ASSERT_EQ(ZE_log_create(c_, li), 0);
        ZE_LOG fd = 0;
        ASSERT_EQ(ZE_log_open_log(c_, li, 2, &fd), 0);
        const LONG logged[] = {2, 3, 6};
        ASSERT_EQ(ZE_log_add_id_list(c_, fd, 3, logged), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        ZE_loginfo_free(li);

        const struct {
            const char* label;
            std::vector<const char16_t*> items;
            const char16_t* where;
            bool byKeyset, byLog;
            LONG type;
            std::set<LONG> selected;
        } cases[] = {
            {"all columns", {u"*"}, u"VAL > 15", false, false, 0, {2, 3, 4, 5, 6}},
            {"all columns of the table",
             {u"cl_delw.*"},
             u"VAL < 45",
             false,
             false,
             0,
             {1, 2, 3, 4}},
            {"the shape among others",
             {u"ID", u"SHAPE", u"VAL"},
             u"VAL > 25",
             false,
             false,
             0,
             {3, 4, 5, 6}},
            {"the shape first, a document",
             {u"SHAPE", u"ID", u"DOC"},
             u"",
             false,
             false,
             0,
             {1, 2, 3, 4, 5, 6}},
            {"all columns by a key set", {u"*"}, u"VAL > 15", true, false, 0, {3, 5}},
            {"the shape by a key set", {u"ID", u"SHAPE"}, u"", true, false, 0, {1, 3, 5}},
            {"all columns through a log file", {u"*"}, u"", false, true, 0, {2, 3, 6}},
            {"the shape through a log file",
             {u"VAL", u"SHAPE", u"ID"},
             u"VAL < 60",
             false,
             true,
             0,
             {2, 3}},
            {"the feature join",
             {u"ID", u"SHAPE", u"VAL"},
             u"ID < 6",
             false,
             false,
             ZE_QUERYTYPE_JFA,
             {1, 2, 3, 4, 5}},
            {"the feature join, all columns",
             {u"*"},
             u"ID > 3",
             false,
             false,
             ZE_QUERYTYPE_JFA,
             {4, 5, 6}},
        };
        auto ask = [&](ZE_CONNECTION c, const auto& k) {
            ZE_QUERYINFO qi = nullptr;
            EXPECT_EQ(ZE_queryinfo_create(&qi), 0);
            std::vector<WCHAR*> items;
            for (const char16_t* i : k.items)
                items.push_back(const_cast<WCHAR*>(i));
            WCHAR t0[] = u"cl_delw";
            WCHAR* tables[] = {t0};
            EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, SHORT(items.size()), items.data()), 0);
            EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
            if (k.where[0] != 0) {
                EXPECT_EQ(ZE_queryinfo_set_where_clauseW(qi, k.where), 0);
            }
            if (k.byKeyset) {
                EXPECT_EQ(ZE_queryinfo_set_keyset_parametersW(qi, keyset[c == c_ ? 0 : 1],
                                                              u"LONG_VAL", u"cl_delw", u"ID"),
                          0);
            }
            if (k.byLog) {
                EXPECT_EQ(ZE_queryinfo_set_logfileW(qi, u"CL_DELW_LF"), 0);
            }
            if (k.type != 0) {
                EXPECT_EQ(ZE_queryinfo_set_query_type(qi, k.type), 0);
            }
            return answerOfInfo(c, qi, ref_);
        };
        for (int round = 0; round < 2; ++round)
            for (const auto& k : cases) {
                SCOPED_TRACE(std::string(k.label) + ", round " + std::to_string(round));
                const Answer described = ask(uncached, k);
                const Answer cached = ask(c_, k);
                EXPECT_EQ(cached, described);
                EXPECT_EQ(described.rc, 0) << described;
                EXPECT_EQ(cached.rows, madeRows(cached, k.selected, ras_)) << cached;
            }
        EXPECT_EQ(ZE_log_deleteW(c_, u"CL_DELW_LF"), 0);
        EXPECT_EQ(ZE_keysettable_removeW(c_, keysets[0]), 0);
        EXPECT_EQ(ZE_keysettable_removeW(uncached, keysets[1]), 0);
        ZE_connection_free(uncached);
        clean();
    }
}

// A select of all columns of the multiversioned table with a layer, a raster
// column and an XML column, in a state, locking the rows it reads: the
// columns (the row-id column once more behind them) and rows are those of a
// connection whose server describes the query through the database, and
// each read row is locked by the user (the locks are written for the rows
// the state sees). (A DB2 server keeps no row locks.)
TEST_F(ClDeleteWhere, AVersionedSelectOfAllColumnsLockingOnFetchDescribesAsTheDatabase) {
    {
        ASSERT_NO_FATAL_FAILURE(make(0x1000000));
        ZE_REGINFO* reg = nullptr;
        LONG id = 0;
        ASSERT_NO_FATAL_FAILURE(registration(&reg, &id));
        ASSERT_EQ(zelclient::setMultiversion(c_, &reg, kTable, 1), 0);
        ZE_reginfo_free(reg);
        ZE_STATEINFO *in = nullptr, *out = nullptr;
        ASSERT_EQ(ZE_stateinfo_create(&in), 0);
        ASSERT_EQ(ZE_stateinfo_create(&out), 0);
        ASSERT_EQ(ZE_state_create64(c_, in, 0, out), 0);
        ZE_INT64 state = -1;
        EXPECT_EQ(ZE_stateinfo_get_id64(out, &state), 0);
        ZE_stateinfo_free(in);
        ZE_stateinfo_free(out);
        const bool db2 = zelproduct::onDb2();
        const std::string lockTable = "zel.l" + std::to_string(id);
        ZE_CONNECTION uncached = uncachedConnection();
        ASSERT_NE(uncached, nullptr);
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        const WCHAR* star[] = {u"*"};
        for (int round = 0; round < 2; ++round) {
            Answer answers[2];
            for (int k = 0; k < 2; ++k) {
                SCOPED_TRACE(std::string(k == 0 ? "described" : "cached") + ", round " +
                             std::to_string(round));
                if (!db2) {
                    ASSERT_TRUE(raw("DELETE FROM " + lockTable));
                }
                ZE_STREAM s = nullptr;
                ASSERT_EQ(ZE_stream_create(k == 0 ? uncached : c_, &s), 0);
                ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
                ASSERT_EQ(ZE_stream_set_rowlocking(s, 0x01), 0);
                std::u16string where = u"VAL > 25";
                ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
                ASSERT_EQ(ZE_stream_queryW(s, 1, star, &construct), 0);
                answers[k] = answerOf(s, ref_);
                EXPECT_EQ(ZE_stream_free(s), 0);
                EXPECT_EQ(answers[k].rc, 0) << answers[k].error;
                EXPECT_EQ(answers[k].rows, madeRows(answers[k], {3, 4, 5, 6}, ras_));
                if (!db2) {
                    EXPECT_EQ(rows("SELECT row_id || ':' || user_name FROM " + lockTable +
                                   " ORDER BY row_id"),
                              (std::vector<std::string>{"3:ZEL", "4:ZEL", "5:ZEL", "6:ZEL"}));
                }
            }
            EXPECT_EQ(answers[1], answers[0]) << answers[0];
            // The row-id column behind all columns (not on DB2, which reads
            // none for row locks).
            ASSERT_FALSE(answers[1].columns.empty());
            EXPECT_EQ(answers[1].columns.back().substr(0, 3), db2 ? "DOC" : "ID:");
        }
        ZE_connection_free(uncached);
        EXPECT_EQ(ZE_state_delete64(c_, state), 0);
        clean();
    }
}

// The answer of a query of the columns over the tables (in that order)
// under the condition.
Answer answerOfQuery(ZE_CONNECTION c, std::vector<const char16_t*> items,
                     std::vector<const char16_t*> tables, const char16_t* where, ZE_COORDREF ref) {
    ZE_QUERYINFO qi = nullptr;
    EXPECT_EQ(ZE_queryinfo_create(&qi), 0);
    std::vector<WCHAR*> columns, named;
    for (const char16_t* i : items)
        columns.push_back(const_cast<WCHAR*>(i));
    for (const char16_t* t : tables)
        named.push_back(const_cast<WCHAR*>(t));
    EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, SHORT(columns.size()), columns.data()), 0);
    EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, SHORT(named.size()), named.data(), nullptr), 0);
    EXPECT_EQ(ZE_queryinfo_set_where_clauseW(qi, where), 0);
    return answerOfInfo(c, qi, ref);
}

// A select of all columns (a bare star) over the table with a layer joined
// with a plain table, in either order, on binary, ST and SDO layers: each
// row's shape is the layer's, as the two tables' stars give it, the plain
// table's columns beside, through the describe cache and through the
// database alike. Over the table joined with another table with a layer
// the select is refused with -133 (a stream reads one spatial column);
// the tables' stars without the second layer's spatial column still read.
TEST_F(ClDeleteWhere, AllColumnsOfSeveralTablesGiveTheShapesOfTheOneTableWithALayer) {
    for (ULONG storage : {ULONG(0x1000000), ULONG(0x4000000), ULONG(0x8000000)}) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        ASSERT_NO_FATAL_FAILURE(make(storage));
        ASSERT_NO_FATAL_FAILURE(makePlainAndSecond(storage));
        ZE_CONNECTION uncached = uncachedConnection();
        ASSERT_NE(uncached, nullptr);
        const std::set<LONG> selected = {2, 3, 4, 5, 6};
        for (int round = 0; round < 2; ++round)
            for (bool plainFirst : {false, true}) {
                SCOPED_TRACE(
                    std::string(plainFirst ? "the plain table first" : "the layer's first") +
                    ", round " + std::to_string(round));
                const std::vector<const char16_t*> tables =
                    plainFirst ? std::vector<const char16_t*>{kPlain, kTable}
                               : std::vector<const char16_t*>{kTable, kPlain};
                const char16_t* where = u"cl_delw.ID = cl_delwp.PID AND VAL > 15";
                const Answer described = answerOfQuery(uncached, {u"*"}, tables, where, ref_);
                const Answer cached = answerOfQuery(c_, {u"*"}, tables, where, ref_);
                EXPECT_EQ(described.rc, 0) << described;
                EXPECT_EQ(cached, described);
                EXPECT_EQ(cached.rows, madeRows(cached, selected, ras_)) << cached;
                const Answer stars = answerOfQuery(
                    c_,
                    plainFirst ? std::vector<const char16_t*>{u"cl_delwp.*", u"cl_delw.*"}
                               : std::vector<const char16_t*>{u"cl_delw.*", u"cl_delwp.*"},
                    tables, where, ref_);
                EXPECT_EQ(stars, cached);
            }
        for (ZE_CONNECTION c : {uncached, c_}) {
            const Answer two =
                answerOfQuery(c, {u"*"}, {kTable, kSecond}, u"cl_delw.ID = cl_delw2.ID", ref_);
            EXPECT_EQ(two.rc, -133) << two;
            EXPECT_TRUE(two.rows.empty()) << two;
        }
        const Answer one = answerOfQuery(c_, {u"cl_delw.*", u"cl_delw2.ID"}, {kTable, kSecond},
                                         u"cl_delw.ID = cl_delw2.ID", ref_);
        EXPECT_EQ(one.rc, 0) << one;
        EXPECT_EQ(one.rows, madeRows(one, {1, 2}, ras_)) << one;
        ZE_connection_free(uncached);
        clean();
    }
}

// The spatial column named bare or after its table's name, in any case, or
// covered by a star, binds the stream to that table's layer: each row's
// shape is the layer's, alone, joined with a plain table or with another
// table with a layer (whose spatial column named after its table gives that
// layer's shapes); a bare star over two layers is refused with -133.
TEST_F(ClDeleteWhere, TheSpatialColumnNamedInEachFormGivesTheShapesOfItsTablesLayer) {
    ASSERT_NO_FATAL_FAILURE(make(0x1000000));
    ASSERT_NO_FATAL_FAILURE(makePlainAndSecond(0x1000000));
    using Names = std::vector<const char16_t*>;
    const Names alone = {kTable}, withPlain = {kPlain, kTable}, withSecond = {kTable, kSecond};
    const char16_t* big = u"VAL > 15";
    const char16_t* joined = u"cl_delw.ID = cl_delwp.PID AND VAL > 15";
    const char16_t* both = u"cl_delw.ID = cl_delw2.ID";
    const std::set<LONG> bigRows = {2, 3, 4, 5, 6}, bothRows = {1, 2};
    struct Case {
        Names items;
        const Names& tables;
        const char16_t* where;
        int rc;
        const std::set<LONG>& rows;
        bool secondShapes; // the shapes of cl_delw2's layer
    };
    const Case cases[] = {
        {{u"ID", u"shape"}, alone, big, 0, bigRows, false},
        {{u"ID", u"SHAPE"}, alone, big, 0, bigRows, false},
        {{u"ID", u"cl_delw.shape"}, alone, big, 0, bigRows, false},
        {{u"CL_DELW.Shape", u"VAL"}, alone, big, 0, bigRows, false},
        {{u"cl_delw.*"}, alone, big, 0, bigRows, false},
        {{u"ID", u"*"}, alone, big, 0, bigRows, false},
        {{u"cl_delwp.TAG", u"*"}, withPlain, joined, 0, bigRows, false},
        {{u"cl_delwp.TAG", u"cl_delw.shape"}, withPlain, joined, 0, bigRows, false},
        {{u"TAG", u"SHAPE", u"cl_delw.ID"}, withPlain, joined, 0, bigRows, false},
        {{u"cl_delwp.*", u"cl_delw.*"}, withPlain, joined, 0, bigRows, false},
        {{u"cl_delw.ID", u"cl_delw.SHAPE"}, withSecond, both, 0, bothRows, false},
        {{u"cl_delw2.shape", u"cl_delw.VAL"}, withSecond, both, 0, bothRows, true},
        {{u"CL_DELW2.SHAPE", u"cl_delw2.ID"}, withSecond, both, 0, bothRows, true},
        {{u"*"}, withSecond, both, -133, bothRows, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("case " + std::to_string(&k - cases) + ": " + narrowName(k.items[0]));
        const Answer a = answerOfQuery(c_, k.items, k.tables, k.where, ref_);
        EXPECT_EQ(a.rc, k.rc) << a;
        if (k.rc != 0) {
            EXPECT_TRUE(a.rows.empty()) << a;
            continue;
        }
        EXPECT_TRUE(std::any_of(a.columns.begin(), a.columns.end(), [](const std::string& c) {
            return c.rfind("SHAPE:", 0) == 0;
        })) << a;
        std::multiset<std::string> want = madeRows(a, k.rows, ras_);
        if (k.secondShapes) {
            want.clear();
            for (LONG r : k.rows) {
                std::string row;
                for (size_t c = 0; c < a.columns.size(); ++c) {
                    const std::string name = a.columns[c].substr(0, a.columns[c].find(':'));
                    std::string value = madeValue(name, r, ras_);
                    if (name == "SHAPE") {
                        const double x = -110.0 + r / 10.0;
                        char buf[96];
                        std::snprintf(buf, sizeof buf, "%.3f,%.3f..%.3f,%.3f", x, 46.0, x + 0.05,
                                      46.05);
                        value = buf;
                    }
                    row += (c > 0 ? "|" : "") + value;
                }
                want.insert(row);
            }
        }
        EXPECT_EQ(a.rows, want) << a;
    }
    clean();
}

// A select of all columns over the table and a table with a column of the
// same name DOC: an XML column of its own, or a plain integer column. Each
// DOC is read as what its own table holds (the documents of each table, or
// the integers), in either order of the tables, through the describe cache
// and through the database alike.
TEST_F(ClDeleteWhere, AllColumnsOfSeveralTablesTypeEachSameNamedColumnByItsOwnTable) {
    ASSERT_NO_FATAL_FAILURE(make(0x1000000));
    const ZE_COLUMN_DEFW pid[] = {zelclient::columnDef(u"PID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c_, kOtherXml, 1, pid, nullptr), 0);
    ASSERT_NO_FATAL_FAILURE(makeXmlColumn(kOtherXml, u"doc"));
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"PID", u"DOC"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, kOtherXml, 2, cols), 0);
    for (LONG r = 1; r <= 4; ++r) {
        const std::string text = "<other n=\"" + std::to_string(r) + "\"/>";
        ZE_XMLDOCHANDLE h = nullptr;
        ASSERT_EQ(ZE_xmldoc_create(&h), 0);
        ASSERT_EQ(ZE_xmldoc_set_text(h, static_cast<LONG>(text.size()), text.data()), 0);
        EXPECT_EQ(ZE_stream_set_integer(s, 1, &r), 0);
        EXPECT_EQ(ZE_stream_set_xml(s, 2, &h->stored), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        ZE_xmldoc_free(h);
    }
    ASSERT_EQ(ZE_stream_free(s), 0);
    const ZE_COLUMN_DEFW plain[] = {
        zelclient::columnDef(u"PID", ZE_INT32_TYPE, 10, 0, 0),
        zelclient::columnDef(u"DOC", ZE_INT32_TYPE, 10, 0, 1),
    };
    ASSERT_EQ(ZE_table_createW(c_, kOtherDoc, 2, plain, nullptr), 0);
    for (int r = 1; r <= 4; ++r)
        ASSERT_EQ(
            run((u"INSERT INTO cl_delwy (PID, DOC) VALUES (" + zelclient::wide(std::to_string(r)) +
                 u", " + zelclient::wide(std::to_string(r * 7)) + u")")
                    .c_str()),
            0);
    ZE_CONNECTION uncached = uncachedConnection();
    ASSERT_NE(uncached, nullptr);
    // Rows 2 .. 4 of the two tables joined, by the answer's columns: the
    // other table's columns from its PID, the table's from its ID.
    auto expected = [&](const Answer& a, const char16_t* other) {
        std::multiset<std::string> out;
        for (LONG r = 2; r <= 4; ++r) {
            std::string row;
            bool theirs = false;
            for (size_t c = 0; c < a.columns.size(); ++c) {
                const std::string name = a.columns[c].substr(0, a.columns[c].find(':'));
                theirs = name == "PID" || (theirs && name != "ID");
                std::string value = madeValue(name, r, ras_);
                if (theirs && name == "DOC")
                    value = other == kOtherXml ? "<other n=\"" + std::to_string(r) + "\"/>"
                                               : std::to_string(r * 7);
                row += (c > 0 ? "|" : "") + value;
            }
            out.insert(row);
        }
        return out;
    };
    for (const char16_t* other : {kOtherXml, kOtherDoc})
        for (bool otherFirst : {false, true}) {
            SCOPED_TRACE(std::string(other == kOtherXml ? "an XML column" : "an integer column") +
                         (otherFirst ? ", its table first" : ", its table second"));
            const std::vector<const char16_t*> tables =
                otherFirst ? std::vector<const char16_t*>{other, kTable}
                           : std::vector<const char16_t*>{kTable, other};
            const std::u16string where =
                u"cl_delw.ID = " + std::u16string(other) + u".PID AND VAL > 15";
            const Answer described = answerOfQuery(uncached, {u"*"}, tables, where.c_str(), ref_);
            const Answer cached = answerOfQuery(c_, {u"*"}, tables, where.c_str(), ref_);
            EXPECT_EQ(described.rc, 0) << described;
            EXPECT_EQ(described.rows, expected(described, other)) << described;
            EXPECT_EQ(std::count_if(described.columns.begin(), described.columns.end(),
                                    [](const std::string& c) { return c.rfind("DOC:", 0) == 0; }),
                      2)
                << described;
            EXPECT_EQ(cached, described);
        }
    ZE_connection_free(uncached);
}

} // namespace cldeletewhere
