// The test environment itself: the program's database is its own, made from
// the Oracle template, and a session on it runs Oracle text.

#include <gtest/gtest.h>

#include "DbTestEnv.h"

// Reads the stored 7 back through a prepared statement, so the session's DDL, insert and commit
// are tested along with the database name.
TEST(DbTestEnv, TheProgramHasItsOwnDatabaseFromTheTemplate) {
    ORA_NEED_PG();
    // Searching backwards from position 0 can match only at the start, so 0 means the name begins
    // with this prefix.
    EXPECT_EQ(oratest::PgTestDb::get().database.rfind("t_zelora_", 0), 0u);
    auto s = dbtest::openPgSession();
    ASSERT_TRUE(s);
    dbtest::runSql(*s, "DROP TABLE env_probe"); // an earlier run's (with --gtest_repeat)
    ASSERT_EQ(dbtest::runSql(*s, "CREATE TABLE env_probe (id NUMBER(10), name VARCHAR2(20))"), 0);
    ASSERT_EQ(dbtest::runSql(*s, "INSERT INTO env_probe VALUES (7, 'seven')"), 0);
    ASSERT_EQ(s->commit(), oradrv::kSuccess);

    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("SELECT id FROM env_probe WHERE ROWNUM = 1")),
              oradrv::kSuccess)
        << st->error().text;
    // Both start at values the checks reject, so 7 and indicator 0 (not null) must come from the
    // fetch.
    int32_t id = 0;
    int16_t ind = -1;
    oradrv::DefineSpec d;
    d.value = &id;
    d.size = 4;
    d.type = oradrv::ext::INT;
    d.ind = &ind;
    ASSERT_EQ(st->define(1, d), oradrv::kSuccess);
    ASSERT_EQ(st->execute(1, oradrv::ExecMode::Default), oradrv::kSuccess) << st->error().text;
    EXPECT_EQ(ind, 0);
    EXPECT_EQ(id, 7);
}

TEST(DbTestEnv, TheFakeAnswersFromItsScript) {
    oradrv::FakeOraSession fake;
    // The entry's text is only a piece of the statement run below; 942 is Oracle's number for a
    // missing table.
    fake.expect({"FROM nowhere", 942, {}, {}, 0});
    ASSERT_EQ(fake.open(oradrv::ConnectInfo{"u", "p", ""}), oradrv::kSuccess);
    EXPECT_EQ(dbtest::runSql(fake, "SELECT 1 FROM nowhere"), 942);
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls()[0].sql, "SELECT 1 FROM nowhere");
}
