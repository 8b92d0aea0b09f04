// Id generators and sequences of a DB2 instance: ids drawn by two
// connections never meet; ranges given back are handed out again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbname.h"
#include "dbs_generator.h"
#include "dbsequence.h"
#include "dbsequence_values.h"
#include "zelwstr.h"

using db2test::Db2Conn;
using db2test::Db2TestDb;
using db2test::narrow;

namespace {

const char* kCreateGenerator =
    "DROP TABLE IF EXISTS zel.I901; "
    "CREATE TABLE zel.I901 (id_type INTEGER NOT NULL,    base_id INTEGER NOT NULL, num_ids "
    "INTEGER NOT NULL, last_id INTEGER,    CONSTRAINT I901_pk PRIMARY KEY (id_type, num_ids, "
    "base_id)); ALTER TABLE zel.I901 OWNER TO zel; "
    "INSERT INTO zel.I901 VALUES (2, 1, -1, 1), (1004, 50, -1, 50)";

struct Generators : ::testing::Test {
    Db2Conn a, b;
    WCHAR table[DB_NAME_OUT_UNITS] = {0};

    void SetUp() override {
        DB2_NEED_PG();
        ASSERT_TRUE(Db2TestDb::get().exec(kCreateGenerator));
        for (Db2Conn* c : {&a, &b}) {
            ASSERT_EQ(c->connect().status, 0) << c->text();
            ZES_wstrcpy((*c)->current_database, (*c)->database_name);
        }
        db_make_id_table_name(901, a->current_database, u"ZEL", table);
    }
    void TearDown() override {
        db_generator_release(a.get());
        db_generator_release(b.get());
        if (!Db2TestDb::get().ok)
            return;
        db_transaction_commit(a.get());
        db_transaction_commit(b.get());
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.I901; "
                              "DROP SEQUENCE IF EXISTS zel.t_seq_db2e");
    }
};

TEST_F(Generators, IdsDrawnByTwoConnectionsAreUnique) {
    std::set<int> ids;
    int drawn = 0;
    for (int round = 0; round < 10; ++round) {
        for (Db2Conn* c : {&a, &b}) {
            DBS_GeneratorRange r{c->get(), DB_ID_TYPE_FEATURE, table, 7, 0, 0};
            ASSERT_EQ(DBS_generator_get_range(&r), 0) << c->text();
            ASSERT_EQ(r.obtained, 7);
            for (int i = 0; i < r.obtained; ++i)
                ids.insert(r.first + i);
            drawn += r.obtained;
        }
    }
    EXPECT_EQ(static_cast<int>(ids.size()), drawn);
    EXPECT_EQ(*ids.begin(), 1);

    // A range given back by one connection is handed out by the other.
    ASSERT_EQ(DBS_generator_return_range(a.get(), DB_ID_TYPE_ROW, table, 5, 1000), 0) << a.text();
    DBS_GeneratorRange r{b.get(), DB_ID_TYPE_ROW, table, 3, 0, 0};
    ASSERT_EQ(DBS_generator_get_range(&r), 0);
    EXPECT_EQ(r.first, 1000);
    EXPECT_EQ(r.obtained, 3);
    r.wanted = 9;
    ASSERT_EQ(DBS_generator_get_range(&r), 0);
    EXPECT_EQ(r.first, 1003);
    EXPECT_EQ(r.obtained, 2);
    ASSERT_EQ(DBS_generator_get_range(&r), 0);
    EXPECT_EQ(r.first, drawn + 1);

    // The XML document ids of column 4 are a generator of their own.
    DBS_GeneratorRange xml{a.get(), DB_ID_TYPE_XML + 4, table, 2, 0, 0};
    ASSERT_EQ(DBS_generator_get_range(&xml), 0);
    EXPECT_EQ(xml.first, 50);
}

TEST_F(Generators, NextValueSetAnew) {
    ASSERT_EQ(DBS_generator_return_range(a.get(), DB_ID_TYPE_ROW, table, 4, 500), 0);
    ASSERT_EQ(DBS_generator_set_nextval(a.get(), DB_ID_TYPE_ROW, 901, 7000), 0) << a.text();
    DBS_GeneratorRange r{b.get(), DB_ID_TYPE_ROW, table, 3, 0, 0};
    ASSERT_EQ(DBS_generator_get_range(&r), 0);
    EXPECT_EQ(r.first, 7000);
    EXPECT_EQ(r.obtained, 3);
    EXPECT_EQ(DBS_generator_set_nextval(a.get(), DB_ID_TYPE_RASTER, 901, 1), 100);
    EXPECT_EQ(S_create_id_procedures(), 0);
}

TEST_F(Generators, MissingGeneratorsAndRefusedTypes) {
    EXPECT_EQ(DBS_generator_exists(a.get(), DB_ID_TYPE_ROW, table), 1);
    EXPECT_EQ(DBS_generator_exists(a.get(), DB_ID_TYPE_RASTER, table), 0);
    WCHAR missing[DB_NAME_OUT_UNITS];
    db_make_id_table_name(902, a->current_database, u"ZEL", missing);
    EXPECT_EQ(DBS_generator_exists(a.get(), DB_ID_TYPE_ROW, missing), 0);
    DBS_GeneratorRange r{a.get(), DB_ID_TYPE_ROW, missing, 4, 0, 0};
    EXPECT_EQ(DBS_generator_get_range(&r), -37);
    for (int type : {0, -3, 5, 1000}) {
        r.id_type = type;
        r.table = table;
        EXPECT_EQ(DBS_generator_get_range(&r), -1) << type;
    }
    EXPECT_EQ(db_generator_id_type(1001), 1001);
}

TEST_F(Generators, SequencesAndCounts) {
    DBS_sequence_delete(a.get(), "ZEL.T_SEQ_DB2E");
    ASSERT_EQ(DBS_sequence_create(a.get(), "ZEL.T_SEQ_DB2E", 5, 1, -1, 0, 1), 0) << a.text();
    EXPECT_EQ(DBS_sequence_create(a.get(), "ZEL.T_SEQ_DB2E", 5, 1, -1, 0, 1), -401);
    EXPECT_EQ(DBS_sequence_exists(b.get(), "ZEL.T_SEQ_DB2E"), 0);
    int32_t value = 0;
    // Nothing drawn yet in this session: the current value is the next one.
    ASSERT_EQ(DBS_sequence_get_currval(b.get(), "ZEL.T_SEQ_DB2E", &value), 0) << b.text();
    std::set<int> values{value};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(DBS_sequence_get_nextval((i % 2 ? a : b).get(), "ZEL.T_SEQ_DB2E", &value), 0);
        values.insert(value);
    }
    EXPECT_EQ(values.size(), 7u);
    EXPECT_EQ(*values.begin(), 5);
    ASSERT_EQ(DBS_sequence_get_currval(b.get(), "ZEL.T_SEQ_DB2E", &value), 0);
    EXPECT_EQ(value, 10);
    // The increment from the catalogue, the name as given or delimited.
    int32_t step = -1;
    EXPECT_EQ(DBS_sequence_get_increment(a.get(), "ZEL.T_SEQ_DB2E", &step), 0) << a.text();
    EXPECT_EQ(step, 1);
    EXPECT_EQ(DBS_sequence_get_increment(a.get(), "\"ZEL\".\"T_SEQ_DB2E\"", &step), 0);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(DBS_sequence_get_increment(a.get(), "ZEL.NO_SUCH_SEQUENCE", &step), -400);
    EXPECT_EQ(step, 0);

    // The sessions' reads end with their transactions.
    ASSERT_EQ(db_transaction_commit(b.get()), 0);
    ASSERT_EQ(DBS_sequence_delete(a.get(), "ZEL.T_SEQ_DB2E"), 0);
    EXPECT_EQ(DBS_sequence_exists(a.get(), "ZEL.T_SEQ_DB2E"), -400);
    EXPECT_EQ(DBS_sequence_get_nextval(a.get(), "ZEL.T_SEQ_DB2E", &value), -400);
    EXPECT_EQ(DBS_sequence_delete(a.get(), "ZEL.T_SEQ_DB2E"), -51);

    int32_t count = 0;
    ASSERT_EQ(DBS_table_get_row_count(a.get(), table, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(DBS_table_get_row_count_with_where_clause(a.get(), table, u"id_type = 2", &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(DBS_table_get_max_id(a.get(), table, "base_id", &count), 0);
    EXPECT_EQ(count, 50);
    WCHAR missing[DB_NAME_OUT_UNITS];
    db_make_id_table_name(902, a->current_database, u"ZEL", missing);
    EXPECT_EQ(DBS_table_get_row_count(a.get(), missing, &count), -37);
}

} // namespace
