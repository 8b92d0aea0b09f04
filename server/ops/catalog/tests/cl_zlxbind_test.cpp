// Export files bound to the connection's tables as the export and import
// tools bind them: a layer of the census streets exported to a file and
// loaded into other tables (a new one made from the file's description, an
// existing one, by key column), the rows and shapes read back equal to the
// source's; the checks that refuse a load (layer mismatch, missing rights,
// a bad operation, key columns) and the column mapping's conversions; rows
// with rasters exported and loaded with every pyramid level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "SearchTestEnv.h"
#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "shapegeom.h"
#include "zelcoordref.h"
#include "zellayer.h"
#include "zellayerapi.h"
#include "zelrasterapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelshape.h"
#include "zelshapeapi.h"
#include "zelstream_int.h"
#include "zelstreamapi.h"
#include "zlxfile_handle.h"
#include "zlxraster.h"

namespace clzlx {

using zelclient::columnDef;

const char16_t* const kSrc = u"cl_zlx_src";
const char16_t* const kNew = u"cl_zlx_new";
const char16_t* const kOld = u"cl_zlx_old";
const char16_t* const kColumn = u"shape";
const ZE_ENVELOPE kMontana{-116.05, 44.35, -104.04, 49.0};
constexpr size_t kRows = 40;
constexpr int kSharedFlagsNone = 0;

// The text a stream of messages received.
struct Messages {
    FILE* f = std::tmpfile();
    ~Messages() { std::fclose(f); }
    std::string text() const {
        std::fflush(f);
        std::string out;
        std::rewind(f);
        for (int ch; (ch = std::fgetc(f)) != EOF;)
            out += static_cast<char>(ch);
        return out;
    }
};

// One row as a program reads it back.
struct Row {
    std::u16string name;
    LFLOAT val = 0;
    ZE_SHAPE shape = nullptr;
};
using Rows = std::map<LONG, Row>;

void freeRows(Rows& rows) {
    for (auto& [id, r] : rows)
        ZE_shape_free(r.shape);
    rows.clear();
}

// The rows (ID, NAME, VAL, shape) of a table read through a query stream.
Rows readRows(ZE_CONNECTION c, const char16_t* table, ZE_COORDREF ref) {
    Rows out;
    ZE_STREAM s = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", u"NAME", u"VAL", kColumn};
    WCHAR* tables[] = {const_cast<WCHAR*>(table)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    EXPECT_EQ(ZE_stream_queryW(s, 4, cols, &construct), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0;
        WCHAR name[64] = {0};
        Row r;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(ZE_stream_get_stringW(s, 2, name), 0);
        EXPECT_EQ(ZE_stream_get_double(s, 3, &r.val), 0);
        EXPECT_EQ(ZE_shape_create(ref, &r.shape), 0);
        EXPECT_EQ(ZE_stream_get_shape(s, 4, r.shape), 0);
        r.name = name;
        EXPECT_TRUE(out.emplace(id, r).second) << id;
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(ZE_stream_free(s), 0);
    return out;
}

// What differs between two tables' rows ("" when nothing).
std::string difference(const Rows& want, const Rows& got) {
    std::string out;
    if (want.size() != got.size())
        out += "rows " + std::to_string(want.size()) + " / " + std::to_string(got.size()) + "; ";
    for (const auto& [id, w] : want) {
        auto g = got.find(id);
        if (g == got.end()) {
            out += "missing " + std::to_string(id) + "; ";
            continue;
        }
        if (g->second.name != w.name || g->second.val != w.val)
            out += "values of " + std::to_string(id) + "; ";
        if (!ZE_shape_is_equal(w.shape, g->second.shape))
            out += "shape of " + std::to_string(id) + "; ";
    }
    return out;
}

// What a row's shape carries beside its geometry: its annotation's text
// and placement (a point's coordinates), its leader line's extent and its CAD
// bytes, as text.
std::map<LONG, std::string> annoAndCad(const Rows& rows, ZE_COORDREF ref) {
    std::map<LONG, std::string> out;
    for (const auto& [id, r] : rows) {
        std::string text;
        if (ZE_shape_has_anno(r.shape)) {
            ZE_ANNO a = nullptr;
            EXPECT_EQ(ZE_anno_create(&a), 0);
            EXPECT_EQ(ZE_shape_get_anno(r.shape, a), 0);
            WCHAR label[ZE_ANNO_TEXT_LEN] = {0};
            EXPECT_EQ(ZE_anno_get_textW(a, label), 0);
            for (const WCHAR* w = label; *w != 0; ++w)
                text += char(*w);
            ZE_SHAPE at = nullptr;
            EXPECT_EQ(ZE_shape_create(ref, &at), 0);
            ZE_ENVELOPE e{};
            if (ZE_anno_get_placement(a, at) == 0 && ZE_shape_get_extent(at, 0, &e) == 0) {
                char xy[80];
                std::snprintf(xy, sizeof xy, " at %.9f %.9f", e.minx, e.miny);
                text += xy;
            }
            ZE_shape_free(at);
            ZE_SHAPE leader = nullptr;
            EXPECT_EQ(ZE_shape_create(ref, &leader), 0);
            if (ZE_anno_get_leader(a, leader) == 0 && ZE_shape_get_extent(leader, 0, &e) == 0) {
                char box[160];
                std::snprintf(box, sizeof box, " leader %.9f %.9f %.9f %.9f", e.minx, e.miny,
                              e.maxx, e.maxy);
                text += box;
            }
            ZE_shape_free(leader);
            ZE_anno_free(a);
        }
        if (ZE_shape_has_cad(r.shape)) {
            ZE_CAD cad = nullptr;
            EXPECT_EQ(ZE_cad_create(&cad), 0);
            EXPECT_EQ(ZE_shape_get_cad(r.shape, cad), 0);
            text +=
                "; " + std::string(static_cast<const char*>(static_cast<const void*>(cad->data)),
                                   size_t(cad->length));
            ZE_cad_free(cad);
        }
        out[id] = text;
    }
    return out;
}

// A record's value of a file column as a number.
double number(const ZE_ZLXINFO* o, int i) {
    const void* v = o->values[i];
    switch (o->column_defs[i].zel_type) {
    case ZE_INT16_TYPE:
        return *static_cast<const SHORT*>(v);
    case ZE_INT32_TYPE:
        return *static_cast<const LONG*>(v);
    case ZE_FLOAT32_TYPE:
        return *static_cast<const FLOAT*>(v);
    default:
        return *static_cast<const LFLOAT*>(v);
    }
}

// Sets stream column k from file column i for a target column of type t.
void setValue(ZE_STREAM s, SHORT k, ZE_ZLXINFO* o, int i, LONG t) {
    if (t == ZE_SHAPE_TYPE) {
        EXPECT_EQ(ZE_stream_set_shape(s, k, o->shape), 0);
    } else if (t == ZE_STRING_TYPE) {
        EXPECT_EQ(ZE_stream_set_stringW(s, k, static_cast<const WCHAR*>(o->values[i])), 0);
    } else if (t == ZE_INT32_TYPE) {
        const LONG v = static_cast<LONG>(number(o, i) + (number(o, i) < 0 ? -0.5 : 0.5));
        EXPECT_EQ(ZE_stream_set_integer(s, k, &v), 0);
    } else if (t == ZE_INT16_TYPE) {
        const SHORT v = static_cast<SHORT>(number(o, i));
        EXPECT_EQ(ZE_stream_set_smallint(s, k, &v), 0);
    } else {
        const LFLOAT v = number(o, i);
        EXPECT_EQ(ZE_stream_set_double(s, k, &v), 0);
    }
}

// Whether the table holds a row where the condition holds.
bool exists(ZE_CONNECTION c, const char16_t* table, const std::u16string& where) {
    ZE_STREAM s = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID"};
    WCHAR* tables[] = {const_cast<WCHAR*>(table)};
    ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where.c_str())};
    EXPECT_EQ(ZE_stream_queryW(s, 1, cols, &construct), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    const bool found = ZE_stream_fetch(s) == 0;
    EXPECT_EQ(ZE_stream_free(s), 0);
    return found;
}

// The loader of the import tool: each record of the bound file inserted,
// deleted or updated through the mapping the binding made (operations 2
// and 3 insert; 5 deletes, 6 updates and 7 updates or inserts by the first
// key column).
void load(ZE_CONNECTION c, ZE_ZLXINFO* o, const char16_t* table, int operation) {
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(ZE_table_describeW(c, table, &n, &defs), 0);
    std::vector<const WCHAR*> all, updated;
    for (int j = 0; j < o->num_colmap; ++j)
        all.push_back(defs[o->colmap[j].target_index].column_name);
    for (int j = 0; j < o->num_update_cols; ++j)
        updated.push_back(o->update_cols[j].name);
    auto typeOf = [&](int target) { return defs[target].zel_type; };
    // Inserts through one stream; each delete or update through one of its
    // own.
    ZE_STREAM ins = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &ins), 0);
    bool prepared = false;
    auto insert = [&] {
        if (!prepared) {
            ASSERT_EQ(ZE_stream_insert_tableW(ins, table, SHORT(all.size()), all.data()), 0);
            prepared = true;
        }
        for (int j = 0; j < o->num_colmap; ++j)
            setValue(ins, SHORT(j + 1), o, o->colmap[j].file_index,
                     typeOf(o->colmap[j].target_index));
        ASSERT_EQ(ZE_stream_execute(ins), 0);
    };
    int rc = 0;
    while ((rc = ZE_zlxfile_read_record(o)) == 0) {
        if (operation == 2 || operation == 3) {
            ASSERT_NO_FATAL_FAILURE(insert());
            continue;
        }
        ASSERT_GT(o->num_keys, 0);
        const ZLX_KEYCOL& key = o->keys[0];
        const std::u16string where =
            std::u16string(key.qualified) + u" = " +
            zelclient::wide(std::to_string(LONG(number(o, key.file_index))));
        if (operation == 7 && !exists(c, table, where)) {
            ASSERT_NO_FATAL_FAILURE(insert());
            continue;
        }
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        if (operation == 5) {
            ASSERT_EQ(ZE_stream_delete_tableW(s, table, where.c_str()), 0);
        } else {
            ASSERT_EQ(ZE_stream_update_tableW(s, table, SHORT(updated.size()), updated.data(),
                                              where.c_str()),
                      0);
            for (int j = 0; j < o->num_update_cols; ++j)
                setValue(s, SHORT(j + 1), o, o->update_cols[j].file_index,
                         typeOf(o->update_cols[j].target_index));
        }
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(ZE_stream_free(ins), 0);
    ZE_table_free_descriptionsW(defs);
}

// An options object of an export file opened for reading, bound to the
// connection.
struct Opened {
    ZE_ZLXINFO* o = nullptr;
    Opened(ZE_CONNECTION c, const std::string& path, FILE* messages) {
        EXPECT_EQ(ZE_zlxinfo_create(&o), 0);
        int version[3] = {0, 0, 0}, variant = 0;
        EXPECT_EQ(ZE_zlxfile_open_handle(o, path.c_str(), version, &variant), 0);
        EXPECT_EQ(ZE_zlxfile_read_header(o), 0);
        EXPECT_EQ(ZE_zlxinfo_set_zel_connection(o, c), 0);
        EXPECT_EQ(ZE_zlxinfo_set_message_stream(o, messages), 0);
    }
    ~Opened() { EXPECT_EQ(ZE_zlxfile_close_handle(o), 0); }
    std::string error() const {
        int code = 0, extended = 0;
        char text[ZLX_ERROR_TEXT_LEN] = "";
        ZE_zlxinfo_get_error(o, &code, &extended, text, nullptr);
        return std::to_string(code) + " " + text;
    }
};

class ClZlxBind : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        for (const char16_t* t : {kSrc, kNew, kOld})
            drop(t);
        ZE_zlxfile_set_message_stream(messages_.f);
    }
    void TearDown() override {
        freeRows(source_);
        if (c_ != nullptr)
            for (const char16_t* t : {kSrc, kNew, kOld})
                drop(t);
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ZE_zlxfile_set_message_stream(stderr);
        ClStreamFixture::TearDown();
    }
    void drop(const char16_t* t) {
        ZE_layer_deleteW(c_, t, kColumn);
        ZE_table_deleteW(c_, t);
    }

    // A table of the streets' columns with a layer of lines in ref.
    void makeTable(const char16_t* table, ZE_COORDREF ref, std::vector<ZE_COLUMN_DEFW> defs,
                   bool anno_cad = false) {
        ASSERT_EQ(ZE_table_createW(c_, table, SHORT(defs.size()), defs.data(), nullptr), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, table, kColumn), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x40000), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.05, 0, 0), 0);
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &kMontana), 0);
        if (anno_cad) {
            EXPECT_EQ(ZE_layerinfo_set_anno(l, TRUE), 0);
            EXPECT_EQ(ZE_layerinfo_set_cad(l, TRUE), 0);
        }
        ASSERT_EQ(ZE_layer_create(c_, l, 0, 0), 0);
        ZE_layerinfo_free(l);
    }
    static std::vector<ZE_COLUMN_DEFW> streetColumns() {
        return {columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0), columnDef(u"NAME", ZE_STRING_TYPE, 40),
                columnDef(u"VAL", ZE_FLOAT64_TYPE, 15, 4)};
    }

    // The census streets' source layer: the first kRows streets with their
    // ids, names and values.
    // With anno_cad every odd row's street carries an annotation (its text
    // and a placement point at a corner of the street's extent) and CAD
    // bytes.
    void makeSource(bool anno_cad = false) {
        ASSERT_NO_FATAL_FAILURE(makeTable(kSrc, ref_, streetColumns(), anno_cad));
        const std::vector<shptest::ShapeRecord> streets = srchtest::censusStreets();
        ASSERT_GE(streets.size(), kRows);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"NAME", u"VAL", kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kSrc, 4, cols), 0);
        for (size_t i = 0; i < kRows; ++i) {
            SG_SHAPE g = srchtest::libraryShape(streets[i], ref_);
            ASSERT_NE(g, nullptr);
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
            ASSERT_EQ(ZES_shape_from_sg(g, shape), 0);
            SgShapeFree(g);
            const LONG id = LONG(i + 1);
            const std::u16string name = zelclient::wide("street number " + std::to_string(id));
            const LFLOAT val = 1.25 * double(id);
            if (anno_cad && id % 2 == 1) {
                ZE_ENVELOPE e{};
                ASSERT_EQ(ZE_shape_get_extent(shape, 0, &e), 0);
                ZE_SHAPE at = nullptr;
                ASSERT_EQ(ZE_shape_create(ref_, &at), 0);
                const ZE_POINT corner{e.minx, e.maxy};
                ASSERT_EQ(ZE_shape_generate_point(1, &corner, nullptr, nullptr, at), 0);
                ZE_ANNO a = nullptr;
                ASSERT_EQ(ZE_anno_create(&a), 0);
                ASSERT_EQ(ZE_anno_set_textW(a, name.c_str()), 0);
                ASSERT_EQ(ZE_anno_set_placement(a, at), 0);
                ZE_SHAPE leader = nullptr;
                ASSERT_EQ(ZE_shape_create(ref_, &leader), 0);
                const ZE_POINT ends[2] = {corner, {e.maxx, e.miny}};
                const LONG offsets[1] = {0};
                ASSERT_EQ(ZE_shape_generate_line(2, 1, offsets, ends, nullptr, nullptr, leader), 0);
                ASSERT_EQ(ZE_anno_set_leader(a, leader), 0);
                ZE_shape_free(leader);
                ASSERT_EQ(ZE_shape_set_anno(shape, a), 0);
                ZE_anno_free(a);
                ZE_shape_free(at);
                ZE_CAD cad = nullptr;
                ASSERT_EQ(ZE_cad_create(&cad), 0);
                const std::string bytes = "CAD of street " + std::to_string(id);
                ASSERT_EQ(ZES_cad_allocate_buffer(cad, LONG(bytes.size())), 0);
                std::memcpy(cad->data, bytes.data(), bytes.size());
                cad->length = LONG(bytes.size());
                ASSERT_EQ(ZE_shape_set_cad(shape, cad), 0);
                ZE_cad_free(cad);
            }
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_stringW(s, 2, name.c_str()), 0);
            ASSERT_EQ(ZE_stream_set_double(s, 3, &val), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 4, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            ZE_shape_free(shape);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
        source_ = readRows(c_, kSrc, ref_);
        ASSERT_EQ(source_.size(), kRows);
    }

    // The source layer exported (operation 4) to a file of release 9.2:
    // every row through a query stream of the file's columns.
    void exportSource(const std::string& path) {
        ZE_ZLXINFO* o = nullptr;
        ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
        ASSERT_EQ(ZE_zlxinfo_set_zel_connection(o, c_), 0);
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_layer(o, kSrc, kColumn, 4, &load_only), 0);
        EXPECT_EQ(load_only, 0);
        EXPECT_EQ(ZE_zlxinfo_has_spatial_col(o), 1);
        // The table's columns, whole: on DB2 with the registered row-id
        // column OBJECTID that the layer gave the table.
        ASSERT_EQ(o->num_columns, zelproduct::onDb2() ? 5 : 4);
        ASSERT_EQ(ZE_zlxfile_create_handle(o, path.c_str(), 920, 0), 0);
        ASSERT_EQ(ZE_zlxfile_write_header(o), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        std::vector<const WCHAR*> cols;
        for (SHORT i = 0; i < o->num_columns; ++i)
            cols.push_back(o->column_defs[i].column_name);
        WCHAR* tables[] = {const_cast<WCHAR*>(kSrc)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ASSERT_EQ(ZE_stream_queryW(s, SHORT(cols.size()), cols.data(), &construct), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZES_zlxfile_init_stream_row_for_write(o, &s->row), 0);
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0)
            ASSERT_EQ(ZES_zlxfile_write_stream_row(o, &s->row), 0);
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ASSERT_EQ(ZE_zlxfile_close_handle(o), 0);
    }

    // The file bound to the table by key column ID with the operation.
    void loadByKey(const std::string& path, const char16_t* table, int operation) {
        Opened f(c_, path, messages_.f);
        const char* keys[] = {"ID"};
        ASSERT_EQ(ZE_zlxinfo_set_key_columns(f.o, 1, keys), 0);
        ZE_LAYERINFO layer = nullptr;
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_table(f.o, table, kColumn, &layer, nullptr, nullptr, nullptr,
                                        nullptr, operation, &load_only),
                  0)
            << f.error();
        load(c_, f.o, table, operation);
        ZE_layerinfo_free(layer);
    }

    ZE_COORDREF ref_ = nullptr;
    Rows source_;
    Messages messages_;
};

// The streets exported to a file and loaded: into a new table made from the
// file's description (operation 2), into an existing layer of other column
// order (operation 3), deleted by key (5), loaded again by key (7) and
// updated by key from a second file of renamed streets (6); every time the
// rows and shapes read back are the source's.
TEST_F(ClZlxBind, AnExportedLayerLoadsIntoNewAndExistingTables) {
    ASSERT_NO_FATAL_FAILURE(makeSource());
    ZelTestDir dir;
    const std::string file = dir.file("streets.zlx");
    ASSERT_NO_FATAL_FAILURE(exportSource(file));
    {
        // Operation 2 into a table that does not exist: made from the file.
        Opened f(c_, file, messages_.f);
        ZE_LAYERINFO layer = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &layer), 0);
        const LFLOAT automatic[4] = {0, 0, 0, -5};
        ASSERT_EQ(ZE_zlxfile_set_new_layerinfo(f.o, u"", kNew, kColumn, nullptr, 0, automatic,
                                               kSharedFlagsNone, "B", 1, 0, layer),
                  0);
        ASSERT_EQ(ZE_zlxfile_create_table(f.o, kNew, nullptr, layer, nullptr, nullptr), 0)
            << messages_.text();
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_layer(f.o, kNew, kColumn, 2, &load_only), 0) << f.error();
        ASSERT_NO_FATAL_FAILURE(load(c_, f.o, kNew, 2));
        // A layer that exists now is refused as new.
        EXPECT_EQ(ZE_zlxfile_set_new_layerinfo(f.o, u"", kNew, kColumn, nullptr, 0, automatic,
                                               kSharedFlagsNone, "B", 1, 0, layer),
                  -19);
        ZE_layerinfo_free(layer);
    }
    Rows got = readRows(c_, kNew, ref_);
    EXPECT_EQ(difference(source_, got), "");
    freeRows(got);

    // Operation 3 into an existing layer whose columns stand in another
    // order beside one the file lacks.
    ASSERT_NO_FATAL_FAILURE(makeTable(
        kOld, ref_,
        {columnDef(u"EXTRA", ZE_INT16_TYPE, 4), columnDef(u"VAL", ZE_FLOAT64_TYPE, 15, 4),
         columnDef(u"NAME", ZE_STRING_TYPE, 40), columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)}));
    {
        Opened f(c_, file, messages_.f);
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_layer(f.o, kOld, kColumn, 3, &load_only), 0) << f.error();
        EXPECT_EQ(f.o->num_colmap, 4);
        EXPECT_EQ(f.o->mapping_is_identity, 1);
        ASSERT_NO_FATAL_FAILURE(load(c_, f.o, kOld, 3));
    }
    got = readRows(c_, kOld, ref_);
    EXPECT_EQ(difference(source_, got), "");
    freeRows(got);

    // By key: every row deleted (5), then all inserted again (7).
    ASSERT_NO_FATAL_FAILURE(loadByKey(file, kOld, 5));
    got = readRows(c_, kOld, ref_);
    EXPECT_TRUE(got.empty()) << got.size();
    freeRows(got);
    ASSERT_NO_FATAL_FAILURE(loadByKey(file, kOld, 7));
    got = readRows(c_, kOld, ref_);
    EXPECT_EQ(difference(source_, got), "");
    freeRows(got);

    // The source's streets renamed and exported again: an update by key (6)
    // renames the target's.
    {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"NAME"};
        ASSERT_EQ(ZE_stream_update_tableW(s, kSrc, 1, cols, u"ID > 20"), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"renamed"), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZE_stream_free(s), 0);
    }
    freeRows(source_);
    source_ = readRows(c_, kSrc, ref_);
    const std::string renamed = dir.file("renamed.zlx");
    ASSERT_NO_FATAL_FAILURE(exportSource(renamed));
    ASSERT_NO_FATAL_FAILURE(loadByKey(renamed, kOld, 6));
    got = readRows(c_, kOld, ref_);
    EXPECT_EQ(difference(source_, got), "");
    EXPECT_EQ(got[21].name, u"renamed");
    freeRows(got);
}

// A layer raised to high precision (its shapes stored before the raise
// kept on the former grid) exported to a file and loaded into a new table
// made from the file's description: the new layer is of high precision and
// every row and shape reads back as the raised layer reads it.
TEST_F(ClZlxBind, ARaisedLayerExportsAndLoadsItsShapes) {
    ASSERT_EQ(ZE_coordref_set_precision(ref_, 32), 0);
    ASSERT_NO_FATAL_FAILURE(makeSource());
    ASSERT_NO_FATAL_FAILURE(raiseToHighPrecision(kSrc, kColumn, ref_));
    LONG precision = 0;
    ASSERT_EQ(ZE_coordref_get_precision(ref_, &precision), 0);
    ASSERT_EQ(precision, 64);
    freeRows(source_);
    source_ = readRows(c_, kSrc, ref_);
    ASSERT_EQ(source_.size(), kRows);

    ZelTestDir dir;
    const std::string file = dir.file("raised.zlx");
    ASSERT_NO_FATAL_FAILURE(exportSource(file));
    {
        Opened f(c_, file, messages_.f);
        ZE_LAYERINFO layer = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &layer), 0);
        const LFLOAT automatic[4] = {0, 0, 0, -5};
        ASSERT_EQ(ZE_zlxfile_set_new_layerinfo(f.o, u"", kNew, kColumn, nullptr, 0, automatic,
                                               kSharedFlagsNone, "B", 1, 0, layer),
                  0);
        ASSERT_EQ(ZE_zlxfile_create_table(f.o, kNew, nullptr, layer, nullptr, nullptr), 0)
            << messages_.text();
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_layer(f.o, kNew, kColumn, 2, &load_only), 0) << f.error();
        ASSERT_NO_FATAL_FAILURE(load(c_, f.o, kNew, 2));
        ZE_layerinfo_free(layer);
    }
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, kNew, kColumn, l), 0);
    ZE_COORDREF made = nullptr;
    ASSERT_EQ(ZE_coordref_create(&made), 0);
    ASSERT_EQ(ZE_layerinfo_get_coordref(l, made), 0);
    ZE_layerinfo_free(l);
    precision = 0;
    EXPECT_EQ(ZE_coordref_get_precision(made, &precision), 0);
    EXPECT_EQ(precision, 64);
    ZE_coordref_free(made);
    Rows got = readRows(c_, kNew, ref_);
    EXPECT_EQ(difference(source_, got), "");
    freeRows(got);
}

// The same with shapes stored with annotation and CAD: the old-grid ones
// leave the file on the layer's grid with their annotation's placement
// moved along, and the loaded rows read back with the raised layer's
// shapes and placements (and whatever annotation text and CAD a query of
// the raised layer reads).
TEST_F(ClZlxBind, ARaisedLayerExportsItsAnnotatedAndCadShapes) {
    ASSERT_EQ(ZE_coordref_set_precision(ref_, 32), 0);
    ASSERT_NO_FATAL_FAILURE(makeSource(true));
    const std::map<LONG, std::string> stored = annoAndCad(source_, ref_);
    // The query stream reads back the annotation's text and placement and
    // the CAD bytes each odd row was inserted with; even rows have neither.
    for (const auto& [id, text] : stored) {
        if (id % 2 == 0) {
            EXPECT_EQ(text, "") << id;
            continue;
        }
        const std::string label = "street number " + std::to_string(id) + " at -1";
        const std::string cad = "; CAD of street " + std::to_string(id);
        EXPECT_EQ(text.compare(0, label.size(), label), 0) << id << ": " << text;
        EXPECT_NE(text.find(" leader -1"), std::string::npos) << id << ": " << text;
        EXPECT_GE(text.size(), label.size() + cad.size()) << id << ": " << text;
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), cad.size())), cad)
            << id << ": " << text;
    }
    ASSERT_NO_FATAL_FAILURE(raiseToHighPrecision(kSrc, kColumn, ref_));
    freeRows(source_);
    source_ = readRows(c_, kSrc, ref_);
    ASSERT_EQ(source_.size(), kRows);
    // The raised layer reads its annotations and CAD as they were stored.
    EXPECT_EQ(annoAndCad(source_, ref_), stored);

    ZelTestDir dir;
    const std::string file = dir.file("raised_anno.zlx");
    ASSERT_NO_FATAL_FAILURE(exportSource(file));
    {
        Opened f(c_, file, messages_.f);
        ZE_LAYERINFO layer = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &layer), 0);
        const LFLOAT automatic[4] = {0, 0, 0, -5};
        ASSERT_EQ(ZE_zlxfile_set_new_layerinfo(f.o, u"", kNew, kColumn, nullptr, 0, automatic,
                                               kSharedFlagsNone, "B", 1, 0, layer),
                  0);
        ASSERT_EQ(ZE_zlxfile_create_table(f.o, kNew, nullptr, layer, nullptr, nullptr), 0)
            << messages_.text();
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_layer(f.o, kNew, kColumn, 2, &load_only), 0) << f.error();
        ASSERT_NO_FATAL_FAILURE(load(c_, f.o, kNew, 2));
        ZE_layerinfo_free(layer);
    }
    Rows got = readRows(c_, kNew, ref_);
    EXPECT_EQ(difference(source_, got), "");
    EXPECT_EQ(annoAndCad(got, ref_), stored);
    freeRows(got);
}

// What refuses a load: a target of another coordinate reference (-24 with
// the match's text), a user without rights on the target (-25 with the
// missing rights), an operation out of range (-66), a key column that is
// the file's spatial column; and a load into narrower columns of other
// types, shortened and converted as the mapping says.
TEST_F(ClZlxBind, TheChecksOfALoadRefuseWhatCannotBeLoaded) {
    ASSERT_NO_FATAL_FAILURE(makeSource());
    ZelTestDir dir;
    const std::string file = dir.file("streets.zlx");
    ASSERT_NO_FATAL_FAILURE(exportSource(file));

    // A target layer whose false origin differs.
    ZE_COORDREF shifted = nullptr;
    ASSERT_EQ(ZE_coordref_create(&shifted), 0);
    ASSERT_EQ(ZE_coordref_set_xy(shifted, -401, -400, 1000000), 0);
    ASSERT_NO_FATAL_FAILURE(makeTable(kOld, shifted, streetColumns()));
    ZE_coordref_free(shifted);
    {
        Opened f(c_, file, messages_.f);
        int load_only = -1;
        EXPECT_EQ(ZE_zlxfile_open_layer(f.o, kOld, kColumn, 3, &load_only), -24);
        EXPECT_EQ(f.error(), "-24 INCOMPATIBLE_FALSE_ORIGIN_XY");
        // Operations outside each binding's range.
        for (int op : {1, 5, 0, 8})
            EXPECT_EQ(ZE_zlxfile_open_layer(f.o, kSrc, kColumn, op, &load_only), -66) << op;
        for (int op : {1, 0, 8, -3})
            EXPECT_EQ(ZE_zlxfile_open_table(f.o, kSrc, kColumn, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, op, &load_only),
                      -66)
                << op;
        // The file's spatial column as a key.
        const char* keys[] = {"SHAPE"};
        ASSERT_EQ(ZE_zlxinfo_set_key_columns(f.o, 1, keys), 0);
        ZE_LAYERINFO layer = nullptr;
        EXPECT_EQ(ZE_zlxfile_open_table(f.o, kSrc, kColumn, &layer, nullptr, nullptr, nullptr,
                                        nullptr, 5, &load_only),
                  -1);
        EXPECT_EQ(f.error(), "-1 Cannot specify Spatial column \"SHAPE\" on ZELX as key.");
        ZE_layerinfo_free(layer);
    }
    drop(kOld);

    // Another user, who may only read the table.
    ASSERT_EQ(ZE_layer_grant_accessW(c_, kSrc, kColumn, 0x2, 0, u"alice"), 0);
    zelclient::Connected a = zelclient::connectThrough(*listener_, zelclient::Road::Tcp, u"alice",
                                                       insttest::passwordOf("alice"));
    ASSERT_EQ(a.rc, 0);
    {
        Opened f(a.c, file, messages_.f);
        int load_only = -1;
        const char16_t* table = u"zel.cl_zlx_src";
        EXPECT_EQ(ZE_zlxfile_open_layer(f.o, table, kColumn, 2, &load_only), -25);
        EXPECT_EQ(f.error(), "-25 Insert,Delete");
        const char* keys[] = {"ID"};
        ASSERT_EQ(ZE_zlxinfo_set_key_columns(f.o, 1, keys), 0);
        ZE_LAYERINFO layer = nullptr;
        EXPECT_EQ(ZE_zlxfile_open_table(f.o, table, kColumn, &layer, nullptr, nullptr, nullptr,
                                        nullptr, 7, &load_only),
                  -25);
        EXPECT_EQ(f.error(), "-25 Insert,Update");
        ZE_layerinfo_free(layer);
    }
    ZE_connection_free(a.c);

    // Narrower names and whole-number values: the names are cut to the
    // target's size, the values converted.
    ASSERT_NO_FATAL_FAILURE(
        makeTable(kOld, ref_,
                  {columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                   columnDef(u"NAME", ZE_STRING_TYPE, 10), columnDef(u"VAL", ZE_INT32_TYPE, 10)}));
    {
        Opened f(c_, file, messages_.f);
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_layer(f.o, kOld, kColumn, 3, &load_only), 0) << f.error();
        EXPECT_EQ(f.o->mapping_is_identity, 0);
        ASSERT_NO_FATAL_FAILURE(load(c_, f.o, kOld, 3));
    }
    const std::string said = messages_.text();
    EXPECT_NE(said.find("\"VAL\" column of ZE_INT32 type, input data from ZE_FLOAT64 (warning)\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(" Truncate string type column \"NAME\" to size 10 from 40\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(zelclient::joinedRows("SELECT count(*) FROM zel.cl_zlx_old WHERE name = "
                                    "'street num' AND val = round(id * 1.25)"),
              std::to_string(kRows));
}

// Raster and XML columns of a source table prepared as new columns of a
// target and created with it.
TEST_F(ClZlxBind, ARasterAndAnXmlColumnArePreparedAndCreated) {
    ASSERT_EQ(ZE_table_createW(c_, kSrc, 1, streetColumns().data(), nullptr), 0);
    ZE_RASCOLINFO* r = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&r), 0);
    ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, kSrc, u"image"), 0);
    ASSERT_EQ(ZE_rascolinfo_set_descriptionW(r, u"aerial photos"), 0);
    ASSERT_EQ(ZE_rascolinfo_set_coordref(r, ref_), 0);
    ASSERT_EQ(ZE_rastercolumn_create(c_, r), 0);
    ZE_rascolinfo_free(r);
    ZE_XMLCOLUMNINFO x = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&x), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(x, kSrc, u"doc"), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c_, x), 0);
    ZE_xmlcolumninfo_free(x);

    ZE_ZLXINFO* o = nullptr;
    ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
    ASSERT_EQ(ZE_zlxinfo_set_zel_connection(o, c_), 0);
    ZE_RASCOLINFO* raster = nullptr;
    ZE_XMLCOLUMNINFO xml = nullptr;
    int load_only = -1;
    ASSERT_EQ(ZE_zlxfile_open_table(o, kSrc, nullptr, nullptr, u"image", &raster, u"doc", &xml, 4,
                                    &load_only),
              0);
    EXPECT_EQ(ZE_zlxinfo_has_raster_col(o), 1);
    EXPECT_EQ(ZE_zlxinfo_has_xml_col(o), 1);
    ZE_RASCOLINFO* new_raster = nullptr;
    ZE_XMLCOLUMNINFO new_xml = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&new_raster), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_create(&new_xml), 0);
    // The source's own columns exist already.
    EXPECT_EQ(ZE_zlxfile_set_new_rascolinfo(o, u"", kSrc, u"image", nullptr, 1, new_raster), -194);
    EXPECT_EQ(ZE_zlxfile_set_new_xmlcolinfo(o, u"", kSrc, u"doc", nullptr, 1, new_xml), -331);
    EXPECT_EQ(ZE_zlxfile_set_new_rascolinfo(o, u"", u"", u"image", nullptr, 1, new_raster), -66);
    ASSERT_EQ(ZE_zlxfile_set_new_rascolinfo(o, u"", kNew, u"image", nullptr, 1, new_raster), 0);
    ASSERT_EQ(ZE_zlxfile_set_new_xmlcolinfo(o, u"", kNew, u"doc", nullptr, 1, new_xml), 0);
    ASSERT_EQ(ZE_zlxfile_create_table(o, kNew, nullptr, nullptr, new_raster, new_xml), 0);
    ZE_RASCOLINFO* back = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&back), 0);
    EXPECT_EQ(ZE_rastercolumn_get_info_by_nameW(c_, kNew, u"image", back), 0);
    WCHAR description[64] = {0};
    EXPECT_EQ(ZE_rascolinfo_get_descriptionW(back, description), 0);
    EXPECT_EQ(std::u16string(description), u"aerial photos");
    ZE_rascolinfo_free(back);
    ZE_XMLCOLUMNINFO xback = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&xback), 0);
    EXPECT_EQ(ZE_xmlcolumn_get_infoW(c_, kNew, u"doc", xback), 0);
    ZE_xmlcolumninfo_free(xback);
    // The new table's columns are of the source's types.
    auto kinds = [&](const char16_t* table) {
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        EXPECT_EQ(ZE_table_describeW(c_, table, &n, &defs), 0);
        std::set<std::string> out;
        for (SHORT i = 0; i < n; ++i)
            out.insert(std::string(defs[i].column_name,
                                   defs[i].column_name +
                                       std::char_traits<char16_t>::length(defs[i].column_name)) +
                       ":" + std::to_string(defs[i].zel_type));
        ZE_table_free_descriptionsW(defs);
        return out;
    };
    EXPECT_EQ(kinds(kNew), kinds(kSrc));
    EXPECT_EQ(kinds(kNew).count("IMAGE:9"), 1u);
    ZE_rascolinfo_free(new_raster);
    ZE_xmlcolumninfo_free(new_xml);
    ZE_rascolinfo_free(raster);
    ZE_xmlcolumninfo_free(xml);
    ZE_zlxinfo_free(o);
    ZE_rastercolumn_deleteW(c_, kNew, u"image");
    ZE_xmlcolumn_deleteW(c_, kNew, u"doc");
    ZE_rastercolumn_deleteW(c_, kSrc, u"image");
    ZE_xmlcolumn_deleteW(c_, kSrc, u"doc");
}

// The layer match's cases, first difference winning.
TEST(ZlxBind, TheLayerMatchNamesTheFirstDifference) {
    struct Case {
        const char* what;
        double fx, units, fz;
        ULONG file_flags;
        int coordsys;
        int rc, code;
        const char* text;
    } cases[] = {
        {"same", -400, 1000, 0, 0x4, 0, 0, 0, ""},
        {"false x within 1e-8", -400 + 1e-9, 1000, 0, 0x4, 0, 0, 0, ""},
        {"false x off by 1e-7", -400 + 1e-7, 1000, 0, 0x4, 0, -24, -2,
         "INCOMPATIBLE_FALSE_ORIGIN_XY"},
        {"scale", -400, 1001, 0, 0x4, 0, -24, -3, "INCOMPATIBLE_SCALE_XY"},
        {"false z", -400, 1000, 5, 0x4, 0, -24, -4, "INCOMPATIBLE_FALSE_ORIGIN_Z"},
        {"measures", -400, 1000, 0, 0x4 | 0x80000, 0, -29, -6,
         "INCOMPATIBLE_ENTITY_TYPE: 00080000"},
        {"fewer kinds", -400, 1000, 0, 0x0, 0, 0, 0, ""},
        {"coordinate system", -400, 1000, 0, 0x4, 4326, -138, -7, "INCOMPATIBLE_COORDSYS"},
        {"scale before kinds", -400, 10, 0, 0x10, 0, -24, -3, "INCOMPATIBLE_SCALE_XY"},
    };
    for (const Case& c : cases) {
        _ZE_LayerRecord* target = nullptr;
        _ZE_LayerRecord* file = nullptr;
        ASSERT_EQ(ZES_zlxlayer_create(&target), 0);
        ASSERT_EQ(ZES_zlxlayer_create(&file), 0);
        SgCoordRefSetXY(target->coordref, -400, -400, 1000);
        SgCoordRefSetZ(target->coordref, 0, 1000);
        target->eflags = 0x4 | 0x8;
        SgCoordRefSetXY(file->coordref, c.fx, -400, c.units);
        SgCoordRefSetZ(file->coordref, c.fz, 1000);
        if (c.coordsys != 0)
            SgCoordRefSetById(file->coordref, c.coordsys);
        file->eflags = c.file_flags;
        int code = 99;
        char text[ZLX_ERROR_TEXT_LEN] = "x";
        EXPECT_EQ(S_Layer_Match(target, file, &code, text), c.rc) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_STREQ(text, c.text) << c.what;
        ZE_layerinfo_free(target);
        ZE_layerinfo_free(file);
    }
}

// The mapping of file columns onto target columns: numeric conversions with
// their two message forms, a shortened string with its read limit, and a
// pair no conversion covers.
TEST(ZlxBind, TheColumnMappingConvertsShortensAndRefuses) {
    Messages said;
    ZE_ZLXINFO* o = nullptr;
    ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
    ASSERT_EQ(ZE_zlxinfo_set_message_stream(o, said.f), 0);
    const ZE_COLUMN_DEFW file[] = {
        columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0), columnDef(u"S16", ZE_INT16_TYPE, 4),
        columnDef(u"F64", ZE_FLOAT64_TYPE, 15, 4), columnDef(u"NAME", ZE_STRING_TYPE, 80),
        columnDef(u"ONLY", ZE_INT32_TYPE, 10)};
    ASSERT_EQ(ZE_zlxinfo_set_column_def(o, 5, file), 0);
    const ZE_COLUMN_DEFW target[] = {
        columnDef(u"name", ZE_STRING_TYPE, 40), columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
        columnDef(u"S16", ZE_INT32_TYPE, 10), columnDef(u"F64", ZE_INT32_TYPE, 10)};
    int same = -1;
    ASSERT_EQ(S_Attributes_Mapping(o, 1, nullptr, nullptr, nullptr, 4, target, &same), 0);
    EXPECT_EQ(same, 0);
    ASSERT_EQ(o->num_colmap, 4);
    EXPECT_EQ(o->colmap[3].file_index, 3);
    EXPECT_EQ(o->colmap[3].target_index, 0);
    EXPECT_EQ(o->column_defs[3].size, 40);
    ASSERT_NE(o->read_limits, nullptr);
    EXPECT_EQ(o->read_limits[3], 80);
    EXPECT_NE(o->scratch_text, nullptr);
    EXPECT_EQ(said.text(), "\"S16\" column of ZE_INT32 type, input data from ZE_INT16 \n"
                           "\"F64\" column of ZE_INT32 type, input data from ZE_FLOAT64 (warning)\n"
                           "Truncate STRING type attribute to table column size, may lose "
                           "information...\n"
                           " Truncate string type column \"NAME\" to size 40 from 80\n"
                           "Warning: ZELX's column \"ONLY\" not found in target table.\n");
    // Texts enter no number column.
    const ZE_COLUMN_DEFW text_file[] = {columnDef(u"CODE", ZE_STRING_TYPE, 8)};
    const ZE_COLUMN_DEFW number_target[] = {columnDef(u"CODE", ZE_INT32_TYPE, 10)};
    ZE_ZLXINFO* w = nullptr;
    ASSERT_EQ(ZE_zlxinfo_create(&w), 0);
    ASSERT_EQ(ZE_zlxinfo_set_column_def(w, 1, text_file), 0);
    EXPECT_EQ(S_Attributes_Mapping(w, 3, nullptr, nullptr, nullptr, 1, number_target, &same), -55);
    ZE_zlxinfo_free(w);
    ZE_zlxinfo_free(o);
    ZE_zlxfile_set_message_stream(stderr);
}

// Automatic grids for a new layer where the database needs one: the extent
// from the false origin over 64 cells, at least 256 system units.
TEST_F(ClZlxBind, AnAutomaticGridCoversTheLayerIn64Cells) {
    Messages said;
    for (const auto& [units, grid] : {std::pair<double, double>{1000, 100}, {1, 256}}) {
        ZE_ZLXINFO* o = nullptr;
        ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
        ASSERT_EQ(ZE_zlxinfo_set_zel_connection(o, c_), 0);
        ASSERT_EQ(ZE_zlxinfo_set_message_stream(o, said.f), 0);
        _ZE_LayerRecord* layer = nullptr;
        ASSERT_EQ(ZES_zlxlayer_create(&layer), 0);
        SgCoordRefSetXY(layer->coordref, 0, 0, units);
        layer->envelope = ZE_ENVELOPE{0, 0, 6400, 100};
        const LFLOAT automatic[4] = {0, 0, 0, -5};
        ASSERT_EQ(S_validate_spatial_index_parameters(o, automatic, 0, nullptr, "B", layer), 0);
        LFLOAT g1 = 0, g2 = -1, g3 = -1;
        ASSERT_EQ(ZE_layerinfo_get_grid_sizes(layer, &g1, &g2, &g3), 0);
        EXPECT_EQ(g1, grid) << units;
        EXPECT_EQ(g2, 0);
        EXPECT_EQ(g3, 0);
        ZE_layerinfo_free(layer);
        ZE_zlxinfo_free(o);
    }
    EXPECT_NE(said.text().find("Set Spatial Index parameters to:  "), std::string::npos);
}

} // namespace clzlx

namespace clzlx {

// The version and state a load goes into: the named version's state, kept
// when it is open or when no new state is asked for, else a new open child
// of it; a protected version refuses a load that checks access.
TEST_F(ClZlxBind, ALoadGoesIntoTheVersionsStateOrANewChildOfIt) {
    ZE_version_deleteW(c_, u"CL_ZLX_V");
    ZE_ZLXINFO* o = nullptr;
    ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
    ASSERT_EQ(ZE_zlxinfo_set_zel_connection(o, c_), 0);
    EXPECT_EQ(ZE_zlxfile_init_version_info(o, 0), -126);

    // A closed state of the base state and a version on it.
    ZE_STATEINFO *in = nullptr, *made = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&in), 0);
    ASSERT_EQ(ZE_stateinfo_create(&made), 0);
    ASSERT_EQ(ZE_state_create64(c_, in, 0, made), 0);
    ZE_INT64 s1 = -1;
    ASSERT_EQ(ZE_stateinfo_get_id64(made, &s1), 0);
    ASSERT_EQ(ZE_state_close64(c_, s1), 0);
    ZE_VERSIONINFO *v = nullptr, *stored = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&v), 0);
    ASSERT_EQ(ZE_versioninfo_create(&stored), 0);
    ASSERT_EQ(ZE_versioninfo_set_nameW(v, u"CL_ZLX_V"), 0);
    ASSERT_EQ(ZE_versioninfo_set_parent_nameW(v, u"DEFAULT"), 0);
    ASSERT_EQ(ZE_versioninfo_set_state_id64(v, s1), 0);
    ASSERT_EQ(ZE_version_create(c_, v, FALSE, stored), 0);

    ASSERT_EQ(ZE_zlxinfo_set_version_name(o, u"CL_ZLX_V"), 0);
    ASSERT_EQ(ZE_zlxfile_init_version_info(o, 1), 0);
    EXPECT_EQ(o->state_id, s1);
    EXPECT_EQ(std::u16string(o->version_full_name), u"ZEL.CL_ZLX_V");
    ZE_INT64 id = -1;
    int created = -1;
    ASSERT_EQ(ZE_zlxfile_init_state_info(o, 0, &id, &created), 0);
    EXPECT_EQ(id, s1);
    EXPECT_EQ(created, 0);
    ASSERT_EQ(ZE_zlxfile_init_state_info(o, 1, &id, &created), 0);
    EXPECT_EQ(created, 1);
    EXPECT_NE(id, s1);
    ZE_STATEINFO* child = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&child), 0);
    ASSERT_EQ(ZE_state_get_info64(c_, id, child), 0);
    ZE_INT64 parent = -1;
    EXPECT_EQ(ZE_stateinfo_get_parent64(child, &parent), 0);
    EXPECT_EQ(parent, s1);
    EXPECT_EQ(ZE_stateinfo_is_open(child), 1);

    // Protected: refused when access is checked, found when it is not.
    ASSERT_EQ(ZE_versioninfo_set_access(stored, ZE_VERSION_ACCESS_PROTECTED), 0);
    ASSERT_EQ(ZE_version_alter(c_, stored), 0);
    EXPECT_EQ(ZE_zlxfile_init_version_info(o, 1), -25);
    EXPECT_EQ(ZE_zlxfile_init_version_info(o, 0), 0);

    ZE_zlxinfo_free(o);
    EXPECT_EQ(ZE_version_deleteW(c_, u"CL_ZLX_V"), 0);
    for (ZE_STATEINFO* s : {in, made, child})
        ZE_stateinfo_free(s);
    ZE_versioninfo_free(v);
    ZE_versioninfo_free(stored);
}

} // namespace clzlx

namespace clzlx {

// A basic-precision file against a high-precision target layer whose
// grid differs is raised to high precision instead of being refused; the
// other way round the mismatch stands.
TEST_F(ClZlxBind, ABasicFileIsRaisedToAHighPrecisionTarget) {
    Messages said;
    for (const bool file_basic : {true, false}) {
        ZE_ZLXINFO* o = nullptr;
        ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
        ASSERT_EQ(ZE_zlxinfo_set_zel_connection(o, c_), 0);
        ASSERT_EQ(ZE_zlxinfo_set_message_stream(o, said.f), 0);
        ASSERT_EQ(ZE_zlxinfo_set_verbose(o, 1), 0);
        o->version.release = 920;
        o->version.release_code = 92001;
        _ZE_LayerRecord* target = nullptr;
        ASSERT_EQ(ZES_zlxlayer_create(&target), 0);
        _ZE_LayerRecord* basic = file_basic ? o->layer : target;
        _ZE_LayerRecord* high = file_basic ? target : o->layer;
        SgCoordRefSetXY(basic->coordref, -400, -400, 1000);
        SgCoordRefSetPrecision(basic->coordref, 32);
        basic->eflags = 0x4 | ZE_LAYER_STORAGE_BINARY;
        basic->layer_flags = high->layer_flags = 0;
        SgCoordRefSetPrecision(high->coordref, 64);
        SgCoordRefSetXY(high->coordref, -2000, -2000, 1000000);
        high->eflags = 0x4 | ZE_LAYER_STORAGE_BINARY | ZE_LAYER_HIGH_PRECISION;
        int remembered = 0;
        if (file_basic) {
            EXPECT_EQ(S_zlxbind_match_layer(o, target, 3, &remembered), 0);
            EXPECT_NE(o->layer->eflags & ZE_LAYER_HIGH_PRECISION, 0u);
            EXPECT_EQ(said.text(), "INIT/APPEND: ZELX from basic to high precision.\n");
        } else {
            EXPECT_EQ(S_zlxbind_match_layer(o, target, 6, &remembered), -24);
            int code = 0, extended = 0;
            char text[ZLX_ERROR_TEXT_LEN] = "";
            ZE_zlxinfo_get_error(o, &code, &extended, text, nullptr);
            EXPECT_EQ(extended, -2);
            EXPECT_STREQ(text, "INCOMPATIBLE_FALSE_ORIGIN_XY");
        }
        EXPECT_EQ(remembered, 0);
        // The raised layer keeps its basic reference beside the new one and
        // frees it with the object.
        EXPECT_EQ(o->layer->secondary_coordref != nullptr, file_basic);
        if (file_basic) {
            // The file's features, written on its basic grid, are read onto
            // the target's: (1.5, -2.25) stays where it is.
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZES_shape_create(nullptr, &shape), 0);
            ASSERT_EQ(ZES_comp_feature_alloc(shape, 1, 0x2, 1), 0);
            shape->pts[0] = 401500;
            shape->pts[1] = 397750;
            shape->entity = ZE_POINT_SHAPE;
            ASSERT_EQ(ZES_feature_compress(shape, 0x2), 0);
            ASSERT_EQ(ZES_feature_uncompress(0, shape, o->layer), 0);
            EXPECT_EQ(shape->pts[0], 2001500000);
            EXPECT_EQ(shape->pts[1], 1997750000);
            ZES_shape_free(shape);
        }
        ZE_layerinfo_free(target);
        ZE_zlxinfo_free(o);
    }
}

} // namespace clzlx

namespace clzlx {

// A table made from a file's columns: an older file's OBJECTID becomes the
// user-maintained row id it is registered with; a column named like an SQL
// keyword is refused before anything is made.
TEST_F(ClZlxBind, ATableMadeFromAnOlderFileRegistersItsRowIdColumn) {
    Messages said;
    ZE_ZLXINFO* o = nullptr;
    ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
    ASSERT_EQ(ZE_zlxinfo_set_zel_connection(o, c_), 0);
    ASSERT_EQ(ZE_zlxinfo_set_message_stream(o, said.f), 0);
    o->version.release = 812;
    o->version.release_code = 81201;
    const ZE_COLUMN_DEFW keyword[] = {columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                      columnDef(u"ORDER", ZE_STRING_TYPE, 20)};
    ASSERT_EQ(ZE_zlxinfo_set_column_def(o, 2, keyword), 0);
    EXPECT_EQ(ZE_zlxfile_create_table(o, kNew, nullptr, nullptr, nullptr, nullptr), -292);
    EXPECT_EQ(said.text(), "\"ORDER\" is an SQL keyword, hence not a legal column name.\n");
    LONG permissions = 0;
    EXPECT_EQ(ZE_table_get_permissionsW(c_, kNew, &permissions), -37);

    const ZE_COLUMN_DEFW older[] = {columnDef(u"NAME", ZE_STRING_TYPE, 20),
                                    columnDef(u"OBJECTID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_zlxinfo_set_column_def(o, 2, older), 0);
    ASSERT_EQ(ZE_zlxfile_create_table(o, kNew, nullptr, nullptr, nullptr, nullptr), 0);
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c_, kNew, reg), 0);
    WCHAR rowid[ZE_MAX_COLUMN_LEN] = {0};
    LONG type = 0;
    ASSERT_EQ(ZE_reginfo_get_rowid_columnW(reg, rowid, &type), 0);
    EXPECT_EQ(std::u16string(rowid), u"OBJECTID");
    EXPECT_EQ(type, ZE_REGINFO_ROWID_BY_USER);
    ZE_reginfo_free(reg);
    ZE_zlxinfo_free(o);
}

} // namespace clzlx

namespace clzlx {

// A table without a layer exported through the table binding and loaded
// into a table made from the file's columns: initialised (2) twice, the
// second load emptying the first; the rows read back are the source's.
TEST_F(ClZlxBind, APlainTableIsExportedAndLoadedThroughTheTableBinding) {
    ASSERT_EQ(ZE_table_createW(c_, kSrc, 3, streetColumns().data(), nullptr), 0);
    {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"NAME", u"VAL"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kSrc, 3, cols), 0);
        for (LONG id = 1; id <= 5; ++id) {
            const std::u16string name = zelclient::wide("row " + std::to_string(id));
            const LFLOAT val = id * 0.5;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_stringW(s, 2, name.c_str()), 0);
            ASSERT_EQ(ZE_stream_set_double(s, 3, &val), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
    }
    ZelTestDir dir;
    const std::string file = dir.file("plain.zlx");
    {
        ZE_ZLXINFO* o = nullptr;
        ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
        ASSERT_EQ(ZE_zlxinfo_set_zel_connection(o, c_), 0);
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_table(o, kSrc, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, 4, &load_only),
                  0);
        EXPECT_EQ(ZE_zlxinfo_has_spatial_col(o), 0);
        ASSERT_EQ(o->num_columns, 3);
        ASSERT_EQ(ZE_zlxfile_create_handle(o, file.c_str(), 920, 0), 0);
        ASSERT_EQ(ZE_zlxfile_write_header(o), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"NAME", u"VAL"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kSrc)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ASSERT_EQ(ZE_stream_queryW(s, 3, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZES_zlxfile_init_stream_row_for_write(o, &s->row), 0);
        while (ZE_stream_fetch(s) == 0)
            ASSERT_EQ(ZES_zlxfile_write_stream_row(o, &s->row), 0);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ASSERT_EQ(ZE_zlxfile_close_handle(o), 0);
    }
    for (int pass = 0; pass < 2; ++pass) {
        Opened f(c_, file, messages_.f);
        if (pass == 0) {
            ASSERT_EQ(ZE_zlxfile_create_table(f.o, kNew, nullptr, nullptr, nullptr, nullptr), 0);
        }
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_table(f.o, kNew, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, 2, &load_only),
                  0)
            << f.error();
        ASSERT_NO_FATAL_FAILURE(load(c_, f.o, kNew, 2));
    }
    auto of = [&](const char* t) {
        return zelclient::joinedRows("SELECT id, name, val FROM zel." + std::string(t) +
                                     " ORDER BY id");
    };
    EXPECT_EQ(of("cl_zlx_new"), of("cl_zlx_src"));
    EXPECT_EQ(of("cl_zlx_new"),
              "1|row 1|0.5000;2|row 2|1.0000;3|row 3|1.5000;4|row 4|2.0000;5|row 5|2.5000");
}

} // namespace clzlx

namespace clzlx {

// A raster of width x height 8-bit pixels, tiles of 16 and one pyramid
// level, its scan lines handed out by the insert's callback.
struct Scanned {
    LONG width, height, seed, next = 0;
    std::vector<unsigned char> pixels;
    Scanned(LONG w, LONG h, LONG s) : width(w), height(h), seed(s) {
        pixels.resize(size_t(w * h));
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                pixels[size_t(y * w + x)] = static_cast<unsigned char>(x * seed + y * 17 + 1);
    }
    static LONG callback(void* data, void** px, LONG* count, void**, LONG*) {
        auto* l = static_cast<Scanned*>(data);
        const LONG n = l->next < l->height ? 1 : 0;
        *count = n * l->width;
        *px = l->pixels.data() + (n != 0 ? l->next : 0) * l->width;
        l->next += n;
        return 0;
    }
};

std::string ascii(const WCHAR* w) {
    std::string out;
    for (; *w != 0; ++w)
        out += static_cast<char>(*w < 128 ? *w : '?');
    return out;
}

// The import tool's tile source: the next tiles of the record's raster.
LONG fileTiles(void* data, void** tiles, LONG* count, void**, LONG*) {
    ZE_RASTILEINFO* batch = nullptr;
    const int rc = ZES_RasterDataCallBack_func(static_cast<ZE_ZLXINFO*>(data), &batch, count);
    *tiles = batch;
    return rc;
}

// Each row's raster through the client's raster queries, by row id: band
// count, highest pyramid level and every stored tile of every level (band
// sequence, level, row, column, pixels).
std::map<LONG, std::string> rasters(ZE_CONNECTION c, const char16_t* table) {
    std::map<LONG, std::string> out;
    ZE_STREAM s = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    WCHAR* tables[] = {const_cast<WCHAR*>(table)};
    ZE_SQL_CONSTRUCTW q{1, tables, nullptr};
    EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    while (ZE_stream_fetch(s) == 0) {
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ZE_RASTERATTR* a = nullptr;
        EXPECT_EQ(ZE_rasterattr_create(&a, 0), 0);
        EXPECT_EQ(ZE_stream_get_raster(s, 2, a), 0);
        LONG levels = -1;
        BOOL skip = 0;
        EXPECT_EQ(ZE_rasterattr_get_max_level(a, &levels, &skip), 0);
        std::string text = std::to_string(a->bands) + " bands, levels " + std::to_string(levels);
        std::map<LONG, LONG> sequence;
        std::vector<LONG> numbers;
        for (LONG b = 0; b < a->bands; ++b) {
            sequence[a->band_list[b]->values[ZE_RASBAND_ID]] =
                a->band_list[b]->values[ZE_RASBAND_SEQUENCE];
            numbers.push_back(b + 1);
        }
        for (LONG level = 0; level <= levels; ++level) {
            ZE_RASCONSTRAINT* k = nullptr;
            EXPECT_EQ(ZE_rasconstraint_create(&k), 0);
            EXPECT_EQ(ZE_rasconstraint_set_level(k, level), 0);
            EXPECT_EQ(ZE_rasconstraint_set_bands(k, LONG(numbers.size()), numbers.data()), 0);
            EXPECT_EQ(ZE_stream_query_raster_tile(s, k), 0);
            std::set<std::string> tiles;
            ZE_RASTILEINFO t;
            ZES_initialize_rastileinfo(&t);
            for (int guard = 0; guard < 1000 && ZE_stream_get_raster_tile(s, &t) == 0; ++guard) {
                const auto* px = static_cast<const unsigned char*>(t.pixels);
                tiles.insert(std::to_string(sequence[t.band_id]) + "/" + std::to_string(level) +
                             "/" + std::to_string(t.row) + "/" + std::to_string(t.column) + ":" +
                             std::string(px, px + std::max<LONG>(t.length, 0)));
            }
            for (const std::string& tile : tiles)
                text += "\n" + tile;
            ZE_rasconstraint_free(k);
        }
        ZE_rasterattr_free(a);
        out[id] = text;
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    return out;
}

// Rows with rasters of one and of two pyramid levels exported (operation
// 4) with the tiles of every level taken from the database, and loaded
// (operation 2) into a new table made from the file: the rasters read back
// have the source's bands, levels and pixels byte for byte.
TEST_F(ClZlxBind, RastersAreExportedAndLoadedWithEveryPyramidLevel) {
    ASSERT_EQ(ZE_table_createW(c_, kSrc, 1, streetColumns().data(), nullptr), 0);
    {
        ZE_RASCOLINFO* r = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&r), 0);
        ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, kSrc, u"image"), 0);
        ASSERT_EQ(ZE_rascolinfo_set_coordref(r, ref_), 0);
        ASSERT_EQ(ZE_rastercolumn_create(c_, r), 0);
        ZE_rascolinfo_free(r);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kSrc, 2, cols), 0);
        for (LONG id = 1; id <= 2; ++id) {
            Scanned image(id == 1 ? 40 : 70, id == 1 ? 24 : 50, id * 5);
            ZE_RASTERATTR* a = nullptr;
            ASSERT_EQ(ZE_rasterattr_create(&a, 1), 0);
            ASSERT_EQ(ZE_rasterattr_set_image_size(a, image.width, image.height, 1), 0);
            ASSERT_EQ(ZE_rasterattr_set_tile_size(a, 16, 16), 0);
            ASSERT_EQ(ZE_rasterattr_set_pixel_type(a, ZE_PIXEL_8BIT_U), 0);
            ASSERT_EQ(ZE_rasterattr_set_pyramid_info(a, id, FALSE, ZE_RASTER_INTERPOLATION_NEAREST),
                      0);
            ASSERT_EQ(ZE_rasterattr_set_callback(a, &Scanned::callback, &image), 0);
            SHORT present = 2, present2 = 2;
            ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &present), 0);
            ASSERT_EQ(ZE_stream_bind_input_column(s, 2, a, &present2), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            ZE_rasterattr_free(a);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
    }
    const std::map<LONG, std::string> source = rasters(c_, kSrc);
    ASSERT_EQ(source.size(), 2u);
    ASSERT_NE(source.at(2).find("levels 2"), std::string::npos) << source.at(2).substr(0, 40);

    ZelTestDir dir;
    const std::string file = dir.file("rasters.zlx");
    {
        ZE_ZLXINFO* o = nullptr;
        ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
        ASSERT_EQ(ZE_zlxinfo_set_zel_connection(o, c_), 0);
        ZE_RASCOLINFO* raster = nullptr;
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_table(o, kSrc, nullptr, nullptr, u"image", &raster, nullptr,
                                        nullptr, 4, &load_only),
                  0);
        ASSERT_EQ(ZE_zlxinfo_has_raster_col(o), 1);
        ASSERT_EQ(ZE_zlxfile_create_handle(o, file.c_str(), 920, 0), 0);
        ASSERT_EQ(ZE_zlxfile_write_header(o), 0);
        ASSERT_EQ(ZE_zlxfile_alloc_feature(o), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kSrc)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ZES_zlxinfo_set_source_stream(o, s);
        ASSERT_EQ(ZES_zlxfile_init_stream_row_for_write(o, &s->row), 0);
        int written = 0;
        while (ZE_stream_fetch(s) == 0) {
            ASSERT_EQ(ZES_zlxfile_write_stream_row(o, &s->row), 0);
            ++written;
        }
        EXPECT_EQ(written, 2);
        ZES_zlxinfo_set_source_stream(o, nullptr);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ASSERT_EQ(ZE_zlxfile_close_handle(o), 0);
        ZE_rascolinfo_free(raster);
    }
    {
        Opened f(c_, file, messages_.f);
        ASSERT_EQ(ZE_zlxinfo_has_raster_col(f.o), 1);
        ZE_RASCOLINFO* made = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&made), 0);
        ASSERT_EQ(ZE_zlxfile_set_new_rascolinfo(f.o, u"", kNew, u"image", nullptr, 1, made), 0);
        ASSERT_EQ(ZE_zlxfile_create_table(f.o, kNew, nullptr, nullptr, made, nullptr), 0)
            << f.error();
        ZE_rascolinfo_free(made);
        ZE_RASCOLINFO* raster = nullptr;
        int load_only = -1;
        ASSERT_EQ(ZE_zlxfile_open_table(f.o, kNew, nullptr, nullptr, u"image", &raster, nullptr,
                                        nullptr, 2, &load_only),
                  0)
            << f.error();
        ASSERT_EQ(ZE_zlxfile_alloc_feature(f.o), 0);
        ASSERT_EQ(ZE_zlxinfo_set_raster_callback_mode(f.o, 1), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kNew, 2, cols), 0);
        int rc = 0, loaded = 0;
        while ((rc = ZE_zlxfile_read_record(f.o)) == 0) {
            LONG id = 0;
            SHORT present = 2, present2 = 2;
            for (SHORT i = 0; i < f.o->num_columns; ++i)
                if (f.o->column_defs[i].zel_type == ZE_INT32_TYPE)
                    id = *static_cast<const LONG*>(f.o->values[i]);
            ZE_RASTERATTR* a = f.o->rasterattr;
            ASSERT_NE(a, nullptr);
            ASSERT_EQ(ZE_rasterattr_set_callback(a, &fileTiles, f.o), 0);
            ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &present), 0);
            ASSERT_EQ(ZE_stream_bind_input_column(s, 2, a, &present2), 0);
            ZE_ERRORW e{};
            const int executed = ZE_stream_execute(s);
            if (executed != 0)
                ZE_stream_get_ext_errorW(s, &e);
            ASSERT_EQ(executed, 0) << id << " " << ascii(e.err_msg1) << " | " << ascii(e.err_msg2);
            ++loaded;
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(loaded, 2);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ZE_rascolinfo_free(raster);
    }
    EXPECT_EQ(rasters(c_, kNew), source);
    ZE_rastercolumn_deleteW(c_, kNew, u"image");
    ZE_rastercolumn_deleteW(c_, kSrc, u"image");
}

} // namespace clzlx
