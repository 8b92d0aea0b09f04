// The modification counts of the data model's tables as a client reads
// them: one table's by name and every table's, wide and narrow, against the
// rows of the instance owner's table of counts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "zelschema.h"
#include "zelstorage.h"

namespace clvlbtable {

class ClVlbTable : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.vlb_tables_last_modified"));
    }
    void TearDown() override {
        ClStreamFixture::TearDown();
        if (oratest::PgTestDb::get().ok) {
            EXPECT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.vlb_tables_last_modified"));
        }
    }
    void makeCounts() {
        ASSERT_EQ(run(u"CREATE TABLE vlb_tables_last_modified (table_name VARCHAR2(160), "
                      u"last_modified_count INTEGER)"),
                  0);
        ASSERT_TRUE(zelclient::raw(
            "INSERT INTO zel.vlb_tables_last_modified SELECT 'VLB_T' || i, i * 37 FROM "
            "generate_series(1, 300) AS i"));
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.vlb_tables_last_modified VALUES ('VLB_" +
                                   std::string(150, 'X') + "', 2147483647)"));
    }
    // The rows of the table of counts.
    std::map<std::u16string, ULONG> reference() {
        std::map<std::u16string, ULONG> out;
        for (const std::string& r : zelclient::rows(
                 "SELECT table_name, last_modified_count FROM zel.vlb_tables_last_modified")) {
            const size_t bar = r.find('|');
            out[std::u16string(r.begin(), r.begin() + static_cast<long>(bar))] =
                static_cast<ULONG>(std::stoul(r.substr(bar + 1)));
        }
        return out;
    }
};

// Every table's count read by name (in any case) and in the list, in both
// string forms, equals its row; a table without a row, and an instance
// without the table of counts, answer -37 and leave the caller's record
// and list as they were.
TEST_F(ClVlbTable, CountsReadByNameAndInTheListEqualTheRows) {
    ZE_VLBTABLE_TIMESTAMP one{};
    ZES_wstrcpy(one.table_name, u"VLB_T1");
    one.last_modified_count = 99;
    EXPECT_EQ(ZE_vlbtable_get_timestampW(c_, &one), -37);
    EXPECT_EQ(one.last_modified_count, 99u);
    ZE_VLBTABLE_TIMESTAMP* kept = &one;
    LONG n = -1;
    EXPECT_EQ(ZE_vlbtable_get_timestamp_listW(c_, &kept, &n), -37);
    EXPECT_EQ(kept, &one);

    makeCounts();
    const std::map<std::u16string, ULONG> want = reference();
    ASSERT_EQ(want.size(), 301u);
    for (const auto& row : want) {
        ZE_VLBTABLE_TIMESTAMP t{};
        std::u16string lower = row.first;
        for (char16_t& ch : lower)
            ch = ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
        ZES_wstrcpy(t.table_name, lower.c_str());
        ASSERT_EQ(ZE_vlbtable_get_timestampW(c_, &t), 0);
        EXPECT_EQ(t.last_modified_count, row.second);
        ZE_VLBTABLE_TIMESTAMPA a{};
        const std::string narrow(row.first.begin(), row.first.end());
        std::snprintf(a.table_name, sizeof a.table_name, "%s", narrow.c_str());
        ASSERT_EQ(ZE_vlbtable_get_timestamp(c_, &a), 0);
        EXPECT_EQ(a.last_modified_count, row.second);
    }
    ZE_VLBTABLE_TIMESTAMP* list = nullptr;
    ASSERT_EQ(ZE_vlbtable_get_timestamp_listW(c_, &list, &n), 0);
    ASSERT_EQ(n, static_cast<LONG>(want.size()));
    std::map<std::u16string, ULONG> got;
    for (LONG i = 0; i < n; ++i)
        got[list[i].table_name] = list[i].last_modified_count;
    EXPECT_EQ(got, want);
    ZE_vlbtable_free_timestamp_listW(list);
    ZE_VLBTABLE_TIMESTAMPA* narrow = nullptr;
    ASSERT_EQ(ZE_vlbtable_get_timestamp_list(c_, &narrow, &n), 0);
    ASSERT_EQ(n, static_cast<LONG>(want.size()));
    std::map<std::u16string, ULONG> got_narrow;
    for (LONG i = 0; i < n; ++i) {
        const std::string name(narrow[i].table_name);
        got_narrow[std::u16string(name.begin(), name.end())] = narrow[i].last_modified_count;
    }
    EXPECT_EQ(got_narrow, want);
    ZE_vlbtable_free_timestamp_list(narrow);

    // A table without a row.
    one.last_modified_count = 5;
    ZES_wstrcpy(one.table_name, u"VLB_NONE");
    EXPECT_EQ(ZE_vlbtable_get_timestampW(c_, &one), -37);
    EXPECT_EQ(one.last_modified_count, 5u);
}

// Refusals before anything is sent; the connection answers the next call
// at once.
TEST_F(ClVlbTable, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    makeCounts();
    ZE_VLBTABLE_TIMESTAMP empty{};
    ZE_VLBTABLE_TIMESTAMPA empty_a{};
    LONG n = 0;
    struct Case {
        const char* what;
        int got, code;
    };
    const Case cases[] = {
        {"null record", ZE_vlbtable_get_timestampW(c_, nullptr), -65},
        {"empty name", ZE_vlbtable_get_timestampW(c_, &empty), -66},
        {"null list", ZE_vlbtable_get_timestamp_listW(c_, nullptr, &n), -65},
        {"narrow null record", ZE_vlbtable_get_timestamp(c_, nullptr), -65},
        {"narrow empty name", ZE_vlbtable_get_timestamp(c_, &empty_a), -66},
        {"narrow null list", ZE_vlbtable_get_timestamp_list(c_, nullptr, &n), -65},
        {"no connection", ZE_vlbtable_get_timestampW(nullptr, &empty), -92},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.code) << k.what;
    ZE_VLBTABLE_TIMESTAMP t{};
    ZES_wstrcpy(t.table_name, u"VLB_T2");
    EXPECT_EQ(ZE_vlbtable_get_timestampW(c_, &t), 0);
    EXPECT_EQ(t.last_modified_count, 74u);
}

} // namespace clvlbtable
