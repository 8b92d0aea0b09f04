// The automatic log of edit streams from the client, over the listener and
// a server on the cluster, on each product: insert streams (rows written at
// once and buffered, plain and in a state) and update streams (by a where
// clause, set-row, update-row) whose stream has a log file put exactly the
// ids of the rows they wrote into it, read back through the log-file calls
// and compared with a plain set of the rows PostgreSQL holds; a log file of
// another table is refused and the stream goes on without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "ZelTestProduct.h"
#include "zel_version.h"
#include "zelcoordref.h"
#include "zeldataapi.h"
#include "zellogapi.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace {

using Ids = std::set<LONG>;
using zelclient::raw;

Ids idsOfRows(const std::string& sql) {
    Ids out;
    for (const std::string& r : zelclient::rows(sql))
        out.insert(std::stol(r));
    return out;
}

// Log files of a test: made, read back and deleted.
class ClAutoLogKit : public ClStreamFixture {
  protected:
    // A new temporary log file of the table (target type 1) or of its
    // layer's spatial column (2), open for writing; its name in *name.
    ZE_LOG openLog(const char16_t* table, std::u16string* name, LONG type = 1,
                   const char16_t* column = nullptr) {
        WCHAR made[226] = {0};
        EXPECT_EQ(ZE_log_make_nameW(c_, made), 0);
        ZE_LOGINFO l = nullptr;
        EXPECT_EQ(ZE_loginfo_create(&l), 0);
        EXPECT_EQ(ZE_loginfo_set_nameW(l, made), 0);
        EXPECT_EQ(ZE_loginfo_set_target_objectW(l, type, table, column), 0);
        EXPECT_EQ(ZE_loginfo_set_persistence(l, 0), 0);
        ZE_LOG fd = 0;
        EXPECT_EQ(ZE_log_open_log(c_, l, 1, &fd), 0);
        ZE_loginfo_free(l);
        *name = made;
        return fd;
    }
    // Every id of a closed log file, read back in batches of 7; the log
    // file is deleted unless keep.
    Ids idsOf(const std::u16string& name, bool keep = false) {
        ZE_LOGINFO l = nullptr;
        EXPECT_EQ(ZE_loginfo_create(&l), 0);
        EXPECT_EQ(ZE_loginfo_set_nameW(l, name.c_str()), 0);
        ZE_LOG fd = 0;
        EXPECT_EQ(ZE_log_open_log(c_, l, 0, &fd), 0);
        Ids out;
        LONG buf[7];
        int rc = 0;
        do {
            LONG n = 0;
            rc = ZE_log_get_id_list(c_, fd, 7, &n, buf);
            EXPECT_TRUE(rc == 0 || rc == -4) << rc;
            if (rc == 0 || rc == -4)
                out.insert(buf, buf + n);
        } while (rc == 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        if (!keep) {
            EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
        }
        ZE_loginfo_free(l);
        return out;
    }
};

class ClEditAutoLog : public ClAutoLogKit {
  protected:
    void SetUp() override {
        ClAutoLogKit::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        drop();
        // The multiversion table first: the engine draws its registration
        // id, which the registrations written below do not take.
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, u"cl_alog_mv", 2, defs, nullptr), 0);
        ASSERT_TRUE(raw("INSERT INTO zel.cl_alog_mv VALUES (1, 10), (2, 20)"));
        ASSERT_EQ(zelclient::setMultiversion(c_, &reg_, u"CL_ALOG_MV", 1), 0);
        ASSERT_EQ(run(u"CREATE TABLE cl_alog (id NUMBER(10) NOT NULL, grp NUMBER(10), "
                      u"name VARCHAR2(40))"),
                  0);
        ASSERT_TRUE(raw("INSERT INTO zel.cl_alog SELECT i, mod(i, 4), 'row ' || i FROM "
                        "generate_series(1, 20) AS i"));
        ASSERT_TRUE(raw(zelclient::registryInsert("CL_ALOG", "ID", 1)));
        ASSERT_EQ(run(u"CREATE TABLE cl_alog_other (id NUMBER(10) NOT NULL)"), 0);
        ASSERT_TRUE(raw(zelclient::registryInsert("CL_ALOG_OTHER", "ID", 1)));
    }
    void TearDown() override {
        if (c_ != nullptr)
            drop();
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
        ClAutoLogKit::TearDown();
    }
    void drop() {
        for (ZE_INT64 s : states_) {
            const std::string id = std::to_string(s);
            raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + id);
            raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + id);
            raw("DELETE FROM zel.states WHERE state_id = " + id);
        }
        states_.clear();
        zelclient::deleteVersionedTable(c_, &reg_, u"CL_ALOG_MV", u"cl_alog_mv");
        raw("DROP TABLE IF EXISTS zel.cl_alog");
        raw("DROP TABLE IF EXISTS zel.cl_alog_other");
        raw("DELETE FROM zel.table_registry WHERE table_name IN ('CL_ALOG', 'CL_ALOG_OTHER')");
    }

    // A new open state, child of the base state, put away at the end.
    ZE_INT64 newState() {
        ZE_STATEINFO *in = nullptr, *out = nullptr;
        EXPECT_EQ(ZE_stateinfo_create(&in), 0);
        EXPECT_EQ(ZE_stateinfo_create(&out), 0);
        ZE_INT64 id = -1;
        if (ZE_state_create64(c_, in, 0, out) == 0 && ZE_stateinfo_get_id64(out, &id) == 0)
            states_.push_back(id);
        ZE_stateinfo_free(in);
        ZE_stateinfo_free(out);
        return id;
    }

    // Rows of VAL first to end - 1 inserted into the versioned table in the
    // state, then VAL set to 5 in the rows the condition selects there.
    void editInState(ZE_INT64 state, LONG first, LONG end, const WCHAR* where) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        const WCHAR* val_col[] = {u"VAL"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_alog_mv", 1, val_col), 0);
        for (LONG val = first; val < end; ++val) {
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &val), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << val;
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_alog_mv", 1, val_col, where), 0);
        LONG five = 5;
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &five), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(ZE_stream_free(s), 0);
    }

    ZE_REGINFO* reg_ = nullptr;
    std::vector<ZE_INT64> states_;
};

// Rows inserted one at a time and buffered: each row's id goes to the log
// file, whether the stream took it before the insert was defined or after,
// and a row with NULLs besides its id counts as any other.
TEST_F(ClEditAutoLog, InsertStreamsLogTheIdsOfTheRowsTheyWrite) {
    const struct {
        BOOL buffered;
        bool log_first; // the log file set before the insert is defined
        LONG from;
        LONG count;
    } cases[] = {{FALSE, false, 100, 5}, {TRUE, false, 200, 130}, {TRUE, true, 400, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "buffered " << k.buffered << " first " << k.log_first);
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG", &name);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        if (k.log_first) {
            ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        }
        const WCHAR* cols[] = {u"ID", u"GRP", u"NAME"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_alog", 3, cols), 0);
        ASSERT_EQ(ZE_stream_set_write_mode(s, k.buffered), 0);
        if (!k.log_first) {
            // Only the rows go to a log file: an edit stream sends none back.
            EXPECT_EQ(ZE_stream_set_logfile(s, fd, TRUE), -66);
            ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        }
        Ids want;
        for (LONG id = k.from; id < k.from + k.count; ++id) {
            LONG grp = id % 4;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_integer(s, 2, id % 3 == 0 ? nullptr : &grp), 0);
            ASSERT_EQ(ZE_stream_set_stringW(s, 3, id % 5 == 0 ? nullptr : u"new"), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << id;
            want.insert(id);
        }
        if (k.buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), want);
        EXPECT_EQ(idsOfRows("SELECT id FROM zel.cl_alog WHERE id >= " + std::to_string(k.from) +
                            " AND id < " + std::to_string(k.from + k.count)),
                  want);
    }
}

// Updates: a where clause logs the rows it selected (a clause that selects
// none logs nothing), a set-row stream its row, an update-row stream each
// row it updates.
TEST_F(ClEditAutoLog, UpdateStreamsLogTheIdsOfTheRowsTheyChange) {
    const WCHAR* name_col[] = {u"NAME"};
    {
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG", &name);
        const Ids want = idsOfRows("SELECT id FROM zel.cl_alog WHERE grp = 1");
        ASSERT_EQ(want.size(), 5u);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        // The clause names the column the update sets.
        const WCHAR* cols[] = {u"GRP", u"NAME"};
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_alog", 2, cols, u"grp = 1"), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        LONG grp = 7;
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &grp), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, u"upd"), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_alog", 1, name_col, u"grp = 99"), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"none"), 0);
        EXPECT_EQ(ZE_stream_execute(s), -1005);
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), want);
        EXPECT_EQ(idsOfRows("SELECT id FROM zel.cl_alog WHERE grp = 7 AND name = 'upd'"), want);
    }
    {
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG", &name);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_alog", 6, 1, name_col), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"six"), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(ZE_stream_close(s, 0), 0);
        ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_alog", 999, 1, name_col), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"nobody"), 0);
        EXPECT_EQ(ZE_stream_execute(s), -22);
        EXPECT_EQ(ZE_stream_close(s, 1), 0);
        // Each row an update-row stream names.
        LONG row = 0;
        ASSERT_EQ(ZE_stream_update_rowW(s, u"cl_alog", &row, 1, name_col), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        for (LONG id : {3, 12, 17}) {
            row = id;
            ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"by row"), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << id;
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), (Ids{3, 6, 12, 17}));
        EXPECT_EQ(idsOfRows("SELECT id FROM zel.cl_alog WHERE name IN ('six', 'by row')"),
                  (Ids{3, 6, 12, 17}));
    }
}

// A log of a column keeps that column's values: those of the rows an
// insert writes, and those the rows an update changes hold afterwards.
TEST_F(ClEditAutoLog, AColumnsLogHoldsTheValuesOfItsColumn) {
    std::u16string name;
    ZE_LOG fd = openLog(u"CL_ALOG", &name, 3, u"GRP");
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"ID", u"GRP"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_alog", 2, cols), 0);
    ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
    for (LONG id = 600; id < 606; ++id) {
        LONG grp = 1000 + id % 3;
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_integer(s, 2, &grp), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << id;
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(idsOf(name), (Ids{1000, 1001, 1002}));
    fd = openLog(u"CL_ALOG", &name, 3, u"GRP");
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* name_col[] = {u"NAME"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_alog", 1, name_col, u"id <= 6"), 0);
    ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"grouped"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(idsOf(name), (Ids{1, 2, 3}));
}

// A query stream with a log file: each row it hands out puts its id in the
// log once (the log's count is the set's size), the client gets the query's
// own columns and nothing more, and with the log file only no row comes
// while the log still gets every id. A log of a column keeps that column's
// values (a value of 0 or less is no id and stays out). The rows come from a select list with and
// without the log's column.
TEST_F(ClEditAutoLog, AQueryLogsTheIdOfEachRowItFetchesOnce) {
    const struct {
        const char* label;
        std::vector<const WCHAR*> cols;
        const char16_t* where;
        BOOL only;
        LONG type; // 1 the table's row ids, 3 a column's values
        const char* reference;
    } cases[] = {
        {"ids and names",
         {u"ID", u"NAME"},
         u"GRP = 1",
         FALSE,
         1,
         "SELECT id FROM zel.cl_alog WHERE grp = 1"},
        {"the id alone, log only",
         {u"ID"},
         u"ID > 14",
         TRUE,
         1,
         "SELECT id FROM zel.cl_alog WHERE id > 14"},
        {"names only", {u"NAME"}, u"GRP = 2", FALSE, 1, "SELECT id FROM zel.cl_alog WHERE grp = 2"},
        {"names only, log only",
         {u"NAME", u"GRP"},
         u"ID <= 5",
         TRUE,
         1,
         "SELECT id FROM zel.cl_alog WHERE id <= 5"},
        {"a column's values",
         {u"ID", u"GRP"},
         u"ID BETWEEN 3 AND 9",
         FALSE,
         3,
         "SELECT DISTINCT grp FROM zel.cl_alog WHERE id BETWEEN 3 AND 9 AND grp > 0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG", &name, k.type, k.type == 3 ? u"GRP" : nullptr);
        WCHAR t0[] = u"CL_ALOG";
        WCHAR* tables[] = {t0};
        std::u16string where(k.where);
        ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const SHORT n = static_cast<SHORT>(k.cols.size());
        std::vector<const WCHAR*> cols = k.cols;
        ASSERT_EQ(ZE_stream_queryW(s, n, cols.data(), &construct), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, k.only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        SHORT got_columns = 0;
        EXPECT_EQ(ZE_stream_num_result_columns(s, &got_columns), 0);
        EXPECT_EQ(got_columns, n);
        int rows = 0, rc = 0;
        while (!k.only && (rc = ZE_stream_fetch(s)) == 0) {
            ++rows;
            WCHAR text[41] = {0};
            if (k.cols[0] == std::u16string(u"NAME")) {
                EXPECT_EQ(ZE_stream_get_stringW(s, 1, text), 0);
                EXPECT_EQ(std::u16string(text).rfind(u"row ", 0), 0u);
            } else {
                LONG id = 0;
                EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            }
            // Nothing behind the query's own columns.
            EXPECT_NE(ZE_stream_get_stringW(s, n + 1, text), 0);
        }
        EXPECT_EQ(rc, k.only ? 0 : -4);
        const Ids want = idsOfRows(k.reference);
        if (k.type == 1) {
            EXPECT_EQ(rows, k.only ? 0 : static_cast<int>(want.size()));
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        if (k.type == 1) {
            EXPECT_EQ(ZE_log_count(c_, fd), static_cast<int>(want.size()));
        }
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), want);
    }
}

// A query by a log file whose select list names no row-id column, with a
// log of its own: the rows it reads (those of the first log file that meet
// its condition) go into the second log file, the log-only query's too.
TEST_F(ClEditAutoLog, AQueryByALogFileLogsTheRowsItReads) {
    std::u16string source;
    const ZE_LOG in = openLog(u"CL_ALOG", &source);
    const LONG ids[] = {3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(ZE_log_add_id_list(c_, in, 7, ids), 0);
    ASSERT_EQ(ZE_log_close(c_, in), 0);
    const Ids want{5, 9};
    for (BOOL only : {FALSE, TRUE}) {
        SCOPED_TRACE(only);
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG", &name);
        WCHAR t0[] = u"CL_ALOG";
        WCHAR* tables[] = {t0};
        std::u16string where(u"GRP = 1");
        ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"NAME"};
        ASSERT_EQ(ZE_stream_query_logfileW(s, source.c_str(), 1, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        std::set<std::u16string> names;
        int rc = 0;
        while (!only && (rc = ZE_stream_fetch(s)) == 0) {
            WCHAR text[41] = {0};
            EXPECT_EQ(ZE_stream_get_stringW(s, 1, text), 0);
            names.insert(text);
        }
        EXPECT_EQ(rc, only ? 0 : -4);
        if (!only) {
            EXPECT_EQ(names, (std::set<std::u16string>{u"row 5", u"row 9"}));
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), want);
    }
    EXPECT_EQ(ZE_log_deleteW(c_, source.c_str()), 0);
}

// A free SQL text with a log: a select list that names the log's column
// (the registered row id, or a column log's own column) logs the rows it
// fetches; one that lacks it has no statement of the layer's to take the
// column, and the execution answers -1 with nothing logged.
TEST_F(ClEditAutoLog, AFreeSqlTextLogsByTheColumnItSelectsOrIsRefused) {
    const struct {
        const char* label;
        const char16_t* sql;
        LONG type; // 1 the table's row ids, 3 a column's values
        int execute;
        const char* reference; // the rows, then the log's ids
    } cases[] = {
        {"the row id selected", u"SELECT ID, NAME FROM cl_alog WHERE GRP = 1", 1, 0,
         "SELECT id FROM zel.cl_alog WHERE grp = 1"},
        {"the row id second, qualified", u"SELECT NAME, cl_alog.ID FROM cl_alog WHERE ID < 6", 1, 0,
         "SELECT id FROM zel.cl_alog WHERE id < 6"},
        {"no row id", u"SELECT NAME FROM cl_alog WHERE GRP = 1", 1, -1, nullptr},
        {"the column selected", u"SELECT GRP, NAME FROM cl_alog WHERE ID BETWEEN 3 AND 9", 3, 0,
         "SELECT DISTINCT grp FROM zel.cl_alog WHERE id BETWEEN 3 AND 9 AND grp > 0"},
        {"no column", u"SELECT ID, NAME FROM cl_alog WHERE ID > 10", 3, -1, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG", &name, k.type, k.type == 3 ? u"GRP" : nullptr);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        // The log goes to the stream before its text: a prepared text
        // takes none (-128).
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        ASSERT_EQ(ZE_stream_prepare_sqlW(s, k.sql), 0);
        EXPECT_EQ(ZE_stream_set_logfile(s, fd, FALSE), -128);
        ASSERT_EQ(ZE_stream_execute(s), k.execute);
        int rows = 0, rc = 0;
        while (k.execute == 0 && (rc = ZE_stream_fetch(s)) == 0)
            ++rows;
        const Ids want = k.reference ? idsOfRows(k.reference) : Ids{};
        if (k.execute == 0) {
            EXPECT_EQ(rc, -4);
        }
        if (k.execute == 0 && k.type == 1) {
            EXPECT_EQ(rows, static_cast<int>(want.size()));
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), want);
    }
}

// A query of a table with an XML column and a log of the table's rows:
// whether or not the select list names the row id, the documents arrive
// whole and the log holds exactly the rows fetched (the log's column rides
// behind the document's).
TEST_F(ClEditAutoLog, AQueryOfAnXmlColumnLogsTheRowsItFetches) {
    ZE_table_deleteW(c_, u"cl_alog_xml");
    raw("DROP TABLE IF EXISTS zel.cl_alog_xml");
    raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_ALOG_XML'");
    ASSERT_EQ(run(u"CREATE TABLE cl_alog_xml (id NUMBER(10) NOT NULL, name VARCHAR2(20))"), 0);
    ASSERT_TRUE(raw(zelclient::registryInsert("CL_ALOG_XML", "ID", 1)));
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_alog_xml", u"doc"), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c_, col), 0);
    ZE_xmlcolumninfo_free(col);
    // Rows 1-8; every third without a document.
    auto docOf = [](LONG id) {
        return id % 3 == 0 ? std::string() : "<row><n>" + std::to_string(id) + "</n></row>";
    };
    {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* columns[] = {u"ID", u"NAME", u"DOC"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_alog_xml", 3, columns), 0);
        for (LONG id = 1; id <= 8; ++id) {
            ZE_XMLDOCHANDLE h = nullptr;
            ASSERT_EQ(ZE_xmldoc_create(&h), 0);
            const std::string d = docOf(id);
            ASSERT_EQ(ZE_xmldoc_set_text(h, static_cast<LONG>(d.size()), d.data()), 0);
            const std::u16string name = u"n" + zelclient::wide(std::to_string(id));
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_stringW(s, 2, name.c_str()), 0);
            ASSERT_EQ(ZE_stream_set_xml(s, 3, d.empty() ? nullptr : &h->stored), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << id;
            ZE_xmldoc_free(h);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    const struct {
        const char* label;
        std::vector<const WCHAR*> cols;
        const char16_t* where;
        BOOL only;
    } cases[] = {
        {"the name and the document", {u"NAME", u"DOC"}, u"ID > 2", FALSE},
        {"the document alone", {u"DOC"}, u"ID <= 5", FALSE},
        {"the document before the id", {u"DOC", u"ID"}, u"ID BETWEEN 2 AND 7", FALSE},
        {"the document alone, log only", {u"DOC"}, u"ID >= 4", TRUE},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG_XML", &name);
        WCHAR t0[] = u"CL_ALOG_XML";
        WCHAR* tables[] = {t0};
        std::u16string where(k.where);
        ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const SHORT n = static_cast<SHORT>(k.cols.size());
        std::vector<const WCHAR*> cols = k.cols;
        ASSERT_EQ(ZE_stream_queryW(s, n, cols.data(), &construct), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, k.only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        SHORT got_columns = 0;
        EXPECT_EQ(ZE_stream_num_result_columns(s, &got_columns), 0);
        EXPECT_EQ(got_columns, n);
        const SHORT doc_column = k.cols[0] == std::u16string(u"DOC") ? 1 : 2;
        std::multiset<std::string> docs;
        int rc = 0;
        while (!k.only && (rc = ZE_stream_fetch(s)) == 0) {
            ZE_XMLDOCHANDLE h = nullptr;
            ASSERT_EQ(ZE_xmldoc_create(&h), 0);
            const int got = ZE_stream_get_xml(s, doc_column, &h->stored);
            std::string text;
            if (got == 0) {
                LONG length = 0;
                ASSERT_EQ(ZE_xmldoc_get_length(h, &length), 0);
                text.assign(size_t(length), '\0');
                ASSERT_EQ(ZE_xmldoc_get_text(h, text.data()), 0);
            } else {
                EXPECT_EQ(got, -1004);
            }
            docs.insert(text);
            ZE_xmldoc_free(h);
        }
        EXPECT_EQ(rc, k.only ? 0 : -4);
        const std::u16string w16(k.where);
        const std::string sql =
            "SELECT id FROM zel.cl_alog_xml WHERE " + std::string(w16.begin(), w16.end());
        const Ids want = idsOfRows(sql);
        if (!k.only) {
            std::multiset<std::string> expected;
            for (LONG id : want)
                expected.insert(docOf(id));
            EXPECT_EQ(docs, expected);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), want);
    }
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_alog_xml"), 0);
}

// A log file of another table: the insert and update streams refuse it
// (-24), and their rows are written without it; a query of the table
// refuses it too and reads its rows unlogged.
TEST_F(ClEditAutoLog, ALogFileOfAnotherTableIsRefused) {
    std::u16string name;
    const ZE_LOG fd = openLog(u"CL_ALOG_OTHER", &name);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"ID", u"NAME"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_alog", 2, cols), 0);
    EXPECT_EQ(ZE_stream_set_logfile(s, fd, FALSE), -24);
    LONG id = 500;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
    ASSERT_EQ(ZE_stream_set_stringW(s, 2, u"unlogged"), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_close(s, 1), 0);
    const WCHAR* name_col[] = {u"NAME"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_alog", 1, name_col, u"id = 500"), 0);
    EXPECT_EQ(ZE_stream_set_logfile(s, fd, FALSE), -24);
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"still"), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_close(s, 1), 0);
    WCHAR table[] = u"CL_ALOG";
    WCHAR* tables[] = {table};
    WCHAR where[] = u"ID = 500";
    ZE_SQL_CONSTRUCTW construct{1, tables, where};
    const WCHAR* id_col[] = {u"ID"};
    ASSERT_EQ(ZE_stream_queryW(s, 1, id_col, &construct), 0);
    EXPECT_EQ(ZE_stream_set_logfile(s, fd, FALSE), -24);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    LONG got = 0;
    EXPECT_EQ(ZE_stream_get_integer(s, 1, &got), 0);
    EXPECT_EQ(got, 500);
    EXPECT_EQ(ZE_stream_fetch(s), -4);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(idsOf(name), Ids{});
    EXPECT_EQ(idsOfRows("SELECT id FROM zel.cl_alog WHERE name = 'still'"), Ids{500});
}

// Rows inserted in a state of a multiversion table, one at a time and
// buffered, their ids given by the engine: the log file holds exactly the
// ids of the state's rows in the adds table; an update in the state logs
// the rows it gave new versions.
TEST_F(ClEditAutoLog, EditsInAStateLogTheRowIdsOfTheStatesRows) {
    const std::string reg_id = zelclient::joinedRows(
        "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_ALOG_MV'");
    ASSERT_FALSE(reg_id.empty());
    const ZE_INT64 state = newState();
    ASSERT_GT(state, 0);
    std::u16string name;
    const ZE_LOG fd = openLog(u"CL_ALOG_MV", &name);
    for (BOOL buffered : {FALSE, TRUE}) {
        SCOPED_TRACE(buffered);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        const WCHAR* cols[] = {u"ID", u"VAL"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_alog_mv", 2, cols), 0);
        ASSERT_EQ(ZE_stream_set_write_mode(s, buffered), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        for (LONG v = 0; v < 12; ++v) {
            LONG val = 100 * (buffered + 1) + v;
            ASSERT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << v;
        }
        if (buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    const Ids want = idsOfRows("SELECT id FROM zel.a" + reg_id +
                               " WHERE zel_state_id = " + std::to_string(state));
    EXPECT_EQ(want.size(), 24u);
    EXPECT_EQ(idsOf(name), want);
    // An update in the state: the base rows it gives new versions.
    const ZE_LOG upd = openLog(u"CL_ALOG_MV", &name);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
    const WCHAR* val_col[] = {u"VAL"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_alog_mv", 1, val_col, u"VAL <= 20"), 0);
    ASSERT_EQ(ZE_stream_set_logfile(s, upd, FALSE), 0);
    LONG val = 5;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &val), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_log_close(c_, upd), 0);
    EXPECT_EQ(idsOf(name), (Ids{1, 2}));
    EXPECT_EQ(idsOfRows("SELECT id FROM zel.a" + reg_id +
                        " WHERE val = 5 AND zel_state_id = " + std::to_string(state)),
              (Ids{1, 2}));
}

// A query in a state that names no row-id column, in the order it asks
// for: the log holds the ids of the state's rows it delivered (the base
// rows' new versions among them), and the log-only query's log the same.
TEST_F(ClEditAutoLog, AQueryInAStateLogsTheStatesRowsItReads) {
    const std::string reg_id = zelclient::joinedRows(
        "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_ALOG_MV'");
    ASSERT_FALSE(reg_id.empty());
    const ZE_INT64 state = newState();
    ASSERT_GT(state, 0);
    ASSERT_NO_FATAL_FAILURE(editInState(state, 100, 112, u"VAL <= 20"));
    ZE_STREAM s = nullptr;
    const Ids state_rows = idsOfRows(
        "SELECT id FROM zel.a" + reg_id +
        " WHERE (val <= 5 OR val BETWEEN 104 AND 109) AND zel_state_id = " + std::to_string(state));
    ASSERT_EQ(state_rows.size(), 8u);
    for (BOOL only : {FALSE, TRUE}) {
        SCOPED_TRACE(only);
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG_MV", &name);
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        ZE_QUERYINFO qi = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"VAL";
        WCHAR* cols[] = {c0};
        WCHAR t0[] = u"CL_ALOG_MV";
        WCHAR* tables[] = {t0};
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 1, cols), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        EXPECT_EQ(ZE_queryinfo_set_where_clauseW(qi, u"VAL <= 5 OR VAL BETWEEN 104 AND 109"), 0);
        EXPECT_EQ(ZE_queryinfo_set_by_clauseW(qi, u"ORDER BY VAL DESC"), 0);
        ASSERT_EQ(ZE_stream_query_with_info(s, qi), 0);
        ZE_queryinfo_free(qi);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        std::vector<LONG> vals;
        int rc = 0;
        while (!only && (rc = ZE_stream_fetch(s)) == 0) {
            LONG v = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &v), 0);
            vals.push_back(v);
            // Nothing behind the query's own column.
            WCHAR text[12] = {0};
            EXPECT_NE(ZE_stream_get_stringW(s, 2, text), 0);
        }
        EXPECT_EQ(rc, only ? 0 : -4);
        if (!only) {
            EXPECT_EQ(vals, (std::vector<LONG>{109, 108, 107, 106, 105, 104, 5, 5}));
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), state_rows);
    }
}

// A difference read (a state against the base state) whose select list
// names no row id logs exactly the rows the same read delivers when it
// names them, for each kind of difference.
TEST_F(ClEditAutoLog, ADifferenceReadLogsTheRowsItDelivers) {
    const ZE_INT64 state = newState();
    ASSERT_GT(state, 0);
    ASSERT_NO_FATAL_FAILURE(editInState(state, 100, 106, u"VAL = 10"));
    // The first column of each row the difference read delivers, with the
    // log file given (0: none).
    auto read = [&](const WCHAR* column, LONG type, ZE_LOG fd, Ids* out) {
        ZE_STREAM q = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &q), 0);
        ASSERT_EQ(ZE_stream_set_state64(q, state, 0, type), 0);
        WCHAR t0[] = u"CL_ALOG_MV";
        WCHAR* tables[] = {t0};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        const WCHAR* cols[] = {column};
        ASSERT_EQ(ZE_stream_queryW(q, 1, cols, &construct), 0);
        if (fd != 0) {
            ASSERT_EQ(ZE_stream_set_logfile(q, fd, FALSE), 0);
        }
        ASSERT_EQ(ZE_stream_execute(q), 0);
        int rc = 0;
        while ((rc = ZE_stream_fetch(q)) == 0) {
            LONG v = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &v), 0);
            out->insert(v);
        }
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(ZE_stream_free(q), 0);
    };
    std::set<LONG> kinds_with_rows;
    for (LONG type : {LONG{2}, LONG{9}, LONG{10}}) {
        SCOPED_TRACE(type);
        Ids ids, vals;
        read(u"ID", type, 0, &ids);
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG_MV", &name);
        read(u"VAL", type, fd, &vals);
        EXPECT_EQ(vals.size(), ids.size());
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), ids);
        if (!ids.empty())
            kinds_with_rows.insert(type);
    }
    EXPECT_FALSE(kinds_with_rows.empty());
}

// The predefined summaries of the rows a state added to and deleted from
// the versioned table, with a log of the table's rows: their first column
// is the row id of each summarised row, and the log holds exactly the row
// ids the query delivers, the log-only query's too. (The log file is
// attached before the query is defined.)
TEST_F(ClEditAutoLog, APredefinedSummaryLogsTheRowsItSummarises) {
    const ZE_INT64 state = newState();
    ASSERT_GT(state, 0);
    ASSERT_NO_FATAL_FAILURE(editInState(state, 100, 106, u"VAL = 10 OR VAL = 102"));
    const WCHAR* tables[] = {u"cl_alog_mv"};
    auto run = [&](LONG kind, ZE_LOG fd, BOOL only, Ids* out) {
        ZE_STREAM q = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &q), 0);
        ASSERT_EQ(ZE_stream_set_state64(q, state, 0, 11), 0);
        // The log file goes with the stream before its query is defined
        // (the client refuses it on a predefined query's stream).
        if (fd != 0) {
            ASSERT_EQ(ZE_stream_set_logfile(q, fd, only), 0);
        }
        ASSERT_EQ(ZE_stream_query_using_predefinedW(q, 1, tables, kind), 0);
        if (fd != 0) {
            EXPECT_EQ(ZE_stream_set_logfile(q, fd, only), -128);
        }
        ASSERT_EQ(ZE_stream_execute(q), 0);
        int rc = 0;
        while (!only && (rc = ZE_stream_fetch(q)) == 0) {
            LONG v = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &v), 0);
            out->insert(v);
        }
        EXPECT_EQ(rc, only ? 0 : -4);
        EXPECT_EQ(ZE_stream_free(q), 0);
    };
    for (LONG kind : {LONG{1}, LONG{2}}) {
        for (BOOL only : {FALSE, TRUE}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " only " << only);
            Ids want, got;
            run(kind, 0, FALSE, &want);
            EXPECT_FALSE(want.empty());
            std::u16string name;
            const ZE_LOG fd = openLog(u"CL_ALOG_MV", &name);
            run(kind, fd, only, &got);
            if (!only) {
                EXPECT_EQ(got, want);
            }
            EXPECT_EQ(ZE_log_close(c_, fd), 0);
            EXPECT_EQ(idsOf(name), want);
        }
    }
}

// A stream that ran a predefined summary, closed, runs the query it is
// given next: a free statement and a query of another table deliver their
// own rows, not the summary's again.
TEST_F(ClEditAutoLog, AStreamAfterAPredefinedSummaryRunsTheNextQuery) {
    const ZE_INT64 state = newState();
    ASSERT_GT(state, 0);
    ASSERT_NO_FATAL_FAILURE(editInState(state, 100, 106, u"VAL = 10"));
    const WCHAR* tables[] = {u"cl_alog_mv"};
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    auto firstColumn = [&]() {
        Ids out;
        int rc = 0;
        while ((rc = ZE_stream_fetch(q)) == 0) {
            LONG v = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &v), 0);
            out.insert(v);
        }
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(ZE_stream_close(q, TRUE), 0);
        return out;
    };
    ASSERT_EQ(ZE_stream_set_state64(q, state, 0, 11), 0);
    ASSERT_EQ(ZE_stream_query_using_predefinedW(q, 1, tables, 1), 0);
    ASSERT_EQ(ZE_stream_execute(q), 0);
    EXPECT_FALSE(firstColumn().empty());
    ASSERT_EQ(ZE_stream_set_state64(q, 0, 0, 0), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(q, u"SELECT grp FROM cl_alog WHERE id = 7"), 0);
    ASSERT_EQ(ZE_stream_execute(q), 0);
    EXPECT_EQ(firstColumn(), (Ids{3}));
    WCHAR t0[] = u"CL_ALOG";
    WCHAR* plain[] = {t0};
    WCHAR where[] = u"ID > 17";
    ZE_SQL_CONSTRUCTW construct{1, plain, where};
    const WCHAR* cols[] = {u"ID"};
    ASSERT_EQ(ZE_stream_queryW(q, 1, cols, &construct), 0);
    ASSERT_EQ(ZE_stream_execute(q), 0);
    EXPECT_EQ(firstColumn(), (Ids{18, 19, 20}));
    EXPECT_EQ(ZE_stream_free(q), 0);
}

// A query of a long binary column whose select list names no row id: the
// row ids its values are read by and the log's column both ride behind the
// query's own, and the log holds exactly the rows whose values arrive.
TEST_F(ClEditAutoLog, AQueryOfALongBinaryColumnLogsTheRowsItFetches) {
    const bool db2 = zelproduct::onDb2();
    raw("DROP TABLE IF EXISTS zel.cl_alog_raw");
    raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_ALOG_RAW'");
    ASSERT_EQ(run(db2 ? u"CREATE TABLE cl_alog_raw (id NUMBER(10) NOT NULL, pic BLOB)"
                      : u"CREATE TABLE cl_alog_raw (id NUMBER(10) NOT NULL, pic LONG RAW)"),
              0);
    // Row i holds i * 1000 bytes, each the byte i.
    ASSERT_TRUE(raw("INSERT INTO zel.cl_alog_raw SELECT i, decode(repeat(lpad(to_hex(i), 2, "
                    "'0'), i * 1000), 'hex') FROM generate_series(1, 8) AS i"));
    ASSERT_TRUE(raw(zelclient::registryInsert("CL_ALOG_RAW", "ID", 1)));
    for (BOOL only : {FALSE, TRUE}) {
        SCOPED_TRACE(only);
        std::u16string name;
        const ZE_LOG fd = openLog(u"CL_ALOG_RAW", &name);
        WCHAR t0[] = u"CL_ALOG_RAW";
        WCHAR* tables[] = {t0};
        WCHAR where[] = u"ID BETWEEN 3 AND 6";
        ZE_SQL_CONSTRUCTW construct{1, tables, where};
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"PIC"};
        ASSERT_EQ(ZE_stream_queryW(s, 1, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        Ids values; // the id each value spells, checked whole
        int rc = 0;
        while (!only && (rc = ZE_stream_fetch(s)) == 0) {
            ZE_BLOB_INFO body{0, nullptr};
            ASSERT_EQ(ZE_stream_get_blob(s, 1, &body), 0);
            const LONG id = body.blob_length > 0 ? LONG(uint8_t(body.blob_buffer[0])) : 0;
            EXPECT_EQ(body.blob_length, id * 1000);
            EXPECT_EQ(std::string(body.blob_buffer, size_t(body.blob_length)),
                      std::string(size_t(body.blob_length), char(id)));
            values.insert(id);
            ZES_free(body.blob_buffer);
        }
        EXPECT_EQ(rc, only ? 0 : -4);
        if (!only) {
            EXPECT_EQ(values, (Ids{3, 4, 5, 6}));
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), (Ids{3, 4, 5, 6}));
    }
    raw("DROP TABLE IF EXISTS zel.cl_alog_raw");
    raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_ALOG_RAW'");
}

// ---- Logs of a layer -------------------------------------------------------------------

// A layer of squares on cl_alyr (ID the engine's row id, VAL) in the storage
// kind of the fixture.
class ClEditAutoLogLayer : public ClAutoLogKit {
  protected:
    virtual ULONG storage() const = 0;
    // The table has registered row ids.
    virtual bool rowIds() const { return true; }
    // The layer's shapes carry annotation.
    virtual bool annotated() const { return false; }
    LONG bufferBytes() const override { return 65536; }
    void SetUp() override {
        ClAutoLogKit::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        drop();
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1)};
        ASSERT_EQ(ZE_table_createW(c_, u"cl_alyr", 2, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_alyr", ref_, storage(), annotated()));
        // ID becomes the engine's row-id column.
        if (rowIds()) {
            ASSERT_EQ(zelclient::setMultiversion(c_, &reg_, u"CL_ALYR", 0), 0);
        }
    }
    void TearDown() override {
        if (c_ != nullptr)
            drop();
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClAutoLogKit::TearDown();
    }
    void drop() {
        if (c_ == nullptr)
            return;
        if (reg_ != nullptr && ZE_registration_get_infoW(c_, u"CL_ALYR", reg_) == 0 &&
            ZE_reginfo_is_multiversion(reg_) != 0)
            zelclient::setMultiversion(c_, &reg_, u"CL_ALYR", 0);
        ZE_layer_deleteW(c_, u"cl_alyr", u"shape");
        ZE_table_deleteW(c_, u"cl_alyr");
    }
    // Rows of the values through one insert stream with the log file; the
    // row of every third value has no shape.
    void insertRows(ZE_LOG fd, BOOL buffered, LONG from, LONG count) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_alyr", 3, cols), 0);
        ASSERT_EQ(ZE_stream_set_write_mode(s, buffered), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        for (LONG val = from; val < from + count; ++val) {
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
            const double x = -110.0 + (val % 100) / 100.0;
            const ZE_ENVELOPE e{x, 46.0, x + 0.05, 46.05};
            ASSERT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
            if (annotated()) {
                ZE_ANNO anno = nullptr;
                ASSERT_EQ(ZE_anno_create(&anno), 0);
                const std::u16string text = u"v" + zelclient::wide(std::to_string(val));
                ASSERT_EQ(ZE_anno_set_textW(anno, text.c_str()), 0);
                ASSERT_EQ(ZE_shape_set_anno(shape, anno), 0);
                ZE_anno_free(anno);
            }
            // (Without the engine's row ids the row's id is its value.)
            if (!rowIds()) {
                ASSERT_EQ(ZE_stream_set_integer(s, 1, &val), 0);
            }
            ASSERT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 3, val % 3 == 0 ? nullptr : shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << val;
            ZE_shape_free(shape);
        }
        if (buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
    }
    // The ids of the rows a query by the log file reads.
    Ids rowsThrough(const std::u16string& log) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID"};
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_alyr")};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        Ids rows;
        EXPECT_EQ(ZE_stream_query_logfileW(s, log.c_str(), 1, cols, &construct), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            rows.insert(id);
        }
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rows;
    }

    void layerLogCase();
    void layerQueryCase();
    void joinedQueryCase();
    void featuresOnlyCase();
    void longBinaryCase(bool joined, bool versioned = false);
    void summaryCase();

    ZE_COORDREF ref_ = nullptr;
    ZE_REGINFO* reg_ = nullptr;
};

class ClEditAutoLogBinaryLayer : public ClEditAutoLogLayer {
  protected:
    ULONG storage() const override { return 0x1000000; }
};
// The binary layer on a table whose registration names no row-id column.
class ClEditAutoLogBinaryLayerNoRowIds : public ClEditAutoLogLayer {
  protected:
    ULONG storage() const override { return 0x1000000; }
    bool rowIds() const override { return false; }
};
// The binary layer whose shapes carry annotation: the feature rows' hidden
// annotation columns come behind the log's column.
class ClEditAutoLogAnnoLayer : public ClEditAutoLogLayer {
  protected:
    ULONG storage() const override { return 0x1000000; }
    bool annotated() const override { return true; }
};
class ClEditAutoLogStLayer : public ClEditAutoLogLayer {
  protected:
    ULONG storage() const override { return 0x4000000; }
};
class ClEditAutoLogSdoLayer : public ClEditAutoLogLayer {
  protected:
    ULONG storage() const override { return 0x8000000; }
};

// A log of the layer: inserted rows (at once and buffered) and updated
// rows put the ids of their features into it (a row without a shape none),
// and a query by the log file reads exactly those rows back.
void ClEditAutoLogLayer::layerLogCase() {
    std::u16string name;
    ZE_LOG fd = openLog(u"CL_ALYR", &name, 2, u"SHAPE");
    insertRows(fd, FALSE, 100, 6);
    insertRows(fd, TRUE, 200, 40);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(idsOf(name, true).size(), 31u);
    EXPECT_EQ(rowsThrough(name), idsOfRows("SELECT id FROM zel.cl_alyr WHERE NOT (shape IS NULL)"));
    EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
    // An update of some rows (with and without shapes) by a where clause.
    fd = openLog(u"CL_ALYR", &name, 2, u"SHAPE");
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* val_col[] = {u"VAL"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_alyr", 1, val_col, u"VAL >= 200 AND VAL < 210"), 0);
    ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
    LONG val = 7;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &val), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(idsOf(name, true).size(), 7u);
    EXPECT_EQ(rowsThrough(name),
              idsOfRows("SELECT id FROM zel.cl_alyr WHERE NOT (shape IS NULL) AND val = 7"));
    EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
}

// A query of the layer under a spatial filter with a log of the layer or
// of the table's rows: the ids of the rows that pass the filter go into
// the log once each, whether the select list names the shape, only the row
// id or neither, in the order the query asks for or none; the log-only
// query sends none of the rows.
void ClEditAutoLogLayer::layerQueryCase() {
    std::u16string name;
    ZE_LOG fd = openLog(u"CL_ALYR", &name, 2, u"SHAPE");
    insertRows(fd, TRUE, 200, 40);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
    // Shapes of values 203 to 212 (of those with a shape) meet the box.
    const Ids want = idsOfRows(
        "SELECT id FROM zel.cl_alyr WHERE NOT (shape IS NULL) AND val BETWEEN 203 AND 212");
    ASSERT_FALSE(want.empty());
    const struct {
        const char* label;
        std::vector<const WCHAR*> cols;
        BOOL only;
        LONG type; // 1 the table's row ids, 2 the layer's features
        const char16_t* by;
    } cases[] = {
        {"the value and the shape", {u"VAL", u"shape"}, FALSE, 2, nullptr},
        {"the row id", {u"ID"}, FALSE, 2, nullptr},
        {"the row id and the shape, log only", {u"ID", u"shape"}, TRUE, 2, nullptr},
        {"the value alone", {u"VAL"}, FALSE, 2, nullptr},
        {"the value alone, log only", {u"VAL"}, TRUE, 2, nullptr},
        {"rows: the value and the shape", {u"VAL", u"shape"}, FALSE, 1, nullptr},
        {"rows: the value alone", {u"VAL"}, FALSE, 1, nullptr},
        {"rows: the value alone, log only", {u"VAL"}, TRUE, 1, nullptr},
        {"rows: the value in its order", {u"VAL"}, FALSE, 1, u"ORDER BY VAL DESC"},
        {"rows: the row id", {u"ID", u"VAL"}, FALSE, 1, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        fd = k.type == 2 ? openLog(u"CL_ALYR", &name, 2, u"SHAPE") : openLog(u"CL_ALYR", &name);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ZE_QUERYINFO qi = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
        std::vector<std::u16string> names(k.cols.begin(), k.cols.end());
        std::vector<WCHAR*> cols;
        for (std::u16string& c : names)
            cols.push_back(&c[0]);
        WCHAR t0[] = u"cl_alyr";
        WCHAR* tables[] = {t0};
        const SHORT n = static_cast<SHORT>(cols.size());
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, n, cols.data()), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        if (k.by != nullptr) {
            EXPECT_EQ(ZE_queryinfo_set_by_clauseW(qi, k.by), 0);
        }
        ASSERT_EQ(ZE_stream_query_with_info(s, qi), 0);
        ZE_queryinfo_free(qi);
        ZE_SHAPE box = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &box), 0);
        const ZE_ENVELOPE e{-109.925, 45.9, -109.875, 46.1};
        ASSERT_EQ(ZE_shape_generate_rectangle(&e, box), 0);
        ZE_FILTER f = shapeFilter(u"cl_alyr", box, SM_ENVP);
        ASSERT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f), 0);
        ZE_shape_free(box);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, k.only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        SHORT got_columns = 0;
        EXPECT_EQ(ZE_stream_num_result_columns(s, &got_columns), 0);
        EXPECT_EQ(got_columns, n);
        std::vector<LONG> vals;
        int rc = 0;
        while (!k.only && (rc = ZE_stream_fetch(s)) == 0) {
            LONG v = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &v), 0);
            vals.push_back(v);
        }
        EXPECT_EQ(rc, k.only ? 0 : -4);
        EXPECT_EQ(vals.size(), k.only ? 0u : want.size());
        if (k.by != nullptr) {
            EXPECT_TRUE(std::is_sorted(vals.rbegin(), vals.rend()));
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_count(c_, fd), static_cast<int>(want.size()));
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(rowsThrough(name), want);
        EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
    }
    // Without a filter a query of the value alone logs the feature of each
    // row it fetches that has one, whether it names the row id or not.
    for (const WCHAR* column : {u"VAL", u"ID"}) {
        SCOPED_TRACE(std::u16string(column) == u"ID" ? "the row id" : "the value");
        fd = openLog(u"CL_ALYR", &name, 2, u"SHAPE");
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_alyr")};
        ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(u"VAL BETWEEN 203 AND 212")};
        const WCHAR* cols[] = {column};
        ASSERT_EQ(ZE_stream_queryW(s, 1, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, FALSE), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        SHORT got_columns = 0;
        EXPECT_EQ(ZE_stream_num_result_columns(s, &got_columns), 0);
        EXPECT_EQ(got_columns, 1);
        size_t rows = 0;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0)
            ++rows;
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(rows, 10u);
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(rowsThrough(name), want);
        EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
    }
}

// A query of the layer's rows with their shapes joined to the feature
// table (query type 2) and a log of the table's rows: every row it
// delivers (those without a shape among them) goes into the log once, and
// its shape is handed out as without the log.
void ClEditAutoLogLayer::joinedQueryCase() {
    std::u16string name;
    ZE_LOG fd = openLog(u"CL_ALYR", &name, 2, u"SHAPE");
    insertRows(fd, TRUE, 200, 40);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
    const Ids want = idsOfRows("SELECT id FROM zel.cl_alyr WHERE val BETWEEN 203 AND 212");
    const Ids shaped = idsOfRows(
        "SELECT val FROM zel.cl_alyr WHERE NOT (shape IS NULL) AND val BETWEEN 203 AND 212");
    ASSERT_EQ(want.size(), 10u);
    for (BOOL only : {FALSE, TRUE}) {
        SCOPED_TRACE(only);
        fd = openLog(u"CL_ALYR", &name);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ZE_QUERYINFO qi = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"VAL";
        WCHAR c1[] = u"shape";
        WCHAR* cols[] = {c0, c1};
        WCHAR t0[] = u"cl_alyr";
        WCHAR* tables[] = {t0};
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 2, cols), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        EXPECT_EQ(ZE_queryinfo_set_where_clauseW(qi, u"VAL BETWEEN 203 AND 212"), 0);
        EXPECT_EQ(ZE_queryinfo_set_query_type(qi, ZE_QUERYTYPE_JFA), 0);
        ASSERT_EQ(ZE_stream_query_with_info(s, qi), 0);
        ZE_queryinfo_free(qi);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        Ids with_shape;
        size_t rows = 0;
        int rc = 0;
        while (!only && (rc = ZE_stream_fetch(s)) == 0) {
            ++rows;
            LONG v = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &v), 0);
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
            if (ZE_stream_get_shape(s, 2, shape) == 0 && !ZE_shape_is_nil(shape))
                with_shape.insert(v);
            ZE_shape_free(shape);
        }
        EXPECT_EQ(rc, only ? 0 : -4);
        if (!only) {
            EXPECT_EQ(rows, want.size());
            EXPECT_EQ(with_shape, shaped);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), want);
    }
}

// A query of the shape column alone, with no condition, reads its layer's
// features; with a log of the table's rows it reads the table's rows
// instead: every row (those without a shape among them) is delivered and
// logged by its row id, not by its feature's id.
void ClEditAutoLogLayer::featuresOnlyCase() {
    std::u16string name;
    ZE_LOG fd = openLog(u"CL_ALYR", &name, 2, u"SHAPE");
    insertRows(fd, TRUE, 200, 40);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
    const Ids want = idsOfRows("SELECT id FROM zel.cl_alyr");
    const size_t shaped = idsOfRows("SELECT id FROM zel.cl_alyr WHERE NOT (shape IS NULL)").size();
    ASSERT_EQ(want.size(), 40u);
    for (BOOL only : {FALSE, TRUE}) {
        SCOPED_TRACE(only);
        fd = openLog(u"CL_ALYR", &name);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_alyr")};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        const WCHAR* cols[] = {u"shape"};
        ASSERT_EQ(ZE_stream_queryW(s, 1, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        size_t rows = 0, with_shape = 0;
        int rc = 0;
        while (!only && (rc = ZE_stream_fetch(s)) == 0) {
            ++rows;
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
            if (ZE_stream_get_shape(s, 1, shape) == 0 && !ZE_shape_is_nil(shape))
                ++with_shape;
            ZE_shape_free(shape);
        }
        EXPECT_EQ(rc, only ? 0 : -4);
        if (!only) {
            EXPECT_EQ(rows, want.size());
            EXPECT_EQ(with_shape, shaped);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(name), want);
    }
}

// A long binary column beside the shapes: each row's value spells its VAL
// (its bytes VAL modulo 256, 40 times VAL of them, 320 times for every
// fourth value, past the first piece a fetch reads). A query of the
// value and the long binary column under a spatial filter (a search), or
// joined to the feature table with the shapes (query type 2), with a log
// of the table's rows or of the layer: the row ids its long values are read
// by and the log's column ride behind the query's own, every value arrives
// whole and the log holds exactly the rows the query delivers.
void ClEditAutoLogLayer::longBinaryCase(bool joined, bool versioned) {
    std::u16string name;
    ZE_LOG fd = openLog(u"CL_ALYR", &name, 2, u"SHAPE");
    insertRows(fd, TRUE, 200, 40);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
    ASSERT_TRUE(raw(zelproduct::onDb2()
                        ? "ALTER TABLE zel.cl_alyr ADD COLUMN pic bytea"
                        : "ALTER TABLE zel.cl_alyr ADD COLUMN pic oracompat.long_raw"));
    ASSERT_TRUE(
        raw("UPDATE zel.cl_alyr SET pic = decode(repeat(lpad(to_hex(val::integer % 256), 2, '0'), "
            "CASE WHEN val::integer % 4 = 1 THEN 320 ELSE 40 END * val::integer), 'hex')"));
    auto bytes = [](LONG v) { return (v % 4 == 1 ? 320 : 40) * v; };
    // A multiversioned table is searched in its base state: its rows come
    // through the state's selection, the values by their branch's address.
    if (versioned) {
        ASSERT_EQ(zelclient::setMultiversion(c_, &reg_, u"CL_ALYR", 1), 0);
        ASSERT_EQ(ZE_registration_get_infoW(c_, u"CL_ALYR", reg_), 0);
        ASSERT_NE(ZE_reginfo_is_multiversion(reg_), 0);
    }
    const char* rows_sql =
        joined ? "SELECT id FROM zel.cl_alyr WHERE val BETWEEN 203 AND 212"
               : "SELECT id FROM zel.cl_alyr WHERE NOT (shape IS NULL) AND val BETWEEN 203 AND 212";
    const char* vals_sql =
        joined
            ? "SELECT val FROM zel.cl_alyr WHERE val BETWEEN 203 AND 212"
            : "SELECT val FROM zel.cl_alyr WHERE NOT (shape IS NULL) AND val BETWEEN 203 AND 212";
    const Ids want = idsOfRows(rows_sql), want_vals = idsOfRows(vals_sql);
    ASSERT_FALSE(want.empty());
    const struct {
        const char* label;
        LONG type; // 1 the table's row ids, 2 the layer's features
        BOOL only;
    } cases[] = {{"rows", 1, FALSE}, {"rows, log only", 1, TRUE}, {"features", 2, FALSE}};
    for (const auto& k : cases) {
        // A joined query's rows without a shape have no feature to log.
        if (joined && k.type == 2)
            continue;
        SCOPED_TRACE(k.label);
        fd = k.type == 2 ? openLog(u"CL_ALYR", &name, 2, u"SHAPE") : openLog(u"CL_ALYR", &name);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        if (versioned) {
            ASSERT_EQ(ZE_stream_set_state64(s, 0, 0, 0), 0);
        }
        ZE_QUERYINFO qi = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"VAL", c1[] = u"PIC", c2[] = u"shape";
        WCHAR* cols[] = {c0, c1, c2};
        WCHAR t0[] = u"cl_alyr";
        WCHAR* tables[] = {t0};
        const SHORT n = joined ? 3 : 2;
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, n, cols), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        if (joined) {
            EXPECT_EQ(ZE_queryinfo_set_where_clauseW(qi, u"VAL BETWEEN 203 AND 212"), 0);
            EXPECT_EQ(ZE_queryinfo_set_query_type(qi, ZE_QUERYTYPE_JFA), 0);
        }
        ASSERT_EQ(ZE_stream_query_with_info(s, qi), 0);
        ZE_queryinfo_free(qi);
        if (!joined) {
            ZE_FILTER f{};
            ASSERT_NO_FATAL_FAILURE(boxFilter(
                u"cl_alyr", ZE_ENVELOPE{-109.925, 45.9, -109.875, 46.1}, ref_, SM_ENVP, &f));
            ASSERT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f), 0);
            ZE_shape_free(f.shape);
        }
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, k.only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        SHORT got_columns = 0;
        EXPECT_EQ(ZE_stream_num_result_columns(s, &got_columns), 0);
        EXPECT_EQ(got_columns, n);
        Ids vals, with_shape;
        int rc = 0;
        while (!k.only && (rc = ZE_stream_fetch(s)) == 0) {
            LONG v = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &v), 0);
            vals.insert(v);
            ZE_BLOB_INFO body{0, nullptr};
            ASSERT_EQ(ZE_stream_get_blob(s, 2, &body), 0);
            EXPECT_EQ(body.blob_length, bytes(v)) << "value " << v;
            EXPECT_TRUE(
                std::string(body.blob_buffer, size_t(std::max<LONG>(body.blob_length, 0))) ==
                std::string(size_t(bytes(v)), char(v % 256)))
                << "value " << v;
            ZES_free(body.blob_buffer);
            if (joined) {
                ZE_SHAPE shape = nullptr;
                ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
                if (ZE_stream_get_shape(s, 3, shape) == 0 && !ZE_shape_is_nil(shape))
                    with_shape.insert(v);
                ZE_shape_free(shape);
            }
        }
        EXPECT_EQ(rc, k.only ? 0 : -4);
        if (!k.only) {
            EXPECT_EQ(vals, want_vals);
        }
        if (joined && !k.only) {
            EXPECT_EQ(with_shape, idsOfRows("SELECT val FROM zel.cl_alyr WHERE NOT (shape IS "
                                            "NULL) AND val BETWEEN 203 AND 212"));
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(rowsThrough(name), want);
        EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
    }
}

// The summaries of a stream whose spatial filter asks for its results: the
// rows the filter selects go through a log file of their own first (of the
// table's rows, or of the layer's features when the table has no row ids),
// and the layer's extent and statistics and a column's figures are those
// of exactly those rows.
void ClEditAutoLogLayer::summaryCase() {
    std::u16string name;
    ZE_LOG fd = openLog(u"CL_ALYR", &name, 2, u"SHAPE");
    insertRows(fd, TRUE, 200, 40);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(ZE_log_deleteW(c_, name.c_str()), 0);
    // Shapes of values 203 to 212 (of those with a shape) meet the box.
    const Ids vals = idsOfRows(
        "SELECT val FROM zel.cl_alyr WHERE NOT (shape IS NULL) AND val BETWEEN 203 AND 212");
    ASSERT_EQ(vals.size(), 7u);
    const ZE_ENVELOPE box{-109.925, 45.9, -109.875, 46.1};
    // Value v's square starts at x = -110 + (v % 100) / 100.
    const double minx = -110.0 + (*vals.begin() % 100) / 100.0;
    const double maxx = -110.0 + (*vals.rbegin() % 100) / 100.0 + 0.05;
    const std::vector<std::string> ids_before =
        zelclient::rows("SELECT count(*) FROM zel.zel_logfile_data");
    WCHAR t0[] = u"cl_alyr";
    WCHAR* tables[] = {t0};
    // The stream's filter stays for the summaries after its query closes.
    auto filtered = [&]() {
        ZE_STREAM f = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &f), 0);
        const WCHAR* cols[] = {u"VAL"};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        EXPECT_EQ(ZE_stream_queryW(f, 1, cols, &construct), 0);
        ZE_FILTER filter{};
        boxFilter(u"cl_alyr", box, ref_, SM_ENVP, &filter);
        EXPECT_EQ(ZE_stream_set_spatial_constraintsW(f, 2, TRUE, 1, &filter), 0);
        ZE_shape_free(filter.shape);
        EXPECT_EQ(ZE_stream_close(f, FALSE), 0);
        return f;
    };
    ZE_QUERYINFO q = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&q), 0);
    ASSERT_EQ(ZE_queryinfo_set_tablesW(q, 1, tables, nullptr), 0);
    ZE_STREAM s = filtered();
    ZE_ENVELOPE e{};
    LFLOAT minz = -1, maxz = -1;
    EXPECT_EQ(ZE_stream_calculate_layer_extent(s, q, &e, &minz, &maxz), 0);
    EXPECT_NEAR(e.minx, minx, 1e-6);
    EXPECT_NEAR(e.maxx, maxx, 1e-6);
    EXPECT_NEAR(e.miny, 46.0, 1e-6);
    EXPECT_NEAR(e.maxy, 46.05, 1e-6);
    EXPECT_EQ(ZE_stream_free(s), 0);
    // The shape statistics of a feature table or of the table's own shapes,
    // with the filter and without one: the squares are areas of 5 points
    // of 0.0025 square degrees, 0.2 degrees round.
    if (storage() == 0x1000000 || storage() == 0x4000000) {
        const size_t all = idsOfRows("SELECT id FROM zel.cl_alyr WHERE NOT (shape IS NULL)").size();
        const Ids ids = idsOfRows(
            "SELECT id FROM zel.cl_alyr WHERE NOT (shape IS NULL) AND val BETWEEN 203 AND 212");
        // The rows without a shape are no features: they are not counted
        // and leave the extent alone.
        for (const bool with_filter : {true, false}) {
            SCOPED_TRACE(with_filter ? "filtered" : "every row");
            if (with_filter) {
                s = filtered();
            } else {
                ASSERT_EQ(ZE_stream_create(c_, &s), 0);
            }
            ZE_LAYER_STATS stats{};
            EXPECT_EQ(ZE_stream_calculate_layer_statistics(s, q, &stats), 0);
            const LONG count = with_filter ? 7 : static_cast<LONG>(all);
            EXPECT_EQ(stats.counts[10], count);
            EXPECT_EQ(stats.counts[8], count); // areas
            EXPECT_EQ(stats.counts[1] + stats.counts[3] + stats.counts[5], 0);
            if (with_filter) {
                EXPECT_NEAR(stats.envelope.minx, minx, 1e-6);
                EXPECT_NEAR(stats.envelope.maxx, maxx, 1e-6);
            } else {
                EXPECT_NEAR(stats.envelope.minx, -110.0, 1e-6);
                EXPECT_NEAR(stats.envelope.maxx, -110.0 + 0.39 + 0.05, 1e-6);
            }
            EXPECT_NEAR(stats.envelope.miny, 46.0, 1e-6);
            EXPECT_NEAR(stats.envelope.maxy, 46.05, 1e-6);
            EXPECT_EQ(stats.extremes[2], 5);
            EXPECT_EQ(stats.extremes[3], 5);
            EXPECT_NEAR(stats.measures[4], 5.0, 1e-9);
            // Areas and lengths in the layer's coordinates, whichever way
            // the layer keeps its shapes.
            EXPECT_NEAR(stats.measures[0], 0.0025, 1e-9);
            EXPECT_NEAR(stats.measures[1], 0.0025, 1e-9);
            EXPECT_NEAR(stats.measures[2], 0.2, 1e-9);
            EXPECT_NEAR(stats.measures[3], 0.2, 1e-9);
            EXPECT_NEAR(stats.measures[5], 0.0025, 1e-9);
            EXPECT_NEAR(stats.measures[6], 0.2, 1e-9);
            if (storage() == 0x4000000) {
                // The features of the table's own shapes are its rows.
                if (with_filter) {
                    EXPECT_EQ(stats.extremes[0], *ids.begin());
                    EXPECT_EQ(stats.extremes[1], *ids.rbegin());
                }
            }
            EXPECT_EQ(ZE_stream_free(s), 0);
        }
        // The feature table keeps each square's own area and perimeter, as
        // the geometry of its envelope measures them.
        if (storage() == 0x1000000 && !zelproduct::onDb2()) {
            const std::vector<std::string> layer =
                zelclient::rows("SELECT layer_id FROM zel.layers WHERE table_name = 'CL_ALYR'");
            ASSERT_EQ(layer.size(), 1u);
            const std::string f = "zel.f" + layer[0];
            EXPECT_EQ(zelclient::rows("SELECT count(*) FROM " + f),
                      (std::vector<std::string>{std::to_string(all)}));
            EXPECT_EQ(zelclient::rows("SELECT count(*) FROM " + f +
                                      " WHERE abs(area - ST_Area(ST_MakeEnvelope(eminx, eminy, "
                                      "emaxx, emaxy))) > 1e-12 OR abs(len - "
                                      "ST_Perimeter(ST_MakeEnvelope(eminx, eminy, emaxx, "
                                      "emaxy))) > 1e-9"),
                      std::vector<std::string>{"0"});
        }
    }
    s = filtered();
    ZE_STATS* figures = nullptr;
    EXPECT_EQ(ZE_stream_calculate_table_statisticsW(s, u"VAL", 0x1f, q, 0, &figures), 0);
    if (figures != nullptr) {
        EXPECT_EQ(figures->count, 7);
        EXPECT_EQ(figures->min, double(*vals.begin()));
        EXPECT_EQ(figures->max, double(*vals.rbegin()));
        double sum = 0;
        for (LONG v : vals)
            sum += v;
        EXPECT_NEAR(figures->average, sum / 7, 1e-9);
        ZE_table_free_statsW(figures);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_queryinfo_free(q);
    // No temporary log file's ids are left.
    EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.zel_logfile_data"), ids_before);
}

} // namespace

TEST_F(ClEditAutoLogBinaryLayer, AQueryOfTheShapesAloneLogsEveryRowItFetches) {
    featuresOnlyCase();
}

TEST_F(ClEditAutoLogBinaryLayer, AJoinedQueryLogsEveryRowItFetches) {
    joinedQueryCase();
}

TEST_F(ClEditAutoLogAnnoLayer, AQueryOfTheShapesAloneLogsEveryRowItFetches) {
    featuresOnlyCase();
}

TEST_F(ClEditAutoLogAnnoLayer, AJoinedQueryLogsEveryRowItFetches) {
    joinedQueryCase();
}

TEST_F(ClEditAutoLogAnnoLayer, AFilteredQueryLogsTheFeaturesOfTheRowsItFetches) {
    layerQueryCase();
}

TEST_F(ClEditAutoLogBinaryLayer, TheLayersLogHoldsTheFeaturesOfTheRowsWritten) {
    layerLogCase();
}

TEST_F(ClEditAutoLogStLayer, TheLayersLogHoldsTheFeaturesOfTheRowsWritten) {
    layerLogCase();
}

TEST_F(ClEditAutoLogBinaryLayer, AFilteredQueryLogsTheFeaturesOfTheRowsItFetches) {
    layerQueryCase();
}

TEST_F(ClEditAutoLogStLayer, AFilteredQueryLogsTheFeaturesOfTheRowsItFetches) {
    layerQueryCase();
}

TEST_F(ClEditAutoLogSdoLayer, AFilteredQueryLogsTheFeaturesOfTheRowsItFetches) {
    layerQueryCase();
}

TEST_F(ClEditAutoLogBinaryLayer, AJoinedQueryOfALongBinaryColumnLogsTheRowsItFetches) {
    longBinaryCase(true);
}

TEST_F(ClEditAutoLogBinaryLayer, ASearchOfALongBinaryColumnLogsTheRowsItFetches) {
    longBinaryCase(false);
}

TEST_F(ClEditAutoLogStLayer, ASearchOfALongBinaryColumnLogsTheRowsItFetches) {
    longBinaryCase(false);
}

TEST_F(ClEditAutoLogSdoLayer, ASearchOfALongBinaryColumnLogsTheRowsItFetches) {
    longBinaryCase(false);
}

// The same searches of a multiversioned table in its base state.
TEST_F(ClEditAutoLogBinaryLayer, AVersionedSearchOfALongBinaryColumnLogsTheRowsItFetches) {
    longBinaryCase(false, true);
}

TEST_F(ClEditAutoLogStLayer, AVersionedSearchOfALongBinaryColumnLogsTheRowsItFetches) {
    longBinaryCase(false, true);
}

TEST_F(ClEditAutoLogSdoLayer, AVersionedSearchOfALongBinaryColumnLogsTheRowsItFetches) {
    longBinaryCase(false, true);
}

TEST_F(ClEditAutoLogBinaryLayer, SummariesOfAFilteredStreamAreOfTheRowsItSelects) {
    summaryCase();
}

TEST_F(ClEditAutoLogBinaryLayerNoRowIds, SummariesOfAFilteredStreamAreOfTheRowsItSelects) {
    // The table has no registered row ids (a layer on DB2 registers them:
    // there the summaries take the table's road).
    if (!zelproduct::onDb2()) {
        EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.table_registry WHERE table_name = "
                                  "'CL_ALYR' AND rowid_column IS NOT NULL AND rowid_column <> ''"),
                  std::vector<std::string>{"0"});
    }
    summaryCase();
}

TEST_F(ClEditAutoLogStLayer, SummariesOfAFilteredStreamAreOfTheRowsItSelects) {
    summaryCase();
}
