// Bind parameters of parameterised where clauses: the markers a clause's
// text holds, and the rows that update and delete streams change with the
// values of each execution.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "DbEditTestEnv.h"
#include "dbdelete.h"
#include "dbparams.h"
#include "dbupdate.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelwstr.h"

using namespace dbtest;
using namespace edittest;

namespace {

// Eight rows: id r, name "n<r>", qty r, day 2020-01-r.
void freshParamTable() {
    freshTable("edit_par", "CREATE TABLE edit_par (id NUMBER(10) NOT NULL, name NVARCHAR2(20), "
                           "qty NUMBER(10), day DATE)");
    auto s = openPgSession();
    ASSERT_TRUE(s);
    // The day text is built as "2020-01-0" plus r, so r has to stay a single digit: r = 8 gives
    // 2020-01-08, while r = 10 would give 2020-01-010.
    for (int r = 1; r <= 8; ++r)
        ASSERT_EQ(runSql(*s, "INSERT INTO edit_par (id, name, qty, day) VALUES (" +
                                 std::to_string(r) + ", 'n" + std::to_string(r) + "', " +
                                 std::to_string(r) + ", TO_DATE('2020-01-0" + std::to_string(r) +
                                 "', 'YYYY-MM-DD'))"),
                  0);
    // The rows are inserted on a session local to this function and have to be committed here for
    // the tests' own connections to see them.
    ASSERT_EQ(runSql(*s, "COMMIT"), 0);
}

// Gives the table as "id:qty " pairs in id order, each with a trailing blank, so expected texts
// end in a blank and an empty table gives "".
std::string ids(PgReader& db) {
    std::string out;
    for (auto& row : db.rows("SELECT id, qty FROM edit_par ORDER BY id"))
        out += row[0] + ":" + row[1] + " ";
    return out;
}

// The parameters of a stream as the server holds them: descriptions and
// value records over storage of their own.
struct Params {
    // The value records point into this object (inds, i32, day, text), so a copy would still refer
    // to the original's storage, and inds must not be resized after construction.
    std::vector<ZES_PARAM_DESC> descs;
    std::vector<ZES_PARAM_VALUE> values;
    std::vector<SHORT> inds;
    // Indexed by parameter position, not by a count of integers: a parameter that falls to the
    // default case below must be among the first four.
    LONG i32[4] = {};
    // One buffer for the whole set, so a set can hold one text parameter; a second setText
    // replaces the first text.
    std::u16string text;
    struct tm day = {};
    explicit Params(std::vector<ZES_PARAM_DESC> d) : descs(std::move(d)) {
        values.resize(descs.size());
        // Indicator 2 marks a value as present; the tests set 1 to pass NULL.
        inds.assign(descs.size(), 2);
        for (size_t i = 0; i < descs.size(); ++i) {
            values[i].indicator = &inds[i];
            switch (descs[i].type) {
            case ZE_STRING_TYPE:
            case ZE_NSTRING_TYPE:
                values[i].value = nullptr; // set with the text
                break;
            case ZE_DATE_TYPE:
                values[i].value = &day;
                break;
            default:
                values[i].value = &i32[i];
            }
        }
    }
    void setText(size_t i, const char* t) {
        text = W(t);
        // Assigning to text may move its buffer, so the pointer is taken again on each call.
        values[i].value = text.data();
    }
    // Returns the stream's answer, which the tests expect to be the number of parameters taken.
    int give(_DB_StreamRecord* s) {
        return DB_stream_set_parameter_info(s, static_cast<int16_t>(descs.size()), descs.data(),
                                            values.data());
    }
};

} // namespace

TEST(DbParams, MarkersAreRenamedInTextOrderOutsideQuotedTexts) {
    struct Case {
        const char* text;
        int markers;
        const char* converted; // null: no copy is made
    };
    // A marker counts when a blank stands before it: "qty >?" has none, "( ?, ?)" has two.
    // Question marks inside single or double quotes are text, and the doubled quote in 'it''s ?'
    // does not end the literal.
    const Case cases[] = {
        {"qty > 3", 0, nullptr},
        {"qty > ?", 1, "qty > :i1"},
        {"qty BETWEEN ? AND ? OR name = ?", 3, "qty BETWEEN :i1 AND :i2 OR name = :i3"},
        {"qty >?", 0, nullptr},
        {"name = ' ?' AND qty = ?", 1, "name = ' ?' AND qty = :i1"},
        {"\"odd ?\" = ? AND name = 'it''s ?'", 1, "\"odd ?\" = :i1 AND name = 'it''s ?'"},
        {"name IN ( ?, ?)", 2, "name IN ( :i1, :i2)"},
    };
    for (const Case& c : cases) {
        std::u16string text = W(c.text);
        EXPECT_EQ(db_bind_parameter_check(text.c_str()), c.markers) << c.text;
        // Starts as a non-null dummy, so the null check below passes only if the call itself
        // stores null when there is nothing to convert.
        WCHAR* out = reinterpret_cast<WCHAR*>(1);
        ASSERT_EQ(db_stream_check_input_binds(nullptr, text.c_str(), &out), 0) << c.text;
        if (c.converted == nullptr) {
            EXPECT_EQ(out, nullptr) << c.text;
        } else {
            ASSERT_NE(out, nullptr) << c.text;
            EXPECT_EQ(dbtest::S(out), W(c.converted)) << c.text;
        }
        // The converted copy belongs to the caller; freeing null does nothing.
        std::free(out);
    }
}

TEST(DbParamsPg, ADeleteStreamDeletesTheRowsOfEachExecutionsValues) {
    ORA_NEED_PG();
    freshParamTable();
    PgReader db;
    EditEnv env(true);
    Params p({{ZE_INT32_TYPE, 0}, {ZE_INT32_TYPE, 0}});
    ASSERT_EQ(p.give(env.stream), 2);
    ASSERT_EQ(DB_stream_init_delete_table(env.stream, u"POSTGRES.EDIT_PAR",
                                          u" where qty BETWEEN ? AND ?"),
              0);
    ZE_REGINFO unregistered = {};
    // The stream was given addresses, so new numbers in i32 are enough for the next execution. 2
    // to 3 removes rows 2 and 3; 7 to 100 then removes 7 and 8.
    p.i32[0] = 2, p.i32[1] = 3;
    ASSERT_EQ(DB_stream_execute_delete_table(env.stream, &unregistered), 0);
    p.i32[0] = 7, p.i32[1] = 100;
    ASSERT_EQ(DB_stream_execute_delete_table(env.stream, &unregistered), 0);
    // The same values again: nothing left to delete.
    EXPECT_EQ(DB_stream_execute_delete_table(env.stream, &unregistered), -1002);
    // A NULL parameter matches no row.
    p.inds[0] = 1;
    // With a NULL lower bound, BETWEEN is never true, so the remaining rows 1, 4, 5 and 6 stay.
    EXPECT_EQ(DB_stream_execute_delete_table(env.stream, &unregistered), -1002);
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    EXPECT_EQ(ids(db), "1:1 4:4 5:5 6:6 ");

    // Without a clause every row goes.
    ASSERT_EQ(DB_stream_set_parameter_info(env.stream, 0, nullptr, nullptr), 0);
    // The two parameters are withdrawn first, as a null clause has no markers to take them.
    ASSERT_EQ(DB_stream_init_delete_table(env.stream, u"POSTGRES.EDIT_PAR", nullptr), 0);
    ASSERT_EQ(DB_stream_execute_delete_table(env.stream, &unregistered), 0);
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    EXPECT_EQ(ids(db), "");
}

TEST(DbParamsPg, AnUpdateStreamsWhereClauseTakesTextAndDateParameters) {
    ORA_NEED_PG();
    freshParamTable();
    PgReader db;
    EditEnv env(true);
    Params p({{ZE_NSTRING_TYPE, 20}, {ZE_DATE_TYPE, 0}});
    ASSERT_EQ(p.give(env.stream), 2);
    std::vector<ZE_COLUMN_DEFW> defs = {columnDef("QTY", ZE_INT32_TYPE)};
    Names names(defs);
    ASSERT_EQ(DB_stream_init_update_table(env.stream, nullptr, u"POSTGRES.EDIT_PAR", 1,
                                          names.ptrs.data(), clause("name = ? OR day = ?")),
              0);
    ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 1, defs.data()), 0);
    int32_t qty = 100;
    int16_t ind[1] = {2};
    // Holds the address of qty, so assigning qty changes the value the next execution writes.
    void* values[1] = {&qty};
    // The text is set after the parameters were given with a null pointer, so the stream has to
    // read the value record later than that call.
    p.setText(0, "n2");
    // struct tm counts years from 1900 and months from 0, so this is 2020-01-05. Row 2 matches by
    // name and row 5 by day, and both get 100.
    p.day.tm_year = 120, p.day.tm_mon = 0, p.day.tm_mday = 5;
    ASSERT_EQ(DB_stream_execute_update_table(env.stream, ind, values, 0), 0);
    qty = 200;
    p.setText(0, "n7");
    p.inds[1] = 1; // no date
    // The NULL date makes its half of the OR unknown, so the name alone decides and row 7 gets
    // 200.
    ASSERT_EQ(DB_stream_execute_update_table(env.stream, ind, values, 0), 0);
    p.setText(0, "none");
    // No name matches and the date is still NULL, so no row changes; an update reports this as
    // -1005, where a delete reports -1002.
    EXPECT_EQ(DB_stream_execute_update_table(env.stream, ind, values, 0), -1005);
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    EXPECT_EQ(ids(db), "1:1 2:100 3:3 4:4 5:100 6:6 7:200 8:8 ");
}

TEST(DbParamsPg, AParameterOfATypeThatCannotBeBoundIsRefused) {
    ORA_NEED_PG();
    freshParamTable();
    PgReader db;
    EditEnv env(true);
    Params p({{ZE_BLOB_TYPE, 0}});
    ASSERT_EQ(p.give(env.stream), 1);
    ASSERT_EQ(DB_stream_init_delete_table(env.stream, u"POSTGRES.EDIT_PAR", u"qty = ?"), 0);
    ZE_REGINFO unregistered = {};
    // The type passes both the hand-over and the set-up; the refusal comes at execution, and the
    // count of 8 below shows that no row went.
    EXPECT_EQ(DB_stream_execute_delete_table(env.stream, &unregistered), -114);
    // A clause that would leave its condition is refused at set-up.
    EXPECT_EQ(DB_stream_init_delete_table(env.stream, u"POSTGRES.EDIT_PAR", u"1=1) OR (1=1"), -42);
    db_transaction_commit(env.conn.get());
    EXPECT_EQ(db.one("SELECT count(*) FROM edit_par"), "8");
}
