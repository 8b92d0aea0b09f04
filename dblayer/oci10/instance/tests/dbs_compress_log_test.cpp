// The compress log against the test cluster: the rows a compression leaves
// and the records the reads give back.

#include "InstanceTestEnv.h"
#include "dbs_compress_log.h"

using namespace insttest;

// ---- Compress log ---------------------------------------------------------------------

TEST(CompressLog, FirstStartCreatesTheTableAndReadsGiveTheRightRow) {
    ORA_NEED_PG();
    startWithout({"TABLE zel.states", "TABLE zel.compress_log"});
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    c->server_link.CB_proc_info_get_ours = reinterpret_cast<DB_ServerCallback>(&procInfo);
    ASSERT_EQ(as(c, "CREATE TABLE zel.states (state_id INTEGER)"), 0);
    // Three states exist when the first compression starts, which is where the start count of 3
    // comes from.
    ASSERT_EQ(run("INSERT INTO zel.states VALUES (0), (1), (2)"), 0);

    ZE_STATECOMPRESSINFO info;
    // With no compression started yet there is nothing to read or to close: the read gives -1018
    // and the finish -14.
    EXPECT_EQ(DB_instance_compress_log_get_info(c.get(), DB_COMPRESS_LAST_ANY, &info), -1018);
    EXPECT_EQ(DB_instance_compress_log_finish(c.get(), "SUCCESS"), -14);

    // The second argument is the direct-connect flag: 1 is stored as 'Y' and read back as 1, while
    // the 0 of the later start reads back as 0.
    ASSERT_EQ(DB_instance_compress_log_start(c.get(), 1), 0);
    EXPECT_EQ(one("SELECT compress_status || '/' || direct_connect || '/' || start_state_count "
                  "FROM zel.compress_log"),
              "IN PROGRESS/Y/3");
    // Removing a state between start and finish makes the two counts differ, 3 before and 2 after,
    // so a mix-up of the two would show.
    EXPECT_EQ(run("DELETE FROM zel.states WHERE state_id = 2"), 0);
    ASSERT_EQ(DB_instance_compress_log_finish(c.get(), "FAILURE -12"), 0);
    EXPECT_EQ(DB_instance_compress_log_finish(c.get(), "SUCCESS"), -14);

    // Nothing succeeded yet; the last of any outcome is the failed one.
    EXPECT_EQ(DB_instance_compress_log_get_info(c.get(), DB_COMPRESS_LAST_SUCCESS, &info), -1018);
    ASSERT_EQ(DB_instance_compress_log_get_info(c.get(), DB_COMPRESS_LAST_ANY, &info), 0);
    EXPECT_EQ(std::string(info.tag), "ScP");
    EXPECT_EQ(info.engine_id, 4711);
    EXPECT_EQ(info.server_id, 815);
    EXPECT_EQ(info.direct_connect, 1);
    EXPECT_EQ(info.start_count, 3);
    EXPECT_EQ(info.end_count, 2);
    EXPECT_EQ(std::u16string(info.status), u"FAILURE -12");
    EXPECT_GT(info.start_time, 0);
    // Equal times are accepted, since start and finish may fall within the same second.
    EXPECT_GE(info.end_time, info.start_time);

    // Sets the second start at least a second after the first, so the two rows differ in their
    // start time.
    sleep(1);
    ASSERT_EQ(DB_instance_compress_log_start(c.get(), 0), 0);
    ASSERT_EQ(DB_instance_compress_log_finish(c.get(), "SUCCESS"), 0);
    ASSERT_EQ(DB_instance_compress_log_get_info(c.get(), DB_COMPRESS_LAST_SUCCESS, &info), 0);
    EXPECT_EQ(std::u16string(info.status), u"SUCCESS");
    EXPECT_EQ(info.direct_connect, 0);
    // The second start adds a row of its own; the failed one stays in the log.
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.compress_log"), "2");
    EXPECT_EQ(run("DROP TABLE zel.compress_log"), 0);
    EXPECT_EQ(run("DROP TABLE zel.states"), 0);
}
