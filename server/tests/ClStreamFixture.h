// What the client-level stream tests share: the listener with a connection
// of the instance's owner whose row buffers are small, a free statement run
// on a stream of its own, and a select prepared and executed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "InstanceTestEnv.h"
#include "SvTestInstance.h"
#include "ZelClientEnv.h"
#include "shapegeom.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshape.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

// A filter on the table's "shape" column by the shape (the caller's) under
// the method.
inline ZE_FILTER shapeFilter(const char16_t* table, ZE_SHAPE shape,
                             decltype(ZE_FILTER::method) method) {
    ZE_FILTER f{};
    std::char_traits<char16_t>::copy(f.table, table, std::char_traits<char16_t>::length(table) + 1);
    std::char_traits<char16_t>::copy(f.column, u"shape", 6);
    f.filter_type = ZE_SHAPE_FILTER;
    f.shape = shape;
    f.method = method;
    f.truth = TRUE;
    return f;
}

// The ids of the table's rows a query stream reads under the spatial
// filter; the stream is freed.
inline std::set<LONG> idsUnderFilter(ZE_STREAM s, const char16_t* table, const ZE_FILTER& f) {
    const WCHAR* cols[] = {u"ID"};
    WCHAR* tables[] = {const_cast<WCHAR*>(table)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    std::set<LONG> ids;
    EXPECT_EQ(ZE_stream_queryW(s, 1, cols, &construct), 0);
    EXPECT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ids.insert(id);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(ZE_stream_free(s), 0);
    return ids;
}

// The rows (ID, VAL) of the table a query stream reads under the spatial
// filter and the condition (none when null), each row once; the stream is
// freed (with reuse, closed for its next query).
template <class Value>
std::set<std::pair<Value, Value>> rowsUnderFilter(ZE_STREAM s, const char16_t* table,
                                                  const char16_t* where, const ZE_FILTER& f,
                                                  bool reuse = false) {
    const WCHAR* cols[] = {u"ID", u"VAL"};
    WCHAR* tables[] = {const_cast<WCHAR*>(table)};
    ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
    std::set<std::pair<Value, Value>> rows;
    EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &construct), 0);
    EXPECT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0, val = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
        EXPECT_TRUE(rows.emplace(id, val).second) << "row " << id << "/" << val << " read twice";
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(reuse ? ZE_stream_close(s, TRUE) : ZE_stream_free(s), 0);
    return rows;
}

// Writes the shapes [from, to) through one buffered insert stream of `c`
// into the columns ID and `column` of `table`: shape i gets id i + 1 (a
// null shape is left out).
inline void insertShapes(ZE_CONNECTION c, const char16_t* table, const char16_t* column,
                         ZE_COORDREF ref, const std::vector<SG_SHAPE>& shapes, size_t from,
                         size_t to) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", column};
    ASSERT_EQ(ZE_stream_insert_tableW(s, table, 2, cols), 0);
    ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
    for (size_t i = from; i < to; ++i) {
        if (shapes[i] == nullptr)
            continue;
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
        ASSERT_EQ(ZES_shape_from_sg(shapes[i], shape), 0);
        LONG id = static_cast<LONG>(i + 1);
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_shape(s, 2, shape), 0) << "row " << id;
        ASSERT_EQ(ZE_stream_execute(s), 0) << "row " << id;
        ZE_shape_free(shape);
    }
    ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
}

// The instance's own DISABLEAUTOREG row, kept before a test changes the
// setting and put back after it.
struct AutoRegSetting {
    std::string saved; // its value; empty or "<none>" without the row
    void keep() {
        const std::vector<std::string> r = zelclient::rows(
            "SELECT num_prop_value FROM zel.server_config WHERE prop_name = 'DISABLEAUTOREG'");
        saved = r.empty() ? std::string("<none>") : r[0];
    }
    void putBack() const {
        EXPECT_TRUE(
            zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'DISABLEAUTOREG'"));
        if (!saved.empty() && saved[0] != '<') {
            EXPECT_TRUE(zelclient::raw("INSERT INTO zel.server_config VALUES "
                                       "('DISABLEAUTOREG', NULL, " +
                                       saved + ")"));
        }
    }
};

class ClStreamFixture : public ::testing::Test {
  protected:
    // The largest row buffer of the connection.
    virtual LONG bufferBytes() const { return 4096; }

    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<zelclient::ListenerRun>();
        c_ = connect();
        ASSERT_NE(c_, nullptr);
    }
    void TearDown() override {
        if (c_ != nullptr)
            ZE_connection_free(c_);
        listener_.reset();
    }

    // A connection of the instance's owner with row buffers of 1 KB to
    // bufferBytes(), or null.
    ZE_CONNECTION connect() {
        zelclient::Connected a = zelclient::connectThrough(*listener_, zelclient::Road::Tcp, u"zel",
                                                           insttest::passwordOf("zel"));
        EXPECT_EQ(a.rc, 0) << a.err.zel_error;
        if (a.rc != 0)
            return nullptr;
        ZE_STREAM_SPEC spec{};
        EXPECT_EQ(ZE_connection_get_stream_spec(a.c, &spec), 0);
        spec.min_size = 1024;
        spec.max_size = bufferBytes();
        spec.min_objects = 1;
        EXPECT_EQ(ZE_connection_set_stream_spec(a.c, &spec), 0);
        ZE_STREAM_SPEC back{};
        EXPECT_EQ(ZE_connection_get_stream_spec(a.c, &back), 0);
        EXPECT_EQ(back.max_size, bufferBytes());
        return a.c;
    }

    // A free statement that returns no rows, on a stream of its own.
    int run(const char16_t* sql) {
        ZE_STREAM s = nullptr;
        int rc = ZE_stream_create(c_, &s);
        if (rc == 0)
            rc = ZE_stream_prepare_sqlW(s, zelproduct::sqlFor(sql).c_str());
        if (rc == 0)
            rc = ZE_stream_execute(s);
        if (rc == 0) {
            EXPECT_EQ(ZE_stream_fetch(s), -112);
            SHORT n = 7;
            EXPECT_EQ(ZE_stream_num_result_columns(s, &n), -112);
            EXPECT_EQ(n, 0);
        }
        if (s != nullptr) {
            EXPECT_EQ(ZE_stream_free(s), 0);
        }
        return rc;
    }
    // A stream with this select prepared and executed.
    ZE_STREAM select(const char16_t* sql) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        EXPECT_EQ(ZE_stream_prepare_sqlW(s, zelproduct::sqlFor(sql).c_str()), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        return s;
    }

    // The layer on table.column raised to high precision: a 64-bit grid a
    // hundred times finer than `ref`'s (from -400,-400 at 100000000 units);
    // `ref` then holds the raised layer's reference.
    void raiseToHighPrecision(const char16_t* table, const char16_t* column, ZE_COORDREF ref) {
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, table, column, l), 0);
        ZE_COORDREF high = nullptr;
        ASSERT_EQ(ZE_coordref_create(&high), 0);
        ASSERT_EQ(ZE_coordref_duplicate(ref, high), 0);
        ASSERT_EQ(ZE_coordref_set_precision(high, 64), 0);
        ASSERT_EQ(ZE_coordref_set_xy(high, -400, -400, 100000000), 0);
        EXPECT_EQ(ZE_layerinfo_set_high_precision(c_, l, high), 0);
        EXPECT_EQ(ZE_layer_alter(c_, l), 0);
        ZE_layerinfo_free(l);
        ZE_coordref_free(high);
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, table, column, l), 0);
        ASSERT_EQ(ZE_layerinfo_get_coordref(l, ref), 0);
        ZE_layerinfo_free(l);
    }

    // A layer of points, lines and polygons on the table's "shape" column,
    // kept in the binary form on a grid of 0.05, its coordinates from
    // -400,-400 at 1000000 units.
    void createShapeLayer(const char16_t* table) {
        ZE_COORDREF ref = nullptr;
        ASSERT_EQ(ZE_coordref_create(&ref), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1000000), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, table, u"shape"), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x40000), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.05, 0, 0), 0);
        ASSERT_EQ(ZE_layer_create(c_, l, 0, 0), 0);
        ZE_layerinfo_free(l);
        ZE_coordref_free(ref);
    }

    // A layer of points, lines, polygons and their multipart forms on the
    // table's "shape" column, kept in the binary form (or the storage kind
    // given) on a grid of 0.05 over -111,45 .. -109,47, in the coordinate
    // reference given.
    void createSquaresLayer(const char16_t* table, ZE_COORDREF ref, ULONG storage = 0x1000000,
                            bool annotated = false) {
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, table, u"shape"), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x10 | 0x40000), 0);
        if (annotated) {
            EXPECT_EQ(ZE_layerinfo_set_anno(l, TRUE), 0);
        }
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, storage), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.05, 0, 0), 0);
        const ZE_ENVELOPE extent{-111.0, 45.0, -109.0, 47.0};
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &extent), 0);
        const int made = ZE_layer_create(c_, l, 0, 0);
        ZE_layerinfo_free(l);
        ASSERT_EQ(made, 0);
    }

    // An XML column of the table named column (no index).
    void makeXmlColumn(const char16_t* table, const char16_t* column) {
        ZE_XMLCOLUMNINFO col = nullptr;
        ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
        ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, table, column), 0);
        const int made = ZE_xmlcolumn_create(c_, col);
        ZE_xmlcolumninfo_free(col);
        ASSERT_EQ(made, 0);
    }

    // A filter on the table's "shape" column by the rectangle, its shape made
    // in the coordinate reference given (the caller frees f->shape).
    void boxFilter(const char16_t* table, const ZE_ENVELOPE& box, ZE_COORDREF ref,
                   decltype(ZE_FILTER::method) method, ZE_FILTER* f) {
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
        *f = shapeFilter(table, shape, method);
        ASSERT_EQ(ZE_shape_generate_rectangle(&box, shape), 0);
    }

    // Rows 1 .. n of the table (ID r, VAL r * factor), each with the square
    // of side 0.05 at -110 + r / 10, 46 in the coordinate reference given,
    // through an insert stream.
    void insertSquares(const char16_t* table, ZE_COORDREF ref, LONG n, LONG factor = 100) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, table, 3, cols), 0);
        for (LONG r = 1; r <= n; ++r) {
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
            const double x = -110.0 + r / 10.0;
            const ZE_ENVELOPE e{x, 46.0, x + 0.05, 46.05};
            ASSERT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
            LONG val = r * factor;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &r), 0);
            ASSERT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 3, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            ZE_shape_free(shape);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
    }

    std::unique_ptr<zelclient::ListenerRun> listener_;
    ZE_CONNECTION c_ = nullptr;
};
