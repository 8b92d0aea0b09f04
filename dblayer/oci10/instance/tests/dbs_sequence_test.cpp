// Id sequences, largest ids and row counts against the test cluster, and
// the text of a sequence's creation on the fake.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dbenv_flags.h"
#include "dboci.h"
#include "dbs_sequence.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace seqtest {

// A cluster connection set up for the sequence tests. A constructor cannot use ASSERT, so success
// is left in ok, which a test must check before it uses the connection.
struct SeqConn {
    dbtest::LayerConn c;
    bool ok = false;
    SeqConn() {
        if (dbtest::connectPg(c) != 0)
            return;
        ZES_wstrcpy(c->instance_owner, u"POSTGRES");
        ZES_wstrcpy(c->session_user, u"POSTGRES");
        // A budget above zero lets statements stay prepared in their slots, which the checks on
        // cache.fixed and row_counts below depend on.
        c->cache.max_cursors = 240;
        ok = true;
    }
    // The destructor's body runs before the member c is destroyed, so the kept cursors are
    // released while their connection still exists.
    ~SeqConn() { S_free_connection_cursors(c.get()); }
    _DB_ConnectionRecord* get() { return c.get(); }
    _DB_ConnectionRecord* operator->() { return c.get(); }
    // Hands back the statement's code instead of asserting, so a caller can ignore a DROP of
    // something that is not there and still assert on a CREATE.
    int run(const std::string& sql) {
        return db_execute_ddlsql(c.get(), dbtest::W(sql.c_str()).c_str(), 0, 1);
    }
};

// Declares sc in the test's own scope. It expands to several statements, so it cannot be the body
// of an unbraced if, and its ASSERT needs a function returning void.
#define NEED_SEQ(sc)                                                                               \
    ORA_NEED_PG();                                                                                 \
    SeqConn sc;                                                                                    \
    ASSERT_TRUE(sc.ok)

TEST(Sequences, CreateReadAdvanceAndDrop) {
    NEED_SEQ(sc);
    const WCHAR* name = u"POSTGRES.R12";
    // Removes what an interrupted run may have left. The result is ignored because the sequence is
    // normally absent.
    DBS_sequence_delete(sc.get(), name);
    EXPECT_EQ(DBS_sequence_exists(sc.get(), name), DBS_SEQUENCE_NOT_FOUND);
    // Start 101, step 16, maximum 2147483647, no cycling. The same call made again below must find
    // the sequence and report that, not replace it.
    ASSERT_EQ(DBS_sequence_create(sc.get(), name, 101, 16, 2147483647u, 0, -1), 0);
    EXPECT_EQ(DBS_sequence_exists(sc.get(), name), 0);
    EXPECT_EQ(DBS_sequence_create(sc.get(), name, 101, 16, 2147483647u, 0, -1),
              DBS_SEQUENCE_EXISTS);

    uint32_t v = 0;
    // The first value is the start, 101, the next 101 + 16 = 117. Reading the current value then
    // repeats 117 without advancing.
    ASSERT_EQ(DBS_sequence_get_nextval(sc.get(), name, &v), 0);
    EXPECT_EQ(v, 101u);
    ASSERT_EQ(DBS_sequence_get_nextval(sc.get(), name, &v), 0);
    EXPECT_EQ(v, 117u);
    ASSERT_EQ(DBS_sequence_get_currval(sc.get(), name, &v), 0);
    EXPECT_EQ(v, 117u);

    int32_t inc = 0;
    ASSERT_EQ(DBS_sequence_get_increment(sc.get(), name, &inc), 0);
    EXPECT_EQ(inc, 16);
    // Setting the step it already has also succeeds.
    EXPECT_EQ(DBS_sequence_set_increment(sc.get(), name, 16), 0);
    ASSERT_EQ(DBS_sequence_set_increment(sc.get(), name, 1), 0);
    ASSERT_EQ(DBS_sequence_get_increment(sc.get(), name, &inc), 0);
    EXPECT_EQ(inc, 1);
    // The new step counts from the last value handed out: 117 + 1 = 118.
    ASSERT_EQ(DBS_sequence_get_nextval(sc.get(), name, &v), 0);
    EXPECT_EQ(v, 118u);
    // The increment query stays prepared in its slot.
    EXPECT_EQ(sc->cache.fixed[DB_CUR_SELECT_SEQUENCE_INCREMENT].in_use, 1);

    // A reset discards the position as well as the step: the next value is the new start, 5, and
    // not one that follows 118.
    ASSERT_EQ(DBS_sequence_reset(sc.get(), name, 5, 2, DBS_SEQUENCE_NO_MAXIMUM, 0, 1), 0);
    ASSERT_EQ(DBS_sequence_get_nextval(sc.get(), name, &v), 0);
    EXPECT_EQ(v, 5u);

    EXPECT_EQ(DBS_sequence_delete(sc.get(), name), 0);
    // Deleting an absent sequence gives -37, whereas the reads below report the same absence as
    // DBS_SEQUENCE_NOT_FOUND. Callers have to test for the code that fits the call.
    EXPECT_EQ(DBS_sequence_delete(sc.get(), name), -37);
    EXPECT_EQ(DBS_sequence_get_nextval(sc.get(), name, &v), DBS_SEQUENCE_NOT_FOUND);
    EXPECT_EQ(DBS_sequence_get_currval(sc.get(), name, &v), DBS_SEQUENCE_NOT_FOUND);
    EXPECT_EQ(DBS_sequence_get_increment(sc.get(), name, &inc), DBS_SEQUENCE_NOT_FOUND);
}

TEST(Sequences, CurrentValueOfANewSessionIsTheCataloguesLastNumber) {
    NEED_SEQ(sc);
    const WCHAR* name = u"POSTGRES.I7";
    DBS_sequence_delete(sc.get(), name);
    ASSERT_EQ(DBS_sequence_create(sc.get(), name, 1, 1, DBS_SEQUENCE_NO_MAXIMUM, 0, 1), 0);
    uint32_t v = 0;
    // No value has been drawn yet, so the session has no current value of its own and the answer
    // is the start value, 1.
    ASSERT_EQ(DBS_sequence_get_currval(sc.get(), name, &v), 0);
    EXPECT_EQ(v, 1u);
    ASSERT_EQ(DBS_sequence_get_nextval(sc.get(), name, &v), 0);
    ASSERT_EQ(DBS_sequence_get_nextval(sc.get(), name, &v), 0);
    EXPECT_EQ(v, 2u);
    {
        // A second session that has drawn nothing. Values 1 and 2 are gone, so the catalogue's
        // number is already 3, while the first session's own last value is 2.
        SeqConn other;
        ASSERT_TRUE(other.ok);
        ASSERT_EQ(DBS_sequence_get_currval(other.get(), name, &v), 0);
        EXPECT_EQ(v, 3u);
        // Ends the transaction of the second session's read before the sequence is dropped, so the
        // drop does not have to wait for it.
        db_transaction_rollback(other.get());
    }
    EXPECT_EQ(DBS_sequence_delete(sc.get(), name), 0);
}

TEST(Sequences, NamesOfThePerObjectSequences) {
    WCHAR out[DBS_SEQUENCE_NAME_UNITS];
    const struct {
        int kind;
        const char16_t* expect;
    } raster[] = {{DBS_RASTER_IDS, u"ZEL.ZEL_RID_4"}, {DBS_BAND_IDS, u"ZEL.ZEL_BID_4"}, {3, u""}};
    for (const auto& r : raster) {
        // These names are made from the owner and the id alone, which is why a null connection
        // will do.
        ASSERT_EQ(DBS_rastercolumn_make_sequence_name(nullptr, u"ZEL", 4, r.kind, out), 0);
        EXPECT_EQ(std::u16string(out), std::u16string(r.expect));
    }
    ASSERT_EQ(DBS_layer_make_sequence_name(nullptr, u"GIS", 12, out), 0);
    EXPECT_EQ(std::u16string(out), u"GIS.I12");
    // An id above 2147483647 has to be written as unsigned; taken as a signed 32-bit number,
    // 4000000000 would come out as -294967296.
    ASSERT_EQ(DBS_registered_table_make_sequence_name(nullptr, u"GIS", 4000000000u, out), 0);
    EXPECT_EQ(std::u16string(out), u"GIS.R4000000000");
}

TEST(Sequences, CreationTextOnOneLine) {
    dbtest::LayerConn lc;
    // The flag comes from the environment and is taken over by the reread, so the two calls belong
    // together. Clearing it makes the expected text independent of how the tests are started.
    ZES_unsetenv("ZELPRETTYSQL");
    db_env_flags_reread();
    oradrv::FakeOraSession* fake = dbtest::connectFake(lc, {{"CREATE SEQUENCE"}, {"GRANT"}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(lc->instance_owner, u"ZEL");
    ZES_wstrcpy(lc->session_user, u"ZEL");
    ASSERT_EQ(DBS_sequence_create(lc.get(), u"ZEL.R12", 101, 16, 2147483647u, 0, -1), 0);
    // Checked with ASSERT because the lines below index the recorded calls.
    ASSERT_GE(fake->calls().size(), 2u);
    // The cache argument -1 adds no CACHE clause. The blank at the end belongs to the text, since
    // each clause brings its own separator.
    EXPECT_EQ(fake->calls()[0].sql,
              "CREATE SEQUENCE ZEL.R12 INCREMENT BY 16 START WITH 101 MAXVALUE 2147483647 "
              "NOCYCLE ");
    // The session user owns the sequence, so it can grant directly and needs no helper procedure.
    EXPECT_EQ(fake->calls()[1].sql, "GRANT SELECT ON ZEL.R12 TO PUBLIC");
}

TEST(Sequences, CreationTextLineByLineWhenPretty) {
    dbtest::LayerConn lc;
    ZES_setenv("ZELPRETTYSQL", "1");
    db_env_flags_reread();
    oradrv::FakeOraSession* fake = dbtest::connectFake(lc, {{"CREATE SEQUENCE"}, {"GRANT"}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(lc->instance_owner, u"ZEL");
    ZES_wstrcpy(lc->session_user, u"ZEL");
    // The opposite choices to the test above: no maximum leaves out MAXVALUE, cycle 1 gives CYCLE
    // and cache 20 gives CACHE 20.
    int rc = DBS_sequence_create(lc.get(), u"ZEL.R3", 1, 1, DBS_SEQUENCE_NO_MAXIMUM, 1, 20);
    // The flag is put back before the result is asserted. A failing ASSERT leaves the test at
    // once, and the setting would then reach later tests in this process.
    ZES_unsetenv("ZELPRETTYSQL");
    db_env_flags_reread();
    ASSERT_EQ(rc, 0);
    ASSERT_GE(fake->calls().size(), 1u);
    EXPECT_EQ(fake->calls()[0].sql,
              "CREATE SEQUENCE ZEL.R3 \nINCREMENT BY 1 \nSTART WITH 1 \nCYCLE \nCACHE 20 \n");
}

TEST(Sequences, ExistingSequenceIsRefusedWithoutGrant) {
    dbtest::LayerConn lc;
    // The fake answers the creation with Oracle's error 955, a name already used by an existing
    // object, which the call turns into DBS_SEQUENCE_EXISTS.
    oradrv::FakeOraSession* fake = dbtest::connectFake(lc, {{"CREATE SEQUENCE", 955}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(lc->instance_owner, u"ZEL");
    ZES_wstrcpy(lc->session_user, u"ZEL");
    EXPECT_EQ(DBS_sequence_create(lc.get(), u"ZEL.R12", 1, 1, DBS_SEQUENCE_NO_MAXIMUM, 0, 1),
              DBS_SEQUENCE_EXISTS);
    // Goes through every recorded statement, since the refusal has to end the work before the
    // grant.
    for (const auto& call : fake->calls())
        EXPECT_EQ(call.sql.find("GRANT"), std::string::npos) << call.sql;
}

TEST(Sequences, AnotherOwnersSequenceIsGrantedThroughAProcedure) {
    dbtest::LayerConn lc;
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(lc, {{"CREATE SEQUENCE"}, {"PROCEDURE"}, {"gs2p_"}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(lc->instance_owner, u"ZEL");
    ZES_wstrcpy(lc->session_user, u"ZEL");
    // The session user ZEL does not own GIS.I3. An Oracle procedure runs with its owner's rights
    // by default, so one created in GIS can issue the grant. That makes four statements: create
    // the sequence, create the procedure, run it, drop it.
    ASSERT_EQ(DBS_sequence_create(lc.get(), u"GIS.I3", 1, 1, DBS_SEQUENCE_NO_MAXIMUM, 0, 1), 0);
    ASSERT_EQ(fake->calls().size(), 4u);
    EXPECT_EQ(fake->calls()[1].sql,
              "CREATE PROCEDURE GIS.gs2p_I3 IS BEGIN /* VelZEL plsql */ EXECUTE IMMEDIATE "
              "'GRANT SELECT ON I3 TO PUBLIC'; END;");
    EXPECT_EQ(fake->calls()[2].sql, "BEGIN /* VelZEL plsql */ GIS.gs2p_I3; END;");
    EXPECT_EQ(fake->calls()[3].sql, "DROP PROCEDURE GIS.gs2p_I3");
}

// A sequence name whose name part is longer than an owner name (the
// parser keeps up to a table name's length) is split whole: created,
// granted and looked up in the catalogue without overrunning the name.
TEST(Sequences, LongSequenceNamesAreSplitWhole) {
    dbtest::LayerConn lc;
    // The last rule answers the catalogue query with a column but no rows, so the lookups below
    // succeed as statements and find nothing.
    oradrv::FakeOraSession* fake = dbtest::connectFake(
        lc, {{"CREATE SEQUENCE"}, {"PROCEDURE"}, {"gs2p_"}, {"all_sequences", 0, {"N"}, {}}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(lc->instance_owner, u"ZEL");
    ZES_wstrcpy(lc->session_user, u"ZEL");
    lc->cache.max_cursors = 240;
    // With 100 letters the name shows up whole or cut in the helper procedure's name, which is
    // built from it.
    const std::string seq(100, 'Q');
    const std::u16string name = u"GIS." + dbtest::W(seq.c_str());
    ASSERT_EQ(DBS_sequence_create(lc.get(), name.c_str(), 1, 1, DBS_SEQUENCE_NO_MAXIMUM, 0, 1), 0);
    ASSERT_EQ(fake->calls().size(), 4u);
    EXPECT_EQ(fake->calls()[3].sql, "DROP PROCEDURE GIS.gs2p_" + seq);

    // Starts at 7 to show that a lookup that finds nothing sets the result to 0 and does not leave
    // the old value.
    int32_t inc = 7;
    EXPECT_EQ(DBS_sequence_get_increment(lc.get(), name.c_str(), &inc), DBS_SEQUENCE_NOT_FOUND);
    EXPECT_EQ(inc, 0);
    uint32_t last = 0;
    EXPECT_EQ(S_sequence_get_last_number(lc.get(), name.c_str(), &last), DBS_SEQUENCE_NOT_FOUND);
    // Four statements for the creation and one catalogue query for each of the two lookups.
    EXPECT_EQ(fake->calls().size(), 6u);
    S_free_connection_cursors(lc.get());
}

TEST(MaxIdsAndCounts, LargestIdsAndRowCounts) {
    NEED_SEQ(sc);
    // Clears tables an earlier run may have left; the results are ignored because usually there
    // are none.
    sc.run("DROP TABLE layers");
    sc.run("DROP TABLE table_registry");
    sc.run("DROP TABLE some_table");
    ASSERT_EQ(sc.run("CREATE TABLE layers (layer_id INTEGER NOT NULL)"), 0);
    ASSERT_EQ(sc.run("CREATE TABLE table_registry (registration_id INTEGER NOT NULL)"), 0);
    ASSERT_EQ(sc.run("CREATE TABLE some_table (objectid INTEGER)"), 0);

    // Starts at -1 so that the 0 for an empty table is seen to be written.
    int32_t max = -1;
    ASSERT_EQ(DBS_table_get_max_id(sc.get(), u"POSTGRES.SOME_TABLE", u"OBJECTID", &max), 0);
    EXPECT_EQ(max, 0);
    // The larger value goes in first, so returning the last row inserted would give 4 and fail.
    ASSERT_EQ(sc.run("INSERT INTO some_table VALUES (17)"), 0);
    ASSERT_EQ(sc.run("INSERT INTO some_table VALUES (4)"), 0);
    ASSERT_EQ(DBS_table_get_max_id(sc.get(), u"POSTGRES.SOME_TABLE", u"OBJECTID", &max), 0);
    EXPECT_EQ(max, 17);
    EXPECT_EQ(DBS_table_get_max_id(sc.get(), u"POSTGRES.NO_TABLE", u"OBJECTID", &max), -37);

    // The column passed for this table is not used: there is no column "ignored" in it, yet the
    // call succeeds and finds the largest layer_id.
    ASSERT_EQ(DBS_table_get_max_id(sc.get(), u"layers", u"ignored", &max), 0);
    EXPECT_EQ(max, 0);
    ASSERT_EQ(sc.run("INSERT INTO layers VALUES (9)"), 0);
    ASSERT_EQ(S_cached_get_max_layer_id(sc.get(), &max), 0);
    EXPECT_EQ(max, 9);
    ASSERT_EQ(sc.run("INSERT INTO table_registry VALUES (31)"), 0);
    ASSERT_EQ(DBS_registry_table_get_max_id(sc.get(), &max), 0);
    EXPECT_EQ(max, 31);

    // Starts at 99 so that both the count of 2 and the 0 left by the failed call are seen to be
    // written.
    uint32_t count = 99;
    ASSERT_EQ(DBS_table_get_row_count(sc.get(), u"POSTGRES.SOME_TABLE", &count), 0);
    EXPECT_EQ(count, 2u);
    // Counting an ordinary table leaves nothing in the list of kept row counts.
    EXPECT_EQ(sc->cache.row_counts, nullptr);
    EXPECT_EQ(DBS_table_get_row_count(sc.get(), u"POSTGRES.NO_TABLE", &count), -37);
    EXPECT_EQ(count, 0u);

    // The owner's LAYERS named as "%U.%s" keeps its statement.
    ASSERT_EQ(DBS_table_get_row_count(sc.get(), u"POSTGRES.LAYERS", &count), 0);
    EXPECT_EQ(count, 1u);
    // A row added between two counts shows that the statement is kept and not its result: the
    // count goes from 1 to 2 on the same entry, which then has two hits.
    ASSERT_EQ(sc.run("INSERT INTO layers VALUES (10)"), 0);
    ASSERT_EQ(DBS_table_get_row_count(sc.get(), u"POSTGRES.LAYERS", &count), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_NE(sc->cache.row_counts, nullptr);
    EXPECT_EQ(sc->cache.row_counts->hits, 2);
    EXPECT_EQ(sc->cache.row_counts->next, nullptr);
    // In other letters it is an ordinary statement.
    ASSERT_EQ(DBS_table_get_row_count(sc.get(), u"postgres.layers", &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(sc->cache.row_counts->next, nullptr);
    sc.run("DROP TABLE layers");
    sc.run("DROP TABLE table_registry");
    sc.run("DROP TABLE some_table");
}

// A DBMS failure of a sequence read or of the database-parameter call is
// the connection's error: -51 with the DBMS's number and its text recorded
// (an empty record left the caller nothing to report).
TEST(Sequences, AFailedReadRecordsTheDbmsError) {
    ORA_NEED_PG();
    struct Case {
        const char* match; // the statement that fails
        int (*call)(_DB_ConnectionRecord*);
    } cases[] = {
        {".NEXTVAL",
         [](_DB_ConnectionRecord* c) {
             // The lambdas capture nothing, which lets them convert to the plain function pointer
             // in Case.
             uint32_t v = 0;
             return DBS_sequence_get_nextval(c, u"POSTGRES.R_FAIL", &v);
         }},
        {".CURRVAL",
         [](_DB_ConnectionRecord* c) {
             uint32_t v = 0;
             return DBS_sequence_get_currval(c, u"POSTGRES.R_FAIL", &v);
         }},
        {"get_parameter_value",
         [](_DB_ConnectionRecord* c) {
             int32_t v = 0;
             return db_get_sga_parameter(c, u"open_cursors", &v);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.match);
        dbtest::LayerConn c;
        // A lambda can capture a variable by its name but not a member such as k.match, hence the
        // local copy.
        const char* match = k.match;
        // Wraps a real cluster session so that a statement containing the match text fails with
        // 1652. Other statements reach the cluster, among them the CREATE and DROP around the
        // call.
        ASSERT_EQ(dbtest::connectWith(
                      c,
                      [match] {
                          return oradrv::makeFaultSession(
                              oradrv::makePgSession(oratest::pgOptions()),
                              {oradrv::FaultPlan{oradrv::FaultKind::Execute, 1, 1652, match}});
                      },
                      u"postgres", u""),
                  0);
        ZES_wstrcpy(c->instance_owner, u"POSTGRES");
        ZES_wstrcpy(c->session_user, u"POSTGRES");
        // The sequence exists when it is read, so the failure checked below is the planted one and
        // not a missing sequence.
        db_execute_ddlsql(c.get(), u"CREATE SEQUENCE POSTGRES.R_FAIL", 0, 1);
        // Clears the error record after the set-up, so what is found in it afterwards was written
        // by the call under test.
        std::memset(&c->xerr, 0, sizeof c->xerr);
        EXPECT_EQ(k.call(c.get()), ZE_DBMS_ERROR);
        EXPECT_EQ(c->xerr.zel_error, ZE_DBMS_ERROR);
        EXPECT_EQ(c->xerr.ext_error, 1652);
        EXPECT_NE(c->xerr.err_msg1[0], 0);
        db_execute_ddlsql(c.get(), u"DROP SEQUENCE POSTGRES.R_FAIL", 0, 1);
        // This connection is a bare LayerConn without the clean-up of SeqConn, so its kept cursors
        // are released by hand before it goes.
        S_free_connection_cursors(c.get());
    }
}

} // namespace seqtest
