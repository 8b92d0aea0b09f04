// Version reads over the command loop: one version by its full name or by
// its id and the list a where clause picks, checked against the VERSIONS
// rows of the instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "SvTableServer.h"
#include "svr_version.h"
#include "zelrecords_io.h"

namespace {

using svtest::TableServer;

// Versions of their own beside DEFAULT, put away again.
struct Versions {
    Versions() {
        away();
        EXPECT_TRUE(insttest::raw(
            "INSERT INTO zel.versions VALUES ('SV_V_EDITS', 'ZEL', 9101, 1, 0, 'edits', "
            "'DEFAULT', 'ZEL', 1, now()), ('SV_V_ALICE', 'ALICE', 9102, 0, 0, 'hers', NULL, NULL, "
            "NULL, now())"));
    }
    ~Versions() { away(); }
    static void away() {
        insttest::raw("DELETE FROM zel.versions WHERE version_id IN (9101, 9102)");
    }
};

struct Reader {
    TableServer& s;
    LONG byName(const char16_t* name, ZE_VERSIONINFO* v) {
        s.op(ZEL_CMD_VersionGet);
        s.str(name);
        return read(v);
    }
    LONG byId(LONG id, ZE_VERSIONINFO* v) {
        s.op(ZEL_CMD_VersionGetById);
        s.lng(id);
        return read(v);
    }
    LONG read(ZE_VERSIONINFO* v) {
        std::memset(v, 0, sizeof *v);
        const LONG rc = s.status();
        if (rc == 0) {
            EXPECT_EQ(CH_read_version(s.client, v), 0);
        }
        return rc;
    }
    // The names ("owner.name") the where clause lists, in the list's order.
    std::vector<std::u16string> list(const char16_t* where) {
        s.op(ZEL_CMD_VersionGetList);
        s.dstr(where);
        std::vector<std::u16string> names;
        if (s.status() != 0)
            return {u"<failed>"};
        const LONG n = s.readLong();
        if (n <= 0)
            return names;
        std::vector<ZE_VERSIONINFO> got(static_cast<size_t>(n));
        LONG read = 0;
        EXPECT_EQ(CH_read_version_list(s.client, got.data(), n, &read), 0);
        EXPECT_EQ(read, n);
        for (LONG i = 0; i < read; ++i)
            names.push_back(std::u16string(got[i].owner) + u"." + got[i].name);
        return names;
    }
};

} // namespace

TEST(SvVersion, VersionsAreReadByNameByIdAndByList) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Versions versions;
    Reader r{s};

    ZE_VERSIONINFO v;
    ASSERT_EQ(r.byName(u"SV_V_EDITS", &v), 0);
    EXPECT_EQ(std::u16string(v.owner), u"ZEL");
    EXPECT_EQ(v.id, 9101);
    EXPECT_EQ(v.access, 1);
    EXPECT_EQ(v.state_id, 0);
    EXPECT_EQ(std::u16string(v.description), u"edits");
    EXPECT_EQ(std::u16string(v.parent_name), u"DEFAULT");
    EXPECT_EQ(v.parent_id, 1);
    ASSERT_EQ(r.byId(9102, &v), 0);
    EXPECT_EQ(std::u16string(v.name), u"SV_V_ALICE");
    EXPECT_EQ(std::u16string(v.owner), u"ALICE");

    const struct {
        const char16_t* name;
        LONG rc;
        LONG id;
    } names[] = {
        {u"zel.SV_V_EDITS", 0, 9101},
        {u"ALICE.SV_V_ALICE", 0, 9102},
        // The owner defaults to the connected user.
        {u"SV_V_ALICE", -126, 0},
        {u"SV_V_NONE", -126, 0},
        {u"sv_v_edits", -126, 0}, // names keep their case
    };
    for (const auto& k : names) {
        EXPECT_EQ(r.byName(k.name, &v), k.rc) << std::string(k.name, k.name + 4);
        if (k.rc == 0) {
            EXPECT_EQ(v.id, k.id);
        }
    }
    EXPECT_EQ(r.byId(9199, &v), -126);
    EXPECT_EQ(r.byId(0, &v), -126);

    // The list as the where clause picks, as the VERSIONS rows say.
    EXPECT_EQ(r.list(u"version_id IN (9101, 9102) ORDER BY version_id"),
              (std::vector<std::u16string>{u"ZEL.SV_V_EDITS", u"ALICE.SV_V_ALICE"}));
    EXPECT_EQ(r.list(u"owner = 'ALICE' AND version_id > 9000"),
              std::vector<std::u16string>{u"ALICE.SV_V_ALICE"});
    EXPECT_EQ(r.list(u"version_id = 9199"), std::vector<std::u16string>{});
    const std::string all = insttest::one("SELECT COUNT(*) FROM zel.versions");
    EXPECT_EQ(std::to_string(r.list(u"").size()), all);
    EXPECT_EQ(r.list(u"no_such_column = 1"), std::vector<std::u16string>{u"<failed>"});
    // The connection goes on after a failed scan.
    ASSERT_EQ(r.byName(u"SV_V_EDITS", &v), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}
