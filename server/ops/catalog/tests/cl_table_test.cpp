// The client's table calls as a program makes them: through the listener to
// a real server on the cluster, with a connection of the instance owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelconninfo.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace cltable {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::raw;
using zelclient::Road;
using zelclient::rows;

// Shorthand for a wide column definition. A call that gives just name, type and size makes a
// nullable column without decimal digits, so a column that refuses nulls has to pass 0 as the
// fifth argument.
ZE_COLUMN_DEFW col(const char16_t* name, LONG type, LONG size = 0, SHORT digits = 0,
                   BOOL nulls = 1) {
    return zelclient::columnDef(name, type, size, digits, nulls);
}

// Counts tables whose lowercased name begins with the prefix. An underscore in LIKE matches one
// character of whatever kind, and the trailing % takes in longer names, so "cl_road" also counts
// cl_road2. The count comes back as text, and a query that gave no row answers "?", which cannot
// pass for "0".
std::string tablesLike(const std::string& prefix) {
    std::vector<std::string> r =
        rows("SELECT count(*) FROM pg_tables WHERE lower(tablename) LIKE '" + prefix + "%'");
    return r.empty() ? "?" : r[0];
}

// What a server on a DBMS that drops no column answers ZE_table_drop_column.
constexpr int kDbmsCannotDropColumns = -1008;

// Gives a test a listener, one connection through it in c, and a database cleared of the tables
// these tests make. The helpers copy what the client library returns into standard containers and
// free the library's arrays before they return, so a test body holds plain values.
class ClTable : public ::testing::Test {
  protected:
    // A fatal failure in here keeps the test body from running, but TearDown still runs. So c is
    // set only after the connection's code has been checked.
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        // The listener has to be up first, because the connection on the next line is made through
        // it.
        listener_ = std::make_unique<ListenerRun>();
        conn_ = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        ASSERT_EQ(conn_.rc, 0);
        c = conn_.c;
        // Clears what an interrupted run may have left behind, since a leftover table would make
        // the create calls below fail. The codes are ignored because the tables are normally
        // absent. A test that makes a table under a new name should add that name to this list.
        for (const char16_t* t : {u"cl_types", u"cl_types_n", u"cl_road", u"cl_road2", u"cl_args",
                                  u"cl_traced", u"cl_traced2"})
            ZE_table_deleteW(c, t);
    }
    // The connection is freed while the listener it was made through still stands; the listener
    // goes last. After a failed SetUp c is still null and there is no connection to free.
    void TearDown() override {
        if (c != nullptr)
            ZE_connection_free(c);
        listener_.reset();
    }

    // Describes a table and returns copies of the definitions, with the call's code in rc. The
    // name sits inside the structure as an array, so the copies stay valid after the library's
    // memory is freed.
    std::vector<ZE_COLUMN_DEFW> describe(const char16_t* table, int* rc) {
        SHORT n = -1;
        // The count starts at -1, so the check for 0 after a refused describe proves that the call
        // wrote it and did not merely leave it alone.
        ZE_COLUMN_DEFW* defs = nullptr;
        *rc = ZE_table_describeW(c, table, &n, &defs);
        std::vector<ZE_COLUMN_DEFW> out;
        if (*rc == 0)
            out.assign(defs, defs + n);
        else
            EXPECT_EQ(n, 0);
        ZE_table_free_descriptionsW(defs);
        return out;
    }

    // Returns the names of the tables listed for the given permission bits. A failed call is
    // recorded as a failure of the test without ending it, because a function that returns a value
    // cannot use the ASSERT macros.
    std::vector<std::u16string> list(LONG permissions) {
        LONG n = -1;
        WCHAR** names = nullptr;
        EXPECT_EQ(ZE_table_listW(c, permissions, &n, &names), 0);
        std::vector<std::u16string> out;
        // The names are copied into strings here because the array and its strings are given back
        // two lines further down.
        for (LONG i = 0; i < n; ++i)
            out.push_back(names[i]);
        ZE_table_free_listW(n, names);
        return out;
    }

    // Compares whole names with their case, so a caller passes the name in the form the product
    // lists it, which zelproduct::listed supplies.
    static bool has(const std::vector<std::u16string>& v, const std::u16string& s) {
        for (const std::u16string& x : v)
            if (x == s)
                return true;
        return false;
    }

    using Columns = std::vector<std::pair<LONG, LONG>>; // engine type and size
    // A query's columns and its rows (the columns' values as text joined by
    // '|', sorted).
    struct Answer {
        // Kept in the order of the query's column list, ID and then NAME, so that one comparison
        // with an expected Columns value checks types, sizes and order together.
        Columns columns;
        std::vector<std::string> rows;
    };
    // The query of cl_road's ID and NAME on a connection; rc receives the
    // first failure.
    static Answer query(ZE_CONNECTION on, int* rc) {
        // The steps run in the order create, query, describe, execute, fetch, and a step is taken
        // only while rc is still 0. The first failure therefore skips the rest, and the answer
        // holds whatever was gathered up to then.
        Answer a;
        ZE_STREAM s = nullptr;
        const WCHAR* cols[] = {u"ID", u"NAME"};
        // The construct's table list has pointers to writable characters, hence the cast of the
        // literal.
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_road")};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        *rc = ZE_stream_create(on, &s);
        if (*rc == 0)
            *rc = ZE_stream_queryW(s, 2, cols, &construct);
        // The described columns are collected before the query is executed, and the fetch loop
        // below needs both of them to choose how to read a value.
        for (SHORT k = 1; *rc == 0 && k <= 2; ++k) {
            ZE_COLUMN_DEFW def{};
            *rc = ZE_stream_describe_columnW(s, k, &def);
            a.columns.emplace_back(def.zel_type, def.size);
        }
        if (*rc == 0)
            *rc = ZE_stream_execute(s);
        // The fetch's own code ends the loop. Whatever ends it stays in rc, so the end of the rows
        // and a real failure can be told apart after the loop.
        while (*rc == 0 && (*rc = ZE_stream_fetch(s)) == 0) {
            std::string row;
            for (SHORT k = 1; k <= 2; ++k) {
                // The stream counts columns from 1 and the vector from 0. The described type picks
                // the call: with ID an integer and NAME a string, the row 1, 'road 1' becomes
                // "1|road 1", and when a test remakes ID as a string the same code reads it as
                // text.
                if (a.columns[k - 1].first == ZE_INT32_TYPE) {
                    LONG v = 0;
                    EXPECT_EQ(ZE_stream_get_integer(s, k, &v), 0);
                    row += std::to_string(v);
                } else {
                    // Room for 63 characters and the terminator. The widest NAME these tests make
                    // holds 60, so a test with a wider column needs a larger buffer here.
                    WCHAR v[64] = {};
                    EXPECT_EQ(ZE_stream_get_stringW(s, k, v), 0);
                    // Narrows unit by unit, which is right for the ASCII values the tests store
                    // and would garble other text.
                    row += std::string(v, v + std::char_traits<char16_t>::length(v));
                }
                row += k == 1 ? "|" : "";
            }
            a.rows.push_back(row);
        }
        // Running out of rows is the normal end and counts as success. Other codes from the fetch
        // are left for the caller to see.
        if (*rc == ZE_FINISHED)
            *rc = 0;
        // The query asks for no order, so the rows are sorted here, and direct sorts its rows the
        // same way; otherwise comparing the two would depend on the order the database happens to
        // return.
        std::sort(a.rows.begin(), a.rows.end());
        // The stream is freed after a failed step too, as long as it was created.
        if (s != nullptr)
            ZE_stream_free(s);
        // A DB2 reader holds its table's lock until its work is committed.
        if (zelproduct::onDb2())
            ZE_connection_commit_transaction(on);
        return a;
    }
    // Reads the expected rows straight from the database. The SQL has to build the same text as
    // query does, for example id || '|' || name, or the two lists cannot match.
    static std::vector<std::string> direct(const std::string& sql) {
        std::vector<std::string> r = rows(sql);
        std::sort(r.begin(), r.end());
        return r;
    }

    // The same handle as conn_.c, copied out for the test bodies. TearDown frees it through this
    // member, so a test must not free it as well.
    ZE_CONNECTION c = nullptr;

  protected:
    // Open to the tests because some of them make further connections through the same listener.
    std::unique_ptr<ListenerRun> listener_;

  private:
    Connected conn_;
};

// The eleven column types a table takes, created and described back through
// the UTF-16 and the narrow calls.
TEST_F(ClTable, ElevenColumnTypesAreCreatedAndDescribedBackInBothForms) {
    // One column as it is asked for, together with the type that describe should give back. The
    // two types differ only for the national columns on DB2.
    struct Want {
        const char16_t* name;
        LONG type, size;
        SHORT digits;
        BOOL nulls;
        LONG type_back; // what describe reports
    };
    const bool db2 = zelproduct::onDb2();
    const Want want[] = {
        {u"ID", ZE_INT32_TYPE, 10, 0, 0, ZE_INT32_TYPE},
        {u"SMALL", ZE_INT16_TYPE, 4, 0, 1, ZE_INT16_TYPE},
        // The registry keeps the types the columns were created with. DB2
        // makes a FLOAT32 of at most six digits.
        {u"RATIO", ZE_FLOAT32_TYPE, db2 ? 6 : 7, 2, 1, ZE_FLOAT32_TYPE},
        {u"AMOUNT", ZE_FLOAT64_TYPE, 15, 4, 1, ZE_FLOAT64_TYPE},
        {u"NAME", ZE_STRING_TYPE, 40, 0, 1, ZE_STRING_TYPE},
        {u"PHOTO", ZE_BLOB_TYPE, 0, 0, 1, ZE_BLOB_TYPE},
        {u"BORN", ZE_DATE_TYPE, 0, 0, 1, ZE_DATE_TYPE},
        {u"GID", ZE_UUID_TYPE, 38, 0, 1, ZE_UUID_TYPE},
        {u"NOTES", ZE_CLOB_TYPE, 0, 0, 1, ZE_CLOB_TYPE},
        // DB2 makes national columns of its character types (it uses no
        // graphic types for them), and the registry follows the database.
        {u"LABEL", ZE_NSTRING_TYPE, 30, 0, 1, db2 ? ZE_STRING_TYPE : ZE_NSTRING_TYPE},
        {u"TEXTS", ZE_NCLOB_TYPE, 0, 0, 1, db2 ? ZE_CLOB_TYPE : ZE_NCLOB_TYPE},
    };
    // Both lists are filled from want in one loop, so the same index means the same column in
    // want, made and narrow, and later in the described arrays.
    std::vector<ZE_COLUMN_DEFW> made;
    std::vector<ZE_COLUMN_DEF> narrow;
    for (const Want& w : want) {
        made.push_back(col(w.name, w.type, w.size, w.digits, w.nulls));
        ZE_COLUMN_DEF n;
        // The zero fill also ends the name, since the loop below copies the characters without
        // their terminator.
        std::memset(&n, 0, sizeof n);
        for (size_t i = 0; w.name[i] != 0; ++i)
            n.column_name[i] = static_cast<char>(w.name[i]);
        n.zel_type = w.type;
        n.size = w.size;
        n.decimal_digits = w.digits;
        n.nulls_allowed = w.nulls;
        // Set by hand because the zero fill would leave 0 here, a value that traceDef prints as
        // UNKNOWN and not as the type for no row id.
        n.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        narrow.push_back(n);
    }
    const SHORT count = static_cast<SHORT>(made.size());
    // The wide call passes no configuration keyword and the narrow one passes "DEFAULTS", so both
    // ways are covered. Both are asserted because the rest of the test reads the two tables.
    ASSERT_EQ(ZE_table_createW(c, u"cl_types", count, made.data(), nullptr), 0);
    ASSERT_EQ(ZE_table_create(c, "cl_types_n", count, narrow.data(), "DEFAULTS"), 0);
    // The table exists in the database with its eleven columns.
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.columns WHERE "
                   "lower(table_name) = 'cl_types'"),
              std::vector<std::string>{"11"});

    // The wide table is read through the helper and the narrow one through the library directly,
    // so back belongs to this test until it is freed below.
    int rc = 0;
    std::vector<ZE_COLUMN_DEFW> wide = describe(u"cl_types", &rc);
    ASSERT_EQ(rc, 0);
    SHORT n = 0;
    ZE_COLUMN_DEF* back = nullptr;
    ASSERT_EQ(ZE_table_describe(c, "cl_types_n", &n, &back), 0);
    // These are fatal because the loop indexes all the arrays by the size of made; a shorter
    // answer would be read past its end.
    ASSERT_EQ(wide.size(), made.size());
    ASSERT_EQ(n, count);
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::u16string(wide[i].column_name), std::u16string(want[i].name));
        // Compared with type_back and not with type: on DB2, LABEL was asked for as
        // ZE_NSTRING_TYPE and is expected back as ZE_STRING_TYPE.
        EXPECT_EQ(wide[i].zel_type, want[i].type_back);
        EXPECT_EQ(std::string(back[i].column_name),
                  std::string(want[i].name,
                              want[i].name + std::char_traits<char16_t>::length(want[i].name)));
        // The two tables were made from the same definitions, so the narrow description has to
        // agree with the wide one. That leaves the real sizes to the few checks after the loop.
        EXPECT_EQ(back[i].zel_type, wide[i].zel_type);
        EXPECT_EQ(back[i].size, wide[i].size);
        EXPECT_EQ(back[i].nulls_allowed, wide[i].nulls_allowed);
    }
    // Entry 0 is ID, the one column made without nulls. Entries 4 and 9 are NAME and LABEL, whose
    // sizes 40 and 30 must survive the way through the registry.
    EXPECT_EQ(wide[0].nulls_allowed, 0);
    EXPECT_EQ(wide[4].size, 40);
    EXPECT_EQ(wide[9].size, 30);
    ZE_table_free_descriptions(back);

    // With the connection's Unicode-only property the national and large
    // text columns describe as plain strings.
    c->unicode_only = 1;
    wide = describe(u"cl_types", &rc);
    ASSERT_EQ(rc, 0);
    // Entries 8, 9 and 10 are NOTES, LABEL and TEXTS. GID and ID are checked as well, to show that
    // the flag leaves other types as they were.
    EXPECT_EQ(wide[8].zel_type, ZE_STRING_TYPE);
    EXPECT_EQ(wide[9].zel_type, ZE_STRING_TYPE);
    EXPECT_EQ(wide[10].zel_type, ZE_STRING_TYPE);
    EXPECT_EQ(wide[7].zel_type, ZE_UUID_TYPE);
    EXPECT_EQ(wide[0].zel_type, ZE_INT32_TYPE);
    // Put back because the flag stays with the connection and would act on later calls made
    // through it.
    c->unicode_only = 0;

    EXPECT_EQ(ZE_table_deleteW(c, u"cl_types"), 0);
    EXPECT_EQ(ZE_table_delete(c, "cl_types_n"), 0);
    // The prefix covers cl_types and cl_types_n, so one count shows that both deletes reached the
    // database.
    EXPECT_EQ(tablesLike("cl_types"), "0");
}

// Listing under each privilege bit, the owner's and another user's
// permissions, granting and revoking (read from the owner's connection: the
// other user cannot be served on this instance), columns, rename, truncate.
TEST_F(ClTable, ListPermissionsColumnsRenameAndAccessRights) {
    const ZE_COLUMN_DEFW made[] = {col(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   col(u"NAME", ZE_STRING_TYPE, 40)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_road", 2, made, u"DEFAULTS"), 0);
    // The bits are asked for one at a time, which shows that the owner's table is listed under
    // each of them. Together they make 2 + 4 + 8 + 16 = 30, the mask used for the narrow listing
    // and expected as the owner's permissions.
    for (LONG bit : {2, 4, 8, 16}) {
        EXPECT_TRUE(has(list(bit), zelproduct::listed(u"ZEL.CL_ROAD"))) << bit;
    }
    LONG n = -1;
    CHAR** narrow = nullptr;
    ASSERT_EQ(ZE_table_list(c, 30, &n, &narrow), 0);
    bool found = false;
    for (LONG i = 0; i < n; ++i)
        found = found || std::string(narrow[i]) == zelproduct::listed8("ZEL.CL_ROAD");
    EXPECT_TRUE(found);
    ZE_table_free_list(n, narrow);

    // Starts at a value no mask has, so a call that succeeds without writing its output is
    // noticed.
    LONG mask = -1;
    ASSERT_EQ(ZE_table_get_permissionsW(c, u"cl_road", &mask), 0);
    EXPECT_EQ(mask, 30);
    ASSERT_EQ(ZE_table_get_permissions(c, "cl_road", &mask), 0);
    EXPECT_EQ(mask, 30);
    // A failed call gives its code in place of the mask, so one comparison checks both. The mask
    // is read afresh at each use, through the owner's connection.
    auto alice = [&] {
        LONG m = -1;
        int rc = ZE_table_get_user_permissionsW(c, u"alice", u"cl_road", &m);
        return rc != 0 ? rc : m;
    };
    EXPECT_EQ(alice(), 0);
    // The grant sets 2 + 8 + 16 = 26. Taking 8 away leaves 18, and taking 2 and 16 away leaves 0,
    // so a revoke has to clear just the bits it names.
    ASSERT_EQ(ZE_table_grant_accessW(c, u"cl_road", 2 | 8 | 16, 0, u"alice"), 0);
    EXPECT_EQ(alice(), 2 | 8 | 16);
    ASSERT_EQ(ZE_table_revoke_access(c, "cl_road", 8, "alice"), 0);
    EXPECT_EQ(alice(), 2 | 16);
    ASSERT_EQ(ZE_table_revoke_accessW(c, u"cl_road", 2 | 16, u"alice"), 0);
    LONG m = -1;
    ASSERT_EQ(ZE_table_get_user_permissions(c, "alice", "cl_road", &m), 0);
    EXPECT_EQ(m, 0);
    // The fourth argument is 1 here and was 0 in the first grant. The mask read back is 2 all the
    // same, so it does not show that argument.
    ASSERT_EQ(ZE_table_grant_access(c, "cl_road", 2, 1, "alice"), 0);
    EXPECT_EQ(alice(), 2);

    // Columns: added (UTF-16, narrow, a UUID column), dropped.
    const ZE_COLUMN_DEFW note = col(u"NOTE", ZE_STRING_TYPE, 20);
    ASSERT_EQ(ZE_table_add_columnW(c, u"cl_road", &note), 0);
    ZE_COLUMN_DEF born;
    // Leaves size, decimal digits and row id type at 0; a date column needs no more than its name,
    // type and null setting here.
    std::memset(&born, 0, sizeof born);
    std::strcpy(born.column_name, "BORN");
    born.zel_type = ZE_DATE_TYPE;
    born.nulls_allowed = 1;
    ASSERT_EQ(ZE_table_add_column(c, "cl_road", &born), 0);
    // Takes only a name, because the call itself settles the type; the describe below shows it as
    // ZE_UUID_TYPE.
    ASSERT_EQ(ZE_table_add_uuid_columnW(c, u"cl_road", u"GID"), 0);
    int rc = 0;
    std::vector<ZE_COLUMN_DEFW> got = describe(u"cl_road", &rc);
    ASSERT_EQ(rc, 0);
    // Two columns from the create and three added. The additions are expected at the end, in the
    // order they were made.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(std::u16string(got[2].column_name), u"NOTE");
    EXPECT_EQ(std::u16string(got[3].column_name), u"BORN");
    EXPECT_EQ(got[3].zel_type, ZE_DATE_TYPE);
    EXPECT_EQ(std::u16string(got[4].column_name), u"GID");
    EXPECT_EQ(got[4].zel_type, ZE_UUID_TYPE); // as the registry describes it
    // DB2 drops no column (-1008: the DBMS does not support it): the table
    // keeps all five.
    const int dropped = zelproduct::onDb2() ? kDbmsCannotDropColumns : 0;
    ASSERT_EQ(ZE_table_drop_columnW(c, u"cl_road", u"NOTE"), dropped);
    ASSERT_EQ(ZE_table_drop_column(c, "cl_road", "BORN"), dropped);
    const std::vector<std::u16string> kept =
        dropped == 0 ? std::vector<std::u16string>{u"ID", u"NAME", u"GID"}
                     : std::vector<std::u16string>{u"ID", u"NAME", u"NOTE", u"BORN", u"GID"};
    got = describe(u"cl_road", &rc);
    ASSERT_EQ(got.size(), kept.size());

    // The registered column list follows the table's columns; altering a
    // column the table lacks is refused; a UUID column is not filled in a
    // table without a row-id column. Each leaves the connection working.
    ZE_COLUMNINFO** columns = nullptr;
    // Starts at 7, which is neither of the expected counts (3 or 5), so an output left unwritten
    // fails the check.
    SHORT count = 7;
    ASSERT_EQ(ZE_table_get_column_listW(c, u"cl_road", &columns, &count), 0);
    ASSERT_EQ(count, static_cast<SHORT>(kept.size()));
    // Collected in the order of the array and compared as a whole, so the order of the registered
    // columns is checked along with their names.
    std::vector<std::u16string> listedNames;
    for (SHORT i = 0; i < count; ++i) {
        WCHAR name[256] = {0};
        EXPECT_EQ(ZE_columninfo_get_nameW(columns[i], name), 0);
        listedNames.emplace_back(name);
    }
    EXPECT_EQ(listedNames, kept);
    // Done after the names were copied out; the entries are not to be used from here on.
    ZE_table_free_column_list(count, columns);
    ZE_COLUMNINFO* info = nullptr;
    // A column info made by the library carries its tag, so the alter call gets as far as looking
    // for the column. A merely zeroed structure is refused earlier with -347, as the argument test
    // shows.
    ASSERT_EQ(ZE_columninfo_create(&info), 0);
    EXPECT_EQ(ZE_table_alter_columnW(c, u"cl_road", info), ZE_ATTR_NOEXIST);
    ZE_columninfo_free(info);
    EXPECT_EQ(ZE_table_populate_uuid_columnW(c, u"cl_road", u"GID"), -169);
    // Read again to show that the two refused calls changed no columns.
    got = describe(u"cl_road", &rc);
    EXPECT_EQ(got.size(), kept.size());

    // Rows, then truncated: the table stays, empty.
    ASSERT_TRUE(raw("INSERT INTO zel.cl_road (id, name, gid) VALUES "
                    "(1, 'a', '{00000000-0000-0000-0000-000000000001}'), "
                    "(2, 'b', '{00000000-0000-0000-0000-000000000002}')"));
    // Counted on the cluster and not through the client, so the truncate is judged by what the
    // database holds. The count of 2 beforehand gives the 0 afterwards its meaning.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_road"), std::vector<std::string>{"2"});
    ASSERT_EQ(ZE_table_truncateW(c, u"cl_road"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_road"), std::vector<std::string>{"0"});

    // Renamed, and back with the narrow call.
    ASSERT_EQ(ZE_table_renameW(c, u"cl_road", u"cl_road2"), 0);
    // Only the code matters here; the helper also checks that the refused describe sets its count
    // to 0.
    describe(u"cl_road", &rc);
    EXPECT_EQ(rc, ZE_TABLE_NOEXIST);
    // The registry has to follow the rename: the new name is listed and the old one is gone.
    std::vector<std::u16string> names = list(2);
    EXPECT_TRUE(has(names, zelproduct::listed(u"ZEL.CL_ROAD2")));
    EXPECT_FALSE(has(names, zelproduct::listed(u"ZEL.CL_ROAD")));
    ASSERT_EQ(ZE_table_rename(c, "cl_road2", "cl_road"), 0);
    got = describe(u"cl_road", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(got.size(), kept.size());
    // Truncating a table that is already empty succeeds too; this is also the narrow call's turn.
    EXPECT_EQ(ZE_table_truncate(c, "cl_road"), 0);
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_road"), 0);
    // Deleting takes the table out of the registry as well, so describe answers as it did for the
    // renamed name. The count after it covers cl_road and cl_road2 in the database.
    describe(u"cl_road", &rc);
    EXPECT_EQ(rc, ZE_TABLE_NOEXIST);
    EXPECT_EQ(tablesLike("cl_road"), "0");
}

// The lines of a column definition as the trace prints it.
std::string traceDef(const char* io, const std::string& label, const ZE_COLUMN_DEFW& d) {
    // Indexed by the engine type, which covers 0 to 7. Other types print as "?" here, so a test
    // that traces a UUID or national column has to extend this table first.
    const char* types[] = {"UNKNOWN",         "ZE_INT16_TYPE",  "ZE_INT32_TYPE", "ZE_FLOAT32_TYPE",
                           "ZE_FLOAT64_TYPE", "ZE_STRING_TYPE", "ZE_BLOB_TYPE",  "ZE_DATE_TYPE"};
    const char* rowids[] = {"UNKNOWN", "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL",
                            "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER",
                            "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE"};
    // Narrowed character by character when it is printed, so the column names have to be ASCII.
    const std::u16string name(d.column_name);
    return ztLine(io, "ZE_COLUMN_DEF " + label) +
           ztField(24, 19, "column_name:", std::string(name.begin(), name.end())) +
           ztField(24, 19,
                   "zel_type:", d.zel_type >= 0 && d.zel_type <= 7 ? types[d.zel_type] : "?") +
           ztField(24, 19, "size:", std::to_string(d.size)) +
           ztField(24, 19, "decimal_digits:", std::to_string(d.decimal_digits)) +
           ztField(24, 19, "nulls_allowed:", d.nulls_allowed != 0 ? "TRUE" : "FALSE") +
           ztField(24, 19, "row_id_type:",
                   d.row_id_type >= 0 && d.row_id_type <= 3 ? rowids[d.row_id_type] : "?");
}

// Table calls with the trace on, over the listener: the file holds each
// call with the lines its arguments give (inputs before the call, outputs
// and arrays element by element after it), a narrow call once under the
// wide call's name, the connection's password never, and is private.
TEST_F(ClTable, TableCallsAreTracedLineByLine) {
    // Kept so that the trace can be searched for it at the end.
    const std::u16string password = passwordOf("zel");
    ZelTestDir dir;
    // Turned on before the connection is made, so that making it is the first call in the file.
    // From here to the free of t, a client call added to this test also adds an entry to the
    // expected list and shifts the indexes into calls.
    ASSERT_EQ(ZE_trace_on((dir.path() + "/tables").c_str(), "CV"), 0);
    Connected t = connectThrough(*listener_, Road::Tcp, u"zel", password);
    ASSERT_EQ(t.rc, 0);

    const ZE_COLUMN_DEFW made[] = {col(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   col(u"NAME", ZE_STRING_TYPE, 40)};
    EXPECT_EQ(ZE_table_createW(t.c, u"cl_traced", 2, made, u"DEFAULTS"), 0);
    SHORT n = -1;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(ZE_table_describeW(t.c, u"cl_traced", &n, &defs), 0);
    ASSERT_EQ(n, 2);
    // Copied before the library's array is freed, because the expected lines for the describe and
    // for its free are built from these values.
    const std::vector<ZE_COLUMN_DEFW> described(defs, defs + n);
    ZE_table_free_descriptionsW(defs);
    LONG count = -1;
    WCHAR** names = nullptr;
    ASSERT_EQ(ZE_table_listW(t.c, 2, &count, &names), 0);
    std::vector<std::u16string> listed(names, names + count);
    EXPECT_TRUE(has(listed, zelproduct::listed(u"ZEL.CL_TRACED")));
    ZE_table_free_listW(count, names);
    const ZE_COLUMN_DEFW note = col(u"NOTE", ZE_STRING_TYPE, 20);
    EXPECT_EQ(ZE_table_add_columnW(t.c, u"cl_traced", &note), 0);
    // The narrow form is used on purpose: it must appear once, with the same lines a wide call
    // would give.
    EXPECT_EQ(ZE_table_rename(t.c, "cl_traced", "cl_traced2"), 0);
    EXPECT_EQ(ZE_table_deleteW(t.c, u"cl_traced2"), 0);
    // Deleted a second time so that the trace also holds a call that fails, with its code in the
    // Return line.
    EXPECT_EQ(ZE_table_deleteW(t.c, u"cl_traced2"), ZE_TABLE_NOEXIST);
    EXPECT_EQ(ZE_connection_free(t.c), 0);
    // Once this connection is freed the trace mode has to read 0, although the fixture's own
    // connection is still open.
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);

    std::vector<std::string> called;
    // The trace goes to the given name with .001 added. The names of the calls are checked first,
    // and fatally, because the comparisons below pick calls by position, from 1 for the create to
    // 10 for the connection's free.
    const std::vector<ZtCall> calls = ztPrivateCalls(dir.path() + "/tables.001", password, &called);
    ASSERT_EQ(called, (std::vector<std::string>{
                          "ZE_connection_create", "ZE_table_create", "ZE_table_describe",
                          "ZE_table_free_descriptions", "ZE_table_list", "ZE_table_free_list",
                          "ZE_table_add_column", "ZE_table_rename", "ZE_table_delete",
                          "ZE_table_delete", "ZE_connection_free"}));

    // Addresses change from run to run, so the expected lines hold the word ADDR in their place.
    const std::string handle = ztLine("Input Address:", "ZE_CONNECTION handle ADDR");
    const std::string ok = "Return:                 0 \n";
    auto in = [](const std::string& rest) { return ztLine("Input Value:", rest); };
    auto out = [](const std::string& rest) { return ztLine("Output Value:", rest); };
    // Inputs come in the order of the arguments. The array gives one line for its address and then
    // one block per element, and the keyword follows after the last column.
    EXPECT_EQ(calls[1].lines, handle + in("STRING table 'cl_traced'") + in("SHORT num_columns 2") +
                                  ztLine("Input Address:", "ZE_COLUMN_DEF column_defs ADDR") +
                                  traceDef("Input Value:", "column_defs[0]", made[0]) +
                                  traceDef("Input Value:", "column_defs[1]", made[1]) +
                                  in("STRING config_keyword 'DEFAULTS'") + ok);
    // The same layout with the count and the columns as outputs, built from what the describe
    // returned and not from the definitions the table was made with.
    EXPECT_EQ(calls[2].lines, handle + in("STRING table 'cl_traced'") + out("SHORT num_columns 2") +
                                  ztLine("Output Address:", "ZE_COLUMN_DEF *column_defs ADDR") +
                                  traceDef("Output Value:", "column_defs[0]", described[0]) +
                                  traceDef("Output Value:", "column_defs[1]", described[1]) + ok);
    // A free writes no Return line.
    EXPECT_EQ(calls[3].lines, traceDef("Input Value:", "column_defs", described[0]));
    // Built from the names that were really returned, because the instance may hold other tables
    // besides the one made here.
    std::string tables;
    for (size_t i = 0; i < listed.size(); ++i)
        tables += out("STRING tables[" + std::to_string(i) + "] '" +
                      std::string(listed[i].begin(), listed[i].end()) + "'");
    // The two output arguments show up first as addresses among the inputs, and then with their
    // values once the call has ended.
    EXPECT_EQ(calls[4].lines, handle + in("LONG permissions 2") +
                                  ztLine("Input Address:", "LONG num_tables ADDR") +
                                  ztLine("Input Address:", "STRING tables ADDR") +
                                  out("LONG num_tables " + std::to_string(count)) + tables + ok);
    EXPECT_EQ(calls[5].lines, in("LONG num_tables " + std::to_string(count)) +
                                  ztLine("Input Address:", "STRING tables ADDR"));
    EXPECT_EQ(calls[6].lines, handle + in("STRING table 'cl_traced'") +
                                  traceDef("Input Value:", "column_def", note) + ok);
    // Made through the narrow call, yet the strings and layout are those of the wide one.
    EXPECT_EQ(calls[7].lines,
              handle + in("STRING old_name 'cl_traced'") + in("STRING new_name 'cl_traced2'") + ok);
    EXPECT_EQ(calls[8].lines, handle + in("STRING table 'cl_traced2'") + ok);
    EXPECT_EQ(calls[9].lines, handle + in("STRING table 'cl_traced2'") +
                                  "Return:                 " + std::to_string(ZE_TABLE_NOEXIST) +
                                  " \n");
    // Like the other frees, it has no Return line; the handle is the whole entry.
    EXPECT_EQ(calls[10].lines, handle);
    EXPECT_EQ(tablesLike("cl_traced"), "0");
}

// Names that are no plain identifiers of the database are refused by the
// server, and nothing is made or changed.
TEST_F(ClTable, HostileNamesAreRefusedAndChangeNothing) {
    // An ordinary table that serves as the source for the renames and shows at the end whether
    // something was changed.
    const ZE_COLUMN_DEFW one[] = {col(u"ID", ZE_INT32_TYPE, 10)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_road", 1, one, nullptr), 0);
    // The names hold characters that would end or split an identifier if they were put into a
    // statement as they are: a parenthesis, a semicolon, quotes, a blank, comment marks and a
    // minus. They share the prefix cl_evil so that a single count finds a table made from one of
    // them.
    const char16_t* hostile[] = {
        u"cl_evil(id int); drop table zel.cl_road; --",
        u"cl_evil\"x",
        u"cl_evil x",
        u"cl_evil;",
        u"cl_evil'--",
        u"cl_evil/*",
        u"cl_evil)",
        u"cl_evil-x",
    };
    for (const char16_t* name : hostile) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        // The name is tried both for a new table and as the new name of an existing one, as the
        // two calls pass it in different arguments.
        EXPECT_EQ(ZE_table_createW(c, name, 1, one, nullptr), -322);
        EXPECT_EQ(ZE_table_renameW(c, u"cl_road", name), -322);
    }
    // Here the table names are plain, so the column's name alone must cause the refusal, in a
    // create and in an added column.
    const ZE_COLUMN_DEFW bad[] = {col(u"ID int, x", ZE_INT32_TYPE, 10)};
    EXPECT_EQ(ZE_table_createW(c, u"cl_evil", 1, bad, nullptr), -322);
    EXPECT_EQ(ZE_table_add_columnW(c, u"cl_road", &bad[0]), -322);
    EXPECT_EQ(tablesLike("cl_evil"), "0");
    int rc = 0;
    // One column still there means that cl_road was neither dropped, renamed nor given the refused
    // column.
    std::vector<ZE_COLUMN_DEFW> got = describe(u"cl_road", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_road"), 0);
}

// Every refusal of the client's own checks, in the order the checks are
// made: nothing reaches the server (the table is never made) and the code
// is the connection's last error.
TEST_F(ClTable, ArgumentErrorsAreRefusedBeforeAnythingIsSent) {
    const ZE_COLUMN_DEFW good[] = {col(u"ID", ZE_INT32_TYPE, 10)};
    // One more than the 256 columns a create accepts. The same vector serves later for the test of
    // the limit itself.
    std::vector<ZE_COLUMN_DEFW> many(257, good[0]);
    // Pairs around the limits: 159 characters pass for a table name in create and 160 do not, 225
    // pass the length check of the column calls and 226 do not, and 31 pass for a keyword or user
    // where 32 do not. Blanks of a permitted length test that a blank name is refused too.
    const std::u16string t159(159, u't'), t160(160, u't'), t225(225, u't'), t226(226, u't'),
        blanks225(225, u' '), k31(31, u'k'), k32(32, u'k'), u31(31, u'u'), u32(32, u'u'),
        t194(194, u't');
    (void)t225;
    auto withType = [](LONG type) { return col(u"X", type, 1); };
    // The two used as a pair get -133 and not the -53 of a refused type, so it is their number
    // that is refused. The third is refused by its type alone.
    const ZE_COLUMN_DEFW point = withType(20), poly = withType(24), shape = withType(8);
    const ZE_COLUMN_DEFW two_spatial[] = {point, poly};
    ZE_COLUMN_DEFW negative = col(u"X", ZE_INT32_TYPE, -1);
    const ZE_COLUMN_DEFW unnamed = col(u"", ZE_INT32_TYPE, 1);
    ZE_COLUMN_DEFW unterminated = col(u"X", ZE_INT32_TYPE, 1);
    // Fills the name to its last element, leaving no terminator. The check has to stop at the end
    // of the array and answer as for a bad name.
    for (WCHAR& ch : unterminated.column_name)
        ch = u'n';
    // Zeroed, so it lacks the tag that ZE_columninfo_create sets; the alter call must notice this
    // before using it.
    ZE_COLUMNINFO untagged;
    std::memset(&untagged, 0, sizeof untagged);
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    LONG count = 0, mask = 0;
    WCHAR** names = nullptr;
    ZE_COLUMNINFO** columns = nullptr;
    SHORT ccount = 0;
    ZE_COLUMN_DEF ndefs[1];
    std::memset(ndefs, 0, sizeof ndefs);
    std::strcpy(ndefs[0].column_name, "ID");
    ndefs[0].zel_type = ZE_INT32_TYPE;
    SHORT nn = 0;
    ZE_COLUMN_DEF* nd = nullptr;
    CHAR** nnames = nullptr;
    const std::string n160(160, 'n'), n226(226, 'n'), n32(32, 'k');

    // One refused call and the code it must give. The text in what is more than a label: the loop
    // below reads its beginning to decide whether the connection's last error is checked too.
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    // Missing pointers give -65 and mostly lengths and ranges -66, while a bad column gives -56
    // for its name or size and -53 for its type. The calls on columns, rename and revoke answer
    // -37 for a bad table name, and grant answers -9 for a bad user. The calls capture by
    // reference and run in the loop below, so they see the variables as they are then.
    const Case cases[] = {
        {"create null table", [&] { return ZE_table_createW(c, nullptr, 1, good, nullptr); }, -65},
        {"create null columns",
         [&] { return ZE_table_createW(c, u"cl_args", 1, nullptr, nullptr); }, -65},
        {"create 0 columns", [&] { return ZE_table_createW(c, u"cl_args", 0, good, nullptr); },
         -66},
        {"create 257 columns",
         [&] { return ZE_table_createW(c, u"cl_args", 257, many.data(), nullptr); }, -66},
        {"create empty table", [&] { return ZE_table_createW(c, u"", 1, good, nullptr); }, -66},
        {"create table of 160", [&] { return ZE_table_createW(c, t160.c_str(), 1, good, nullptr); },
         -66},
        {"create keyword of 32",
         [&] { return ZE_table_createW(c, u"cl_args", 1, good, k32.c_str()); }, -66},
        {"create unnamed column",
         [&] { return ZE_table_createW(c, u"cl_args", 1, &unnamed, nullptr); }, -56},
        {"create unterminated name",
         [&] { return ZE_table_createW(c, u"cl_args", 1, &unterminated, nullptr); }, -56},
        {"create shape column", [&] { return ZE_table_createW(c, u"cl_args", 1, &shape, nullptr); },
         -53},
        {"create type 0",
         [&] {
             ZE_COLUMN_DEFW z = withType(0);
             return ZE_table_createW(c, u"cl_args", 1, &z, nullptr);
         },
         -53},
        {"create type 16",
         [&] {
             ZE_COLUMN_DEFW z = withType(16);
             return ZE_table_createW(c, u"cl_args", 1, &z, nullptr);
         },
         -53},
        {"create type 32",
         [&] {
             ZE_COLUMN_DEFW z = withType(32);
             return ZE_table_createW(c, u"cl_args", 1, &z, nullptr);
         },
         -53},
        {"create two spatial",
         [&] { return ZE_table_createW(c, u"cl_args", 2, two_spatial, nullptr); }, -133},
        {"create negative size",
         [&] { return ZE_table_createW(c, u"cl_args", 1, &negative, nullptr); }, -56},
        {"create national, unicode only",
         [&] {
             // The type itself is accepted on an ordinary connection, so only the flag can cause
             // this refusal. It is put back before returning, because the later cases share the
             // connection.
             c->unicode_only = 1;
             ZE_COLUMN_DEFW z = withType(ZE_NSTRING_TYPE);
             int rc = ZE_table_createW(c, u"cl_args", 1, &z, nullptr);
             c->unicode_only = 0;
             return rc;
         },
         -53},
        {"describe null", [&] { return ZE_table_describeW(c, nullptr, &n, &defs); }, -65},
        {"describe null outputs", [&] { return ZE_table_describeW(c, u"cl_args", nullptr, &defs); },
         -65},
        {"describe empty", [&] { return ZE_table_describeW(c, u"", &n, &defs); }, -66},
        {"describe 226", [&] { return ZE_table_describeW(c, t226.c_str(), &n, &defs); }, -66},
        {"list null count", [&] { return ZE_table_listW(c, 2, nullptr, &names); }, -65},
        {"list null names", [&] { return ZE_table_listW(c, 2, &count, nullptr); }, -65},
        {"list permission 1", [&] { return ZE_table_listW(c, 1, &count, &names); }, -66},
        {"list permission 32", [&] { return ZE_table_listW(c, 32, &count, &names); }, -66},
        {"delete null", [&] { return ZE_table_deleteW(c, nullptr); }, -65},
        {"delete empty", [&] { return ZE_table_deleteW(c, u""); }, -66},
        {"delete 160", [&] { return ZE_table_deleteW(c, t160.c_str()); }, -66},
        {"truncate 160", [&] { return ZE_table_truncateW(c, t160.c_str()); }, -66},
        {"permissions null table", [&] { return ZE_table_get_permissionsW(c, nullptr, &mask); },
         -65},
        {"permissions null out", [&] { return ZE_table_get_permissionsW(c, u"cl_args", nullptr); },
         -65},
        {"permissions 194", [&] { return ZE_table_get_permissionsW(c, t194.c_str(), &mask); }, -66},
        {"user permissions empty user",
         [&] { return ZE_table_get_user_permissionsW(c, u"", u"cl_args", &mask); }, -66},
        {"user permissions null user",
         [&] { return ZE_table_get_user_permissionsW(c, nullptr, u"cl_args", &mask); }, -65},
        {"add column null", [&] { return ZE_table_add_columnW(c, u"cl_args", nullptr); }, -65},
        {"add column blanks", [&] { return ZE_table_add_columnW(c, blanks225.c_str(), good); },
         -37},
        {"add column 226", [&] { return ZE_table_add_columnW(c, t226.c_str(), good); }, -37},
        {"add column unnamed", [&] { return ZE_table_add_columnW(c, u"cl_args", &unnamed); }, -56},
        {"add column shape", [&] { return ZE_table_add_columnW(c, u"cl_args", &shape); }, -53},
        {"drop column blanks", [&] { return ZE_table_drop_columnW(c, blanks225.c_str(), u"X"); },
         -37},
        {"drop column blank name", [&] { return ZE_table_drop_columnW(c, u"cl_args", u"  "); },
         -56},
        {"alter column 226", [&] { return ZE_table_alter_columnW(c, t226.c_str(), &untagged); },
         -66},
        {"alter column untagged", [&] { return ZE_table_alter_columnW(c, u"cl_args", &untagged); },
         -347},
        {"column list 226",
         [&] { return ZE_table_get_column_listW(c, t226.c_str(), &columns, &ccount); }, -66},
        {"column list null out",
         [&] { return ZE_table_get_column_listW(c, u"cl_args", nullptr, &ccount); }, -65},
        {"uuid column null", [&] { return ZE_table_add_uuid_columnW(c, u"cl_args", nullptr); },
         -65},
        {"uuid column of 32", [&] { return ZE_table_add_uuid_columnW(c, u"cl_args", u32.c_str()); },
         -56},
        {"uuid column blank table", [&] { return ZE_table_add_uuid_columnW(c, u" ", u"GID"); },
         -37},
        {"populate 226", [&] { return ZE_table_populate_uuid_columnW(c, t226.c_str(), u"GID"); },
         -37},
        {"rename null", [&] { return ZE_table_renameW(c, u"cl_args", nullptr); }, -65},
        {"rename to blanks", [&] { return ZE_table_renameW(c, u"cl_args", blanks225.c_str()); },
         -37},
        {"rename to empty", [&] { return ZE_table_renameW(c, u"cl_args", u""); }, -37},
        {"grant null table", [&] { return ZE_table_grant_accessW(c, nullptr, 2, 0, u"alice"); },
         -65},
        {"grant null user", [&] { return ZE_table_grant_accessW(c, u"cl_args", 2, 0, nullptr); },
         -65},
        {"grant user of 32",
         [&] { return ZE_table_grant_accessW(c, u"cl_args", 2, 0, u32.c_str()); }, -9},
        {"grant blank user", [&] { return ZE_table_grant_accessW(c, u"cl_args", 2, 0, u"   "); },
         -9},
        {"revoke 226 table", [&] { return ZE_table_revoke_accessW(c, t226.c_str(), 2, u"alice"); },
         -37},
        {"make null result",
         [&] { return ZE_table_make_qualified_nameW(c, nullptr, u"o", u"t", nullptr, nullptr); },
         -65},
        {"parse column of 32",
         [&] {
             // The name splits into O, T and a column of 32 characters, and the column part is
             // what gets refused.
             WCHAR d[32], o[32], t[160], k[65];
             std::u16string name = u"O.T." + u32;
             return ZE_table_parse_qualified_nameW(c, name.c_str(), d, o, t, k, 1);
         },
         -66},
        // Narrow entries: their checks come before any conversion.
        {"narrow create keyword of 32",
         [&] { return ZE_table_create(c, "cl_args", 1, ndefs, n32.c_str()); }, -66},
        {"narrow create table of 160",
         [&] { return ZE_table_create(c, n160.c_str(), 1, ndefs, nullptr); }, -66},
        {"narrow create null columns",
         [&] { return ZE_table_create(c, "cl_args", 1, nullptr, nullptr); }, -65},
        {"narrow describe empty", [&] { return ZE_table_describe(c, "", &nn, &nd); }, -66},
        {"narrow describe null", [&] { return ZE_table_describe(c, nullptr, &nn, &nd); }, -65},
        {"narrow list permission 1", [&] { return ZE_table_list(c, 1, &count, &nnames); }, -66},
        {"narrow delete 160", [&] { return ZE_table_delete(c, n160.c_str()); }, -66},
        {"narrow rename to empty", [&] { return ZE_table_rename(c, "cl_args", ""); }, -37},
        {"narrow grant user of 32",
         [&] { return ZE_table_grant_access(c, "cl_args", 2, 0, n32.c_str()); }, -9},
        {"narrow add column 226", [&] { return ZE_table_add_column(c, n226.c_str(), ndefs); }, -37},
        {"narrow drop column empty", [&] { return ZE_table_drop_column(c, "cl_args", ""); }, -56},
        {"narrow alter column 226",
         [&] { return ZE_table_alter_column(c, n226.c_str(), &untagged); }, -66},
        {"narrow permissions empty", [&] { return ZE_table_get_permissions(c, "", &mask); }, -66},
        {"narrow user permissions empty user",
         [&] { return ZE_table_get_user_permissions(c, "", "cl_args", &mask); }, -66},
        {"narrow populate column of 33",
         [&] { return ZE_table_populate_uuid_column(c, "cl_args", (n32 + "k").c_str()); }, -56},
        {"narrow make null result",
         [&] { return ZE_table_make_qualified_name(c, nullptr, "o", "t", nullptr, nullptr); }, -65},
    };
    // The scoped trace names the case in a failure message, since the checks share the same lines
    // for the whole table.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.code);
        // The UTF-16 calls record their refusal as the connection's last
        // error; the narrow ones refuse before the connection is taken.
        // (The UUID column call checks its column before the add-column
        // call takes the connection.)
        const std::string what = k.what;
        // rfind with position 0 looks at the start of the text only, so this is a test for a
        // prefix. A new case whose refusal is not recorded in the connection needs a name that
        // begins in one of these ways.
        if (what.rfind("narrow", 0) != 0 && what.rfind("uuid column null", 0) != 0 &&
            what.rfind("uuid column of", 0) != 0) {
            EXPECT_EQ(c->last_error.zel_error, k.code);
        }
    }
    // The cases name cl_args with otherwise good arguments, so a check that let one of the creates
    // through would leave a table to be counted.
    EXPECT_EQ(tablesLike("cl_args"), "0");
    // The limits themselves pass: 256 columns, a table of 159 characters
    // and a keyword of 31 reach the check of the last column's name.
    many[255] = unnamed;
    // The code is that of the unnamed last column, so the checks of the count, table name and
    // keyword have let their largest values pass. The call is still refused, and no table of 159
    // characters has to be removed.
    EXPECT_EQ(ZE_table_createW(c, t159.c_str(), 256, many.data(), k31.c_str()), -56);
    // A user of 31 characters passes to the table's turn (225 blanks).
    EXPECT_EQ(ZE_table_grant_accessW(c, blanks225.c_str(), 2, 0, u31.c_str()), -37);
    // Without a connection every call answers the handle check.
    EXPECT_EQ(ZE_table_createW(nullptr, nullptr, 0, nullptr, nullptr), -92);
    // The other arguments are wrong as well, and the list call below has both a bad permission and
    // null outputs. Getting -92 shows that the handle is looked at before them.
    EXPECT_EQ(ZE_table_create(nullptr, nullptr, 0, nullptr, nullptr), -92);
    EXPECT_EQ(ZE_table_describe(nullptr, "x", &nn, &nd), -92);
    EXPECT_EQ(ZE_table_listW(nullptr, 1, nullptr, nullptr), -92);
}

// Qualified names by the server's rules (an Oracle server keeps owner and
// table, never the database; a DB2 server puts the database in front),
// asked once per connection.
TEST_F(ClTable, QualifiedNamesFollowTheServersRules) {
    // The single difference between the servers in this test. The two prefixes carry it into the
    // expected names, as in "D.O.T" on DB2 and "O.T" elsewhere.
    const bool withDatabase = zelproduct::onDb2();
    const std::u16string d16 = withDatabase ? u"D." : u"";
    const std::string d8 = withDatabase ? "D." : "";
    WCHAR made[256];
    ASSERT_EQ(ZE_table_make_qualified_nameW(c, u"D", u"O", u"T", nullptr, made), 0);
    EXPECT_EQ(std::u16string(made), d16 + u"O.T");
    // The rules are loaded with their own bit; the server's rules stay as
    // it sent them.
    EXPECT_EQ((c->name_rules_flags & ZE_QUALIFY_TABLE_DATABASE) != 0, withDatabase);
    // This bit is set by the client once it has the rules; the check before it looks at a rule the
    // server sent.
    EXPECT_NE(c->name_rules_flags & ZE_QUALIFY_RULES_LOADED, 0);
    EXPECT_EQ(c->column_separator, u'.');
    // Blanks around a part are trimmed, so " O " is joined as "O".
    ASSERT_EQ(ZE_table_make_qualified_nameW(c, u"D", u" O ", u"T", u"K", made), 0);
    EXPECT_EQ(std::u16string(made), d16 + u"O.T.K");
    // Missing parts are left out together with their separator, giving "T" and not "..T".
    ASSERT_EQ(ZE_table_make_qualified_nameW(c, nullptr, nullptr, u"T", nullptr, made), 0);
    EXPECT_EQ(std::u16string(made), u"T");
    CHAR narrow[226];
    ASSERT_EQ(ZE_table_make_qualified_name(c, "D", "O", "T", "K", narrow), 0);
    EXPECT_EQ(std::string(narrow), d8 + "O.T.K");

    // The last argument says whether the name ends in a column. With 1, "O.T.K" splits into owner,
    // table and column; with 0, as further down, "ZEL.CL_ROAD" is owner and table. The buffers are
    // filled beforehand where the test wants to see that one stays untouched.
    WCHAR d[32] = u"keep", o[32] = {0}, t[160] = {0}, k[65] = {0};
    ASSERT_EQ(ZE_table_parse_qualified_nameW(c, u"O.T.K", d, o, t, k, 1), 0);
    EXPECT_EQ(std::u16string(o), u"O");
    EXPECT_EQ(std::u16string(t), u"T");
    EXPECT_EQ(std::u16string(k), u"K");
    // An empty part in the middle means the name is not taken apart: the whole of "A..B" goes to
    // the column, and the owner's buffer keeps what it held.
    WCHAR k2[65] = {0}, o2[32] = u"same", t2[160] = u"same";
    ASSERT_EQ(ZE_table_parse_qualified_nameW(c, u"A..B", d, o2, t2, k2, 1), 0);
    EXPECT_EQ(std::u16string(k2), u"A..B");
    EXPECT_EQ(std::u16string(o2), u"same");
    CHAR nd[32] = "keep", no[32] = "", nt[160] = "", nk[32] = "";
    ASSERT_EQ(ZE_table_parse_qualified_name(c, "ZEL.CL_ROAD", nd, no, nt, nk, 0), 0);
    EXPECT_STREQ(nd, "keep");
    EXPECT_STREQ(no, "ZEL");
    EXPECT_STREQ(nt, "CL_ROAD");
    // An empty name is accepted and writes no owner, so the buffer still shows ZEL from the call
    // before.
    ASSERT_EQ(ZE_table_parse_qualified_name(c, "", nd, no, nt, nk, 0), 0);
    EXPECT_STREQ(no, "ZEL");

    // The describe of an owner-qualified name finds the table.
    const ZE_COLUMN_DEFW one[] = {col(u"ID", ZE_INT32_TYPE, 10)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_road", 1, one, nullptr), 0);
    int rc = 0;
    // Made as cl_road and found as ZEL.CL_ROAD, so neither the owner in front nor the case of the
    // letters gets in the way.
    std::vector<ZE_COLUMN_DEFW> got = describe(u"ZEL.CL_ROAD", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_road"), 0);
}

// A query of a registered table's own columns is described from its
// registered columns, without asking the database, and gives the rows the
// database holds. What another connection changes through its table calls (a
// column dropped and added again with another type, the table deleted and
// made again with other columns) shows in this connection's queries once its
// server has read the registry's change stamps again (at most the stamp
// interval later); a column dropped is refused.
TEST_F(ClTable, AQueryFollowsTheTableChangesOfAnotherConnection) {
    // A second connection through the same listener. Changes go through d and queries through c,
    // so c learns of them only by way of the registry.
    Connected other = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
    ASSERT_EQ(other.rc, 0);
    ZE_CONNECTION d = other.c;
    // The query once its columns are these (or its last answer).
    auto queryOnce = [&](const Columns& columns, int* rc) {
        // Repeats the query because the change shows up with a delay. If the expected columns do
        // not come in time, the last answer is returned, so the callers compare the columns again
        // and a failure shows what was seen instead.
        Answer a;
        zelclient::eventually([&] {
            a = query(c, rc);
            return *rc == 0 && a.columns == columns;
        });
        return a;
    };

    const ZE_COLUMN_DEFW made[] = {col(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   col(u"NAME", ZE_STRING_TYPE, 20)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_road", 2, made, u"DEFAULTS"), 0);
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_road SELECT i, 'road ' || i FROM "
                               "generate_series(1, 5) AS i"));
    int rc = -1;
    for (int twice = 0; twice < 2; ++twice) { // described afresh, then as before
        // The second pass must give the same columns and rows as the first, whichever way they
        // were described.
        Answer a = query(c, &rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(a.columns, (Columns{{ZE_INT32_TYPE, 10}, {ZE_STRING_TYPE, 20}}));
        EXPECT_EQ(a.rows, direct("SELECT id || '|' || name FROM zel.cl_road"));
    }

    // The other connection gives NAME another type (DB2 drops no column:
    // -1008, and NAME stays as it was).
    const bool drops = !zelproduct::onDb2();
    ASSERT_EQ(ZE_table_drop_columnW(d, u"cl_road", u"NAME"), drops ? 0 : kDbmsCannotDropColumns);
    Answer a;
    if (drops) {
        // Same name but another type and size, so a description kept from before would be wrong in
        // both and NAME would be read with the wrong call.
        const ZE_COLUMN_DEFW number = col(u"NAME", ZE_INT32_TYPE, 8);
        ASSERT_EQ(ZE_table_add_columnW(d, u"cl_road", &number), 0);
        // The rows were there before the new column, so it gets its values here: the row with ID 3
        // then reads "3|30".
        ASSERT_TRUE(zelclient::raw("UPDATE zel.cl_road SET name = id * 10"));
        const Columns numbered{{ZE_INT32_TYPE, 10}, {ZE_INT32_TYPE, 8}};
        a = queryOnce(numbered, &rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(a.columns, numbered);
        EXPECT_EQ(a.rows, direct("SELECT id || '|' || name FROM zel.cl_road"));
    }

    // The table deleted and made again, ID now a string.
    ASSERT_EQ(ZE_table_deleteW(d, u"cl_road"), 0);
    // Both columns differ from the earlier table, ID in type and size and NAME at least in size.
    // An old description therefore cannot match, on DB2 either, where the previous step was left
    // out.
    const ZE_COLUMN_DEFW again[] = {col(u"ID", ZE_STRING_TYPE, 12, 0, 0),
                                    col(u"NAME", ZE_STRING_TYPE, 30)};
    ASSERT_EQ(ZE_table_createW(d, u"cl_road", 2, again, u"DEFAULTS"), 0);
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_road VALUES ('k1', 'lane'), ('k2', 'way')"));
    const Columns strings{{ZE_STRING_TYPE, 12}, {ZE_STRING_TYPE, 30}};
    // The test must wait for the new columns before it looks at the rows; an earlier answer could
    // still follow the deleted table's description.
    a = queryOnce(strings, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(a.columns, strings);
    EXPECT_EQ(a.rows, (std::vector<std::string>{"k1|lane", "k2|way"}));

    // A column dropped (on DB2 the table deleted): the query is refused.
    if (drops) {
        ASSERT_EQ(ZE_table_drop_columnW(d, u"cl_road", u"NAME"), 0);
    } else {
        ASSERT_EQ(ZE_table_deleteW(d, u"cl_road"), 0);
    }
    // Here the refusal is what is waited for, since the query may go on succeeding until the
    // server has read the stamps again. The answer itself is of no interest.
    EXPECT_TRUE(zelclient::eventually([&] {
        query(c, &rc);
        return rc != 0;
    }));
    // On DB2 the table was already deleted to provoke the refusal.
    if (drops) {
        EXPECT_EQ(ZE_table_deleteW(d, u"cl_road"), 0);
    }
    // The fixture frees only its own connection, so this one is the test's to free.
    ZE_connection_free(d);
}

// A query takes the columns the engine registered: on a connection whose
// server reads the registry's change stamps once an hour, NAME widened on
// the cluster behind the engine's back keeps its registered size; with the
// describe cache turned off (DISABLEDC) a server takes the size the database
// describes. The rows are the database's, whole, either way.
TEST_F(ClTable, AQueryTakesTheRegisteredColumnsUnlessTheDescribeCacheIsOff) {
    // A connection made while the server configuration holds one setting.
    auto connectWith = [&](const std::string& name, const std::string& row) {
        // Keeps the present setting as "text,number" with the word NULL for an empty value, for
        // example "TRUE,1" or "NULL,3600". The failures in this function are not fatal, as it
        // returns a value, so the setting is still restored after one of them.
        const std::vector<std::string> old = rows(
            "SELECT coalesce(char_prop_value, 'NULL') || ',' || coalesce(num_prop_value::text, "
            "'NULL') FROM zel.server_config WHERE prop_name = '" +
            name + "'");
        // A row that exists already is removed first, so that the new connection finds one value
        // for the setting and not two.
        EXPECT_TRUE(
            zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = '" + name + "'"));
        EXPECT_TRUE(
            zelclient::raw("INSERT INTO zel.server_config VALUES ('" + name + "', " + row + ")"));
        // Made while the row is in place. The row is removed right after, so connections made
        // later do not get the setting, while this one's server goes on with what it read.
        Connected made = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        EXPECT_TRUE(
            zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = '" + name + "'"));
        if (!old.empty()) {
            const std::string& v = old[0];
            // Split at the comma: the text goes back in quotes unless it is the word NULL, and the
            // number goes back as it stands, which also suits NULL. So "TRUE,1" is inserted as
            // 'TRUE', 1.
            const size_t comma = v.find(',');
            const std::string text = v.substr(0, comma);
            EXPECT_TRUE(zelclient::raw("INSERT INTO zel.server_config VALUES ('" + name + "', " +
                                       (text == "NULL" ? text : "'" + text + "'") + ", " +
                                       v.substr(comma + 1) + ")"));
        }
        return made;
    };
    // 3600 is the interval in seconds, far longer than the test runs, so this server will not look
    // at the change stamps again in the meantime.
    Connected cached = connectWith("TLMINTERVAL", "NULL, 3600");
    ASSERT_EQ(cached.rc, 0);
    const ZE_COLUMN_DEFW made[] = {col(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   col(u"NAME", ZE_STRING_TYPE, 20)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_road", 2, made, u"DEFAULTS"), 0);
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_road SELECT i, 'road ' || i FROM "
                               "generate_series(1, 4) AS i"));
    int rc = -1;
    // The first query fixes what this connection knows of the table before the column is changed.
    Answer a = query(cached.c, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(a.columns, (Columns{{ZE_INT32_TYPE, 10}, {ZE_STRING_TYPE, 20}}));

    // Altered by plain SQL, so the registry is not told: it still has NAME with 20 characters
    // while the database now has 60.
    ASSERT_TRUE(zelclient::raw("ALTER TABLE zel.cl_road ALTER COLUMN name TYPE varchar(60)"));
    ASSERT_TRUE(
        zelclient::raw("INSERT INTO zel.cl_road VALUES (9, 'a road name of thirty-one chars')"));
    // Taken after the long row was added. That name has 31 characters, more than the registered
    // 20, so equal rows prove that a value is not cut to the registered size.
    const std::vector<std::string> expect = direct("SELECT id || '|' || name FROM zel.cl_road");
    a = query(cached.c, &rc);
    ASSERT_EQ(rc, 0);
    // The size is still 20 although the database says 60, which shows that the description did not
    // come from the database.
    EXPECT_EQ(a.columns, (Columns{{ZE_INT32_TYPE, 10}, {ZE_STRING_TYPE, 20}}));
    EXPECT_EQ(a.rows, expect);

    // Made after the column was widened and with the describe cache off, so the same query now
    // reports 60. ID keeps its type and size in both descriptions.
    Connected off = connectWith("DISABLEDC", "'TRUE', 1");
    ASSERT_EQ(off.rc, 0);
    a = query(off.c, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(a.columns, (Columns{{ZE_INT32_TYPE, 10}, {ZE_STRING_TYPE, 60}}));
    EXPECT_EQ(a.rows, expect);
    ZE_connection_free(off.c);
    ZE_connection_free(cached.c);
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_road"), 0);
}

} // namespace cltable
