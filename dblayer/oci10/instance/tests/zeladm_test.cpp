// The administration entries that need no database: the engine home checks
// and the entries of products this layer does not serve.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dbconn.h"
#include "zeladm.h"
#include "zelconfig.h"

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/zelhome.XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { rmdir(path.c_str()); }
};

} // namespace

TEST(AdminEntries, HomeChecksAndEntriesOfOtherProducts) {
    const char* env = std::getenv("ZELHOME");
    std::string saved = env ? env : "";
    {
        TempDir home;
        ASSERT_EQ(ZELADM_set_zelhome(home.path.c_str()), 0);
        EXPECT_EQ(ZELADM_zelhome_exists(), 1);
        // The owner of the home administers it and stays who it is.
        uid_t before = getuid();
        EXPECT_EQ(ZELADM_are_we_admin(), 1);
        EXPECT_EQ(getuid(), before);
    }
    EXPECT_EQ(ZELADM_zelhome_exists(), 0); // the path is gone
    EXPECT_EQ(ZELADM_set_zelhome(std::string(514, 'a').c_str()), -1);
    EXPECT_EQ(ZELADM_set_zelhome(("/" + std::string(512, 'a')).c_str()), 0);
    EXPECT_STREQ(std::getenv("ZELHOME"), ("/" + std::string(512, 'a')).c_str());
    EXPECT_EQ(ZELADM_zelhome_exists(), 0);
    EXPECT_EQ(DB_GCDRULE_ChangeOwner(), 0);
    EXPECT_EQ(DB_FixVLBProcedures(), 0);
    // Without both output records nothing is read or connected.
    DB_ADMIN_REQUEST request{};
    EXPECT_EQ(DB_server_get_release(request), -66);
    if (!saved.empty())
        ZELADM_set_zelhome(saved.c_str());
    else
        ZES_unsetenv("ZELHOME");
}
