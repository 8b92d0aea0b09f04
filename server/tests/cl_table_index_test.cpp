// Table indexes, optimizer statistics, views and table locks from the
// client through the listener and the server, checked against the
// cluster's catalogue.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zelconninfo.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace clindex {

using namespace insttest;
using zelclient::rows;

// A UTF-16 text of ASCII characters as a narrow one.
std::string narrow(const WCHAR* text) {
    // A null pointer gives an empty string, just as an empty text does. The cast keeps the low
    // byte of each code unit, so the result is right for ASCII names and values such as those
    // stored here.
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Gives each test a connection and a fresh registered table cl_idx with three columns, four rows
// and no index. The tests check the client's return codes against the cluster's own catalogue,
// which they read with plain SQL.
class ClTableIndex : public ClStreamFixture {
  protected:
    // A fatal failure or a skip in the base SetUp only returns from that function, so it has to be
    // tested for here. Returning early leaves c null, which tells TearDown that there is nothing
    // to drop.
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        c = c_;
        // Objects left by an aborted run would make the table creation below fail, so the same
        // cleanup runs before and after each test.
        drop();
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"CODE", ZE_STRING_TYPE, 10, 0, 0),
            zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c, u"cl_idx", 3, defs, nullptr), 0);
        // Tests rely on these exact rows: the codes are all different, so a unique index on CODE
        // can be built, and row 3 has no name, which the view filters out and the statistics
        // count.
        ASSERT_TRUE(raw("INSERT INTO zel.cl_idx VALUES (1, 'a', 'Ash'), (2, 'b', 'Birch'), "
                        "(3, 'c', NULL), (4, 'd', 'Oak')"));
    }
    // The drops need the open connection, so they come before the base TearDown.
    void TearDown() override {
        if (c != nullptr)
            drop();
        ClStreamFixture::TearDown();
    }
    // Return codes are ignored because most of these objects don't exist in a given test. The
    // order matters: PostgreSQL refuses to drop a table that a view still depends on, so the view
    // goes before cl_idx, and the layer is deleted while its table is still there.
    void drop() {
        ZE_table_deleteW(c, u"cl_idx_v");
        raw("DROP VIEW IF EXISTS zel.cl_idx_v");
        raw("DROP TABLE IF EXISTS zel.cl_idx_plain");
        ZE_layer_deleteW(c, u"cl_idx", u"shape");
        ZE_table_deleteW(c, u"cl_idx");
    }

    // The table's indexes on the cluster: "name|definition" each.
    static std::vector<std::string> indexes() {
        // The sort by name gives a fixed order, so callers can compare whole vectors. PostgreSQL
        // shows the names in lower case whatever case the client used.
        return rows("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'zel' AND "
                    "tablename = 'cl_idx' ORDER BY indexname");
    }

    // The same handle as the base fixture's c_, not a second connection. It stays null until the
    // base SetUp has succeeded.
    ZE_CONNECTION c = nullptr;
};

// An index made alone and two made together are on the table, the
// description lists them with their columns, a rebuild keeps them, and the
// deleted ones are gone (one found from its name alone).
TEST_F(ClTableIndex, IndexesAreCreatedDescribedRebuiltAndDeleted) {
    ASSERT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"CODE", TRUE, TRUE, u"cl_idx_code", u""), 0);
    WCHAR* two_columns[] = {const_cast<WCHAR*>(u"NAME"), const_cast<WCHAR*>(u"ID")};
    WCHAR* one_column[] = {const_cast<WCHAR*>(u"NAME")};
    BOOL up[] = {TRUE, TRUE};
    // Zeroing the array matters twice: defs[0] never sets unique and so asks for a plain index,
    // and the names copied in below get their terminators from the zeros.
    ZE_INDEX_DEFW defs[2] = {};
    defs[0].num_columns = 2;
    defs[0].column_name = two_columns;
    defs[0].ascending = up;
    // copy() writes no terminator; 14 is the exact length of the name, and 11 that of the shorter
    // one below. A renamed index needs its count changed too.
    std::u16string(u"cl_idx_name_id").copy(defs[0].index_name, 14);
    defs[1].num_columns = 1;
    defs[1].column_name = one_column;
    defs[1].ascending = up;
    defs[1].unique = FALSE;
    std::u16string(u"cl_idx_name").copy(defs[1].index_name, 11);
    ASSERT_EQ(ZE_table_create_indexesW(c, u"cl_idx", 2, defs, u"DEFAULTS"), 0);
    // Listed in the name order that indexes() returns. Ascending is the btree default, so the
    // definitions show no ASC although each index was requested that way.
    const std::vector<std::string> made = {
        "cl_idx_code|CREATE UNIQUE INDEX cl_idx_code ON zel.cl_idx USING btree (code)",
        "cl_idx_name|CREATE INDEX cl_idx_name ON zel.cl_idx USING btree (name)",
        "cl_idx_name_id|CREATE INDEX cl_idx_name_id ON zel.cl_idx USING btree (name, id)",
    };
    EXPECT_EQ(indexes(), made);

    SHORT count = 0;
    // The call allocates this array and sets count; both go back to the matching free call once
    // the texts have been copied into seen.
    ZE_INDEX_DEFW* described = nullptr;
    ASSERT_EQ(ZE_table_describe_indexesW(c, u"cl_idx", &count, &described), 0);
    std::vector<std::string> seen;
    for (SHORT i = 0; i < count; ++i) {
        std::string line = narrow(described[i].index_name);
        // Builds one line per index, for example "CL_IDX_CODE unique: CODE" or "CL_IDX_NAME_ID:
        // NAME ID". The client reports names in upper case, unlike the catalogue, so these lines
        // can't be compared with made.
        line += described[i].unique ? " unique:" : ":";
        for (SHORT k = 0; k < described[i].num_columns; ++k)
            line += " " + narrow(described[i].column_name[k]);
        seen.push_back(line);
    }
    ZE_table_free_index_descriptionsW(count, described);
    EXPECT_EQ(seen, (std::vector<std::string>{"CL_IDX_CODE unique: CODE", "CL_IDX_NAME: NAME",
                                              "CL_IDX_NAME_ID: NAME ID"}));

    EXPECT_EQ(ZE_table_rebuild_indexW(c, u"cl_idx", 16), 0);
    EXPECT_EQ(indexes(), made);

    EXPECT_EQ(ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_name"), 0);
    EXPECT_EQ(ZE_table_delete_indexW(c, nullptr, u"cl_idx_code"), 0);
    // The two-column index survives although its name begins with the deleted cl_idx_name: a
    // delete matches the whole name, not a prefix.
    EXPECT_EQ(indexes(), std::vector<std::string>{made[2]});
    // The rows are untouched.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_idx"), std::vector<std::string>{"4"});

    // A table the engine did not register takes the plain road.
    ASSERT_EQ(run(u"CREATE TABLE cl_idx_plain (id NUMBER(10))"), 0);
    EXPECT_EQ(
        ZE_table_create_indexW(c, u"cl_idx_plain", u"ID", FALSE, TRUE, u"cl_idx_plain_id", u""), 0);
    EXPECT_EQ(rows("SELECT indexname FROM pg_indexes WHERE tablename = 'cl_idx_plain'"),
              std::vector<std::string>{"cl_idx_plain_id"});
    EXPECT_EQ(ZE_table_delete_indexW(c, u"cl_idx_plain", u"cl_idx_plain_id"), 0);
    EXPECT_TRUE(rows("SELECT indexname FROM pg_indexes WHERE tablename = 'cl_idx_plain'").empty());
    EXPECT_EQ(ZE_table_rebuild_indexW(c, u"cl_idx_plain", 16), 0);
    // The same call with 16 has just succeeded on this table, so the refusal comes from the last
    // argument and not from the table being unregistered.
    EXPECT_EQ(ZE_table_rebuild_indexW(c, u"cl_idx_plain", 2), -374);
    raw("DROP TABLE zel.cl_idx_plain");
}

// Refused index requests, each with its code, leave the table's indexes as
// they were; a name that is not an identifier reaches no statement.
TEST_F(ClTableIndex, RefusedIndexRequestsLeaveTheTableAsItWas) {
    // Gives the refusals something to disturb: the name that the first case clashes with, and an
    // index that must still be there at the end.
    ASSERT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"CODE", FALSE, TRUE, u"cl_idx_code", u""), 0);
    const std::vector<std::string> before = indexes();
    // The calls sit in the initializer, so every request has already run, in the order written,
    // before the loop compares a single code. The first case asks for another column under an
    // existing name, which shows that the clash is over the name.
    struct Case {
        const char* what;
        int got;
        int code;
    } cases[] = {
        {"the same name again",
         ZE_table_create_indexW(c, u"cl_idx", u"NAME", FALSE, TRUE, u"cl_idx_code", u""), -63},
        {"no such column",
         ZE_table_create_indexW(c, u"cl_idx", u"NOPE", FALSE, TRUE, u"cl_idx_nope", u""), -38},
        {"hostile index name",
         ZE_table_create_indexW(c, u"cl_idx", u"NAME", FALSE, TRUE,
                                u"x ON zel.cl_idx (name); DROP TABLE zel.cl_idx; --", u""),
         -322},
        {"hostile column",
         ZE_table_create_indexW(c, u"cl_idx", u"name); DROP TABLE zel.cl_idx; --", FALSE, TRUE,
                                u"cl_idx_h", u""),
         -322},
        {"no such table",
         ZE_table_create_indexW(c, u"cl_idx_none", u"ID", FALSE, TRUE, u"cl_idx_x", u""), -37},
        {"delete a missing index", ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_none"), -64},
        {"delete a hostile name",
         ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_code; DROP TABLE zel.cl_idx"), -322},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.code) << k.what;
    EXPECT_EQ(indexes(), before);
    // Two of the hostile texts carry a DROP TABLE for cl_idx itself; the four rows show that it
    // was never executed.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_idx"), std::vector<std::string>{"4"});
}

// An index on a layer's shape column is refused (its spatial index is the
// layer's); the table's other columns still take indexes.
TEST_F(ClTableIndex, AnIndexOnALayersShapeColumnIsRefused) {
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1000000), 0);
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(ref, &l), 0);
    EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, u"cl_idx", u"shape"), 0);
    EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x40000), 0);
    EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
    EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.05, 0, 0), 0);
    // This must succeed for the test to mean anything: cl_idx starts without a shape column, and a
    // request on a missing column is answered with -38, not -405.
    ASSERT_EQ(ZE_layer_create(c, l, 0, 0), 0);
    ZE_layerinfo_free(l);
    ZE_coordref_free(ref);
    EXPECT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"SHAPE", FALSE, TRUE, u"cl_idx_shape", u""),
              -405);
    // The column argument can hold a comma-separated list; having the shape column anywhere in
    // this one is enough for the refusal, even beside the ordinary ID.
    EXPECT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"SHAPE, ID", FALSE, TRUE, u"cl_idx_shape", u""),
              -405);
    EXPECT_EQ(rows("SELECT count(*) FROM pg_indexes WHERE indexname = 'cl_idx_shape'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"ID", FALSE, TRUE, u"cl_idx_id", u""), 0);
}

// Statistics gathered for the table are the cluster's: its columns get
// their statistics rows.
TEST_F(ClTableIndex, StatisticsAreGatheredForTheTable) {
    ASSERT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"CODE", FALSE, TRUE, u"cl_idx_code", u""), 0);
    // An aggregate without GROUP BY returns one row even when pg_stats holds nothing for the
    // table, so the check before gathering still compares against a vector of one element.
    const std::string analyzed = "SELECT string_agg(attname || ' ' || n_distinct, ', ' ORDER BY "
                                 "attname) FROM pg_stats WHERE schemaname = 'zel' AND "
                                 "tablename = 'cl_idx'";
    EXPECT_EQ(rows(analyzed), std::vector<std::string>{""});
    EXPECT_EQ(ZE_table_update_dbms_statsW(c, u"cl_idx", nullptr, nullptr, 246), 0);
    // A negative n_distinct in PostgreSQL is the number of distinct values as a fraction of the
    // rows. CODE and ID have 4 values in 4 rows, giving -1; NAME has 3 in 4 because its null is
    // not counted, giving -0.75.
    EXPECT_EQ(rows(analyzed), std::vector<std::string>{"code -1, id -1, name -0.75"});
    EXPECT_EQ(ZE_table_update_dbms_statsW(c, u"cl_idx", u"cl_idx_code", nullptr, 0), 0);
    EXPECT_EQ(ZE_table_update_dbms_statsW(c, u"cl_idx_none", nullptr, nullptr, 0x20), -37);
    EXPECT_LT(ZE_table_update_dbms_statsW(c, u"cl_idx", u"x; DROP TABLE zel.cl_idx", nullptr, 0),
              0);
    EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_idx"), std::vector<std::string>{"4"});
}

// A view over the table with its own column names and a where clause is
// made, registered as a view, and read back through a stream.
TEST_F(ClTableIndex, AViewIsMadeRegisteredAndRead) {
    WCHAR* table_columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"NAME")};
    // Paired with table_columns by position: ID becomes TREE_ID and NAME becomes TREE.
    WCHAR* view_columns[] = {const_cast<WCHAR*>(u"TREE_ID"), const_cast<WCHAR*>(u"TREE")};
    WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_idx")};
    // The condition is given without the WHERE keyword and uses the table's column name, not the
    // view's. It leaves out row 3.
    ZE_SQL_CONSTRUCTW sqlc = {1, tables, const_cast<WCHAR*>(u"NAME IS NOT NULL")};
    ASSERT_EQ(ZE_table_create_viewW(c, u"cl_idx_v", 2, 2, view_columns, table_columns, &sqlc), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM pg_views WHERE schemaname = 'zel' AND "
                   "viewname = 'cl_idx_v'"),
              std::vector<std::string>{"1"});
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c, u"cl_idx_v", reg), 0);
    EXPECT_NE(ZE_reginfo_is_view(reg), 0);
    ZE_reginfo_free(reg);

    ZE_STREAM s = select(u"SELECT tree_id, tree FROM cl_idx_v ORDER BY tree_id");
    ASSERT_NE(s, nullptr);
    std::vector<std::string> got;
    // Any nonzero code ends the loop, the normal end as well as a failure; a failure part way
    // would show up as missing rows in the comparison below.
    while (ZE_stream_fetch(s) == 0) {
        LONG id = 0;
        WCHAR name[32] = {0};
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(ZE_stream_get_stringW(s, 2, name), 0);
        got.push_back(std::to_string(id) + " " + narrow(name));
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(got, (std::vector<std::string>{"1 Ash", "2 Birch", "4 Oak"}));

    // The same name again, a hostile view column and too many columns are
    // refused and leave no second view.
    EXPECT_EQ(ZE_table_create_viewW(c, u"cl_idx_v", 2, 2, view_columns, table_columns, &sqlc),
              -238);
    WCHAR* hostile[] = {const_cast<WCHAR*>(u"A) AS SELECT 1; --"), const_cast<WCHAR*>(u"B")};
    EXPECT_LT(ZE_table_create_viewW(c, u"cl_idx_w", 2, 2, hostile, table_columns, &sqlc), 0);
    // The pattern also matches cl_idx_w, so the result proves both that the refused view was not
    // made and that the first one remains.
    EXPECT_EQ(rows("SELECT viewname FROM pg_views WHERE schemaname = 'zel' AND "
                   "viewname LIKE 'cl_idx%' ORDER BY 1"),
              std::vector<std::string>{"cl_idx_v"});
}

// A table lock is listed with its holder and mode, refused to another
// connection while it is held (which may not change the table either), and
// free again once released.
TEST_F(ClTableIndex, ATableLockIsHeldListedAndRefusedToAnotherConnection) {
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(ZE_table_lockW(c, u"cl_idx", 2), 0);
    LONG count = -1;
    ZE_TABLE_LOCK* locks = nullptr;
    // Asked through the other connection, which shows that a lock is visible beyond the one
    // holding it.
    ASSERT_EQ(ZE_table_get_locksW(other, u"cl_idx", &count, &locks), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(narrow(locks[0].user), "ZEL");
    EXPECT_EQ(locks[0].lock_type, 2);
    ZE_table_free_locksW(locks, count);

    // The held lock gives two different codes: -49 for a competing lock and -248 for a change to
    // the table.
    EXPECT_EQ(ZE_table_lockW(other, u"cl_idx", 2), -49);
    EXPECT_EQ(ZE_table_create_indexW(other, u"cl_idx", u"CODE", FALSE, TRUE, u"cl_idx_code", u""),
              -248);
    EXPECT_TRUE(indexes().empty());

    EXPECT_EQ(ZE_table_free_lockW(c, u"cl_idx"), 0);
    // The old list has been freed, so the pointer is cleared; the null check below then reflects
    // this call, which returns no list when there are no locks.
    locks = nullptr;
    ASSERT_EQ(ZE_table_get_locksW(c, u"cl_idx", &count, &locks), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(locks, nullptr);
    EXPECT_EQ(ZE_table_lockW(other, u"cl_idx", 2), 0);
    EXPECT_EQ(ZE_table_free_lockW(other, u"cl_idx"), 0);

    // Tables that are not registered have no locks; multiversion views need
    // a multiversioned table.
    ASSERT_EQ(run(u"CREATE TABLE cl_idx_plain (id NUMBER(10))"), 0);
    EXPECT_EQ(ZE_table_lockW(c, u"cl_idx_plain", 1), -220);
    EXPECT_EQ(ZE_table_get_locksW(c, u"cl_idx_plain", &count, &locks), -220);
    // cl_idx is registered but not multiversioned and gets -178; the unregistered table below gets
    // -220 for the same request.
    EXPECT_EQ(ZE_table_create_mv_viewW(c, u"cl_idx", u"cl_idx_mv"), -178);
    EXPECT_EQ(ZE_table_delete_mv_viewW(c, u"cl_idx"), -178);
    EXPECT_EQ(ZE_table_create_mv_viewW(c, u"cl_idx_plain", u"cl_idx_mv"), -220);
    raw("DROP TABLE zel.cl_idx_plain");
    ZE_connection_free(other);
}

} // namespace clindex

namespace clindex {

// The narrow index, lock and multiversion-view calls answer what their wide
// calls answer and do what they do; their own refusals send nothing.
TEST_F(ClTableIndex, NarrowCallsDoWhatTheWideOnesDo) {
    ASSERT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"CODE", FALSE, TRUE, u"cl_idx_code", u""), 0);
    const std::vector<std::string> made = indexes();
    // Returns the number of locks on cl_idx and frees the list itself. Its EXPECT records a
    // failure without ending the test.
    auto locks = [&] {
        LONG count = 0;
        ZE_TABLE_LOCK* list = nullptr;
        EXPECT_EQ(ZE_table_get_locksW(c, u"cl_idx", &count, &list), 0);
        ZE_table_free_locksW(list, count);
        return count;
    };
    const std::string longName(193, 'x');
    // Unlike the table of refused requests, these cases hold functions that run in the loop. Each
    // pair shares one table, so a function must undo whatever it creates or locks before its
    // counterpart runs.
    struct Case {
        const char* what;
        std::function<int()> narrow, wide;
        int code;
    } cases[] = {
        {"rebuild", [&] { return ZE_table_rebuild_index(c, "cl_idx", 16); },
         [&] { return ZE_table_rebuild_indexW(c, u"cl_idx", 16); }, 0},
        {"lock then free",
         [&] {
             // The chain stops at the first step that fails and yields 1, not that step's own
             // code; 0 means the lock was taken, counted once, released and gone.
             return ZE_table_lock(c, "cl_idx", 1) || locks() != 1 ||
                    ZE_table_free_lock(c, "cl_idx") || locks() != 0;
         },
         [&] {
             return ZE_table_lockW(c, u"cl_idx", 1) || locks() != 1 ||
                    ZE_table_free_lockW(c, u"cl_idx") || locks() != 0;
         },
         0},
        {"create a multiversion view",
         [&] { return ZE_table_create_mv_view(c, "cl_idx", "cl_mv"); },
         [&] { return ZE_table_create_mv_viewW(c, u"cl_idx", u"cl_mv"); }, -178},
        {"delete a multiversion view", [&] { return ZE_table_delete_mv_view(c, "cl_idx"); },
         [&] { return ZE_table_delete_mv_viewW(c, u"cl_idx"); }, -178},
        {"create an index, then delete it",
         [&] {
             // Two indexes are expected midway: cl_idx_code from the start of the test and the new
             // one. The delete at the end frees the name for the wide call, which creates the same
             // index.
             return ZE_table_create_index(c, "cl_idx", "NAME", FALSE, TRUE, "cl_idx_nm", nullptr) ||
                    indexes().size() != 2 || ZE_table_delete_index(c, "cl_idx", "cl_idx_nm");
         },
         [&] {
             return ZE_table_create_indexW(c, u"cl_idx", u"NAME", FALSE, TRUE, u"cl_idx_nm",
                                           nullptr) ||
                    indexes().size() != 2 || ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_nm");
         },
         0},
        {"statistics",
         [&] { return ZE_table_update_dbms_stats(c, "cl_idx", nullptr, nullptr, 246); },
         [&] { return ZE_table_update_dbms_statsW(c, u"cl_idx", nullptr, nullptr, 246); }, 0},
        {"statistics of a missing table",
         [&] { return ZE_table_update_dbms_stats(c, "cl_idx_none", nullptr, nullptr, 0x20); },
         [&] { return ZE_table_update_dbms_statsW(c, u"cl_idx_none", nullptr, nullptr, 0x20); },
         -37},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.narrow(), k.code) << k.what;
        EXPECT_EQ(k.wide(), k.code) << k.what;
        // Compared after both calls, so a step that left an index behind is reported under its own
        // case.
        EXPECT_EQ(indexes(), made) << k.what;
    }
    // The narrow checks, before anything is sent.
    EXPECT_EQ(ZE_table_lock(c, "cl_idx", 3), -34);
    // For most of these calls an empty name gives -66 and a null one -65. Deleting a multiversion
    // view with an empty table name is the exception, with -220.
    EXPECT_EQ(ZE_table_lock(c, "", 1), -66);
    EXPECT_EQ(ZE_table_free_lock(c, nullptr), -65);
    EXPECT_EQ(ZE_table_delete_index(c, "cl_idx", longName.c_str()), -66);
    EXPECT_EQ(ZE_table_delete_mv_view(c, ""), -220);
    EXPECT_EQ(ZE_table_create_mv_view(c, "cl_idx", ""), -66);
    EXPECT_EQ(ZE_table_create_index(c, "cl_idx", "", FALSE, TRUE, "cl_idx_nm", nullptr), -66);
    EXPECT_EQ(ZE_table_create_index(c, "cl_idx", "NAME", FALSE, TRUE, nullptr, nullptr), -65);
    EXPECT_EQ(ZE_table_update_dbms_stats(c, "cl_idx", nullptr, nullptr, 1), -66);
    EXPECT_EQ(ZE_table_delete_constraint(c, "cl_idx", ""), -66);
    EXPECT_EQ(locks(), 0);
    // A narrow delete removes the index as the wide one does.
    EXPECT_EQ(ZE_table_delete_index(c, "cl_idx", "cl_idx_code"), 0);
    // cl_idx_code was the one index left, so the list must now be empty.
    EXPECT_TRUE(indexes().empty());
}

} // namespace clindex
