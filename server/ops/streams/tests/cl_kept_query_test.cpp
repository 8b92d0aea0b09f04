// A layer searched box after box through one stream (define, constraints,
// execute, fetch, close, the same definition again) while another
// connection changes the layer between the boxes: each box reads the rows
// the layer holds at that moment, or reports an error; never the end of
// the rows where there are rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ClStreamFixture.h"
#include "zelrow.h"
#include "zelschemaapi.h"

namespace {

constexpr const char16_t* kTable = u"cl_keptq";

using Rows = std::set<std::pair<LONG, LONG>>;

// The roads a search takes: the envelope filter alone, a relation that
// reads the shapes, and the layer's shapes in the select list.
enum class Road { Box, Relation, Shapes };

struct Result {
    Rows rows;
    int rc = 0; // the code the search ended with: ZE_FINISHED, or its error
};

class ClKeptQuery : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        other_ = connect();
        ASSERT_NE(other_, nullptr);
        clean();
    }
    void TearDown() override {
        if (c_ != nullptr)
            clean();
        if (stream_ != nullptr)
            ZE_stream_free(stream_);
        if (other_ != nullptr)
            ZE_connection_free(other_);
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClStreamFixture::TearDown();
    }
    void clean() {
        ZE_layer_deleteW(c_, kTable, u"shape");
        ZE_table_deleteW(c_, kTable);
    }

    // What the fixture's helpers do on the connection they use, done on
    // the other connection.
    struct OnOther {
        ClKeptQuery* t;
        explicit OnOther(ClKeptQuery* test) : t(test) { std::swap(t->c_, t->other_); }
        ~OnOther() { std::swap(t->c_, t->other_); }
    };

    // cl_keptq (ID, VAL) with a layer of squares and rows 1 .. n (VAL is
    // factor times the id), made by the connection in use.
    void make(LONG n, LONG factor = 100) {
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, kTable, 2, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(kTable, ref_));
        ASSERT_NO_FATAL_FAILURE(insertSquares(kTable, ref_, n, factor));
    }

    // One box of the search through the one stream of the test's own
    // connection: squares 2 .. 4 where the table has them; the stream is
    // closed after its last row (or its error), as a client closes it
    // before its next box.
    Result box(Road road) {
        Result out;
        if (stream_ == nullptr && ZE_stream_create(c_, &stream_) != 0) {
            ADD_FAILURE() << "no stream";
            return out;
        }
        ZE_FILTER f{};
        boxFilter(kTable, ZE_ENVELOPE{-109.81, 45.99, -109.54, 46.06}, ref_,
                  road == Road::Relation ? SM_AI : SM_ENVP, &f);
        const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        const SHORT ncols = road == Road::Shapes ? 3 : 2;
        out.rc = ZE_stream_queryW(stream_, ncols, cols, &construct);
        if (out.rc == 0)
            out.rc = ZE_stream_set_spatial_constraintsW(stream_, 2, FALSE, 1, &f);
        if (out.rc == 0)
            out.rc = ZE_stream_execute(stream_);
        while (out.rc == 0 && (out.rc = ZE_stream_fetch(stream_)) == 0) {
            LONG id = 0, val = 0;
            EXPECT_EQ(ZE_stream_get_integer(stream_, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_integer(stream_, 2, &val), 0);
            if (road == Road::Shapes) {
                ZE_SHAPE shape = nullptr;
                EXPECT_EQ(ZE_shape_create(ref_, &shape), 0);
                EXPECT_EQ(ZE_stream_get_shape(stream_, 3, shape), 0);
                ZE_ENVELOPE e{};
                EXPECT_EQ(ZE_shape_get_extent(shape, 0, &e), 0);
                EXPECT_NEAR(e.minx, -110.0 + id / 10.0, 1e-5) << "row " << id;
                ZE_shape_free(shape);
            }
            EXPECT_TRUE(out.rows.emplace(id, val).second) << "row " << id << " read twice";
        }
        EXPECT_EQ(ZE_stream_close(stream_, TRUE), 0);
        ZE_shape_free(f.shape);
        return out;
    }

    // One box (squares 2 .. 4) through the stream with the given columns
    // and where clause (none when null): the ids read from the column named
    // ID, and for every other column its described type and whether each
    // row's value was NULL; with a column named VAL the rows' (ID, VAL).
    struct Columns {
        std::set<LONG> ids;
        std::vector<LONG> types; // per column, ID's included
        int nonNull = 0;         // values of the other columns that were not NULL
        Rows rows;               // (ID, VAL) of each row when both were asked
        int rc = 0;
    };
    Columns boxWith(std::vector<const WCHAR*> cols, const WCHAR* where = nullptr) {
        Columns out;
        if (stream_ == nullptr && ZE_stream_create(c_, &stream_) != 0) {
            ADD_FAILURE() << "no stream";
            return out;
        }
        ZE_FILTER f{};
        boxFilter(kTable, ZE_ENVELOPE{-109.81, 45.99, -109.54, 46.06}, ref_, SM_ENVP, &f);
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
        out.rc = ZE_stream_queryW(stream_, SHORT(cols.size()), cols.data(), &construct);
        if (out.rc == 0)
            out.rc = ZE_stream_set_spatial_constraintsW(stream_, 2, FALSE, 1, &f);
        if (out.rc == 0)
            out.rc = ZE_stream_execute(stream_);
        for (SHORT c = 1; out.rc == 0 && c <= SHORT(cols.size()); ++c) {
            ZE_COLUMN_DEFW d{};
            EXPECT_EQ(ZE_stream_describe_columnW(stream_, c, &d), 0);
            out.types.push_back(d.zel_type);
        }
        while (out.rc == 0 && (out.rc = ZE_stream_fetch(stream_)) == 0) {
            LONG id = -1, val = -1;
            for (SHORT c = 1; c <= SHORT(cols.size()); ++c) {
                if (std::u16string(cols[size_t(c - 1)]) == u"ID") {
                    EXPECT_EQ(ZE_stream_get_integer(stream_, c, &id), 0);
                    EXPECT_TRUE(out.ids.insert(id).second) << "row " << id << " read twice";
                    continue;
                }
                WCHAR text[64] = {};
                LONG number = 0;
                const int got = out.types[size_t(c - 1)] == ZE_STRING_TYPE
                                    ? ZE_stream_get_stringW(stream_, c, text)
                                    : ZE_stream_get_integer(stream_, c, &number);
                EXPECT_TRUE(got == 0 || got == ZE_NULL_VALUE) << got;
                if (got == 0)
                    ++out.nonNull;
                if (got == 0 && std::u16string(cols[size_t(c - 1)]) == u"VAL")
                    val = number;
            }
            if (id >= 0 && val >= 0)
                out.rows.emplace(id, val);
        }
        EXPECT_EQ(ZE_stream_close(stream_, TRUE), 0);
        ZE_shape_free(f.shape);
        return out;
    }

    // A server reads the other servers' definition stamps at most once in
    // its TLMINTERVAL (1 second in the test instance): a change another
    // connection made within the interval is seen after it.
    static void waitPastStampInterval() {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }

    void alterGrid(double size) {
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        EXPECT_EQ(ZE_layer_get_infoW(c_, kTable, u"shape", l), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, size, 0, 0), 0);
        EXPECT_EQ(ZE_layer_alter(c_, l), 0);
        ZE_layerinfo_free(l);
    }

    ZE_COORDREF ref_ = nullptr;
    ZE_CONNECTION other_ = nullptr;
    ZE_STREAM stream_ = nullptr;
};

const Rows kSquares{{2, 200}, {3, 300}, {4, 400}};

const Road kRoads[] = {Road::Box, Road::Relation, Road::Shapes};
const char* nameOf(Road r) {
    return r == Road::Box ? "box" : r == Road::Relation ? "relation" : "shapes";
}

// Another connection alters the layer's grid (its spatial index made again)
// and later makes the table and layer again between this connection's
// boxes: each box reads the rows as they are then.
TEST_F(ClKeptQuery, BoxesAfterAnotherConnectionAlteredTheLayerReadItsRowsThen) {
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        ASSERT_NO_FATAL_FAILURE(make(6));
        waitPastStampInterval();
        for (int round = 0; round < 2; ++round) {
            const Result r = box(road);
            EXPECT_EQ(r.rc, ZE_FINISHED);
            EXPECT_EQ(r.rows, kSquares) << "round " << round;
        }
        for (double grid : {0.01, 0.2}) {
            {
                OnOther on(this);
                alterGrid(grid);
            }
            waitPastStampInterval();
            for (int round = 0; round < 2; ++round) {
                const Result r = box(road);
                EXPECT_EQ(r.rc, ZE_FINISHED) << "grid " << grid << ", round " << round;
                EXPECT_EQ(r.rows, kSquares) << "grid " << grid << ", round " << round;
            }
        }
        {
            OnOther on(this);
            clean();
            make(3);
        }
        waitPastStampInterval();
        const Result r = box(road);
        EXPECT_EQ(r.rc, ZE_FINISHED);
        EXPECT_EQ(r.rows, (Rows{{2, 200}, {3, 300}})) << "made again";
        if (stream_ != nullptr)
            ZE_stream_free(stream_);
        stream_ = nullptr;
        clean();
    }
}

// The layer and its table removed by another connection: the next box
// reports the failure, never the end of no rows.
TEST_F(ClKeptQuery, ABoxAfterAnotherConnectionRemovedTheLayerReportsTheFailure) {
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        ASSERT_NO_FATAL_FAILURE(make(6));
        EXPECT_EQ(box(road).rows, kSquares);
        waitPastStampInterval();
        {
            OnOther on(this);
            clean();
        }
        const Result r = box(road);
        EXPECT_TRUE(r.rows.empty());
        EXPECT_NE(r.rc, 0);
        EXPECT_NE(r.rc, ZE_FINISHED);
        if (stream_ != nullptr)
            ZE_stream_free(stream_);
        stream_ = nullptr;
    }
}

// The same stream defines its box again and again while another connection
// adds a column to the table, and with other column lists: a column the
// table does not have yet makes the box fail (and the next one with the
// columns it has reads them again); once the column is there each box reads
// the columns the table has then, in the order asked.
TEST_F(ClKeptQuery, BoxesBeforeAndAfterAnotherConnectionAddedAColumnReadTheColumnsAsked) {
    ASSERT_NO_FATAL_FAILURE(make(6));
    waitPastStampInterval();
    const std::set<LONG> squares{2, 3, 4};
    const std::vector<LONG> numbers{ZE_INT32_TYPE, ZE_INT32_TYPE};
    for (int round = 0; round < 2; ++round) {
        const Columns r = boxWith({u"ID", u"VAL"});
        EXPECT_EQ(r.rc, ZE_FINISHED);
        EXPECT_EQ(r.ids, squares) << "round " << round;
        EXPECT_EQ(r.types, numbers);
        EXPECT_EQ(r.nonNull, 3);
    }
    {
        SCOPED_TRACE("a column not there yet");
        const Columns r = boxWith({u"ID", u"NOTE"});
        EXPECT_NE(r.rc, 0);
        EXPECT_NE(r.rc, ZE_FINISHED);
        EXPECT_TRUE(r.ids.empty());
        const Columns again = boxWith({u"ID", u"VAL"});
        EXPECT_EQ(again.rc, ZE_FINISHED);
        EXPECT_EQ(again.ids, squares);
        EXPECT_EQ(again.types, numbers);
        EXPECT_EQ(again.nonNull, 3);
    }
    {
        OnOther on(this);
        const ZE_COLUMN_DEFW text = zelclient::columnDef(u"NOTE", ZE_STRING_TYPE, 12, 0, 1);
        ASSERT_EQ(ZE_table_add_columnW(c_, kTable, &text), 0);
    }
    waitPastStampInterval();
    struct Case {
        const char* name;
        std::vector<const WCHAR*> cols;
        std::vector<LONG> types;
        int nonNull;
    };
    const Case cases[] = {
        {"the new column", {u"ID", u"NOTE"}, {ZE_INT32_TYPE, ZE_STRING_TYPE}, 0},
        {"the new column again", {u"ID", u"NOTE"}, {ZE_INT32_TYPE, ZE_STRING_TYPE}, 0},
        {"all in another order",
         {u"NOTE", u"VAL", u"ID"},
         {ZE_STRING_TYPE, ZE_INT32_TYPE, ZE_INT32_TYPE},
         3},
        {"the id alone", {u"ID"}, {ZE_INT32_TYPE}, 0},
        {"the first columns", {u"ID", u"VAL"}, numbers, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Columns r = boxWith(c.cols);
        EXPECT_EQ(r.rc, ZE_FINISHED);
        EXPECT_EQ(r.ids, squares);
        EXPECT_EQ(r.types, c.types);
        EXPECT_EQ(r.nonNull, c.nonNull);
    }
}

// A column of the select made again with another type between the boxes
// of one stream, by this connection (no wait: its own change is seen at
// once) and then by another one: every box after a change describes the
// column as the table has it then and reads its values.
TEST_F(ClKeptQuery, BoxesAfterAColumnWasMadeAgainWithAnotherTypeDescribeItAfresh) {
    ASSERT_NO_FATAL_FAILURE(make(6));
    waitPastStampInterval();
    const std::set<LONG> squares{2, 3, 4};
    const std::vector<LONG> numbers{ZE_INT32_TYPE, ZE_INT32_TYPE};
    const std::vector<LONG> text{ZE_INT32_TYPE, ZE_STRING_TYPE};
    for (int round = 0; round < 2; ++round) {
        const Columns r = boxWith({u"ID", u"VAL"});
        EXPECT_EQ(r.rc, ZE_FINISHED);
        EXPECT_EQ(r.ids, squares);
        EXPECT_EQ(r.types, numbers) << "round " << round;
        EXPECT_EQ(r.nonNull, 3);
    }
    auto remake = [&](LONG type, SHORT size) {
        ASSERT_EQ(ZE_table_drop_columnW(c_, kTable, u"VAL"), 0);
        const ZE_COLUMN_DEFW val = zelclient::columnDef(u"VAL", type, size, 0, 1);
        ASSERT_EQ(ZE_table_add_columnW(c_, kTable, &val), 0);
    };
    struct Step {
        const char* name;
        bool other; // made again by the other connection
        LONG type;
        SHORT size;
        std::vector<LONG> types;
    };
    const Step steps[] = {
        {"a text by this connection", false, ZE_STRING_TYPE, 12, text},
        {"a number by this connection", false, ZE_INT32_TYPE, 10, numbers},
        {"a text by the other connection", true, ZE_STRING_TYPE, 12, text},
        {"a number by the other connection", true, ZE_INT32_TYPE, 10, numbers},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.other) {
            OnOther on(this);
            ASSERT_NO_FATAL_FAILURE(remake(step.type, step.size));
        } else {
            ASSERT_NO_FATAL_FAILURE(remake(step.type, step.size));
        }
        if (step.other)
            waitPastStampInterval();
        for (int round = 0; round < 2; ++round) {
            const Columns r = boxWith({u"ID", u"VAL"});
            EXPECT_EQ(r.rc, ZE_FINISHED) << "round " << round;
            EXPECT_EQ(r.ids, squares) << "round " << round;
            EXPECT_EQ(r.types, step.types) << "round " << round;
            EXPECT_EQ(r.nonNull, 0) << "round " << round; // the new column's values are NULL
        }
    }
}

// Boxes of all the table's columns (a star) on a stream of their own and on
// the kept one, before and after a column is added by this connection and
// then by the other: each box reads every column the table has then, and
// the rows.
TEST_F(ClKeptQuery, BoxesOfAllColumnsAfterAColumnWasAddedReadTheNewColumnToo) {
    ASSERT_NO_FATAL_FAILURE(make(6));
    waitPastStampInterval();
    const std::set<LONG> squares{2, 3, 4};
    struct Star {
        int rc = 0;
        SHORT columns = 0;
        std::set<LONG> ids;
    };
    auto starBox = [&](bool fresh) {
        Star out;
        ZE_STREAM q = stream_;
        if ((fresh || q == nullptr) && ZE_stream_create(c_, &q) != 0) {
            ADD_FAILURE() << "no stream";
            return out;
        }
        if (!fresh)
            stream_ = q;
        ZE_FILTER f{};
        boxFilter(kTable, ZE_ENVELOPE{-109.81, 45.99, -109.54, 46.06}, ref_, SM_ENVP, &f);
        const WCHAR* star[] = {u"*"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        out.rc = ZE_stream_queryW(q, 1, star, &construct);
        if (out.rc == 0)
            out.rc = ZE_stream_set_spatial_constraintsW(q, 2, FALSE, 1, &f);
        if (out.rc == 0)
            out.rc = ZE_stream_execute(q);
        if (out.rc == 0)
            out.rc = ZE_stream_num_result_columns(q, &out.columns);
        SHORT idColumn = 0;
        for (SHORT i = 1; out.rc == 0 && i <= out.columns; ++i) {
            ZE_COLUMN_DEFW d{};
            EXPECT_EQ(ZE_stream_describe_columnW(q, i, &d), 0);
            std::u16string name = d.column_name;
            for (char16_t& ch : name)
                ch = ch >= u'a' && ch <= u'z' ? char16_t(ch - u'a' + u'A') : ch;
            if (name == u"ID")
                idColumn = i;
        }
        EXPECT_TRUE(out.rc != 0 || idColumn > 0);
        while (out.rc == 0 && (out.rc = ZE_stream_fetch(q)) == 0) {
            LONG id = -1;
            EXPECT_EQ(ZE_stream_get_integer(q, idColumn, &id), 0);
            EXPECT_TRUE(out.ids.insert(id).second) << "row " << id << " read twice";
        }
        EXPECT_EQ(ZE_stream_close(q, TRUE), 0);
        if (fresh)
            ZE_stream_free(q);
        ZE_shape_free(f.shape);
        return out;
    };
    SHORT columns = 0;
    for (bool fresh : {false, true, false}) {
        const Star r = starBox(fresh);
        EXPECT_EQ(r.rc, ZE_FINISHED);
        EXPECT_EQ(r.ids, squares);
        EXPECT_GE(r.columns, 3); // ID, VAL and the shapes
        columns = r.columns;
    }
    const std::pair<const char*, const WCHAR*> adds[] = {{"added by this connection", u"NOTE"},
                                                         {"added by the other", u"MORE"}};
    for (const auto& [name, column] : adds) {
        SCOPED_TRACE(name);
        const ZE_COLUMN_DEFW text = zelclient::columnDef(column, ZE_STRING_TYPE, 12, 0, 1);
        if (std::u16string(column) == u"MORE") {
            OnOther on(this);
            ASSERT_EQ(ZE_table_add_columnW(c_, kTable, &text), 0);
            waitPastStampInterval();
        } else {
            ASSERT_EQ(ZE_table_add_columnW(c_, kTable, &text), 0);
        }
        ++columns;
        for (bool fresh : {false, true, false}) {
            const Star r = starBox(fresh);
            EXPECT_EQ(r.rc, ZE_FINISHED) << (fresh ? "fresh stream" : "kept stream");
            EXPECT_EQ(r.ids, squares);
            EXPECT_EQ(r.columns, columns);
        }
    }
}

// The same stream defines its box again with another where clause or
// another column list, and again with one it had before: each box reads
// the rows and columns its own definition asks.
TEST_F(ClKeptQuery, BoxesDefinedAgainWithAnotherConditionOrColumnsReadWhatEachAsks) {
    ASSERT_NO_FATAL_FAILURE(make(6));
    struct Case {
        const char* name;
        std::vector<const WCHAR*> cols;
        const WCHAR* where;
        Rows rows;
    };
    const Case cases[] = {
        {"all", {u"ID", u"VAL"}, nullptr, kSquares},
        {"all again", {u"ID", u"VAL"}, nullptr, kSquares},
        {"a condition", {u"ID", u"VAL"}, u"VAL > 250", {{3, 300}, {4, 400}}},
        {"the condition again", {u"ID", u"VAL"}, u"VAL > 250", {{3, 300}, {4, 400}}},
        {"another condition", {u"ID", u"VAL"}, u"VAL < 350", {{2, 200}, {3, 300}}},
        {"a condition of another case", {u"ID", u"VAL"}, u"val < 350", {{2, 200}, {3, 300}}},
        {"the columns the other way", {u"VAL", u"ID"}, nullptr, kSquares},
        {"the other way again", {u"VAL", u"ID"}, nullptr, kSquares},
        {"the other way with a condition", {u"VAL", u"ID"}, u"ID = 4", {{4, 400}}},
        {"all as at first", {u"ID", u"VAL"}, nullptr, kSquares},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Columns r = boxWith(c.cols, c.where);
        EXPECT_EQ(r.rc, ZE_FINISHED);
        EXPECT_EQ(r.rows, c.rows);
    }
}

// Six streams of one connection search by turns, each with a condition of
// its own (more streams than the connection keeps definitions for): every
// box reads the rows of its own stream's condition.
TEST_F(ClKeptQuery, SeveralStreamsOfOneConnectionSearchingByTurnsReadTheirOwnRows) {
    ASSERT_NO_FATAL_FAILURE(make(6));
    struct Case {
        const WCHAR* where;
        Rows rows;
    };
    const Case cases[] = {
        {nullptr, kSquares},
        {u"VAL > 250", {{3, 300}, {4, 400}}},
        {u"VAL < 350", {{2, 200}, {3, 300}}},
        {u"ID = 3", {{3, 300}}},
        {u"ID <> 3", {{2, 200}, {4, 400}}},
        {u"VAL > 0", kSquares},
    };
    std::vector<ZE_STREAM> streams(std::size(cases), nullptr);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < streams.size(); ++i) {
            std::swap(stream_, streams[i]); // (boxWith makes the stream the first time)
            const Columns r = boxWith({u"ID", u"VAL"}, cases[i].where);
            std::swap(stream_, streams[i]);
            EXPECT_EQ(r.rc, ZE_FINISHED) << "stream " << i << ", round " << round;
            EXPECT_EQ(r.rows, cases[i].rows) << "stream " << i << ", round " << round;
        }
    }
    for (ZE_STREAM s : streams) {
        if (s != nullptr) {
            EXPECT_EQ(ZE_stream_free(s), 0);
        }
    }
}

// Another connection drops the layer and its table between two boxes of
// this connection's stream and makes them again with other values: the
// boxes after it, the same definition as before, read the new rows.
TEST_F(ClKeptQuery, BoxesAfterAnotherConnectionMadeTheLayerAgainReadTheNewRows) {
    ASSERT_NO_FATAL_FAILURE(make(6));
    waitPastStampInterval();
    for (int round = 0; round < 2; ++round) {
        const Columns r = boxWith({u"ID", u"VAL"}, u"VAL > 0");
        EXPECT_EQ(r.rc, ZE_FINISHED);
        EXPECT_EQ(r.rows, kSquares) << "round " << round;
    }
    {
        OnOther on(this);
        clean();
        make(3, 7);
    }
    waitPastStampInterval();
    for (int round = 0; round < 2; ++round) {
        const Columns r = boxWith({u"ID", u"VAL"}, u"VAL > 0");
        EXPECT_EQ(r.rc, ZE_FINISHED);
        EXPECT_EQ(r.rows, (Rows{{2, 14}, {3, 21}})) << "round " << round;
    }
}

// The describe cache's side-by-side check named in the environment before
// the listener starts its servers: every box defined again, described from
// the cache, is described by the database as well and the two agree (one
// "same" line a cached describe in the file, no "DIFF"); the rows are the
// ones without the check.
class ClKeptQueryChecked : public ClKeptQuery {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cl_desccheck_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        file_ = dir_ + "/check.txt";
        setenv("ZELDESCCHECK", file_.c_str(), 1);
        ClKeptQuery::SetUp();
        // The servers took the setting when they connected.
        unsetenv("ZELDESCCHECK");
    }
    void TearDown() override {
        ClKeptQuery::TearDown();
        std::remove(file_.c_str());
        rmdir(dir_.c_str());
    }
    std::string checked() const {
        std::ifstream in(file_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir_, file_;
};

TEST_F(ClKeptQueryChecked, BoxesDescribedFromTheCacheAgreeWithTheDatabase) {
    ASSERT_NO_FATAL_FAILURE(make(6));
    for (Road road : kRoads)
        for (int round = 0; round < 3; ++round) {
            const Result r = box(road);
            EXPECT_EQ(r.rc, ZE_FINISHED) << nameOf(road) << " round " << round;
            EXPECT_EQ(r.rows, kSquares) << nameOf(road) << " round " << round;
        }
    const std::string text = checked();
    int same = 0;
    for (size_t at = 0; (at = text.find("same ", at)) != std::string::npos; ++at)
        if (at == 0 || text[at - 1] == '\n')
            ++same;
    EXPECT_GE(same, 2) << text;
    EXPECT_EQ(text.find("DIFF"), std::string::npos) << text;
}

} // namespace
