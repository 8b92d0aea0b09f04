// Geocoding rule files as a program moves them: through the listener to a
// real server on the cluster, a rule file imported into the instance's rule
// table, exported back byte for byte, refused without force_overwrite and
// deleted; names holding a quote select their own row alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "zel.h"

namespace clgcdrule {

using namespace insttest;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::Road;
using zelclient::rows;

std::string slurp(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char b[4096];
        size_t n = 0;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0)
            out.append(b, n);
        std::fclose(f);
    }
    return out;
}

void spill(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class ClGcdRule : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<ListenerRun>();
        conn_ = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        ASSERT_EQ(conn_.rc, 0);
        c = conn_.c;
        WCHAR table[226] = {0};
        ASSERT_EQ(ZES_connection_get_gcdrule_table_name(c, table), 0);
        ZE_table_deleteW(c, table);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"STYLE", ZE_STRING_TYPE, 64, 0, 0),
                                       zelclient::columnDef(u"TYPE", ZE_STRING_TYPE, 16, 0, 0),
                                       zelclient::columnDef(u"DATA", ZE_BLOB_TYPE, 0, 0, 1)};
        ASSERT_EQ(ZE_table_createW(c, table, 3, defs, nullptr), 0);
    }
    void TearDown() override {
        if (c != nullptr) {
            WCHAR table[226] = {0};
            if (ZES_connection_get_gcdrule_table_name(c, table) == 0)
                ZE_table_deleteW(c, table);
            ZE_connection_free(c);
        }
        listener_.reset();
    }

    std::unique_ptr<ListenerRun> listener_;
    zelclient::Connected conn_;
    ZE_CONNECTION c = nullptr;
};

// A rule goes in under its lower-case style and type and comes out as it
// went in; over an existing file or rule only with force_overwrite.
TEST_F(ClGcdRule, RulesRoundTripThroughTheTable) {
    ZelTestDir dir;
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    const std::string source = dir.path() + "/US_Addr.STN";
    spill(source, bytes);
    ASSERT_EQ(ZE_connection_import_gcdrule_file(c, source.c_str(), 0), 0);
    EXPECT_EQ(rows("SELECT style || '.' || type FROM zel.gcdrules"),
              std::vector<std::string>{"us_addr.stn"});
    EXPECT_EQ(ZE_connection_import_gcdrule_file(c, source.c_str(), 0), ZE_GCDRULE_EXISTS);
    EXPECT_EQ(rows("SELECT count(*) FROM zel.gcdrules"), std::vector<std::string>{"1"});

    const std::string out = dir.path() + "/out";
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    // The directory with and without its final slash; the name in any case.
    ASSERT_EQ(ZE_connection_export_gcdrule_file(c, "us_addr.stn", out.c_str(), 0), 0);
    EXPECT_EQ(slurp(out + "/us_addr.stn"), bytes);
    EXPECT_EQ(ZE_connection_export_gcdrule_file(c, "us_addr.stn", (out + "/").c_str(), 0),
              ZE_GCDRULE_FILE_EXISTS);
    spill(out + "/US_ADDR.STN", "old");
    EXPECT_EQ(ZE_connection_export_gcdrule_file(c, "US_ADDR.STN", out.c_str(), 0),
              ZE_GCDRULE_FILE_EXISTS);
    EXPECT_EQ(slurp(out + "/US_ADDR.STN"), "old");
    ASSERT_EQ(ZE_connection_export_gcdrule_file(c, "US_ADDR.STN", (out + "/").c_str(), 1), 0);
    EXPECT_EQ(slurp(out + "/US_ADDR.STN"), bytes);

    // A changed file replaces the rule with force_overwrite.
    spill(source, "second");
    ASSERT_EQ(ZE_connection_import_gcdrule_file(c, source.c_str(), 1), 0);
    ASSERT_EQ(ZE_connection_export_gcdrule_file(c, "us_addr.stn", out.c_str(), 1), 0);
    EXPECT_EQ(slurp(out + "/us_addr.stn"), "second");

    // A missing rule exports nothing and leaves no file.
    EXPECT_EQ(ZE_connection_export_gcdrule_file(c, "none.stn", out.c_str(), 0),
              ZE_GCDRULE_NOT_FOUND);
    struct stat st;
    EXPECT_NE(stat((out + "/none.stn").c_str(), &st), 0);
    EXPECT_EQ(ZE_connection_import_gcdrule_file(c, (dir.path() + "/absent.stn").c_str(), 0),
              ZE_GCDRULE_FILE_NOT_FOUND);
    EXPECT_EQ(ZE_connection_export_gcdrule_fileW(c, nullptr, u"/tmp", 0), ZE_FILE_PATH);

    ASSERT_EQ(ZE_connection_delete_gcdrule_file(c, "US_ADDR.stn"), 0);
    EXPECT_EQ(ZE_connection_delete_gcdrule_file(c, "us_addr.stn"), ZE_GCDRULE_NOT_FOUND);
    EXPECT_EQ(rows("SELECT count(*) FROM zel.gcdrules"), std::vector<std::string>{"0"});
}

// A name holding a single quote is its own rule: the quote selects,
// inserts and deletes its row and no other.
TEST_F(ClGcdRule, AQuoteInANameSelectsItsOwnRow) {
    ZelTestDir dir;
    spill(dir.path() + "/o'hare.mat", "quoted");
    spill(dir.path() + "/o.mat", "plain");
    ASSERT_EQ(ZE_connection_import_gcdrule_file(c, (dir.path() + "/o'hare.mat").c_str(), 0), 0);
    ASSERT_EQ(ZE_connection_import_gcdrule_file(c, (dir.path() + "/o.mat").c_str(), 0), 0);
    EXPECT_EQ(rows("SELECT style FROM zel.gcdrules ORDER BY style"),
              (std::vector<std::string>{"o", "o'hare"}));
    const std::string out = dir.path() + "/out";
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    ASSERT_EQ(ZE_connection_export_gcdrule_file(c, "o'hare.mat", out.c_str(), 0), 0);
    EXPECT_EQ(slurp(out + "/o'hare.mat"), "quoted");
    ASSERT_EQ(ZE_connection_delete_gcdrule_file(c, "o'hare.mat"), 0);
    EXPECT_EQ(rows("SELECT style FROM zel.gcdrules"), std::vector<std::string>{"o"});
}

} // namespace clgcdrule
